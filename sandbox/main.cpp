// lxsandbox: runs the sandbox trade server until SIGINT or SIGTERM.
#include "SandboxServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>

namespace {

const char* const kUsage = R"(Usage: lxsandbox --db FILE [--host ADDRESS] [--trade-port N] [--file-port M]
                 [--bench-rows N] [--sms-outbox FILE]

Runs the sandbox trade server of the Lx cash-management client: SQLite storage in FILE
(created and seeded with demo data on first start), trade requests on the trade port
(POST /lx/trade), data file uploads on the file port (PUT /lx/files/{name}).

  --db FILE         database file (required)
  --host ADDRESS    address to listen on (default 127.0.0.1; keep it on loopback)
  --trade-port N    trade port, 0 = any free port (default 0)
  --file-port M     file port, 0 = any free port (default 0)
  --bench-rows N    benchmarks: account 310100100099999 (enterprise 1001, RMB) holds exactly N
                    transactions, all in the month before the accounting month (default 0: no
                    such account; the demo data stay as they are)
  --sms-outbox FILE the phone's stand-in: every verification code sent by "504057" is appended
                    to FILE as one line "time phone_no code" (default: none)
  --help            show this text

When both ports listen it prints one line:
  lxsandbox listening trade_port=<N> file_port=<M>
and serves until SIGINT or SIGTERM. Demo users and passwords: see sandbox/PROTOCOL.md.
)";

// Accepts only a whole decimal string from 0 to 65535 and leaves port untouched otherwise. strtol
// skips leading blanks and takes a sign, so " 80" passes while "80x", "-1" and "" fail. The empty
// case needs !*text because strtol then stops at the first character, which is the terminating
// zero.
bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    lxsb::Options options;
    // Cleared so that the required-option check further down fires whatever default Options gives
    // the path.
    options.dbPath.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails this test and falls through to the
        // "unknown or incomplete option" branch, exiting with 2.
        const bool hasValue = i + 1 < argc;
        // Help wins only over options after it; a bad option before it has already returned 2.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--db" && hasValue) {
            // A repeated option overwrites the earlier value, so the last one wins.
            options.dbPath = argv[++i];
        } else if (arg == "--host" && hasValue) {
            options.host = argv[++i];
        } else if (arg == "--trade-port" && hasValue) {
            if (!parsePort(argv[++i], options.tradePort)) {
                // After the ++i in the condition, argv[i] is the rejected value, not the option
                // name.
                std::cerr << "lxsandbox: bad trade port: " << argv[i] << '\n';
                return 2;
            }
        } else if (arg == "--file-port" && hasValue) {
            if (!parsePort(argv[++i], options.filePort)) {
                std::cerr << "lxsandbox: bad file port: " << argv[i] << '\n';
                return 2;
            }
        } else if (arg == "--sms-outbox" && hasValue) {
            options.smsOutbox = argv[++i];
        } else if (arg == "--bench-rows" && hasValue) {
            char* end = nullptr;
            const char* text = argv[++i];
            const long rows = std::strtol(text, &end, 10);
            // Same whole-string check as parsePort, with the limit 0 to 10,000,000; "1e6" or "" is
            // refused.
            if (!*text || *end || rows < 0 || rows > 10'000'000) {
                std::cerr << "lxsandbox: bad number of benchmark rows: " << text << '\n';
                return 2;
            }
            options.benchRows = rows;
        } else {
            std::cerr << "lxsandbox: unknown or incomplete option: " << arg << "\n\n" << kUsage;
            return 2;
        }
    }
    if (options.dbPath.empty()) {
        std::cerr << "lxsandbox: --db FILE is required\n\n" << kUsage;
        return 2;
    }
    // Only a warning: any other host is still used.
    if (options.host != "127.0.0.1" && options.host != "::1" && options.host != "localhost")
        std::cerr << "lxsandbox: warning: listening on " << options.host << ", not on loopback\n";

    // The server threads inherit this mask, so only sigwait() below sees the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Built only after the mask is set, so every thread it starts inherits the blocked signals.
    lxsb::SandboxServer server(options);
    std::string error;
    // Start failures exit with 1, kept apart from the usage errors that exit with 2.
    if (!server.start(error)) {
        std::cerr << "lxsandbox: " << error << '\n';
        return 1;
    }
    // Printed after start, so a port given as 0 is reported as the server's tradePort()/filePort()
    // value, not as 0.
    std::printf("lxsandbox listening trade_port=%d file_port=%d\n", server.tradePort(), server.filePort());
    // Without the flush, stdout going to a pipe is fully buffered and a process waiting for this
    // line would not see it.
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; which one it was is not used, and both lead to the
    // same stop and exit code 0.
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
