#pragma once
// The demo mode of the client: the lxsandbox trade server started on free loopback ports with
// a demo database in the user's data folder, a demo configuration of its own (the user's real
// configuration is left alone), and the demo users offered on the login dialog.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

namespace lxshell {

// lxsandbox as a child process on loopback. Stopped (SIGTERM, then waited for) when destroyed;
// the child is also told to end should the client die without stopping it.
class SandboxProcess {
public:
    SandboxProcess() = default;
    ~SandboxProcess();
    SandboxProcess(const SandboxProcess&) = delete;
    SandboxProcess& operator=(const SandboxProcess&) = delete;

    // Starts `program` with the database `dbPath` on 127.0.0.1 and free ports and waits until
    // it reports its ports. False with an error text when it does not start or report.
    bool start(const QString& program, const QString& dbPath, QString& error, int timeoutMs = 120000,
               const QStringList& moreArguments = {});
    void stop();

    bool running() const { return process_.state() != QProcess::NotRunning && tradePort_ > 0; }
    qint64 pid() const { return process_.processId(); }
    int tradePort() const { return tradePort_; }
    int filePort() const { return filePort_; }

    // Parses "lxsandbox listening trade_port=N file_port=M"; false for anything else.
    static bool parseListening(const QByteArray& line, int& tradePort, int& filePort);

private:
    QProcess process_;
    int tradePort_ = 0;
    int filePort_ = 0;
};

// A user of the demo data offered on the login dialog.
struct DemoUser {
    QString corpCode;
    QString userCode;
    QString role; // what the user does, e.g. "企业制单"
    QString label() const;
};

// The demo users (corporate and bank-side makers, checkers, approvers).
const std::vector<DemoUser>& demoUsers();
// The password of every demo user.
QString demoPassword();

// The user's data folder of the client (AppDataLocation, else ~/.local/share/lxclient).
QString demoDataFolder();

// Writes the demo configuration into `configFolder` (created as needed): the one server is
// the sandbox on 127.0.0.1 with its ports; the corporation code is the demo corporation.
// Settings of an earlier demo configuration that the demo does not set are kept.
bool writeDemoConfig(const QString& configFolder, int tradePort, int filePort, QString& error);

// The demo as the client runs it: sandbox started next to the client with the demo database,
// LX_CONFIG_DIR pointed at the demo configuration folder, the configuration written.
class DemoEnvironment {
public:
    bool start(const QString& sandboxProgram, const QString& dataFolder, QString& error);
    void stop() { sandbox_.stop(); }
    const SandboxProcess& sandbox() const { return sandbox_; }
    QString configFolder() const { return configFolder_; }

private:
    SandboxProcess sandbox_;
    QString configFolder_;
};

} // namespace lxshell
