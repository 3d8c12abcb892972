// Package loading and routing, the function tree's choice of functions, the demo configuration.

#include "LxShellDemo.h"
#include "LxShellPackages.h"
#include "ShellTestSupport.h"

#include <LxBaseForms.h>
#include <LxHelp.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <functional>
#include <unistd.h>

using namespace lxshell;

namespace {

// Holds what the recording entry point last saw: the record pointer it was handed, a copy of that
// record taken at call time, and the number of calls. The copy lets a test check what the package
// received even after the shell reuses or changes its own record.
struct Seen {
    TModuleInfo* record = nullptr;
    TModuleInfo copy;
    int calls = 0;
};
// Global because recordingLoadModule is passed as a plain function pointer and cannot capture
// state; SetUp resets it so each test counts calls from zero.
Seen seen;

// Package entry point given to addPackage. It clears *flag, records the call in `seen`, and
// returns -1 for code 900002 and 0 for every other code, so the routing test can see a failed
// load's result passed back through open().
int recordingLoadModule(TModuleInfo* info, bool* flag) {
    *flag = false;
    seen.record = info;
    seen.copy = *info;
    ++seen.calls;
    return info->FuncCode == QStringLiteral("900002") ? -1 : 0;
}

// Each test gets recording dialogs in place of real message boxes and a session whose function
// list the routing test depends on.
class ShellPackages : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the recorder before anything can call recordingLoadModule.
        seen = Seen();
        lxfw::Services::dialogs = &dialogs;
        lxfw::Session::instance().clear();
        // Three functions. Two are served by LxTest, whose names the routing test expects to see
        // copied into the package's record. The third is served by LxNoList, which is registered
        // without a code list and is found only through this list.
        lxfw::Session::instance().functions = {
            {QStringLiteral("900001"), QStringLiteral("测试查询"), QStringLiteral("LxTest"), false},
            {QStringLiteral("900002"), QStringLiteral("测试录入"), QStringLiteral("LxTest"), false},
            {QStringLiteral("800001"), QStringLiteral("无代码表功能"), QStringLiteral("LxNoList"), false},
        };
    }
    void TearDown() override {
        // The service pointer must not outlive the fixture member `dialogs` it points to.
        lxfw::Services::dialogs = nullptr;
        lxfw::Session::instance().clear();
    }
    lxshelltest::RecordingDialogs dialogs;
};

} // namespace

