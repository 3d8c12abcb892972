/*
 * Starts the sandbox server as a child process with posix_spawn, with its standard output sent
 * into a pipe, and reads the ports it bound from the first line it prints. The destructor stops
 * the child with SIGTERM and reaps it. configure() points a client configuration at those ports.
 * If the pipe, the spawn or that line fails, the ports stay 0 and running() reports false.
 */
#include "LxSandboxProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lxtest {

QString LxSandboxProcess::defaultProgram() {
    return QString::fromUtf8(LXSANDBOX_PROGRAM);
}

LxSandboxProcess::LxSandboxProcess(const QString& dbPath, const QString& program,
                                   const QStringList& moreArguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string path = program.toStdString();
    // Port 0 lets the operating system choose free ports on loopback; the chosen ones are learned
    // only from the listening line.
    std::vector<std::string> args = {path,           "--db", dbPath.toStdString(), "--host", "127.0.0.1",
                                     "--trade-port", "0",    "--file-port",        "0"};
    for (const QString& argument : moreArguments)
        args.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's write end as its stdout and closes both original descriptors, so
    // only the parent holds the read end.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that a read on the pipe sees end of file once the child
    // exits.
    close(fds[1]);
    if (rc != 0) {
        pid_ = -1;
        close(fds[0]);
        return;
    }
    // The stream stays open while the child runs, so the child's later writes to stdout still have
    // a reader.
    out_ = fdopen(fds[0], "r");
    char line[256] = {};
    // Only the first line is parsed; if it does not match the pattern, both ports stay 0.
    if (out_ && fgets(line, sizeof line, out_))
        std::sscanf(line, "lxsandbox listening trade_port=%d file_port=%d", &tradePort_, &filePort_);
}

LxSandboxProcess::~LxSandboxProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Blocks until the child has exited, so no zombie process is left behind.
        waitpid(pid_, &status, 0);
    }
    if (out_) fclose(out_);
}

void LxSandboxProcess::configure(TLxSysConfig& config) const {
    const TServerInfo server{QStringLiteral("lxsandbox"), QStringLiteral("127.0.0.1"), tradePort_, filePort_};
    config.SetServerList({server});
    config.SetServerHost(server.Host);
    config.SetTradePort(server.TradePort);
    config.SetFilePort(server.FilePort);
}

} // namespace lxtest
