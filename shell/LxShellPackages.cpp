/*
 * Finds the client's package libraries in a list of folders, checks each file before opening it,
 * and keeps for each package its entry point, its function codes and its optional summary hook.
 * loadFolders walks the folders in order and hands each known file to loadFile, so the first
 * folder that holds a name wins. packageFor maps a function code to a loaded package, and open
 * hands that package a record that records_ keeps for the rest of the run. isMenuFunction and
 * packageDisplayName serve the function tree, working from the login's function list.
 */
#include "LxShellPackages.h"

#include <LxBaseForms.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lxshell {

namespace {

// Empty text returns false, so an empty code never counts as all digits.
bool isDigits(const QString& text) {
    for (QChar c : text)
        if (!c.isDigit()) return false;
    return !text.isEmpty();
}

// Only a file and folder that no other user can change are loaded: this user's or root's,
// writable by the owner only. Empty when trusted, else the reason.
QString untrusted(const QString& path) {
    // stat follows symbolic links, so the owner and mode checked here are those of the link's
    // target.
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0) return QStringLiteral("无法读取 %1").arg(path);
    // Only files owned by the effective user or by root get past this line; the group and other
    // write bits then decide, so mode 0775 is refused while 0755 passes.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return QStringLiteral("%1 属于其他用户").arg(path);
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return QStringLiteral("%1 可被其他用户修改").arg(path);
    return {};
}

} // namespace

const QStringList& PackageRegistry::knownNames() {
    static const QStringList names = {QStringLiteral("LxReconcile"), QStringLiteral("LxWhitelist"),
                                      QStringLiteral("LxTermLedger"), QStringLiteral("LxNoticeBoard"),
                                      QStringLiteral("LxMobileAccess")};
    return names;
}

PackageRegistry::~PackageRegistry() {
    // Package handles stay open until the process ends: forms and handlers of a package may
    // outlive the registry (they are destroyed with the application's forms).
}

// Both folders are relative to the running executable, e.g. /opt/x/bin gives /opt/x/bin and
// /opt/x/lib/lxclient.
QStringList PackageRegistry::defaultFolders() {
    const QString bin = QCoreApplication::applicationDirPath();
    return {bin, QDir::cleanPath(bin + QStringLiteral("/../lib/lxclient"))};
}

void PackageRegistry::loadFolders(const QStringList& folders) {
    QStringList seen;
    for (const QString& folder : folders) {
        // canonicalFilePath is empty for a folder that does not exist and resolves links and "..",
        // so two spellings of the same folder are searched only once.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical)) continue;
        seen << canonical;
        const QDir dir(canonical);
        // Only the five known names are probed, so other .so files in the folder are never opened.
        for (const QString& name : knownNames())
            if (dir.exists(name + QStringLiteral(".so")))
                loadFile(dir.filePath(name + QStringLiteral(".so")));
    }
}