// Checks that duplicate folders, copies of a package and libraries that are not packages are
// neither loaded twice nor reported, and that each kind of refused file yields one failure with
// its reason.
TEST_F(ShellPackages, LoadsEachKnownPackageOnceAndReportsTheOthersByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A library of the program named like a package is never looked at.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LX_PLAIN_LIBRARY), dir.filePath(QStringLiteral("LxPlain.so"))));
    // The same package in a second folder is not loaded again.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LX_PACKAGE_FOLDER "/LxReconcile.so"),
                            dir.filePath(QStringLiteral("LxReconcile.so"))));

    PackageRegistry registry;
    // The build folder is listed twice, followed by a folder holding LxPlain.so (a library of the
    // program) and a second copy of LxReconcile.so. The expectations below require one
    // LxReconcile, no repeated name and no failure, so all three of these inputs are passed over
    // quietly.
    registry.loadFolders({QStringLiteral(LX_PACKAGE_FOLDER), QStringLiteral(LX_PACKAGE_FOLDER), dir.path()});
    // Every package of the build folder once, the copy in the second folder not again.
    QStringList names;
    for (const Package& package : registry.packages())
        names << package.name;
    // Exactly one LxReconcile; on failure the message lists every loaded name.
    ASSERT_EQ(names.count(QStringLiteral("LxReconcile")), 1) << names.join(' ').toStdString();
    // removeDuplicates returns how many entries it dropped, so 0 means no package name occurs
    // twice.
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_TRUE(registry.failures().empty());
    const Package& reconcile = registry.packages().at(names.indexOf(QStringLiteral("LxReconcile")));
    // The kept LxReconcile is the one from the build folder, which comes first in the list, and
    // not the later copy. Its stored path lies in the canonical form of that folder.
    EXPECT_EQ(QFileInfo(reconcile.path).absolutePath(),
              QFileInfo(QStringLiteral(LX_PACKAGE_FOLDER)).canonicalFilePath());
    EXPECT_TRUE(reconcile.codes.contains(QStringLiteral("585004")));
    EXPECT_TRUE(reconcile.codes.contains(QStringLiteral("585107")));
    // packageFor returns the address of the entry held in packages(), not a copy.
    EXPECT_EQ(registry.packageFor(QStringLiteral("585004")), &reconcile);

    // Files that are not loaded are reported by name with the reason.
    struct Case {
        const char* file;
        std::function<void(const QString& path)> make;
        const char* reason;
    };
    const QString reconcileFile = QStringLiteral(LX_PACKAGE_FOLDER "/LxReconcile.so");
    // The cases are a real package under a name the client does not know, a text file that is not
    // a shared library, a package file writable by other users, a package built for another
    // interface version, and a package owned by another user. The text file's reason is empty, so
    // any reason is accepted, because every string contains the empty string.
    const Case cases[] = {
        {"LxOther.so", [&](const QString& path) { QFile::copy(reconcileFile, path); },
         "不是本客户端的功能包"},
        {"LxNoticeBoard.so",
         [](const QString& path) {
             QFile broken(path);
             broken.open(QIODevice::WriteOnly);
             broken.write("not a shared library");
         },
         ""},
        {"LxWhitelist.so",
         [&](const QString& path) {
             QFile::copy(reconcileFile, path);
             QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOther);
         },
         "可被其他用户修改"},
        {"LxMobileAccess.so",
         [](const QString& path) { QFile::copy(QStringLiteral(LX_STALE_PACKAGE), path); },
         "功能包版本不符（1，"},
        {"LxTermLedger.so",
         [&](const QString& path) {
             QFile::copy(reconcileFile, path);
             // As root the copy is given to uid 65534. Otherwise it is given to root, which chown
             // refuses for a non-root caller. In that case the copy is removed and the case is
             // skipped below.
             const uid_t other = ::geteuid() == 0 ? 65534 : 0; // only root can give a file away
             if (::chown(QFile::encodeName(path).constData(), other, other) != 0) QFile::remove(path);
         },
         "属于其他用户"},
    };
    for (const Case& c : cases) {
        // Each case uses its own folder, so one refused file cannot affect the next.
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        c.make(path);
        if (!QFile::exists(path)) continue; // giving a file away needs root
        PackageRegistry single;
        // loadFile returns false for a refused file. It records exactly one failure named after
        // the file's complete base name, for example "LxOther" for LxOther.so, and registers no
        // package.
        EXPECT_FALSE(single.loadFile(path)) << c.file;
        ASSERT_EQ(single.failures().size(), 1u) << c.file;
        EXPECT_EQ(single.failures().front().name, QFileInfo(path).completeBaseName());
        EXPECT_TRUE(single.failures().front().reason.contains(QString::fromUtf8(c.reason)))
            << c.file << ": " << single.failures().front().reason.toStdString();
        EXPECT_TRUE(single.packages().empty());
    }
    // A folder others can write to is not trusted either.
    QTemporaryDir open;
    QFile::copy(reconcileFile, open.filePath(QStringLiteral("LxReconcile.so")));
    QFile::setPermissions(open.path(), QFile::permissions(open.path()) | QFileDevice::WriteOther);
    PackageRegistry inOpenFolder;
    inOpenFolder.loadFolders({open.path()});
    EXPECT_TRUE(inOpenFolder.packages().empty());
    ASSERT_EQ(inOpenFolder.failures().size(), 1u);
    EXPECT_TRUE(inOpenFolder.failures().front().reason.contains(QStringLiteral("可被其他用户修改")));
}

