#pragma once
// The lxsandbox program for end-to-end tests: started with its own database on free loopback
// ports (the ports are read from its "listening" line) and stopped with SIGTERM to its pid when
// the object goes.

#include <LxFramework.h>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <sys/types.h>

namespace lxtest {

class LxSandboxProcess {
public:
    // Starts `program` (by default the lxsandbox built with the tests) on `dbPath`.
    explicit LxSandboxProcess(const QString& dbPath, const QString& program = defaultProgram(),
                              const QStringList& moreArguments = {});
    ~LxSandboxProcess();
    LxSandboxProcess(const LxSandboxProcess&) = delete;
    LxSandboxProcess& operator=(const LxSandboxProcess&) = delete;

    bool running() const { return pid_ > 0 && tradePort_ > 0 && filePort_ > 0; }
    int tradePort() const { return tradePort_; }
    int filePort() const { return filePort_; }

    // Points a configuration at this server: one server entry on 127.0.0.1 and its ports.
    void configure(TLxSysConfig& config) const;

    static QString defaultProgram();

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    int tradePort_ = 0;
    int filePort_ = 0;
};

} // namespace lxtest
