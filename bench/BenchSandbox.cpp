// The sandbox's answer to the largest query: lxsandbox's trade service (in process, server side
// only: no HTTP) answering "585001" for the benchmark account, against the least a server could
// do: the same rows read with one prepared SQLite statement and written into one XML string.
// Rounds are interleaved (figure, anchor, figure, anchor ...) and the goal is the median ratio.

#include "BenchSupport.h"

#include <BenchData.h>
#include <Db.h>
#include <TradeService.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    // Wall-clock time from a steady clock, so system clock changes do not affect the figures.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    // Exit status 2 keeps a broken setup apart from status 1, which the benchmark mains return for
    // missed goals.
    std::exit(2);
}

std::string request(const std::string& trCode, const std::string& session,
                    const std::vector<std::pair<std::string, std::string>>& body) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    pugi::xml_node head = root.append_child("head");
    // Shared by every request, so request numbers rise by one across the whole run, starting at 1.
    static int reqNo = 0;
    head.append_child("req_no").text().set(std::to_string(++reqNo).c_str());
    head.append_child("tr_code").text().set(trCode.c_str());
    head.append_child("file_flag").text().set("0");
    head.append_child("session_id").text().set(session.c_str());
    pugi::xml_node b = root.append_child("body");
    for (const auto& [name, value] : body)
        b.append_child(name.c_str()).text().set(value.c_str());
    std::ostringstream out;
    // format_raw writes the XML without indentation or line breaks.
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

std::string headField(const std::string& reply, const char* name) {
    pugi::xml_document doc;
    doc.load_buffer(reply.data(), reply.size());
    // A reply that does not parse or lacks the field yields an empty string.
    return doc.child("root").child("head").child(name).text().get();
}

// Escapes an attribute value as any XML writer must (markup characters and control characters).
void appendEscaped(std::string& out, const char* text, int size) {
    for (int i = 0; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // The cast keeps bytes of 0x80 and above, such as UTF-8 sequences, unchanged; only
            // bytes below 0x20 become numeric references, a tab becoming "&#9;".
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "&#";
                out += std::to_string(static_cast<int>(c));
                out += ';';
            } else {
                out += c;
            }
        }
    }
}

struct Query {
    std::string acno = lxsb::kBenchAccount;
    std::string cur = lxsb::kBenchCurrency;
    std::string start;
    std::string end;
};