// Every function listed by every built package must have a help page in valid UTF-8 whose heading
// names its own code.
TEST_F(ShellPackages, EveryFunctionOfEveryPackageHasItsHelpPage) {
    PackageRegistry registry;
    registry.loadFolders({QStringLiteral(LX_PACKAGE_FOLDER)});
    // Every known package name must be present and loadable in the build folder, so this fails as
    // soon as one package is missing.
    ASSERT_EQ(registry.packages().size(), PackageRegistry::knownNames().size());
    using FunctionsFn = const lxfw::FunctionEntry* (*)(size_t*);
    for (const Package& package : registry.packages()) {
        // The package's LxPackageFunctions export fills `count` and returns its function table.
        // Each entry's code is read as Latin-1 text.
        auto functions = reinterpret_cast<FunctionsFn>(dlsym(package.handle, "LxPackageFunctions"));
        ASSERT_NE(functions, nullptr) << package.name.toStdString();
        size_t count = 0;
        const lxfw::FunctionEntry* table = functions(&count);
        EXPECT_GT(count, 0u) << package.name.toStdString();
        for (size_t i = 0; i < count; ++i) {
            const QString code = QString::fromLatin1(table[i].code);
            QFile page(LxHelpPageFile(code));
            ASSERT_TRUE(page.open(QIODevice::ReadOnly))
                << package.name.toStdString() << " " << code.toStdString();
            // Each page is titled with its own function code: a page saved under the wrong name shows.
            const QString name = QFileInfo(page.fileName()).completeBaseName();
            const QString text = QString::fromUtf8(page.readAll());
            // The page name is taken from the file that was opened. For a page whose base name is
            // 585004, the heading must end in （585004）</h1>.
            EXPECT_TRUE(text.contains(QStringLiteral("<h1>")) &&
                        text.contains(QStringLiteral("（%1）</h1>").arg(name)))
                << page.fileName().toStdString();
            // QString::fromUtf8 puts U+FFFD in place of invalid byte sequences, so any replacement
            // character shows that the page is not valid UTF-8.
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << page.fileName().toStdString();
        }
    }
}

// Routes codes through open(): the package receives a record owned by the shell and filled from
// the session, the caller's record stays as it was, and codes that no package serves produce an
// information box instead of a call.
TEST_F(ShellPackages, RoutesCodesToTheServingPackageWithARecordTheShellKeeps) {
    PackageRegistry registry;
    registry.addPackage(QStringLiteral("LxTest"), {QStringLiteral("900001"), QStringLiteral("900002")},
                        recordingLoadModule);
    // An empty code list: this package serves the session functions whose package name is
    // LxNoList, such as 800001.
    registry.addPackage(QStringLiteral("LxNoList"), {}, recordingLoadModule);

    int callerRecord = 42;
    TModuleInfo info;
    info.FuncCode = QStringLiteral("900001");
    // CallerData must reach the package unchanged, as the pointer to this local.
    info.CallerData = &callerRecord;
    EXPECT_EQ(registry.open(info), 0);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_NE(seen.record, &info); // the package gets the shell's record, not the caller's
    EXPECT_EQ(seen.copy.FuncName, QStringLiteral("测试查询"));
    EXPECT_EQ(seen.copy.PackageName, QStringLiteral("LxTest"));
    EXPECT_EQ(seen.copy.CallerData, &callerRecord);
    EXPECT_TRUE(info.FuncName.isEmpty()); // the caller's record is left as it was
    // Kept so the test can check later that the first open's record is still valid after further
    // opens.
    TModuleInfo* first = seen.record;

    // A failed load passes LoadModule's result on; the first record is still alive.
    info.FuncCode = QStringLiteral("900002");
    // A FuncName supplied by the caller is kept in the package's record. It is not replaced by the
    // session's name for 900002.
    info.FuncName = QStringLiteral("调用方名称");
    EXPECT_EQ(registry.open(info), -1);
    EXPECT_EQ(seen.copy.FuncName, QStringLiteral("调用方名称"));
    // The record from the first open still holds 900001, so each open gets its own record and
    // later opens do not overwrite it.
    EXPECT_EQ(first->FuncCode, QStringLiteral("900001"));

    // A package without a code list serves what the function list says it serves.
    info.FuncCode = QStringLiteral("800001");
    EXPECT_EQ(registry.open(info), 0);
    EXPECT_EQ(seen.copy.PackageName, QStringLiteral("LxNoList"));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().toStdString();

    // Nobody serves the code (or a code that differs only in case): an information box, nothing opened.
    for (const char* code : {"123456", "585004", "900001 "}) {
        dialogs.boxes.clear();
        info.FuncCode = QString::fromLatin1(code);
        const int calls = seen.calls;
        // open still returns 0, makes no call to the package, and shows one information box whose
        // text contains the requested code.
        EXPECT_EQ(registry.open(info), 0);
        EXPECT_EQ(seen.calls, calls) << code;
        ASSERT_EQ(dialogs.boxes.size(), 1u) << code;
        EXPECT_EQ(dialogs.boxes[0].kind, QStringLiteral("information"));
        EXPECT_TRUE(dialogs.boxes[0].text.contains(info.FuncCode));
    }
}

