// Helpers of the channel tests: the lxsandbox program on free loopback ports, tiny loopback
// servers that misbehave on purpose, programs run without a shell, and a fixture that gives
// every test its own configuration folder and the real HTTP channel.
#pragma once

#include "LxFramework.h"
#include "LxHttpChannel.h"
#include "LxSandboxProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so the child inherits this process's environment, including the
// LX_CONFIG_DIR and TMPDIR values set by ChannelTest.
extern char** environ;

namespace lxchtest {

// Runs a program with arguments (no shell); its output is dropped. Returns its exit code.
inline int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers refer to the strings held in args, which outlive the call. const_cast is needed
    // only because exec takes char*; the strings are not modified.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error go to /dev/null; standard input is inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]. When spawning fails, the function returns -1.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal also counts as -1, so -1 cannot be told apart from a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lxsandbox program with a fresh database, on free loopback ports; stopped with SIGTERM.
using SandboxProcess = lxtest::LxSandboxProcess;

// A loopback TCP server that reads each HTTP request and then answers with fixed bytes and
// closes, or (with `hold`) never answers and keeps the connection open until it is destroyed.
class RawServer {
public:
    // Port 0 asks the system for a free port. A given port lets the failover test take over a port
    // it released earlier, and SO_REUSEADDR lets it rebind that port right after closing.
    explicit RawServer(std::string reply, bool hold = false, int port = 0)
        : reply_(std::move(reply)), hold_(hold) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        // On failure fd_ is -1, no thread starts and port() stays 0.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        socklen_t len = sizeof addr;
        // Reads back the port actually bound, which is the one the system chose when 0 was asked
        // for.
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~RawServer() {
        // stop_ is set before the join. The 50 ms polls in run bound the wait, and held_ is closed
        // only after the thread has finished with it.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : held_)
            close(fd);
        if (fd_ >= 0) close(fd_);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_; }

    // A port on which nothing listens (bound for a moment, then released).
    static int closedPort() {
        // Binds a free port and records it. The probe's destructor closes the socket on return, so
        // nothing listens there afterwards.
        RawServer probe("", false);
        const int port = probe.port();
        return port;
    }

private:
    // Serves one connection at a time: a client that sends slowly blocks the next one.
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms timeout makes the loop recheck stop_ even when no client arrives.
            if (poll(&p, 1, 50) <= 0) continue;
            const int client = accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            ++connections_;
            // The whole request is read before replying, so the client is not cut off while still
            // sending.
            readRequest(client);
            if (hold_) {
                held_.push_back(client);
                continue;
            }
            size_t sent = 0;
            // Loops over partial sends. MSG_NOSIGNAL avoids SIGPIPE when the client has already
            // gone.
            while (sent < reply_.size()) {
                const ssize_t n = ::send(client, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            shutdown(client, SHUT_RDWR);
            close(client);
        }
    }
    // Reads the head and as much of the body as Content-Length announces.
    void readRequest(int client) {
        std::string data;
        // Stays npos until the blank line ending the head has arrived.
        size_t need = std::string::npos;
        while (!stop_) {
            pollfd p{client, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            // The peer closed or an error occurred; whatever was read so far is dropped.
            if (n <= 0) return;
            data.append(buffer, static_cast<size_t>(n));
            const size_t end = data.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            if (need == std::string::npos) {
                size_t length = 0;
                // The header counts only if it appears before the end of the head; the 15 skips
                // "Content-Length:". With the head ending at offset 100 and a length of 20, need =
                // 100 + 4 + 20 = 124.
                const size_t at = data.find("Content-Length:");
                if (at != std::string::npos && at < end)
                    length = std::strtoul(data.c_str() + at + 15, nullptr, 10);
                need = end + 4 + length;
            }
            if (data.size() >= need) return;
        }
    }

    std::string reply_;
    bool hold_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    // Filled only by the server thread. The destructor closes these sockets after joining that
    // thread.
    std::vector<int> held_;
    std::thread thread_;
};

// A loopback proxy speaking SOCKS4, SOCKS5 (with user name and password) and HTTP CONNECT
// (with Basic authorisation), one connection at a time. It records the credentials it was
// offered and refuses those that differ from the expected ones.
class ProxyServer {
public:
    // If socket, bind, listen or getsockname fails, port_ stays 0; the thread starts either way.
    ProxyServer(std::string user, std::string password)
        : user_(std::move(user)), password_(std::move(password)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 8) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~ProxyServer() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    int port() const { return port_; }
    // What the last client offered: protocol ("socks4", "socks5", "connect") and credentials.
    std::string seen() const {
        // Locked because the proxy thread writes seen_ while the test thread reads it.
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return addr;
    }
    // Reads exactly n bytes (false on end or after a second without data).
    static bool readExact(int fd, void* data, size_t n) {
        auto* p = static_cast<unsigned char*>(data);
        while (n > 0) {
            pollfd pf{fd, POLLIN, 0};
            // Each wait lasts up to a second, and partial reads add up until n bytes have arrived.
            if (poll(&pf, 1, 1000) <= 0) return false;
            const ssize_t got = recv(fd, p, n, 0);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }
    static bool writeAll(int fd, const void* data, size_t n) {
        // A single send: a short write counts as failure.
        return ::send(fd, data, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n);
    }
    static std::string readString(int fd, size_t n) {
        std::string text(n, '\0');
        // Returns an empty string on a short read, so an empty result alone does not show whether
        // reading failed.
        return readExact(fd, text.data(), n) ? text : std::string();
    }
    void record(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_ = what;
    }
    static std::string base64(const std::string& in) {
        return QByteArray::fromStdString(in).toBase64().toStdString();
    }

    // For each client: the handshake, then relaying until either side closes, then the next
    // client.
    void run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int client = accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            const int target = handshake(client);
            if (target >= 0) {
                relay(client, target);
                close(target);
            }
            close(client);
        }
    }