// The anchor: one prepared statement, every row written as a row element into one string.
std::string anchorAnswer(sqlite3* db, const Query& q, size_t& rows) {
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared on every call, so preparation is part of the anchor's time.
    if (sqlite3_prepare_v2(db, lxsb::kAccountDetailsSql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    // SQLITE_STATIC means SQLite does not copy these texts, so the array has to outlive every
    // sqlite3_step below; it lives until the function returns.
    const std::string texts[] = {q.acno, q.cur, q.start, q.end, "", "", ""};
    for (int i = 0; i < 7; ++i)
        sqlite3_bind_text(stmt, i + 1, texts[i].data(), static_cast<int>(texts[i].size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 8, -1);
    sqlite3_bind_int64(stmt, 9, -1);
    sqlite3_bind_text(stmt, 10, "", 0, SQLITE_STATIC);
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i)
        names.push_back(std::string(" ") + sqlite3_column_name(stmt, i) + "=\"");
    std::string out = "<?xml version=\"1.0\"?><root><head><ret_code>0000</ret_code></head><body><rows>";
    rows = 0;
    // Any result other than SQLITE_ROW ends the loop.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        out += "<row";
        for (int i = 0; i < columns; ++i) {
            out += names[static_cast<size_t>(i)];
            appendEscaped(out, reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                          sqlite3_column_bytes(stmt, i));
            out += '"';
        }
        out += "/>";
        ++rows;
    }
    out += "</rows></body></root>";
    sqlite3_finalize(stmt);
    return out;
}

size_t countRows(const std::string& reply) {
    size_t rows = 0;
    // Counts occurrences of "<row " and resumes after them; the anchor writes the same opening
    // with a space before its first attribute.
    for (size_t at = reply.find("<row "); at != std::string::npos; at = reply.find("<row ", at + 5))
        ++rows;
    return rows;
}

void BM_SandboxAnswer(benchmark::State& state) {
    const long rows = std::getenv("LXBENCH_ROWS") ? std::atol(std::getenv("LXBENCH_ROWS")) : 100000;
    const std::string folder = LXBENCH_DATA_DIR;
    // mkdir's result is ignored, so an existing folder is fine.
    mkdir(folder.c_str(), 0700);
    lxsb::Options options;
    // The database file is named after the row count, so each size has its own file.
    options.dbPath = folder + "/sandbox-" + std::to_string(rows) + ".db";
    options.benchRows = rows;
    lxsb::TradeService service(options);
    service.open();

    const std::string login = service.handleTrade(
        request("000001", "", {{"corp_code", "0000"}, {"user_code", "maker1"}, {"password", "123456"}}),
        "127.0.0.1");
    const std::string session = headField(login, "session_id");
    // An empty session id means the login reply carried none, and the benchmark stops with the
    // reply's message.
    if (session.empty()) fail("login refused: " + headField(login, "ret_msg"));

    sqlite3* db = nullptr;
    // A second, read-only connection to the service's database file serves the anchor.
    if (sqlite3_open_v2(options.dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("cannot open " + options.dbPath);
    Query q;
    {
        sqlite3_stmt* range = nullptr;
        // The earliest and latest dates of the account make the query span all of its rows; a NULL
        // minimum means the account has none.
        sqlite3_prepare_v2(db, "SELECT min(tr_acdt), max(tr_acdt) FROM recon_txn WHERE acno = ?", -1, &range,
                           nullptr);
        sqlite3_bind_text(range, 1, q.acno.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(range) != SQLITE_ROW || !sqlite3_column_text(range, 0)) fail("no benchmark rows");
        q.start = reinterpret_cast<const char*>(sqlite3_column_text(range, 0));
        q.end = reinterpret_cast<const char*>(sqlite3_column_text(range, 1));
        sqlite3_finalize(range);
    }
    const std::string query =
        request("585001", session,
                {{"acno", q.acno}, {"cur_code", q.cur}, {"start_date", q.start}, {"end_date", q.end}});

    size_t replyBytes = 0;
    for (auto _ : state) {
        lxbench::measureGoal(
            "sandbox answer", lxbench::kRounds,
            [&] {
                const auto start = Clock::now();
                // Only handleTrade is timed; the reply checks run after the clock stops.
                const std::string answer = service.handleTrade(query, "127.0.0.1");
                const double ms = millisecondsSince(start);
                if (headField(answer, "ret_code") != "0000")
                    fail("585001 refused: " + headField(answer, "ret_msg"));
                // Both sides must return exactly the configured row count, so neither can win by
                // returning less.
                if (countRows(answer) != static_cast<size_t>(rows)) fail("585001 answered another row count");
                replyBytes = answer.size();
                return ms;
            },
            [&] {
                size_t anchorRows = 0;
                const auto start = Clock::now();
                // DoNotOptimize keeps the built string, so its construction cannot be discarded.
                benchmark::DoNotOptimize(anchorAnswer(db, q, anchorRows));
                const double ms = millisecondsSince(start);
                if (anchorRows != static_cast<size_t>(rows)) fail("the anchor read another row count");
                return ms;
            },
            1.5, "ms");
    }
    sqlite3_close(db);
    char line[200];
    std::snprintf(line, sizeof line,
                  "sandbox answer: %ld rows of \"585001\", reply %.1f MB, in process (no HTTP); the rows "
                  "are written straight into the reply text",
                  rows, replyBytes / 1048576.0);
    lxbench::reportInfo(line);
}
BENCHMARK(BM_SandboxAnswer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return lxbench::printGoals() > 0 ? 1 : 0;
}