TEST_F(ShellPackages, FunctionTreeOffersMakerAndQueryFunctionsOnly) {
    // Builds a function entry from a code and a UTF-8 name. Every entry uses package LxX and a
    // false flag.
    auto f = [](const char* code, const char* name) {
        return lxfw::FunctionInfo{QString::fromLatin1(code), QString::fromUtf8(name), QStringLiteral("LxX"),
                                  false};
    };
    // Besides the six expected codes, the list holds the 585104/585204 and 514003/524003/110600
    // counterparts, codes with a letter or digit appended (585004E, 5040031, 2006001), and 700001
    // with an empty name. isMenuFunction must reject all of these when given the whole list.
    const std::vector<lxfw::FunctionInfo> all = {
        f("585004", "对账账户签约"),
        f("585104", "对账账户签约复核"),
        f("585204", "对账账户签约审批"),
        f("585004E", "对账账户签约修改"),
        f("585004U", "撤回"),
        f("585004S", "提交"),
        f("585004V", "详情"),
        f("585006", "余额对账发起"),
        f("585001", "明细对账查询"),
        f("504003", "定期信息维护"),
        f("5040031", "定期信息注销"),
        f("514003", "定期信息复核"),
        f("524003", "定期信息审批"),
        f("100600", "公告信息维护"),
        f("110600", "公告信息维护复核"),
        f("200600", "最新公告"),
        f("2006001", "公告信息查看"),
        f("700001", ""),
    };
    QStringList listed;
    for (const auto& function : all)
        if (isMenuFunction(function, all)) listed << function.code;
    // The expected codes keep the order of the input list.
    EXPECT_EQ(listed, (QStringList{"585004", "585006", "585001", "504003", "100600", "200600"}));
}

// Writing the demo configuration again must replace the server entry with the new ports and keep
// settings the user changed in between.
TEST_F(ShellPackages, DemoConfigurationPointsAtTheSandboxAndKeepsOtherSettings) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo-config/"));
    QString error;
    // First write, with ports 41001 and 41002, into a folder path that ends in a slash; the ini
    // file is then named by appending to that path.
    ASSERT_TRUE(writeDemoConfig(folder, 41001, 41002, error)) << error.toStdString();
    {
        TLxSysConfig config;
        config.SetFileName(folder + QStringLiteral("LxClient.ini"));
        ASSERT_GE(config.LoadFromFile(error), 0);
        // Settings changed after the first write, which the second write must leave alone.
        config.SetCorpCode(QStringLiteral("0000")); // the person logged in as the bank last time
        config.SetUpgradeHost(QStringLiteral("upgrade.example"));
        ASSERT_GE(config.SaveToFile(error), 0);
    }
    ASSERT_TRUE(writeDemoConfig(folder, 42001, 42002, error)) << error.toStdString();
    TLxSysConfig config;
    config.SetFileName(folder + QStringLiteral("LxClient.ini"));
    ASSERT_GE(config.LoadFromFile(error), 0);
    ASSERT_EQ(config.GetServerList().size(), 1u);
    EXPECT_EQ(config.GetServerList()[0].Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.GetServerList()[0].TradePort, 42001);
    EXPECT_EQ(config.GetServerList()[0].FilePort, 42002);
    EXPECT_FALSE(config.GetSecuEnabled());
    EXPECT_EQ(config.GetCorpCode(), QStringLiteral("0000"));
    EXPECT_EQ(config.GetUpgradeHost(), QStringLiteral("upgrade.example"));
}

TEST_F(ShellPackages, SandboxListeningLineIsReadStrictly) {
    int trade = 0;
    int file = 0;
    // The only accepted form here: the prefix, then trade_port=N and file_port=M, with nothing
    // after.
    EXPECT_TRUE(
        SandboxProcess::parseListening("lxsandbox listening trade_port=40123 file_port=40124", trade, file));
    EXPECT_EQ(trade, 40123);
    EXPECT_EQ(file, 40124);
    // Rejected lines: an empty line, a port of 0, a line missing the program-name prefix, a port
    // above 65535, and a line with extra text at the end.
    for (const char* line :
         {"", "lxsandbox listening trade_port=0 file_port=1", "listening trade_port=1 file_port=2",
          "lxsandbox listening trade_port=70000 file_port=2",
          "lxsandbox listening trade_port=1 file_port=2 extra"}) {
        trade = file = -1;
        EXPECT_FALSE(SandboxProcess::parseListening(line, trade, file)) << line;
        // On rejection the trade port is left as -1, so a failed parse does not write a partial
        // result into it.
        EXPECT_EQ(trade, -1);
    }
}
