/*
 * Supplies the shared setup, probes and reporting for the benchmark programs. Environment points
 * LX_CONFIG_DIR and TMPDIR at a temporary folder and installs a fresh gLxSysConfig, which
 * useServer and loginBankSide then read, so it must exist first. Sandbox spawns the server process
 * and reads the ports it prints on its first stdout line. Plugin packages are dlopen'd once, and
 * openFunction captures the form a package shows through the application's showHook. ReplayServer
 * answers loopback HTTP on its own thread, and plainPost and parseAndCopy provide a raw client and
 * parse to compare against. Goal and info lines build up in function-local statics until
 * printGoals prints them and returns the missed count.
 */
#include "BenchSupport.h"

#include <channel/LxHttpChannel.h>

#include <pugixml.hpp>

#include <QtGlobal>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child inherits this process's environment as it stands at spawn
// time, including anything set earlier with qputenv.
extern char** environ;
// Weak declaration: its address is null when no definition is linked in, which is why
// allocationCount tests it before calling.
extern "C" __attribute__((weak)) uint64_t lxbench_allocation_count();

namespace lxbench {

namespace {

// Every setup failure in this file ends here with exit status 2, so callers never get an error
// return to handle.
[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "bench: %s\n", what.toLocal8Bit().constData());
    std::exit(2);
}

} // namespace

// ---- environment ----

Environment::Environment() {
    if (!dir_.isValid()) fail(QStringLiteral("no temporary folder"));
    // Set before the config object is created and the config path is asked for below; the order of
    // these steps matters.
    qputenv("LX_CONFIG_DIR", dir_.path().toLocal8Bit());
    QDir(dir_.path()).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", (dir_.path() + QStringLiteral("/tmp")).toLocal8Bit());
    // The new global config object is the one useServer and the login read and write later.
    gLxSysConfig = new TLxSysConfig;
    gLxSysConfig->SetFileName(LxGetConfigPath() + QStringLiteral("LxClient.ini"));
    LxCreateDirectory(LxGetTempPath());
}

Environment::~Environment() {
    lxui::Application::instance().destroyAllForms();
    lxfw::uninstallHttpTradeChannel();
}

// ---- lxsandbox ----

