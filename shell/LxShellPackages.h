#pragma once
// The module packages the shell loads: found as "Lx*.so" files exporting LoadModule, loaded
// once each, asked for their function codes, and entered through LoadModule with a record the
// shell owns. Also the rule that decides which functions of the login's list the function tree
// offers.

#include <LxBulkReview.h>
#include <LxFramework.h>

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace lxshell {

using LoadModuleFn = int (*)(TModuleInfo*, bool*);
using PackageCommentsFn = const char* (*)();
using PackageSummaryFn = const lxfw::SummaryField* (*)(size_t*);

struct Package {
    QString name;      // the file name without ".so", e.g. "LxReconcile"
    QString path;      // where it was loaded from
    QStringList codes; // the "|"-separated list of LxPackageComments (may be empty)
    LoadModuleFn loadModule = nullptr;
    void* handle = nullptr;
    PackageSummaryFn summary = nullptr; // LxPackageSummary, when the package exports it
};

// A package file that could not be loaded.
struct PackageFailure {
    QString name;
    QString path;
    QString reason;
};

class PackageRegistry {
public:
    PackageRegistry() = default;
    ~PackageRegistry();
    PackageRegistry(const PackageRegistry&) = delete;
    PackageRegistry& operator=(const PackageRegistry&) = delete;

    // The folders searched by default: the executable's folder (the build folder) and the
    // install folder lib/lxclient next to bin.
    static QStringList defaultFolders();
    // The five packages of the client: no other library is ever loaded as a package.
    static const QStringList& knownNames();

    // Loads the known packages found in the folders; a package name already loaded is skipped.
    // Files that fail to load (unknown name, writable by others or owned by another user, a
    // package of another build, not loadable) are kept in failures().
    void loadFolders(const QStringList& folders);
    // Loads one file; false (and a failure entry) when it cannot be loaded. A library that does
    // not export LoadModule is not a package: false without a failure entry.
    bool loadFile(const QString& path);
    // A package whose functions are given directly (tests).
    void addPackage(const QString& name, const QStringList& codes, LoadModuleFn loadModule,
                    PackageSummaryFn summary = nullptr);

    const std::vector<Package>& packages() const { return packages_; }
    const std::vector<PackageFailure>& failures() const { return failures_; }

    // The package that serves a function code: the one whose code list names it, else a package
    // without a code list that the login's function list names for the code. Null when no
    // loaded package serves it.
    const Package* packageFor(const QString& funcCode) const;
    // The summary fields the serving package names for its trades (null/0 when none).
    std::pair<const lxfw::SummaryField*, size_t> summaryFields(const QString& funcCode) const;

    // Opens a function: the serving package's LoadModule is called with a copy of `info` that
    // the registry keeps alive (FuncName filled from the function list when empty, PackageName
    // set; CallerData stays the caller's). Returns LoadModule's result; no serving package:
    // an information box and 0.
    int open(const TModuleInfo& info);

private:
    std::vector<Package> packages_;
    std::vector<PackageFailure> failures_;
    std::deque<TModuleInfo> records_; // every record handed to a LoadModule, kept for the run
};

// Whether a function of the login's list belongs in the function tree: it has a name and it
// is a maker or query function, not a step of a workflow trade (the checker's and approver's
// codes, the rework/withdraw/submit/view codes "E", "U", "S", "V", and seven-character codes
// that extend another function's code, which forms open themselves). `all` is the whole list.
bool isMenuFunction(const lxfw::FunctionInfo& function, const std::vector<lxfw::FunctionInfo>& all);

// The name the function tree shows for a package.
QString packageDisplayName(const QString& package);

} // namespace lxshell