bool PackageRegistry::loadFile(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.completeBaseName();
    // The name check runs before any failure is recorded, so a second copy in a later folder
    // leaves no failure entry.
    for (const Package& package : packages_)
        if (package.name == name) return false; // loaded once, from the first folder that has it
    auto fail = [&](const QString& reason) {
        failures_.push_back({name, info.absoluteFilePath(), reason});
        return false;
    };
    if (!knownNames().contains(name)) return fail(QStringLiteral("不是本客户端的功能包"));
    // Both the file and the folder that holds it are checked; the first one that fails gives the
    // reason.
    for (const QString& checked : {info.absoluteFilePath(), info.absolutePath()})
        if (const QString reason = untrusted(checked); !reason.isEmpty())
            return fail(QStringLiteral("%1，已拒绝加载").arg(reason));
    // Clears any earlier error so that the message read after a failed dlopen belongs to this
    // call.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with a
    // reason; RTLD_LOCAL keeps the package's symbols out of other libraries' lookups.
    void* handle = dlopen(QFile::encodeName(info.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failures_.push_back({name, info.absoluteFilePath(), QString::fromLocal8Bit(why ? why : "dlopen")});
        return false;
    }
    // LoadModule is looked up before the ABI check, so a library without it is closed quietly
    // rather than reported.
    auto load = reinterpret_cast<LoadModuleFn>(dlsym(handle, "LoadModule"));
    if (!load) {
        dlclose(handle); // a library of the program, not a package
        return false;
    }
    // A package of another build would read the forms wrongly: it is not entered at all.
    using AbiFn = int (*)();
    auto abi = reinterpret_cast<AbiFn>(dlsym(handle, "LxPackageAbi"));
    const int expected = lxfw::packageAbi();
    // A library that exports no LxPackageAbi counts as 0 and is refused unless the client expects
    // 0; the handle is closed before LoadModule is ever called.
    const int found = abi ? abi() : 0;
    if (found != expected) {
        dlclose(handle);
        return fail(QStringLiteral("功能包版本不符（%1，客户端需要 %2），请安装与客户端同一版本的功能包")
                        .arg(found)
                        .arg(expected));
    }
    Package package;
    package.name = name;
    package.path = info.absoluteFilePath();
    package.loadModule = load;
    package.handle = handle;
    // This export is optional: its text is split on "|", empty pieces are dropped and each piece
    // is trimmed, so "A | B||C" gives A, B and C. Without it the code list stays empty and
    // packageFor falls back to the login's function list.
    if (auto comments = reinterpret_cast<PackageCommentsFn>(dlsym(handle, "LxPackageComments")))
        if (const char* text = comments())
            for (const QString& code : QString::fromUtf8(text).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                package.codes << code.trimmed();
    package.summary = reinterpret_cast<PackageSummaryFn>(dlsym(handle, "LxPackageSummary"));
    // The handle is stored, not closed, and the destructor leaves it open.
    packages_.push_back(std::move(package));
    return true;
}

void PackageRegistry::addPackage(const QString& name, const QStringList& codes, LoadModuleFn loadModule,
                                 PackageSummaryFn summary) {
    // No path and no handle: the entry exists only in memory, with its code list given directly.
    packages_.push_back({name, QString(), codes, loadModule, nullptr, summary});
}

std::pair<const lxfw::SummaryField*, size_t> PackageRegistry::summaryFields(const QString& funcCode) const {
    const Package* package = packageFor(funcCode);
    if (!package || !package->summary) return {nullptr, 0};
    size_t count = 0;
    const lxfw::SummaryField* fields = package->summary(&count);
    // The count is forced to 0 when the package returns no fields, whatever it wrote.
    return {fields, fields ? count : 0};
}

const Package* PackageRegistry::packageFor(const QString& funcCode) const {
    if (funcCode.isEmpty()) return nullptr;
    // Explicit code lists are checked before the fallback, in load order.
    for (const Package& package : packages_)
        if (package.codes.contains(funcCode)) return &package;
    // Only the first entry of the login's list with this code is consulted; its package name must
    // match a loaded package without a code list, else the result is null.
    for (const auto& function : lxfw::Session::instance().functions)
        if (function.code == funcCode) {
            for (const Package& package : packages_)
                if (package.name == function.package && package.codes.isEmpty()) return &package;
            break;
        }
    return nullptr;
}

int PackageRegistry::open(const TModuleInfo& info) {
    const Package* package = packageFor(info.FuncCode);
    if (!package) {
        LxMessageInformation(QStringLiteral("没有可以打开功能【%1】的功能包！").arg(info.FuncCode));
        return 0;
    }
    // records_ is a deque, so pushing to its back keeps earlier records at the same address, and
    // each pointer handed to a LoadModule stays valid for the run.
    records_.push_back(info);
    TModuleInfo& record = records_.back();
    // Filled in here so the package sees a name even when the caller gave only the code.
    if (record.FuncName.isEmpty()) record.FuncName = LxGetModuleName(record.FuncCode);
    record.PackageName = package->name;
    bool flag = false;
    return package->loadModule(&record, &flag);
}

bool isMenuFunction(const lxfw::FunctionInfo& function, const std::vector<lxfw::FunctionInfo>& all) {
    const QString& code = function.code;
    // A function without a name, without a code or without the menu flag never reaches the tree.
    if (function.name.trimmed().isEmpty() || code.isEmpty() || !function.menu) return false;
    // Rework, withdrawal, submission and view of a trade.
    if (code.size() == 7 && QStringLiteral("EUSV").contains(code.back())) return false;
    for (const auto& other : all) {
        // Entries with the same code are skipped, so a duplicate of a function never excludes it.
        if (&other == &function || other.code == code) continue;
        // A seven-character code extending another function's code is opened from its form.
        if (code.size() == 7 && other.code.size() == 6 && code.startsWith(other.code)) return false;
        // The checker's and approver's codes: one digit of a maker code (the second or the
        // fourth) replaced by "1" or "2".
        if (code.size() == 6 && other.code.size() == 6 && isDigits(code) && isDigits(other.code)) {
            // Counts the differing positions. With the maker "100000" and the code "120000" only
            // position 1 differs, the new digit is 2 and the maker's is 0, so "120000" is dropped;
            // "100100" is dropped the same way through position 3.
            int differing = -1;
            int count = 0;
            for (int i = 0; i < 6; ++i)
                if (code[i] != other.code[i]) {
                    differing = i;
                    ++count;
                }
            if (count == 1 && (differing == 1 || differing == 3) &&
                (code[differing] == QLatin1Char('1') || code[differing] == QLatin1Char('2')) &&
                other.code[differing] == QLatin1Char('0'))
                return false;
        }
    }
    // Reached only when no other function marks this code as a workflow step.
    return true;
}

QString packageDisplayName(const QString& package) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"LxReconcile", "电子对账管理"},      {"LxWhitelist", "内部委存委贷管理"},
        {"LxTermLedger", "多级账簿定期管理"}, {"LxNoticeBoard", "公告管理"},
        {"LxMobileAccess", "移动金融服务"},
    };
    for (const auto& [name, text] : kNames)
        if (package == QLatin1String(name)) return QString::fromUtf8(text);
    // An unknown package is shown under its own name.
    return package;
}

} // namespace lxshell
