// lxclient: the host shell of the cash-management client.
//
//   lxclient          logs in against the servers of the configuration
//   lxclient --demo   starts the built-in sandbox server with demo data and logs in against it

#include "LxShellDemo.h"
#include "LxShellLogin.h"
#include "LxShellMainWindow.h"
#include "LxShellPackages.h"

#include <LxHttpChannel.h>
#include <LxQtApplication.h>
#include <LxQtDialogs.h>
#include <LxQtIcons.h>
#include <LxQtKeyring.h>
#include <LxQtReport.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <utility>

namespace {

const char* const kUsage = "用法: lxclient [--demo]\n"
                           "  --demo  启动内置演示服务器（lxsandbox）并以演示用户登录\n";

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the client in order (the event loops end, then the logout
// and the removal of temporary files run as at a normal exit).
void endOnSignals(QObject* owner) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// Runs `work` once `window` has been painted the first time (queued after that paint).
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> work) : QObject(window), work_(std::move(work)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && work_) {
            QTimer::singleShot(0, watched, std::exchange(work_, nullptr));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    std::function<void()> work_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lxclient"));
    QApplication::setApplicationDisplayName(QStringLiteral("企业现金管理客户端"));
    QApplication::setApplicationVersion(QStringLiteral(LX_CLIENT_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("lxclient"));

    bool demoMode = false;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (argument == QStringLiteral("--demo")) {
            demoMode = true;
        } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    endOnSignals(&app);
    auto& application = lxui::Application::instance();
    application.title = QApplication::applicationDisplayName();
    lxqt::QtDialogs dialogs;
    lxqt::QtReportPrinter printer;
    lxfw::Services::dialogs = &dialogs;
    lxfw::Services::printer = &printer;
    lxqt::installApplicationHooks(false);
    lxqt::installChineseTranslations(); // Qt's own dialogs in Chinese
    lxqt::installSystemKeyring();       // saved passwords: the keyring when one answers, else the key file

    lxshell::DemoEnvironment demo;
    if (demoMode) {
        QString error;
        const QString sandbox =
            QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("lxsandbox"));
        if (!demo.start(sandbox, lxshell::demoDataFolder(), error)) {
            LxMessageError(QStringLiteral("演示环境启动失败！"), error);
            return 1;
        }
    }

    QString initError;
    if (LxSysInit(initError) < 0) {
        LxMessageError(QStringLiteral("系统初始化失败！"), initError);
        return 1;
    }
    lxfw::HttpTradeChannel* channel = lxfw::installHttpTradeChannel();

    lxshell::PackageRegistry packages;
    bool packagesLoaded = false;
    auto loadPackages = [&packages, &packagesLoaded] {
        if (std::exchange(packagesLoaded, true)) return;
        packages.loadFolders(lxshell::PackageRegistry::defaultFolders());
    };

    int result = 0;
    bool showLogin = true;
    bool firstSession = true;
    // 注销 closes the main window and shows the login again; anything else ends the program.
    while (showLogin) {
        showLogin = false;
        lxshell::LoginDialog login(demoMode ? lxshell::demoUsers() : std::vector<lxshell::DemoUser>{});
        if (firstSession) {
            // What the login window does not need waits until it is on screen: the icon (Qt's
            // image readers) and the packages (only the main window lists them).
            new AfterFirstPaint(&login, [&loadPackages] {
                QApplication::setWindowIcon(lxqt::applicationIcon());
                loadPackages();
            });
            // LX_STARTUP_PROBE=1 (the start-up benchmark): say when the login window has been
            // drawn, then end as if the login had been cancelled. Installed last, so it runs
            // first (the latest event filter sees the paint first).
            if (qEnvironmentVariable("LX_STARTUP_PROBE") == QLatin1String("1"))
                new AfterFirstPaint(&login, [&login] {
                    std::fputs("lxclient: login window drawn\n", stdout);
                    std::fflush(stdout);
                    login.reject();
                });
        }
        if (login.exec() != QDialog::Accepted) break;
        loadPackages();
        lxshell::MainWindow window(packages, channel);
        lxfw::Services::host = &window;
        application.showHook = [&window](lxui::Form& form) { window.dockForm(form); };
        window.showSession();
        window.show();
        if (firstSession)
            QTimer::singleShot(0, &window, [&packages] {
                for (const lxshell::PackageFailure& failure : packages.failures())
                    LxMessageError(QStringLiteral("加载功能包 %1 失败！").arg(failure.name),
                                   QStringLiteral("%1\r\n%2").arg(failure.path, failure.reason));
                if (packages.packages().empty())
                    LxMessageInformation(QStringLiteral("没有找到可用的功能包，功能菜单为空。"));
            });
        firstSession = false;
        result = QApplication::exec();
        application.showHook = nullptr;
        application.destroyAllForms();
        QString logoutText;
        QString logoutDetail;
        lxfw::LxLogout(logoutText, logoutDetail); // the session ends with the client
        lxfw::Services::host = nullptr;
        showLogin = window.loggedOut();
    }
    lxqt::removeApplicationHooks();
    lxqt::removeSystemKeyring();
    lxfw::uninstallHttpTradeChannel();
    lxfw::Services::dialogs = nullptr;
    lxfw::Services::printer = nullptr;
    lxfw::removeTempFiles(); // no account data stays behind on disk
    demo.stop();
    return result;
}
