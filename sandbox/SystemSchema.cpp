/*
 * Holds the SQL script that creates the system tables: corporations, users, accounts and their
 * links, code tables, functions, sessions, uploads, login failures, kept replies, and workflow
 * trades with their steps. It also holds a routine that brings the tables of an older database up
 * to date. Every CREATE carries IF NOT EXISTS, so the script can run at each start without
 * touching existing rows. The same clause leaves an older table without its newer columns, which
 * upgradeSystemSchema then adds or rebuilds. TradeService::open runs the registered schemas first
 * and this upgrade after them.
 */
#include "SystemSchema.h"

#include "Db.h"

namespace lxsb {

// Accounts are keyed by number and currency together, so one number may appear once per currency,
// and user_account and account_book point at that pair. A session row keeps only a hash of its
// token, and upload and request_reply use that hash as their owner. trade.revision starts at 1, as
// TradeRecord does. trade_step keys each recorded action by serial number and step, so a step
// number is unique within one trade.
const char* const kSystemSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS corp (
    corp_code      TEXT PRIMARY KEY,
    corp_name      TEXT NOT NULL,
    organ_code     TEXT NOT NULL,
    is_bank        INTEGER NOT NULL DEFAULT 0,
    reviewer_abort TEXT NOT NULL DEFAULT '0',
    curr_code      TEXT NOT NULL DEFAULT '01',
    branch_code    TEXT NOT NULL DEFAULT '',
    branch_name    TEXT NOT NULL DEFAULT '',
    sort           INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS users (
    corp_code  TEXT NOT NULL REFERENCES corp(corp_code),
    user_code  TEXT NOT NULL,
    user_name  TEXT NOT NULL,
    user_level TEXT NOT NULL,
    roles      TEXT NOT NULL,
    pwd_salt   TEXT NOT NULL,
    pwd_hash   TEXT NOT NULL,
    pwd_iter   INTEGER NOT NULL,
    PRIMARY KEY (corp_code, user_code)
);
CREATE TABLE IF NOT EXISTS account (
    acno          TEXT NOT NULL,
    cur_code      TEXT NOT NULL,
    corp_code     TEXT NOT NULL REFERENCES corp(corp_code),
    acname        TEXT NOT NULL,
    zpm_kindsflag TEXT NOT NULL,
    limit_type    TEXT NOT NULL,
    sort          INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (acno, cur_code)
);
CREATE TABLE IF NOT EXISTS user_account (
    corp_code  TEXT NOT NULL,
    user_code  TEXT NOT NULL,
    acno       TEXT NOT NULL,
    cur_code   TEXT NOT NULL,
    limit_type TEXT NOT NULL,
    PRIMARY KEY (corp_code, user_code, acno, cur_code),
    FOREIGN KEY (acno, cur_code) REFERENCES account(acno, cur_code)
);
CREATE TABLE IF NOT EXISTS account_book (
    acno      TEXT NOT NULL,
    cur_code  TEXT NOT NULL,
    as_acno   TEXT NOT NULL,
    as_acname TEXT NOT NULL,
    PRIMARY KEY (acno, cur_code, as_acno),
    FOREIGN KEY (acno, cur_code) REFERENCES account(acno, cur_code)
);
CREATE TABLE IF NOT EXISTS code_item (
    tbl  TEXT NOT NULL,
    code TEXT NOT NULL,
    text TEXT NOT NULL,
    sort INTEGER NOT NULL,
    PRIMARY KEY (tbl, code)
);
CREATE TABLE IF NOT EXISTS func (
    func_code    TEXT PRIMARY KEY,
    func_name    TEXT NOT NULL,
    package      TEXT NOT NULL,
    package_name TEXT NOT NULL,
    need_voucher TEXT NOT NULL DEFAULT '0',
    menu         TEXT NOT NULL DEFAULT '1',
    sort         INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS session (
    token_hash TEXT PRIMARY KEY,
    corp_code  TEXT NOT NULL,
    user_code  TEXT NOT NULL,
    created    INTEGER NOT NULL,
    last_seen  INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS upload (
    owner     TEXT NOT NULL,
    file_name TEXT NOT NULL,
    data      BLOB NOT NULL,
    size      INTEGER NOT NULL,
    sha256    TEXT NOT NULL,
    created   INTEGER NOT NULL,
    PRIMARY KEY (owner, file_name)
);
CREATE TABLE IF NOT EXISTS login_failure (
    key          TEXT PRIMARY KEY,
    failures     INTEGER NOT NULL,
    last_failure INTEGER NOT NULL,
    locked_until INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS request_reply (
    owner   TEXT NOT NULL,
    req_no  TEXT NOT NULL,
    reply   TEXT NOT NULL,
    created INTEGER NOT NULL,
    PRIMARY KEY (owner, req_no)
);
CREATE TABLE IF NOT EXISTS trade (
    serial_no     TEXT PRIMARY KEY,
    tr_acdt       TEXT NOT NULL,
    flowno        TEXT NOT NULL,
    tr_code       TEXT NOT NULL,
    corp_code     TEXT NOT NULL,
    maker         TEXT NOT NULL,
    checker       TEXT NOT NULL DEFAULT '',
    jnl_stat      TEXT NOT NULL,
    saved_request TEXT NOT NULL,
    entry_time    INTEGER NOT NULL,
    last_time     INTEGER NOT NULL,
    revision      INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS trade_corp_stat ON trade(corp_code, jnl_stat);
CREATE TABLE IF NOT EXISTS trade_step (
    serial_no TEXT NOT NULL REFERENCES trade(serial_no),
    step      INTEGER NOT NULL,
    action    TEXT NOT NULL,
    user_code TEXT NOT NULL,
    user_name TEXT NOT NULL,
    time      INTEGER NOT NULL,
    opinion   TEXT NOT NULL,
    jnl_stat  TEXT NOT NULL,
    PRIMARY KEY (serial_no, step)
);
)sql";

void upgradeSystemSchema(Db& db) {
    auto hasColumn = [&db](const char* table, const char* column) {
        return db.scalar("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?", "0", std::string(table),
                         std::string(column)) != "0";
    };
    // SQLite needs a default when a NOT NULL column is added to a table that may hold rows; 1
    // gives every older trade the same first revision a new one gets.
    if (!hasColumn("trade", "revision"))
        db.execScript("ALTER TABLE trade ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;");
    // Uploads of an earlier server belong to no session and are dropped.
    if (!hasColumn("upload", "owner"))
        db.execScript("DROP TABLE upload; CREATE TABLE upload (owner TEXT NOT NULL, file_name TEXT NOT NULL, "
                      "data BLOB NOT NULL, size INTEGER NOT NULL, sha256 TEXT NOT NULL, created INTEGER NOT "
                      "NULL, PRIMARY KEY (owner, file_name));");
}

} // namespace lxsb
