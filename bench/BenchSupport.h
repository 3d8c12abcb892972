#pragma once
// What the benchmark programs share: a private configuration folder, lxsandbox with a benchmark
// account, the login, the reconciliation package loaded as the shell loads it, a replay server
// that serves recorded reply bytes over loopback, process memory figures and the goal table.

#include <LxBaseForms.h>
#include <LxFramework.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lxbench {

// ---- environment ----

// Private configuration and temporary folders (LX_CONFIG_DIR, TMPDIR) and gLxSysConfig.
class Environment {
public:
    Environment();
    ~Environment();
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// lxsandbox on free loopback ports, its benchmark account holding `rows` transactions. The
// database stays in the build folder, so the next run does not seed again.
class Sandbox {
public:
    explicit Sandbox(long rows);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    bool running() const { return tradePort_ > 0; }
    int tradePort() const { return tradePort_; }
    int filePort() const { return filePort_; }

private:
    int pid_ = -1;
    int tradePort_ = 0;
    int filePort_ = 0;
};

// Points gLxSysConfig at 127.0.0.1 and the ports (installing the real HTTP channel).
void useServer(int tradePort, int filePort);
// Logs in bank-side (the benchmark account is queried by number); aborts on failure.
void loginBankSide();

// ---- the packages ----

using LoadModuleFunction = int (*)(TModuleInfo*, bool*);
// A module package loaded with dlopen as the shell loads it.
struct Package {
    std::string name; // "reconcile", "whitelist", ...
    LoadModuleFunction load = nullptr;
    const lxfw::FunctionEntry* functions = nullptr;
    size_t functionCount = 0;
};
// Every package the client ships, the reconciliation package first.
const std::vector<Package>& packages();
// Opens a function through a package (the reconciliation package by default); returns the form
// it showed (null on failure).
TfrmDockModuleBase* openFunction(const QString& funcCode, const QString& funcName = QString(),
                                 const Package* package = nullptr);
// The heaviest form of a package (the most components) among the functions it opens without a
// trade in hand (entry, new, query and initiation), preferring forms that send no trade while
// they open; a form that does gets an empty answer at once (see InstantChannel).
struct HeaviestForm {
    const Package* package = nullptr;
    QString funcCode;
    size_t components = 0;
    bool queriesOnOpen = false;
};
HeaviestForm heaviestForm(const Package& package);

// Answers every trade at once with a successful reply without rows, so that opening a form that
// queries on open measures the client and not a server. Installed while it lives.
class InstantChannel : public lxfw::TradeChannel {
public:
    InstantChannel();
    ~InstantChannel() override;
    lxfw::TradeReply send(const QByteArray& requestXml, const QString& dataFilePath) override;
    int trades = 0;
    // The requests sent, in order (the open-a-form anchor sends the same ones).
    std::vector<QByteArray> requests;

private:
    lxfw::TradeChannel* previous_;
};
// The detail query form with its conditions set for the benchmark account.
TfrmDockModuleBase* openDetailQuery();
// Runs the form's query (the standard query sequence: LxSubmitTrade into grdList); aborts on a
// failure.
void runQuery(TfrmDockModuleBase* form);
lxui::Grid* listGrid(TfrmDockModuleBase* form);

// ---- replay over loopback ----

// Answers every HTTP request on a loopback port with the same reply bytes (HTTP/1.1, then
// closes the connection), so the client and the anchor see the same server cost: nearly none.
class ReplayServer {
public:
    explicit ReplayServer(QByteArray reply);
    ~ReplayServer();
    int port() const { return port_; }

private:
    void serve();
    QByteArray reply_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A plain HTTP POST over a socket; returns the reply body.
QByteArray plainPost(int port, const QByteArray& body);

// ---- the anchor's parse ----

struct ParsedCopy {
    size_t rows = 0;
    size_t values = 0;
    size_t valueBytes = 0; // the reply's raw field bytes
};
// pugixml parse of a reply, every row value copied into one buffer.
ParsedCopy parseAndCopy(const QByteArray& reply, std::string& sink);

// ---- memory ----

// Resident set of the process in bytes.
size_t residentBytes();
// Heap bytes in use (malloc'd and mapped).
size_t heapInUse();
// Returns freed heap memory to the system, so a following resident figure starts clean.
void trimHeap();
// Allocation calls counted by the program's malloc wrapper (0 when it has none).
uint64_t allocationCount();

// ---- time ----

// CPU time of the calling thread in milliseconds: for figures that run on one thread, it leaves
// out the time other programs of a busy machine take the processor away.
double threadCpuMs();

// ---- results ----

double median(std::vector<double> values);

// Rounds of a ratio goal: enough that one noisy round on a shared machine does not decide it.
constexpr int kRounds = 7;

// One line of the goal table from per-round measurements (figure[i] and anchor[i] taken side by
// side): the medians of figure and anchor, the median of the per-round ratios (which decides
// the goal) and their spread (min-max).
void reportGoal(const std::string& goal, const std::vector<double>& figure, const std::vector<double>& anchor,
                double target, const std::string& unit);
// A goal whose figure and anchor the benchmark took as medians of its own rounds: one ratio.
void reportGoal(const std::string& goal, double figure, double anchor, double target,
                const std::string& unit);
// Measures a ratio goal in `rounds` interleaved rounds (figure, anchor, figure, anchor ...) and
// reports it as above. Each callable runs its side once and returns what it measured (a time,
// a size) in `unit`; setup it needs and does not time stays inside it, outside its own clock.
void measureGoal(const std::string& goal, int rounds, const std::function<double()>& figure,
                 const std::function<double()>& anchor, double target, const std::string& unit);
// A line of information (no goal).
void reportInfo(const std::string& text);
// Keeps the Qt platform's chatter (the offscreen plugin's warnings) out of the goal table;
// critical messages still go to stderr.
void quietQtMessages();
// Prints the goal table and the information lines; returns the number of missed goals.
int printGoals();

} // namespace lxbench
