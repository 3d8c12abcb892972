// Thin RAII wrapper over SQLite: one connection, prepared statements only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace lxsb {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A prepared statement. Values are bound by position (1-based); columns are read by index
// (0-based) after step() returned true.
class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt(Stmt&& other) noexcept;
    Stmt& operator=(Stmt&&) = delete;

    Stmt& bind(int index, std::string_view value);
    Stmt& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Stmt& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    template <typename T>
    requires std::is_integral_v<T> Stmt& bind(int index, T value) {
        return bindInt(index, static_cast<std::int64_t>(value));
    }
    Stmt& bindBlob(int index, std::string_view bytes);
    Stmt& bindInt(int index, std::int64_t value);

    // Binds every argument in order, starting at position 1.
    template <typename... Args> Stmt& bindAll(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Advances to the next row; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Makes the statement ready to run again with new values (bindings cleared).
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    std::string text(int column) const;
    // The column's text without a copy; valid until the next step() or reset().
    std::string_view textView(int column) const;
    std::int64_t int64(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Db {
public:
    Db() = default;
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Opens (creating when missing) the database; ":memory:" gives a private in-memory one.
    void open(const std::string& path);
    bool isOpen() const { return db_ != nullptr; }

    // Runs fixed SQL text (schema, transaction control); never built from input.
    void execScript(const char* sql);

    Stmt prepare(std::string_view sql);
    template <typename... Args> Stmt query(std::string_view sql, const Args&... args) {
        Stmt stmt = prepare(sql);
        stmt.bindAll(args...);
        return stmt;
    }
    template <typename... Args> void run(std::string_view sql, const Args&... args) {
        query(sql, args...).run();
    }
    // The first column of the first row as text, or the fallback when there is no row.
    template <typename... Args>
    std::string scalar(std::string_view sql, const std::string& fallback, const Args&... args) {
        Stmt stmt = query(sql, args...);
        return stmt.step() ? stmt.text(0) : fallback;
    }
    int changes() const;

private:
    sqlite3* db_ = nullptr;
};

// Commits on commit(); rolls back when destroyed without it.
class Transaction {
public:
    explicit Transaction(Db& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Db& db_;
    bool done_ = false;
};

} // namespace lxsb
