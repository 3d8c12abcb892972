// Settings of one trade server instance.
#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

namespace lxsb {

struct Options {
    std::string dbPath = ":memory:";
    std::string host = "127.0.0.1";
    int tradePort = 0;                       // 0 = any free port
    int filePort = 0;                        // 0 = any free port
    std::size_t maxRequestBytes = 16u << 20; // a trade request larger than this is refused (HTTP 413)
    std::size_t maxFileBytes = 32u << 20;    // a data file larger than this is refused (HTTP 413)
    int sessionIdleSeconds = 30 * 60;        // a session unused this long expires
    int uploadKeepSeconds = 60 * 60;         // an upload no trade has taken is dropped after this
    int maxUploadsPerSession = 16;           // uploads a session may hold that no trade has taken
    std::size_t maxUploadBytesPerSession = 64u << 20; // their bytes together
    // Failed logins: from the third failure of a user each attempt waits 1, 2, 4 ... seconds after
    // the last; the fifth locks the user for loginLockSeconds. A peer is locked after this many.
    int userFailuresBeforeLock = 5;
    int peerFailuresBeforeLock = 50;
    int loginLockSeconds = 15 * 60;
    int maxElementDepth = 16;        // nesting of a request's elements (root = 1)
    int maxElements = 200000;        // elements of a request, the form snapshot included
    int passwordIterations = 100000; // PBKDF2 rounds for the passwords seeded
    long benchRows = 0;              // > 0: the benchmark account holds this many transactions
    // Stand-in for the phone: each verification code sent ("504057") is appended to this file.
    std::string smsOutbox;
    // The server's clock; tests replace it. The accounting date is its local date.
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

} // namespace lxsb