    // Returns the connected target, or -1 when the client was refused.
    int handshake(int client) {
        // The first byte picks the protocol: 4 for SOCKS4, 5 for SOCKS5, and anything else is
        // taken as the start of an HTTP CONNECT request line.
        unsigned char first = 0;
        if (!readExact(client, &first, 1)) return -1;
        int port = 0;
        bool allowed = false;
        if (first == 4) { // SOCKS4: CD, port, address, user id, NUL
            // After the version come the command, a big-endian port and four address bytes. The
            // address is ignored.
            unsigned char head[7];
            if (!readExact(client, head, sizeof head)) return -1;
            port = head[1] << 8 | head[2];
            std::string id;
            char c = 0;
            while (readExact(client, &c, 1) && c != '\0')
                id += c;
            record("socks4 " + id);
            // In SOCKS4 only the user id is compared; there is no password.
            allowed = id == user_;
            // In the SOCKS4 reply, 0x5a grants the request and 0x5b rejects it.
            const unsigned char reply[8] = {
                0, static_cast<unsigned char>(allowed ? 0x5a : 0x5b), 0, 0, 0, 0, 0, 0};
            if (!writeAll(client, reply, sizeof reply) || !allowed) return -1;
        } else if (first == 5) { // SOCKS5 with user name and password
            unsigned char count = 0;
            if (!readExact(client, &count, 1)) return -1;
            const std::string methods = readString(client, count);
            // SOCKS5 method 2 is user name and password. A client that does not offer it gets
            // 0xff, meaning no acceptable method.
            if (methods.find('\x02') == std::string::npos) {
                const unsigned char none[2] = {5, 0xff};
                writeAll(client, none, 2);
                return -1;
            }
            const unsigned char choose[2] = {5, 2};
            writeAll(client, choose, 2);
            unsigned char version = 0;
            unsigned char length = 0;
            // The sub-negotiation version byte is read but not compared.
            if (!readExact(client, &version, 1) || !readExact(client, &length, 1)) return -1;
            const std::string user = readString(client, length);
            if (!readExact(client, &length, 1)) return -1;
            const std::string password = readString(client, length);
            record("socks5 " + user + ":" + password);
            allowed = user == user_ && password == password_;
            // Status 0 means success and 1 means failure.
            const unsigned char status[2] = {1, static_cast<unsigned char>(allowed ? 0 : 1)};
            if (!writeAll(client, status, 2) || !allowed) return -1;
            unsigned char request[4];
            if (!readExact(client, request, sizeof request)) return -1;
            // Address type 1 is IPv4 (four bytes) and 3 is a length-prefixed domain name; any
            // other type is refused. The address itself is discarded.
            if (request[3] == 1) {
                readString(client, 4);
            } else if (request[3] == 3) {
                if (!readExact(client, &length, 1)) return -1;
                readString(client, length);
            } else {
                return -1;
            }
            unsigned char portBytes[2];
            if (!readExact(client, portBytes, 2)) return -1;
            port = portBytes[0] << 8 | portBytes[1];
            const unsigned char reply[10] = {5, 0, 0, 1, 127, 0, 0, 1, portBytes[0], portBytes[1]};
            writeAll(client, reply, sizeof reply);
        } else { // HTTP CONNECT
            // The first byte, already consumed, is put back at the front of the head.
            std::string head(1, static_cast<char>(first));
            char c = 0;
            while (head.find("\r\n\r\n") == std::string::npos && readExact(client, &c, 1))
                head += c;
            const size_t colon = head.find(':', head.find(' '));
            port = std::atoi(head.c_str() + colon + 1);
            // The whole header line must match exactly, including case and the trailing CRLF.
            const std::string expected =
                "Proxy-Authorization: Basic " + base64(user_ + ":" + password_) + "\r\n";
            allowed = head.find(expected) != std::string::npos;
            const size_t auth = head.find("Proxy-Authorization: Basic ");
            // Records the decoded credentials, or just "connect " when the header is absent; 27 is
            // the length of the "Proxy-Authorization: Basic " prefix.
            record("connect " +
                   (auth == std::string::npos
                        ? std::string()
                        : QByteArray::fromBase64(QByteArray::fromStdString(head.substr(
                                                     auth + 27, head.find('\r', auth) - auth - 27)))
                              .toStdString()));
            const std::string reply = allowed ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                              : "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                                "Content-Length: 0\r\n\r\n";
            if (!writeAll(client, reply.data(), reply.size()) || !allowed) return -1;
        }
        // Whatever host was asked for, the proxy always connects to loopback at the requested
        // port.
        const int target = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(port);
        if (connect(target, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(target);
            return -1;
        }
        return target;
    }

    // Copies whatever is readable on one side to the other. Returns when either side closes or
    // errors, or when the proxy stops.
    void relay(int a, int b) {
        char buffer[16384];
        while (!stop_) {
            pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                // POLLHUP and POLLERR are included so that recv sees the close or error and the
                // relay ends.
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0 || !writeAll(i == 0 ? b : a, buffer, static_cast<size_t>(n))) return;
            }
        }
    }