Sandbox::Sandbox(long rows) {
    // The database name carries the row count, e.g. 100000 rows gives "sandbox-100000.db", so each
    // size keeps its own file; mkdir failing because the folder exists is ignored.
    const std::string folder = LXBENCH_DATA_DIR;
    mkdir(folder.c_str(), 0700);
    const std::string db = folder + "/sandbox-" + std::to_string(rows) + ".db";
    // Port 0 for both services lets the sandbox choose free ports, which it then reports on
    // stdout.
    std::vector<std::string> args = {LXSANDBOX_PROGRAM,
                                     "--db",
                                     db,
                                     "--host",
                                     "127.0.0.1",
                                     "--trade-port",
                                     "0",
                                     "--file-port",
                                     "0",
                                     "--bench-rows",
                                     std::to_string(rows)};
    // argv points into the strings held by args, so args must stay alive until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's stdout becomes the pipe's write end; both original descriptors are closed in the
    // child after the dup2, so only its stdout holds the write end.
    int fds[2];
    if (pipe(fds) != 0) fail(QStringLiteral("pipe"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, fgets sees end of file if the child exits without
    // printing instead of blocking.
    close(fds[1]);
    if (rc != 0) fail(QStringLiteral("cannot start %1").arg(QString::fromUtf8(LXSANDBOX_PROGRAM)));
    pid_ = pid;
    // Only the first line is read; if it does not match the format, the ports stay 0, running() is
    // false and the process fails below.
    FILE* out = fdopen(fds[0], "r");
    char line[256] = {};
    if (out && std::fgets(line, sizeof line, out))
        std::sscanf(line, "lxsandbox listening trade_port=%d file_port=%d", &tradePort_, &filePort_);
    if (out) std::fclose(out);
    if (!running()) fail(QStringLiteral("lxsandbox did not start"));
}

Sandbox::~Sandbox() {
    // SIGTERM then waitpid reaps the child, so it does not linger after the benchmark.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

// The server list gets a single entry; a channel that is already installed is kept, and the HTTP
// channel is installed only when none is set.
void useServer(int tradePort, int filePort) {
    const TServerInfo server{QStringLiteral("bench"), QStringLiteral("127.0.0.1"), tradePort, filePort};
    gLxSysConfig->SetServerList({server});
    gLxSysConfig->SetServerHost(server.Host);
    gLxSysConfig->SetTradePort(tradePort);
    gLxSysConfig->SetFilePort(filePort);
    if (!lxfw::Services::channel) lxfw::installHttpTradeChannel();
}

void loginBankSide() {
    QString text;
    QString detail;
    // A negative LxLogin result counts as failure; its text and detail go into the message.
    if (lxfw::LxLogin(QStringLiteral("0000"), QStringLiteral("maker1"), QStringLiteral("123456"), text,
                      detail) < 0)
        fail(QStringLiteral("login: %1 %2").arg(text, detail));
}

// ---- the package ----

const std::vector<Package>& packages() {
    // Built once on first call. Handles are never closed, so the function pointers stay valid for
    // the whole process. The array order becomes the vector order, which puts "reconcile" first
    // for openFunction's default. RTLD_NOW resolves every symbol at load, so an unresolved symbol
    // fails here and not later.
    static const std::vector<Package> all = [] {
        const std::pair<const char*, const char*> plugins[] = {{"reconcile", LXRECONCILE_PLUGIN},
                                                               {"whitelist", LXWHITELIST_PLUGIN},
                                                               {"termledger", LXTERMLEDGER_PLUGIN},
                                                               {"bulletin", LXBULLETIN_PLUGIN},
                                                               {"mobileaccess", LXMOBILEACCESS_PLUGIN}};
        std::vector<Package> loaded;
        for (const auto& [name, path] : plugins) {
            void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            if (!handle) fail(QString::fromLocal8Bit(dlerror()));
            Package package;
            package.name = name;
            package.load = reinterpret_cast<LoadModuleFunction>(dlsym(handle, "LoadModule"));
            using FunctionsEntry = const lxfw::FunctionEntry* (*)(size_t*);
            auto functions = reinterpret_cast<FunctionsEntry>(dlsym(handle, "LxPackageFunctions"));
            // Each plugin must export both entry points; LxPackageFunctions returns the function
            // table and writes its length into functionCount.
            if (!package.load || !functions) fail(QStringLiteral("%1: entry points missing").arg(name));
            package.functions = functions(&package.functionCount);
            loaded.push_back(package);
        }
        return loaded;
    }();
    return all;
}

TfrmDockModuleBase* openFunction(const QString& funcCode, const QString& funcName, const Package* package) {
    lxui::Form* shown = nullptr;
    auto& app = lxui::Application::instance();
    // The hook captures `shown` by reference and is cleared once load returns, so it never
    // outlives this frame; if load shows several forms, the last one wins.
    app.showHook = [&shown](lxui::Form& form) { shown = &form; };
    TModuleInfo info;
    info.FuncCode = funcCode;
    info.FuncName = funcName;
    bool flag = true;
    (package ? package : &packages().front())->load(&info, &flag);
    app.showHook = nullptr;
    // Null when nothing was shown or the shown form is not a TfrmDockModuleBase.
    return dynamic_cast<TfrmDockModuleBase*>(shown);
}

// Saves the current channel and installs itself, and the destructor puts the saved one back, so
// nested instances must end in reverse order of creation.
InstantChannel::InstantChannel() : previous_(lxfw::Services::channel) {
    lxfw::Services::channel = this;
}

InstantChannel::~InstantChannel() {
    lxfw::Services::channel = previous_;
}

// Counts and keeps every request, and answers each with ok, ret_code 0000 and an empty body,
// whatever was asked; the data file path is ignored.
lxfw::TradeReply InstantChannel::send(const QByteArray& requestXml, const QString&) {
    ++trades;
    requests.push_back(requestXml);
    lxfw::TradeReply reply;
    reply.ok = true;
    reply.xml = QByteArrayLiteral("<root><head><ret_code>0000</ret_code><ret_msg/></head><body/></root>");
    return reply;
}

HeaviestForm heaviestForm(const Package& package) {
    HeaviestForm heaviest;
    heaviest.package = &package;
    InstantChannel channel;
    for (size_t i = 0; i < package.functionCount; ++i) {
        const lxfw::FunctionEntry& entry = package.functions[i];
        if (entry.kind != akInput && entry.kind != akNew && entry.kind != akQuery && entry.kind != akInitiate)
            continue;
        const QString code = QString::fromLatin1(entry.code);
        // Reset per function so `queries` reflects only this open.
        channel.trades = 0;
        TfrmDockModuleBase* form = openFunction(code, QString(), &package);
        const bool queries = channel.trades > 0;
        // Once a candidate exists, a form that differs from it in querying on open wins only if it
        // does not query, whatever its size; otherwise more components wins. E.g. a best with 40
        // components that queried loses to a non-querying form with 10, while a querying form with
        // 60 cannot replace a non-querying best. The first candidate only needs more than 0
        // components.
        const bool better = !heaviest.funcCode.isEmpty() && heaviest.queriesOnOpen != queries
                                ? !queries
                                : form && form->components().size() > heaviest.components;
        if (form && form->InitError.isEmpty() && better) {
            heaviest.funcCode = code;
            heaviest.components = form->components().size();
            heaviest.queriesOnOpen = queries;
        }
        // Every form is destroyed after each function, so `form` is dangling from here and the
        // next count starts from an empty application.
        lxui::Application::instance().destroyAllForms();
    }
    if (heaviest.funcCode.isEmpty())
        fail(QStringLiteral("%1 opens no form").arg(QString::fromStdString(package.name)));
    return heaviest;
}

TfrmDockModuleBase* openDetailQuery() {
    // The account number is fixed, and the returned form is left open here.
    TfrmDockModuleBase* form = openFunction(QStringLiteral("585001"), QStringLiteral("明细对账查询"));
    if (!form || !form->InitError.isEmpty()) fail(QStringLiteral("585001 did not open"));
    auto* account = form->find<lxui::Edit>(QStringLiteral("edtAccNo"));
    if (!account) fail(QStringLiteral("585001 has no edtAccNo"));
    account->setText(QStringLiteral("310100100099999"));
    if (!form->CheckCondition()) fail(QStringLiteral("585001 refuses the benchmark conditions"));
    return form;
}

void runQuery(TfrmDockModuleBase* form) {
    QString message;
    QString detail;
    // A negative QueryData result aborts with the form's message and detail.
    if (form->QueryData(message, detail) < 0) fail(QStringLiteral("585001: %1 %2").arg(message, detail));
}

lxui::Grid* listGrid(TfrmDockModuleBase* form) {
    auto* grid = form->find<lxui::Grid>(QStringLiteral("grdList"));
    if (!grid) fail(QStringLiteral("no grdList"));
    return grid;
}

// ---- replay ----

namespace {

// Loops over partial sends and retries on EINTR; MSG_NOSIGNAL turns a closed peer into an error
// return instead of SIGPIPE; 0 or any other error gives false.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Content-Length of a header block (-1 when missing).
long contentLength(const std::string& headers) {
    // The lowercased copy makes the match case-insensitive, and 15 is the length of
    // "content-length:". strtol skips the spaces that follow, so "Content-Length: 42" yields 42,
    // and a non-number yields 0.
    std::string lower(headers);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const size_t at = lower.find("content-length:");
    return at == std::string::npos ? -1 : std::strtol(lower.c_str() + at + 15, nullptr, 10);
}

} // namespace

ReplayServer::ReplayServer(QByteArray reply) : reply_(std::move(reply)) {
    // Binding loopback port 0 lets the kernel choose a port, and getsockname reads back which one.
    // The thread starts only after reply_, listenFd_ and port_ are set.
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        fail(QStringLiteral("replay server: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ReplayServer::~ReplayServer() {
    // serve checks stop_ at least every 50 ms, so join waits about one poll interval plus any
    // connection in progress; the listening socket is closed only after the thread has ended.
    stop_ = true;
    thread_.join();
    close(listenFd_);
}

void ReplayServer::serve() {
    // Built once, with Content-Length taken from reply_, since every connection gets the same
    // bytes.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
        std::to_string(reply_.size()) + "\r\nConnection: close\r\n\r\n";
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // A timeout or error just loops back to the stop_ check.
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string request;
        char buffer[16384];
        size_t headerEnd = std::string::npos;
        bool continued = false;
        while (true) {
            // Reads until the headers and, if Content-Length is given, the whole body have
            // arrived. E.g. headers ending at offset 100 with Content-Length 20 need 124 bytes;
            // without Content-Length, reading stops at the blank line.
            headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const long body = contentLength(request.substr(0, headerEnd));
                // find returns npos, the largest size_t, when the token is absent, so the test
                // fails. The 25 bytes are the whole interim response, sent at most once per
                // connection so a client waiting for it sends its body.
                if (!continued && request.find("100-continue") < headerEnd) {
                    sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
                    continued = true;
                }
                if (body < 0 || request.size() >= headerEnd + 4 + static_cast<size_t>(body)) break;
            }
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            // A peer close or error stops reading, but the reply is still sent.
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        // The body goes out only if the head went out in full; SHUT_WR before close signals end of
        // reply, matching Connection: close.
        if (sendAll(fd, head.data(), head.size()))
            sendAll(fd, reply_.constData(), static_cast<size_t>(reply_.size()));
        shutdown(fd, SHUT_WR);
        close(fd);
    }
}

QByteArray plainPost(int port, const QByteArray& body) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail(QStringLiteral("plain client cannot connect"));
    // Connection: close makes the server end the stream, which is what the read loops below rely
    // on.
    const std::string head = "POST /lx/trade HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/xml\r\n"
                             "Content-Length: " +
                             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    sendAll(fd, head.data(), head.size());
    sendAll(fd, body.constData(), static_cast<size_t>(body.size()));
    // Headers first, then the body straight into a buffer of its size.
    std::string headers;
    char buffer[65536];
    QByteArray reply;
    while (true) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        headers.append(buffer, static_cast<size_t>(got));
        const size_t end = headers.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        const long length = contentLength(headers.substr(0, end));
        // Reserves the announced size to avoid regrowth, or 0 when it is missing; body bytes that
        // came in the same reads as the headers are copied first. If the peer closes before the
        // headers end, the reply stays empty.
        reply.reserve(length > 0 ? length : 0);
        reply.append(headers.data() + end + 4, static_cast<qsizetype>(headers.size() - end - 4));
        break;
    }
    // Reads until the server closes; Content-Length is not used to stop.
    while (true) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        reply.append(buffer, got);
    }
    close(fd);
    return reply;
}

ParsedCopy parseAndCopy(const QByteArray& reply, std::string& sink) {
    ParsedCopy result;
    pugi::xml_document doc;
    // A parse failure aborts.
    if (!doc.load_buffer(reply.constData(), static_cast<size_t>(reply.size())))
        fail(QStringLiteral("bad reply"));
    // Every root/body/rows element is walked, then each row in it, and each attribute counts as
    // one value appended without separators. E.g. two rows of three attributes give rows 2 and
    // values 6.
    sink.clear();
    for (pugi::xml_node rows = doc.child("root").child("body").child("rows"); rows;
         rows = rows.next_sibling("rows"))
        for (pugi::xml_node row = rows.child("row"); row; row = row.next_sibling("row")) {
            ++result.rows;
            for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
                const char* value = a.value();
                const size_t length = std::strlen(value);
                sink.append(value, length);
                ++result.values;
                result.valueBytes += length;
            }
        }
    return result;
}

