/*
 * Implements the SQLite wrapper: Db owns one connection, Stmt owns one prepared statement on it,
 * and Transaction brackets work in BEGIN IMMEDIATE followed by COMMIT or ROLLBACK. Every failing
 * SQLite call is turned into a DbError that carries sqlite3_errmsg. A Stmt keeps the connection
 * pointer only to build those messages.
 */
#include "Db.h"

#include <sqlite3.h>

namespace lxsb {

namespace {

// When db is null the message says "no database" instead of calling sqlite3_errmsg.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw DbError(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

} // namespace

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    // Only the first 60 characters of the SQL go into the error message.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(db_, "prepare " + std::string(sql.substr(0, 60)));
}

Stmt::~Stmt() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// Nulling the other handle leaves a single owner, so the statement is finalized exactly once.
Stmt::Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Stmt& Stmt::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries passed through bindAll may be
    // destroyed right after binding.
    if (sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

Stmt& Stmt::bindInt(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

Stmt& Stmt::bindBlob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

// Any result other than a row or completion throws, including SQLITE_BUSY after the busy timeout
// expires.
bool Stmt::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
}

// Steps until the statement is done and discards any rows.
void Stmt::run() {
    while (step()) {
    }
}

// Parameters that are cleared here read as NULL if the statement runs again without new binds.
void Stmt::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Stmt::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Stmt::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

// Reads through the blob accessor so the bytes come back unchanged, embedded zeros included; a
// NULL column gives an empty string.
std::string Stmt::text(int column) const {
    const auto* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

std::string_view Stmt::textView(int column) const {
    const auto* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string_view();
}

// SQLite returns 0 for a NULL column; isNull tells the two apart.
std::int64_t Stmt::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Stmt::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Db::~Db() {
    if (db_) sqlite3_close_v2(db_);
}

// FULLMUTEX opens the connection in serialized mode, so several threads can use it.
void Db::open(const std::string& path) {
    if (db_) throw DbError("database already open");
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // On failure SQLite may still have allocated a handle; it is closed here so db_ is null and
    // open can be retried.
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DbError("cannot open database " + path + ": " + message);
    }
    // Waits up to 5000 ms for another connection's lock before reporting busy. The script enforces
    // foreign keys, and WAL lets readers proceed during a write.
    sqlite3_busy_timeout(db_, 5000);
    execScript("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL;");
}

void Db::execScript(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError("exec: " + message);
    }
}

Stmt Db::prepare(std::string_view sql) {
    if (!db_) throw DbError("database not open");
    return Stmt(db_, sql);
}

// Counts the rows changed by the most recently completed INSERT, UPDATE or DELETE on this
// connection.
int Db::changes() const {
    return sqlite3_changes(db_);
}

Transaction::Transaction(Db& db) : db_(db) {
    // IMMEDIATE takes the write lock now, so a busy database fails here rather than at the first
    // write.
    db_.execScript("BEGIN IMMEDIATE");
}

// A destructor must not throw, so a failed rollback is ignored.
Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.execScript("ROLLBACK");
        } catch (const DbError&) {
        }
    }
}

// done_ is set only after COMMIT succeeds; if COMMIT throws, the destructor still tries ROLLBACK.
void Transaction::commit() {
    db_.execScript("COMMIT");
    done_ = true;
}

} // namespace lxsb