    std::string user_;
    std::string password_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string seen_;
    std::thread thread_;
};

// Every test: its own configuration folder, a fresh gLxSysConfig and the real channel.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Gives each test its own configuration folder before LxSysInit runs.
        qputenv("LX_CONFIG_DIR", QFile::encodeName(dir_.path() + QStringLiteral("/config")));
        qputenv("TMPDIR", QFile::encodeName(dir_.path())); // the data files' folder is made in here
        // The old configuration object is deleted and nulled, so the one LxSysInit provides
        // belongs to this test's folder.
        delete gLxSysConfig;
        gLxSysConfig = nullptr;
        QString text;
        ASSERT_EQ(LxSysInit(text), 0) << text.toStdString();
        gLxSysConfig->SetTimeout(10);
        lxfw::Session::instance().clear();
        // Kept so tests can ask which server the channel is currently using.
        channel_ = lxfw::installHttpTradeChannel();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order and leaves no configuration or session behind for the next
        // test.
        lxfw::uninstallHttpTradeChannel();
        qunsetenv("TMPDIR");
        delete gLxSysConfig;
        gLxSysConfig = nullptr;
        lxfw::Session::instance().clear();
    }

    // Points the configuration at the given servers (host 127.0.0.1 unless named).
    static void useServers(const TServerList& servers) {
        // The whole list is stored, and the first server is also stored as the single host and
        // ports. An empty list clears the host and sets both ports to 0.
        gLxSysConfig->SetServerList(servers);
        gLxSysConfig->SetServerHost(servers.empty() ? QString() : servers.front().Host);
        gLxSysConfig->SetTradePort(servers.empty() ? 0 : servers.front().TradePort);
        gLxSysConfig->SetFilePort(servers.empty() ? 0 : servers.front().FilePort);
    }
    // The file port defaults to 0 for servers that receive no uploads.
    static TServerInfo local(int tradePort, int filePort = 0) {
        return {QStringLiteral("local"), QStringLiteral("127.0.0.1"), tradePort, filePort};
    }

    // Sends a bare trade through the framework; returns its result with text and detail.
    struct Outcome {
        int result = 0;
        QString text;
        QString detail;
    };
    static Outcome submit(const QString& trCode, TLxXMLDoc& doc, TLxStrQuery& rows) {
        Outcome out;
        LxInitXMLHead(doc, out.detail);
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), trCode);
        // Unlike enterBatch, the last argument here is false.
        out.result = LxSubmitTrade(doc, rows, out.text, out.detail, nullptr, true, nullptr, false);
        return out;
    }

    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir dir_;
    lxfw::HttpTradeChannel* channel_ = nullptr;
};

} // namespace lxchtest

// Declared in Qt's namespace so that gtest finds PrintTo by argument-dependent lookup and prints
// QString values as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
