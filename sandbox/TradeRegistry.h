// The trade registry: every trade code the server serves, with its handler or, for a workflow
// trade, its entry validator and the effect applied on approval. Each package of trades adds its
// codes, tables and seed data from a file of its own (trades_<package>.cpp).
#pragma once

#include "Options.h"
#include "Text.h"
#include "Wire.h"

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lxsb {

class Db;
class TradeRegistry;

// The bank's own corporation code: a login under it is a bank-side login.
inline constexpr const char* kBankCorpCode = "0000";

// The logged-in user of a request. Roles: "M" maker, "C" checker, "A" approver.
struct Session {
    std::string corpCode;
    std::string userCode;
    std::string userName;
    std::string userLevel; // "0" ordinary, "1" privileged
    std::string roles;
    bool bankSide = false;
    bool hasRole(char role) const { return roles.find(role) != std::string::npos; }
};

// Everything a handler sees of one request. Handlers fill `reply` or throw TradeError.
struct TradeContext {
    Db& db;
    const TradeRegistry& registry;
    const Options& options;
    const Request& request;
    Reply& reply;
    std::time_t now = 0;
    std::string accountingDate; // yyyyMMdd
    Session session;            // filled for every trade but the login
    std::string sessionOwner;   // the stored hash of the session's token (uploads, kept replies)
    bool passwordVerified = false; // the login: its password was checked before the trade ran
    // The request's data file (head file_flag "1"), decoded to UTF-8.
    std::string dataFileName;
    std::string dataFileText;
    std::optional<DataFile> dataFile;
    // A workflow entry or rework: the serial number the trade has (or keeps), set before the
    // entry is validated.
    std::string entrySerialNo;
};

// A stored workflow trade.
struct TradeRecord {
    std::string serialNo;
    std::string trAcdt;
    std::string flowNo;
    std::string trCode;
    std::string corpCode;
    std::string maker;
    std::string checker;
    std::string jnlStat;
    std::string savedRequest;
    // Counts every change of the trade (entry, rework, each action); an action names the
    // revision its reviewer opened, so nobody acts on a version they have not seen.
    std::int64_t revision = 1;
};

struct WorkflowSpec {
    std::string
        makerFunc; // opens the entry; with "E", "U", "S", "V" appended: rework, withdraw, submit, view
    std::string checkFunc;   // the checker's function code
    std::string approveFunc; // the approver's function code
    // The maker's steps the package serves, of "E" rework, "U" withdraw, "S" submit, "V" view.
    // A step not served is never offered (to-do list, trade details) and its action is refused;
    // without "E" a returned trade stays with the maker, who can only abort it.
    std::string makerSteps = "EUSV";
    bool serves(char step) const { return makerSteps.find(step) != std::string::npos; }
    // The entry travels with a data file (head file_flag "1", body file_name); other trades
    // refuse one.
    bool dataFile = false;
    // Checks a new entry or a rework before it is stored; throws TradeError to refuse it.
    std::function<void(TradeContext&)> validate;
    // Applies the business effect when the trade is approved; `saved` is its saved request.
    // Throwing TradeError refuses the approval and leaves the trade as it was.
    std::function<void(TradeContext&, const TradeRecord&, const Request& saved)> onApprove;
};

using TradeHandler = std::function<void(TradeContext&)>;

struct TradeDef {
    std::string code;
    std::string name;
    bool needsSession = true;
    // The trade changes data: its reply is kept per session and request number, and a request
    // repeated with the same number gets that reply instead of running again.
    bool keepsReply = false;
    TradeHandler handler;                 // plain trades
    std::optional<WorkflowSpec> workflow; // workflow trades (entries)
};

using SeedFunction = std::function<void(Db&, const Options&)>;

class TradeRegistry {
public:
    void add(const std::string& code, const std::string& name, TradeHandler handler, bool needsSession = true,
             bool keepsReply = false);
    void addWorkflow(const std::string& code, const std::string& name, WorkflowSpec flow);
    // Schema statements run at every start (use CREATE ... IF NOT EXISTS).
    void addSchema(const char* sql) { schemas_.push_back(sql); }
    // Seed data written once per database, under a name recorded in the meta table.
    void addSeed(const std::string& name, SeedFunction seed) { seeds_.emplace_back(name, std::move(seed)); }

    const TradeDef* find(const std::string& code) const;
    // Every code served, in order.
    std::vector<std::string> codes() const;
    const std::vector<const char*>& schemas() const { return schemas_; }
    const std::vector<std::pair<std::string, SeedFunction>>& seeds() const { return seeds_; }

private:
    void insert(TradeDef def);
    std::map<std::string, TradeDef> trades_;
    std::vector<const char*> schemas_;
    std::vector<std::pair<std::string, SeedFunction>> seeds_;
};

// Trade packages, one per file.
void registerSystemTrades(TradeRegistry& registry);       // trades_system.cpp
void registerWorkflowTrades(TradeRegistry& registry);     // Workflow.cpp
void registerDemoTrades(TradeRegistry& registry);         // trades_demo.cpp
void registerReconcileTrades(TradeRegistry& registry);    // trades_reconcile.cpp
void registerMobileAccessTrades(TradeRegistry& registry); // trades_mobileaccess.cpp
void registerWhitelistTrades(TradeRegistry& registry);    // trades_whitelist.cpp
void registerTermLedgerTrades(TradeRegistry& registry);   // trades_termledger.cpp
void registerBulletinTrades(TradeRegistry& registry);     // trades_bulletin.cpp
// Every package above, in order.
void registerAllTrades(TradeRegistry& registry);

// Workflow engine entry point for workflow trades (Workflow.cpp).
void runWorkflowEntry(TradeContext& ctx, const TradeDef& def);
// The data file carried in a saved request, if it had one.
std::optional<DataFile> savedDataFile(const Request& saved);

} // namespace lxsb
