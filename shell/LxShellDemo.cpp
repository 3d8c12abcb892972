#include "LxShellDemo.h"

#include <LxFramework.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

namespace lxshell {

// ---- SandboxProcess ----

SandboxProcess::~SandboxProcess() {
    // stop also runs when nothing was started; it then only zeroes the ports.
    stop();
}

bool SandboxProcess::parseListening(const QByteArray& line, int& tradePort, int& filePort) {
    // Built once and shared by every call. The pattern is anchored at both ends, so any extra text
    // on the line fails; \d{1,5} still admits values such as 0 or 99999, which the range check
    // below turns away.
    static const QRegularExpression pattern(
        QStringLiteral("^lxsandbox listening trade_port=(\\d{1,5}) file_port=(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
    if (!match.hasMatch()) return false;
    const int trade = match.captured(1).toInt();
    const int file = match.captured(2).toInt();
    // On any failure the output ports are left untouched, so callers keep their old values.
    if (trade <= 0 || trade > 65535 || file <= 0 || file > 65535) return false;
    tradePort = trade;
    filePort = file;
    return true;
}

bool SandboxProcess::start(const QString& program, const QString& dbPath, QString& error, int timeoutMs,
                           const QStringList& moreArguments) {
    // Stopping first lets the same object be started again: an earlier server is ended and the
    // ports are zeroed before the new launch.
    stop();
    error.clear();
    process_.setProgram(program);
    // Port 0 lets the server pick free ports; it reports the chosen ones on its first output line.
    // The caller's extra arguments follow the fixed ones.
    process_.setArguments(QStringList{QStringLiteral("--db"), dbPath, QStringLiteral("--host"),
                                      QStringLiteral("127.0.0.1"), QStringLiteral("--trade-port"),
                                      QStringLiteral("0"), QStringLiteral("--file-port"),
                                      QStringLiteral("0")} +
                          moreArguments);
    // The server's stderr goes straight to the client's stderr, so only stdout carries the
    // listening line; stdin reads the null device so the server never waits on input.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardInputFile(QProcess::nullDevice());
    // The server ends with the client even when the client cannot stop it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(QIODevice::ReadOnly);
    // This 10-second wait covers only the launch; timeoutMs below covers waiting for the port
    // line.
    if (!process_.waitForStarted(10000)) {
        error = QStringLiteral("无法启动演示服务器 %1：%2").arg(program, process_.errorString());
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    // Loops until a whole line is buffered; a partial line keeps the wait going.
    while (!process_.canReadLine()) {
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // Output can arrive together with the exit or just at the deadline; a complete line
            // then still counts as a report.
            if (process_.canReadLine()) break;
            error = process_.state() == QProcess::NotRunning
                        ? QStringLiteral("演示服务器启动后退出（退出码 %1）。").arg(process_.exitCode())
                        : QStringLiteral("演示服务器没有报告监听端口。");
            // A server that is still running but never reported is ended here, so no stray process
            // is left.
            stop();
            return false;
        }
    }
    // trimmed drops the newline and surrounding spaces, which the anchored pattern would otherwise
    // reject.
    const QByteArray line = process_.readLine().trimmed();
    // On success the ports go straight into the members that running(), tradePort() and filePort()
    // read.
    if (!parseListening(line, tradePort_, filePort_)) {
        error = QStringLiteral("演示服务器的输出无法识别：%1").arg(QString::fromUtf8(line));
        stop();
        return false;
    }
    return true;
}

void SandboxProcess::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate(); // SIGTERM: the server stops cleanly
        // Waits up to 10 s after SIGTERM, then kills and waits up to 5 s more, so stop can block
        // for about 15 s.
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Zeroed in every case, which makes running() false even if the process were somehow still
    // alive.
    tradePort_ = 0;
    filePort_ = 0;
}

// ---- demo users and configuration ----

QString DemoUser::label() const {
    // Joins corporation code, user code and role with spaces, e.g. "1001 maker1 企业制单".
    return QStringLiteral("%1 %2 %3").arg(corpCode, userCode, role);
}

const std::vector<DemoUser>& demoUsers() {
    // Built once; the returned reference stays valid for the program's life. Corporation 0000 is
    // the bank side, the same code writeDemoConfig gives the bank.
    static const std::vector<DemoUser> users = {
        {QStringLiteral("1001"), QStringLiteral("maker1"), QStringLiteral("企业制单")},
        {QStringLiteral("1001"), QStringLiteral("maker2"), QStringLiteral("企业制单（主管级）")},
        {QStringLiteral("1001"), QStringLiteral("checker1"), QStringLiteral("企业复核")},
        {QStringLiteral("1001"), QStringLiteral("approver1"), QStringLiteral("企业审批")},
        {QStringLiteral("1001"), QStringLiteral("manager"), QStringLiteral("企业主管（制单、复核、审批）")},
        {QStringLiteral("1002"), QStringLiteral("maker1"), QStringLiteral("企业制单（江苏华新）")},
        {QStringLiteral("0000"), QStringLiteral("maker1"), QStringLiteral("银行制单")},
        {QStringLiteral("0000"), QStringLiteral("checker1"), QStringLiteral("银行复核")},
        {QStringLiteral("0000"), QStringLiteral("approver1"), QStringLiteral("银行审批")},
        {QStringLiteral("0000"), QStringLiteral("manager"), QStringLiteral("银行主管（制单、复核、审批）")},
    };
    return users;
}

QString demoPassword() {
    return QStringLiteral("123456");
}

QString demoDataFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Used only when Qt reports no writable application data location.
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share/lxclient");
    return folder;
}

bool writeDemoConfig(const QString& configFolder, int tradePort, int filePort, QString& error) {
    error.clear();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(configFolder)) {
        error = QStringLiteral("无法创建演示配置目录 %1").arg(configFolder);
        return false;
    }
    TLxSysConfig config;
    config.SetFileName(QDir(configFolder).filePath(QStringLiteral("LxClient.ini")));
    // A negative result aborts with the error text LoadFromFile filled in.
    if (config.LoadFromFile(error) < 0) return false;
    const QString host = QStringLiteral("127.0.0.1");
    // Replaces the whole server list with the single sandbox entry.
    config.SetServerList({{QStringLiteral("本机演示服务器"), host, tradePort, filePort}});
    config.SetServerHost(host);
    config.SetTradePort(tradePort);
    config.SetFilePort(filePort);
    config.SetTimeout(30);
    config.SetSecuEnabled(false);
    config.SetSecuProxyType(0);
    // Only filled when empty, so a corporation code kept from an earlier demo run survives.
    if (config.GetCorpCode().isEmpty()) config.SetCorpCode(QStringLiteral("1001"));
    // The sandbox bank's code, known before the first login as an installation ships it.
    if (config.GetBankCorpCode().isEmpty()) config.SetBankCorpCode(QStringLiteral("0000"));
    return config.SaveToFile(error) >= 0;
}

// ---- DemoEnvironment ----

bool DemoEnvironment::start(const QString& sandboxProgram, const QString& dataFolder, QString& error) {
    // The database, the SMS outbox and the configuration folder all live under this folder.
    if (!QDir().mkpath(dataFolder)) {
        error = QStringLiteral("无法创建数据目录 %1").arg(dataFolder);
        return false;
    }
    const QDir data(dataFolder);
    // The verification codes of the demo reach the user through a file in the data folder.
    if (!sandbox_.start(sandboxProgram, data.filePath(QStringLiteral("demo.db")), error, 120000,
                        {QStringLiteral("--sms-outbox"), data.filePath(QStringLiteral("sms-outbox.txt"))}))
        return false;
    configFolder_ = data.filePath(QStringLiteral("demo-config")) + QLatin1Char('/');
    // Set for this process before the configuration is written, with the path in the local
    // file-name encoding; it stays set even if writing the configuration fails below.
    qputenv("LX_CONFIG_DIR", QFile::encodeName(configFolder_));
    if (!writeDemoConfig(configFolder_, sandbox_.tradePort(), sandbox_.filePort(), error)) {
        // A failed configuration leaves no server running.
        sandbox_.stop();
        return false;
    }
    return true;
}

} // namespace lxshell
