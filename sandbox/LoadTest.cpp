// lxloadtest: a bounded load on a fresh lxsandbox of its own (loopback only, a temporary
// database), then the checks that nothing acknowledged was lost, nothing entered twice and no
// batch half-stored. Optionally the server is killed (SIGKILL) in the middle of the load and
// started again on the same database.
//
//   lxloadtest --program PATH [--clients 32] [--seconds 30] [--bench-rows 10000] [--kill]
//
// Clients log in as the users of enterprise 1001 in turn: makers enter batches of the test trade
// "999001" with data files, query the to-do list and the benchmark account's 10k rows, log in
// again; the checker and the approver work their to-do lists. Expected refusals (another reviewer
// was quicker: 3002, 3004) are counted apart; anything else is an unexpected error.
#include <httplib.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Command-line settings with their defaults; parseArgs clamps each number to a range.
struct Args {
    std::string program;
    int clients = 32;
    int seconds = 30;
    long benchRows = 10000;
    bool kill = false;
};

// The server process and its current ports (they change when it is started again).
class Server {
public:
    Server(std::string program, std::string db, long benchRows)
        : program_(std::move(program)), db_(std::move(db)), benchRows_(benchRows) {}

    // Forks and execs the server with port 0 for both listeners, then reads the first line it
    // prints to learn the ports it chose. Returns false when the pipe, the exec or that line
    // fails, and the ports are then 0.
    bool start() {
        int out[2];
        if (pipe(out) != 0) return false;
        const std::string rows = std::to_string(benchRows_);
        pid_ = fork();
        if (pid_ == 0) {
            // The child's stdout goes to the pipe; both original pipe ends are closed after dup2,
            // so only the duplicate stays open.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(program_.c_str(), program_.c_str(), "--db", db_.c_str(), "--host", "127.0.0.1",
                  "--trade-port", "0", "--file-port", "0", "--bench-rows", rows.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit skips the atexit handlers and stdio buffers
            // copied from the parent.
            _exit(127);
        }
        // The parent closes its write end so fgets sees end of file if the child dies before
        // printing.
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[256] = {};
        int trade = 0;
        int file = 0;
        // The first line must match this format exactly, for example "lxsandbox listening
        // trade_port=41234 file_port=41235".
        const bool ok =
            in && fgets(line, sizeof line, in) &&
            std::sscanf(line, "lxsandbox listening trade_port=%d file_port=%d", &trade, &file) == 2;
        if (in) fclose(in);
        tradePort = trade;
        filePort = file;
        return ok;
    }
    // SIGKILL gives the server no chance to finish its writes; waitpid reaps it before it is
    // started again on the same database.
    void killHard() {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Sends SIGTERM and waits, so the database is no longer written when verify opens it.
    void stop() {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    // These are atomic because client threads read them while the main thread restarts the server.
    std::atomic<int> tradePort{0};
    std::atomic<int> filePort{0};
    std::atomic<bool> restarting{false};
    // Raised when the server is killed and again when it answers once more: a request that saw
    // it change was cut by the restart.
    std::atomic<int> generation{0};

private:
    std::string program_;
    std::string db_;
    long benchRows_;
    pid_t pid_ = -1;
};

// One trade reply; answered is true only for HTTP 200 with a body that parses as XML.
struct Reply {
    bool answered = false;
    pugi::xml_document doc;
    // Missing elements read as an empty string, so an absent ret_code is treated like no code.
    std::string head(const char* name) const {
        return doc.child("root").child("head").child(name).text().get();
    }
    std::string body(const char* name) const {
        return doc.child("root").child("body").child(name).text().get();
    }
    pugi::xml_node rows() const { return doc.child("root").child("body").child("rows"); }
};

// What the clients saw, shared.
struct Ledger {
    // Guards every field. record locks it itself; LoadClient locks it directly around the two
    // acknowledgement containers.
    std::mutex mutex;
    std::vector<double> latencies; // ms
    long requests = 0;
    long expectedRefusals = 0;
    long interrupted = 0; // no answer while the server was being restarted
    long unexpected = 0;
    std::vector<std::string> unexpectedSamples;
    // Keyed by the batch mark, whose -rN suffix also gives the row count that verify checks.
    std::map<std::string, int> acknowledgedEntries; // entry mark -> rows sent
    std::set<std::string> approved;                 // serial numbers acknowledged as approved

    // Sorts one request's outcome. No answer while restarting counts as interrupted and records no
    // latency; every other outcome gets a latency. 0000 is success, and 3002 and 3004 are expected
    // refusals. Anything else is unexpected, including no answer outside a restart, and only the
    // first ten are described.
    void record(double ms, const std::string& outcome, bool restarting, const std::string& what) {
        std::lock_guard lock(mutex);
        ++requests;
        if (outcome.empty() && restarting) {
            ++interrupted; // no answer from a server that is not there: no latency either
            return;
        }
        latencies.push_back(ms);
        if (outcome == "0000") return;
        if (outcome == "3002" || outcome == "3004") {
            ++expectedRefusals;
        } else {
            ++unexpected;
            if (unexpectedSamples.size() < 10)
                unexpectedSamples.push_back(what + ": " + (outcome.empty() ? "no answer" : outcome));
        }
    }
};

// Returns the previous calendar month in local time as YYYYMM and puts its number of days in
// lastDay.
std::string previousMonth(int& lastDay) {
    std::time_t now = std::time(nullptr);
    std::tm tm = *std::localtime(&now);
    // Setting day 1 first means subtracting a month from the 31st cannot roll over into the same
    // month; mktime then normalizes month -1 to December of the year before.
    tm.tm_mday = 1;
    tm.tm_mon -= 1;
    std::mktime(&tm);
    char month[16];
    std::strftime(month, sizeof month, "%Y%m", &tm);
    std::tm next = tm;
    next.tm_mon += 1;
    // Day 0 of the following month normalizes to the last day of tm's month, for example 28 or 29
    // for February.
    next.tm_mday = 0; // the last day of tm's month
    std::mktime(&next);
    lastDay = next.tm_mday;
    return month;
}

// One simulated user that sends requests on its own thread until the deadline; its state is
// private apart from the shared Server and Ledger.
class LoadClient {
public:
    // Clients take the five users in turn: index 0 is maker1, 1 checker1, 2 maker2, 3 approver1, 4
    // manager, and 5 maker1 again. Seeding with the index makes each client's choices repeat from
    // run to run.
    LoadClient(Server& server, Ledger& ledger, int index, Clock::time_point deadline)
        : server_(server), ledger_(ledger), index_(index), deadline_(deadline), random_(index) {
        static const char* const users[] = {"maker1", "checker1", "maker2", "approver1", "manager"};
        user_ = users[index % 5];
    }

    void run() {
        // Keeps trying to log in until a session exists, so the main loop starts with a session
        // unless the deadline has passed.
        while (Clock::now() < deadline_ && session_.empty())
            login();
        while (Clock::now() < deadline_) {
            // Reviewers log in again on 10% of picks and review on the rest. Other users enter a
            // batch for 0–54, list the to-do for 55–74, query the benchmark rows for 75–89 and log
            // in otherwise. maker1 logs in instead of querying, so it logs in on 25% of picks.
            const int pick = static_cast<int>(random_() % 100);
            if (user_ == "checker1" || user_ == "approver1") {
                if (pick < 10)
                    login();
                else
                    review(user_ == "checker1" ? "919001" : "929001",
                           user_ == "checker1" ? "check" : "approve");
            } else if (pick < 55) {
                enterBatch();
            } else if (pick < 75) {
                send("000010", {}, "todo");
            } else if (pick < 90 && user_ != "maker1") {
                queryRows();
            } else {
                login();
            }
        }
    }

private:
    // Uses a fresh client per request, so a restarted server on a new port is reached. The restart
    // flag and the generation are read before and after the call; a set flag or a changed
    // generation marks a missing answer as interrupted rather than unexpected.
    Reply post(const std::string& xml, const std::string& what, int port) {
        const bool restarting = server_.restarting.load();
        const int generation = server_.generation.load();
        Reply reply;
        const auto start = Clock::now();
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(2);
        client.set_read_timeout(30);
        const auto result = client.Post("/lx/trade", xml, "application/xml; charset=utf-8");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // A non-200 status or an unparsable body counts as no answer; its description then gets
        // the HTTP status or transport error and the elapsed milliseconds.
        if (result && result->status == 200 && reply.doc.load_string(result->body.c_str()))
            reply.answered = true;
        const std::string why =
            result ? "HTTP " + std::to_string(result->status) : httplib::to_string(result.error());
        ledger_.record(ms, reply.answered ? reply.head("ret_code") : std::string(),
                       restarting || server_.restarting.load() || generation != server_.generation.load(),
                       reply.answered
                           ? what
                           : what + " (" + why + ", " + std::to_string(static_cast<long>(ms)) + " ms)");
        // A server that does not answer is being started again: wait a little instead of spinning.
        if (!reply.answered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return reply;
    }

    Reply send(const std::string& trCode, const std::vector<std::pair<std::string, std::string>>& body,
               const std::string& what, const std::string& fileSha = {}) {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("root");
        pugi::xml_node head = root.append_child("head");
        // req_no joins the client index and a per-client counter, for example "3-17", so it is
        // unique across clients within one run.
        head.append_child("req_no").text().set(
            (std::to_string(index_) + "-" + std::to_string(++requestNo_)).c_str());
        head.append_child("tr_code").text().set(trCode.c_str());
        head.append_child("file_flag").text().set(fileSha.empty() ? "0" : "1");
        if (!fileSha.empty()) head.append_child("file_sha256").text().set(fileSha.c_str());
        head.append_child("session_id").text().set(session_.c_str());
        // The login trade sends empty corp and user codes in the head and passes them in the body
        // instead.
        head.append_child("corp_code").text().set(trCode == "000001" ? "" : "1001");
        head.append_child("user_code").text().set(trCode == "000001" ? "" : user_.c_str());
        pugi::xml_node b = root.append_child("body");
        for (const auto& [name, value] : body)
            b.append_child(name.c_str()).text().set(value.c_str());
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        Reply reply = post(out.str(), what, server_.tradePort.load());
        // A 2001 reply drops the session, so the client's next action logs in again.
        if (reply.answered && reply.head("ret_code") == "2001") session_.clear();
        return reply;
    }

    void login() {
        const Reply r =
            send("000001", {{"corp_code", "1001"}, {"user_code", user_}, {"password", "123456"}}, "login");
        // Keeps the old session unless this login succeeds.
        if (r.answered && r.head("ret_code") == "0000") session_ = r.head("session_id");
    }

    void enterBatch() {
        // Without a session, the turn is spent logging in.
        if (session_.empty()) return login();
        const int rows = 1 + static_cast<int>(random_() % 20);
        // Client 3's seventh batch with 12 rows gets the mark "c3-7-r12". entries_ counts
        // attempts, so marks stay unique even when an entry fails.
        const std::string mark =
            "c" + std::to_string(index_) + "-" + std::to_string(++entries_) + "-r" + std::to_string(rows);
        // A header line, then one CRLF line per row with the mark between pipes, which is what
        // verify looks for.
        std::string file = "ACNO|CUR_CODE|MARK|\r\n";
        for (int i = 0; i < rows; ++i)
            file += "310100100000001|01|" + mark + "|\r\n";
        const std::string name = mark + ".dat";
        httplib::Client files("127.0.0.1", server_.filePort.load());
        files.set_connection_timeout(2);
        const bool restarting = server_.restarting.load();
        const int generation = server_.generation.load();
        const auto start = Clock::now();
        // The data file goes to the file port first; the upload reply supplies the SHA-256 that
        // the entry must declare.
        const auto put = files.Put(("/lx/files/" + name).c_str(), {{"X-Lx-Session", session_}}, file,
                                   "application/octet-stream");
        pugi::xml_document upload;
        const bool answered = put && upload.load_string(put->body.c_str());
        const std::string code =
            answered ? std::string(upload.child("root").child("head").child("ret_code").text().get())
                     : std::string();
        ledger_.record(std::chrono::duration<double, std::milli>(Clock::now() - start).count(), code,
                       restarting || server_.restarting.load() || generation != server_.generation.load(),
                       "upload");
        if (code.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Only a successful upload leads to an entry; failed uploads are recorded but not retried.
        if (code != "0000") return;
        const std::string sha = upload.child("root").child("body").child("sha256").text().get();
        const Reply r = send("999001", {{"mark", mark}, {"file_name", name}}, "entry", sha);
        // Counted as acknowledged only on 0000, after which verify requires a stored trade with
        // this mark.
        if (r.answered && r.head("ret_code") == "0000") {
            std::lock_guard lock(ledger_.mutex);
            ledger_.acknowledgedEntries[mark] = rows;
        }
    }

    // Reads the to-do list, picks a random waiting item of this funcCode, and reads its details to
    // get the current revision. It then sends the action with that revision, so two reviewers
    // acting on the same item produce the expected refusals.
    void review(const char* funcCode, const char* action) {
        if (session_.empty()) return login();
        const Reply todo = send("000010", {}, "todo");
        if (!todo.answered) return;
        std::vector<pugi::xml_node> waiting;
        for (pugi::xml_node row : todo.rows().children("row"))
            if (std::string(row.attribute("func_code").value()) == funcCode) waiting.push_back(row);
        if (waiting.empty()) return;
        const pugi::xml_node row = waiting[random_() % waiting.size()];
        const std::string serial = row.attribute("serial_no").value();
        const std::string acdt = row.attribute("tr_acdt").value();
        const Reply details = send("000011", {{"serial_no", serial}, {"tr_acdt", acdt}}, "details");
        if (!details.answered || details.head("ret_code") != "0000") return;
        const Reply r = send("000020",
                             {{"serial_no", serial},
                              {"tr_acdt", acdt},
                              {"action", action},
                              {"opinion", ""},
                              {"revision", details.body("revision")}},
                             action);
        // Counted as approved only when the reply reports jnl_stat 9; verify then checks that the
        // stored trade has that status.
        if (r.answered && r.head("ret_code") == "0000" && r.head("jnl_stat") == "9") {
            std::lock_guard lock(ledger_.mutex);
            ledger_.approved.insert(serial);
        }
    }

    // Queries the whole previous month of the benchmark account, which is the month BenchData
    // fills.
    void queryRows() {
        if (session_.empty()) return login();
        // Only an initial value; previousMonth overwrites it.
        int lastDay = 28;
        const std::string month = previousMonth(lastDay);
        send("585001",
             {{"acno", "310100100099999"},
              {"cur_code", "01"},
              {"start_date", month + "01"},
              {"end_date", month + std::to_string(lastDay)}},
             "10k rows");
    }

    Server& server_;
    Ledger& ledger_;
    int index_;
    Clock::time_point deadline_;
    std::mt19937 random_;
    std::string user_;
    std::string session_;
    long requestNo_ = 0;
    int entries_ = 0;
};

// The checks on the database after the load. Returns the number of failures and prints them.
struct Verdict {
    long lost = 0;
    long duplicated = 0;
    long halfStored = 0;
    long unapproved = 0;
};

// Opens the database read-only after the server has stopped. A failure to open counts as one lost
// entry, so the run fails.
Verdict verify(const std::string& dbPath, const Ledger& ledger) {
    Verdict v;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::cerr << "lxloadtest: cannot open " << dbPath << "\n";
        v.lost = 1;
        return v;
    }
    std::map<std::string, int> stored;         // mark -> entries holding it
    std::map<std::string, std::string> status; // serial -> jnl_stat
    sqlite3_stmt* stmt = nullptr;
    // Only trades of the test code 999001 are examined; each saved request carries the batch mark
    // and the data file.
    sqlite3_prepare_v2(db, "SELECT serial_no, jnl_stat, saved_request FROM trade WHERE tr_code = '999001'",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string serial = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        status[serial] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        pugi::xml_document saved;
        saved.load_string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        const std::string mark = saved.child("root").child("body").child("mark").text().get();
        ++stored[mark];
        // The batch is whole: as many rows as its mark says, each carrying the mark.
        const std::string text = saved.child("root").child("datafile").text().get();
        // The row count follows the last "-r" in the mark, so "c3-7-r12" gives 12.
        const int expectedRows = std::atoi(mark.substr(mark.rfind("-r") + 2).c_str());
        int rows = 0;
        bool intact = true;
        // Starts after the header line, and every later line must contain |mark|. The trailing
        // newline ends the loop, so "H\r\nA\r\nB\r\n" counts 2 rows.
        std::size_t start = text.find('\n');
        while (start != std::string::npos && start + 1 < text.size()) {
            const std::size_t end = text.find('\n', start + 1);
            intact =
                intact && text.substr(start + 1, end - start - 1).find("|" + mark + "|") != std::string::npos;
            ++rows;
            start = end;
        }
        if (!intact || rows != expectedRows) ++v.halfStored;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // A mark stored three times adds 2 duplicates.
    for (const auto& [mark, count] : stored)
        if (count > 1) v.duplicated += count - 1;
    // A mark that was acknowledged but not stored counts as lost. A stored mark that was never
    // acknowledged is allowed, because its answer may have been cut by the restart.
    for (const auto& [mark, rows] : ledger.acknowledgedEntries)
        if (!stored.count(mark)) ++v.lost;
    // status[] inserts an empty status for serials it has not seen, so those also count as not
    // applied.
    for (const std::string& serial : ledger.approved)
        if (status[serial] != "9") ++v.unapproved;
    return v;
}

// An option that takes a value needs one after it. An unknown option, a value-taking option at the
// end, or a missing --program returns false. Numbers are clamped: clients 1–256, seconds 1–600,
// bench rows 0–1000000.
bool parseArgs(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool value = i + 1 < argc;
        if (arg == "--program" && value)
            args.program = argv[++i];
        else if (arg == "--clients" && value)
            args.clients = std::clamp(std::atoi(argv[++i]), 1, 256);
        else if (arg == "--seconds" && value)
            args.seconds = std::clamp(std::atoi(argv[++i]), 1, 600);
        else if (arg == "--bench-rows" && value)
            args.benchRows = std::clamp(std::atol(argv[++i]), 0L, 1000000L);
        else if (arg == "--kill")
            args.kill = true;
        else
            return false;
    }
    return !args.program.empty();
}

} // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parseArgs(argc, argv, args)) {
        std::cerr << "usage: lxloadtest --program LXSANDBOX [--clients N] [--seconds S] [--bench-rows N] "
                     "[--kill]\n";
        return 2;
    }
    // mkdtemp replaces the six X's and creates the directory, so each run gets a fresh database.
    char dir[] = "/tmp/lxloadtest.XXXXXX";
    if (!mkdtemp(dir)) return 2;
    const std::string db = std::string(dir) + "/load.db";
    Server server(args.program, db, args.benchRows);
    if (!server.start()) {
        std::cerr << "lxloadtest: lxsandbox did not start\n";
        return 2;
    }
    Ledger ledger;
    const auto begin = Clock::now();
    const auto deadline = begin + std::chrono::seconds(args.seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < args.clients; ++i)
        threads.emplace_back([&, i] { LoadClient(server, ledger, i, deadline).run(); });
    // Starts true when no kill is asked, so only a failed restart can make this false.
    bool restarted = true;
    if (args.kill) {
        // Kills halfway through the run: seconds * 500 ms is half the duration.
        std::this_thread::sleep_for(std::chrono::milliseconds(args.seconds * 500));
        // The flag and the first generation bump are set before the kill, so requests already
        // under way are classed as interrupted.
        server.restarting = true;
        ++server.generation;
        server.killHard();
        std::cout << "lxloadtest: lxsandbox killed (SIGKILL) after " << args.seconds / 2.0 << " s\n";
        restarted = server.start();
        // Keeps the restarting flag for 300 ms after the new server is up, to cover replies still
        // in flight.
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // answers already on their way
        server.restarting = false;
        ++server.generation;
    }
    for (std::thread& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    server.stop();

    std::vector<double> sorted = ledger.latencies;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank from the sorted latencies, at index p times the count clamped to the last
    // element; with 1000 samples, p99 is element 990.
    auto percentile = [&](double p) {
        return sorted.empty()
                   ? 0.0
                   : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
    };
    // Verification runs after stop, so the database is no longer being written.
    const Verdict v = verify(db, ledger);
    std::printf("lxloadtest: %d clients, %.1f s, %ld requests, %.1f requests/s\n", args.clients, elapsed,
                ledger.requests, ledger.requests / elapsed);
    std::printf("latency: p50 %.1f ms, p99 %.1f ms\n", percentile(0.50), percentile(0.99));
    std::printf(
        "entries acknowledged %zu, approvals acknowledged %zu, expected refusals %ld, interrupted by the "
        "restart %ld\n",
        ledger.acknowledgedEntries.size(), ledger.approved.size(), ledger.expectedRefusals,
        ledger.interrupted);
    std::printf("unexpected errors %ld, lost %ld, duplicated %ld, half-stored batches %ld, approvals not "
                "applied %ld\n",
                ledger.unexpected, v.lost, v.duplicated, v.halfStored, v.unapproved);
    for (const std::string& sample : ledger.unexpectedSamples)
        std::printf("  unexpected: %s\n", sample.c_str());
    // Removes the database together with its WAL and shared-memory files, then the emptied
    // directory.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((db + suffix).c_str());
    rmdir(dir);
    // The run also fails when no entry was acknowledged, so a load that did nothing does not pass.
    const bool clean = restarted && ledger.unexpected == 0 && v.lost == 0 && v.duplicated == 0 &&
                       v.halfStored == 0 && v.unapproved == 0 && !ledger.acknowledgedEntries.empty();
    return clean ? 0 : 1;
}