// ---- memory ----

size_t residentBytes() {
    long pages = 0;
    long resident = 0;
    // The first two statm fields are total program pages and resident pages; resident pages times
    // the page size gives bytes, and an unreadable file gives 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t heapInUse() {
    // uordblks counts bytes in allocated heap chunks and hblkhd bytes in mmap'd blocks.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void trimHeap() {
    // Asks glibc to give free heap memory back to the system where it can.
    malloc_trim(0);
}

uint64_t allocationCount() {
    return lxbench_allocation_count ? lxbench_allocation_count() : 0;
}

// ---- time ----

double threadCpuMs() {
    timespec t{};
    // Counts only CPU time this thread used, not wall time.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// ---- results ----

double median(std::vector<double> values) {
    // Takes a copy so sorting leaves the caller's vector alone. E.g. {3,1,2,4} sorts to 1,2,3,4
    // and gives (2+3)/2 = 2.5.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {
// Function-local statics shared by the report functions and printGoals; nothing clears them, so
// lines pile up in call order.
std::vector<std::string>& goalLines() {
    static std::vector<std::string> lines;
    return lines;
}
std::vector<std::string>& infoLines() {
    static std::vector<std::string> lines;
    return lines;
}
int& missed() {
    static int count = 0;
    return count;
}
} // namespace

void reportGoal(const std::string& goal, const std::vector<double>& figure, const std::vector<double>& anchor,
                double target, const std::string& unit) {
    // Ratios come only from pairs with a positive anchor, and pairs past the shorter vector are
    // dropped. The goal counts as measured only when every figure got a ratio; otherwise it fails
    // and prints 0 for min and max. E.g. figures {10,12,11} with anchors {5,5,5} give ratios 2,
    // 2.4 and 2.2, median 2.2, which passes a target of 2.5.
    std::vector<double> ratios;
    for (size_t i = 0; i < figure.size() && i < anchor.size(); ++i)
        if (anchor[i] > 0) ratios.push_back(figure[i] / anchor[i]);
    const bool measured = !ratios.empty() && ratios.size() == figure.size();
    const double ratio = median(ratios);
    const bool pass = measured && ratio <= target;
    if (!pass) ++missed();
    const double least = measured ? *std::min_element(ratios.begin(), ratios.end()) : 0;
    const double most = measured ? *std::max_element(ratios.begin(), ratios.end()) : 0;
    char line[320];
    char rounds[64];
    // A single value means the overload below passed in medians, so there is no spread to show.
    if (figure.size() == 1)
        std::snprintf(rounds, sizeof rounds, "(of the medians)");
    else
        std::snprintf(rounds, sizeof rounds, "(%zu rounds %.2f-%.2fx)", figure.size(), least, most);
    // snprintf cuts the line at 319 characters.
    std::snprintf(line, sizeof line,
                  "%-17s %10.1f %-3s anchor %10.1f %-3s ratio %5.2fx %s  goal <= %.1fx  %s", goal.c_str(),
                  median(figure), unit.c_str(), median(anchor), unit.c_str(), ratio, rounds, target,
                  pass ? "PASS" : "FAIL");
    goalLines().push_back(line);
}

void reportGoal(const std::string& goal, double figure, double anchor, double target,
                const std::string& unit) {
    // Wraps each value in a one-element vector.
    reportGoal(goal, std::vector<double>{figure}, std::vector<double>{anchor}, target, unit);
}

void measureGoal(const std::string& goal, int rounds, const std::function<double()>& figure,
                 const std::function<double()>& anchor, double target, const std::string& unit) {
    std::vector<double> figures;
    std::vector<double> anchors;
    // Zero or negative rounds leave both vectors empty, which reportGoal reports as FAIL.
    for (int i = 0; i < rounds; ++i) {
        figures.push_back(figure());
        anchors.push_back(anchor());
    }
    reportGoal(goal, figures, anchors, target, unit);
}

void reportInfo(const std::string& text) {
    infoLines().push_back(text);
}

void quietQtMessages() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug, info and warning messages are dropped.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
}

// Goal lines come first, then info lines; the return value is how many reportGoal calls failed.
int printGoals() {
    std::printf("\n");
    for (const std::string& line : goalLines())
        std::printf("GOAL %s\n", line.c_str());
    for (const std::string& line : infoLines())
        std::printf("INFO %s\n", line.c_str());
    std::fflush(stdout);
    return missed();
}

} // namespace lxbench
