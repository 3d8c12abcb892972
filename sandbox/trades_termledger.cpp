// Term-deposit trades of multi-level account books (package LxTermLedger):
//   "504006" term deposits of an account that lie on one of its sub-account books
//   "504003" move a deposit to another book (flag "1") or take it off its book (flag "2"),
//            a workflow trade reviewed under "514003" and "524003"
//
// A deposit lies on a book while its as_acno names a book of its account and currency
// (account_book); taking it off a book empties as_acno. Amounts are kept in cents and travel
// as "0.00" text, dates as yyyyMMdd (empty when the deposit has none).
#include "Db.h"
#include "TradeRegistry.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lxsb {

namespace {

// Deposits are keyed by acctno, ccy and subacct. Amounts are INTEGER cents, and an empty as_acno
// means the deposit is on no book. term_book_change holds one row per workflow serial number.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS term_deposit (
    acctno      TEXT NOT NULL,
    ccy         TEXT NOT NULL,
    subacct     TEXT NOT NULL,
    acno        TEXT NOT NULL,
    cur_code    TEXT NOT NULL,
    as_acno     TEXT NOT NULL,
    flag        TEXT NOT NULL,
    prdcode1    TEXT NOT NULL,
    customid    TEXT NOT NULL,
    customname  TEXT NOT NULL,
    term1       TEXT NOT NULL,
    termtype    TEXT NOT NULL,
    trandate    TEXT NOT NULL,
    crflag      TEXT NOT NULL,
    strdate     TEXT NOT NULL,
    duedate     TEXT NOT NULL,
    intrate     TEXT NOT NULL,
    floatintflg TEXT NOT NULL,
    fltrate     TEXT NOT NULL,
    amt         INTEGER NOT NULL,
    balance     INTEGER NOT NULL,
    permitlvl   TEXT NOT NULL,
    advwthnum   TEXT NOT NULL,
    strbal      INTEGER NOT NULL,
    totpayint   INTEGER NOT NULL,
    opendate    TEXT NOT NULL,
    canceldate  TEXT NOT NULL,
    acctstat    TEXT NOT NULL,
    flag1       TEXT NOT NULL,
    rollflg     TEXT NOT NULL,
    sort        INTEGER NOT NULL,
    PRIMARY KEY (acctno, ccy, subacct),
    FOREIGN KEY (acno, cur_code) REFERENCES account(acno, cur_code)
);
CREATE TABLE IF NOT EXISTS term_book_change (
    serial_no     TEXT PRIMARY KEY,
    acctno        TEXT NOT NULL,
    ccy           TEXT NOT NULL,
    subacct       TEXT NOT NULL,
    old_as_acno   TEXT NOT NULL,
    new_as_acno   TEXT NOT NULL,
    flag          TEXT NOT NULL
);
)sql";

// The deposit lies on a book of its own account and currency.
constexpr const char* kOnBookSql = "EXISTS (SELECT 1 FROM account_book b WHERE b.acno = d.acno AND "
                                   "b.cur_code = d.cur_code AND b.as_acno = d.as_acno)";

// ---- "504006" ----

// Enterprise users reach only their own corporation's accounts, ordinary ones (level "0") only
// those authorised to them; bank-side users reach any account.
void checkAccountAccess(TradeContext& ctx, const std::string& acno, const std::string& cur) {
    // The account is looked up by number alone, in any currency. Its existence is checked before
    // the bank-side return, so bank users also get not-found for an unknown account.
    const std::string corp = ctx.db.scalar("SELECT corp_code FROM account WHERE acno = ? LIMIT 1", "", acno);
    if (corp.empty()) throw TradeError(ret::kNoAccount, "账户【" + acno + "】不存在！");
    if (ctx.session.bankSide) return;
    if (corp != ctx.session.corpCode) throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
    // Level "0" users need a user_account row for the account; an empty currency accepts a row in
    // any currency.
    if (ctx.session.userLevel == "0" &&
        ctx.db
            .scalar("SELECT acno FROM user_account WHERE corp_code = ?1 AND user_code = ?2 AND acno = ?3 AND "
                    "(?4 = '' OR cur_code = ?4) LIMIT 1",
                    "", ctx.session.corpCode, ctx.session.userCode, acno, cur)
            .empty())
        throw TradeError(ret::kForbidden, "您没有查询账户【" + acno + "】的权限！");
}

void termDeposits(TradeContext& ctx) {
    const std::string acno = ctx.request.required("acno", "账号");
    const std::string cur = ctx.request.body("cur_code");
    checkAccountAccess(ctx, acno, cur);
    // The inner join with account_book already drops deposits whose as_acno names no book of their
    // account, and kOnBookSql states the same condition. Deposits taken off their book never
    // appear here. Amounts are converted from cents, so 500000000 becomes "5000000.00".
    Stmt stmt = ctx.db.query(
        std::string(
            "SELECT d.acno, d.cur_code, a.acname, d.as_acno, b.as_acname, d.acctno, d.subacct, d.flag, "
            "d.ccy, "
            "d.prdcode1, d.customid, d.customname, d.term1, d.termtype, d.trandate, d.crflag, d.strdate, "
            "d.duedate, d.intrate, d.floatintflg, d.fltrate, printf('%.2f', d.amt / 100.0) AS amt, "
            "printf('%.2f', d.balance / 100.0) AS balance, d.permitlvl, d.advwthnum, "
            "printf('%.2f', d.strbal / 100.0) AS strbal, printf('%.2f', d.totpayint / 100.0) AS totpayint, "
            "d.opendate, d.canceldate, d.acctstat, d.flag1, d.rollflg "
            "FROM term_deposit d JOIN account a USING (acno, cur_code) "
            "JOIN account_book b ON b.acno = d.acno AND b.cur_code = d.cur_code AND b.as_acno = d.as_acno "
            "WHERE d.acno = ?1 AND (?2 = '' OR d.cur_code = ?2) AND (?3 = '' OR d.as_acno = ?3) "
            "AND (?4 = '' OR instr(a.acname, ?4) > 0) AND (?5 = '' OR instr(b.as_acname, ?5) > 0) AND ") +
            kOnBookSql + " ORDER BY d.as_acno, d.sort",
        acno, cur, ctx.request.body("as_acno"), ctx.request.body("acname"), ctx.request.body("as_acname"));
    ctx.reply.addRows(stmt);
}

// ---- "504003" ----

struct BookChange {
    std::string acno;
    std::string cur;
    std::string acctno;
    std::string ccy;
    std::string subacct;
    // oldBook is the book the deposit must still lie on; newBook is used only when flag is "1".
    std::string oldBook;
    std::string newBook;
    std::string flag;
};

// The same reader serves the live request at entry and the saved request at approval, so both must
// carry these field names.
BookChange readChange(const Request& request) {
    return {request.body("acno"),        request.body("cur_code"), request.body("acctno"),
            request.body("ccy"),         request.body("subacct"),  request.body("old_as_acno"),
            request.body("new_as_acno"), request.body("flag")};
}

// The checks of an entry, run again at approval: the deposit exists under the account and is
// visible to the user, still lies on the old book, the new book is another book of the same
// account and currency, and no other trade on the deposit waits for review.
void checkChange(TradeContext& ctx, const BookChange& c, const std::string& corpCode, bool bankSide,
                 const std::string& ownSerialNo) {
    if (c.flag != "1" && c.flag != "2")
        throw TradeError(ret::kBadField, "操作标志【" + c.flag + "】不合法！");
    const std::string what = "定期账户【" + c.acctno + "】款项代码【" + c.subacct + "】";
    // The deposit key must also sit under the given account and currency; the same key under
    // another account reports not-found.
    Stmt stmt = ctx.db.query("SELECT d.as_acno, a.corp_code FROM term_deposit d JOIN account a USING (acno, "
                             "cur_code) WHERE d.acctno = ? AND d.ccy = ? AND d.subacct = ? AND d.acno = ? "
                             "AND d.cur_code = ?",
                             c.acctno, c.ccy, c.subacct, c.acno, c.cur);
    if (!stmt.step()) throw TradeError(ret::kNoAccount, what + "不存在！");
    // Corporation and side come in as arguments, not from the session, so approval can judge by
    // the maker's login.
    if (!bankSide && stmt.text(1) != corpCode)
        throw TradeError(ret::kForbidden, "无权维护其他企业的定期账户！");
    // An empty oldBook is refused, so a deposit already taken off its book cannot be changed
    // again.
    if (c.oldBook.empty() || stmt.text(0) != c.oldBook)
        throw TradeError(ret::kBadField, what + "已不在账簿【" + c.oldBook + "】上！");
    if (c.flag == "1") {
        // For flag "1" the target must differ from the current book and be a book of the same
        // account and currency. Flag "2" ignores newBook.
        if (c.newBook == c.oldBook) throw TradeError(ret::kBadField, "新账簿不能与原账簿相同！");
        if (ctx.db
                .scalar("SELECT as_acno FROM account_book WHERE acno = ? AND cur_code = ? AND as_acno = ?",
                        "", c.acno, c.cur, c.newBook)
                .empty())
            throw TradeError(ret::kBadField, "账簿【" + c.newBook + "】不是账户【" + c.acno + "】的子账簿！");
    }
    // Other changes on the same deposit whose trade has jnl_stat '1' or '2' block this one.
    // Excluding ownSerialNo keeps the entry from blocking itself when it is re-validated at entry
    // or checked at approval.
    const std::string pending = ctx.db.scalar(
        "SELECT c.serial_no FROM term_book_change c JOIN trade t USING (serial_no) WHERE c.acctno = ? AND "
        "c.ccy = ? AND c.subacct = ? AND t.jnl_stat IN ('1', '2') AND c.serial_no <> ?",
        "", c.acctno, c.ccy, c.subacct, ownSerialNo);
    if (!pending.empty()) throw TradeError(ret::kBadField, what + "已有待审核的交易【" + pending + "】！");
}

void validateChange(TradeContext& ctx) {
    const BookChange c = readChange(ctx.request);
    checkChange(ctx, c, ctx.session.corpCode, ctx.session.bankSide, ctx.entrySerialNo);
    // The row is keyed by the entry's serial number, so validating the same entry again overwrites
    // it. Flag "2" records an empty new book.
    ctx.db.run("INSERT OR REPLACE INTO term_book_change(serial_no, acctno, ccy, subacct, old_as_acno, "
               "new_as_acno, flag) VALUES (?, ?, ?, ?, ?, ?, ?)",
               ctx.entrySerialNo, c.acctno, c.ccy, c.subacct, c.oldBook, c.flag == "1" ? c.newBook : "",
               c.flag);
}

void approveChange(TradeContext& ctx, const TradeRecord& trade, const Request& saved) {
    const BookChange c = readChange(saved);
    // The maker's login decides what the trade may reach, as at entry.
    checkChange(ctx, c, trade.corpCode, trade.corpCode == kBankCorpCode, trade.serialNo);
    // The update uses the deposit key only, since checkChange has just confirmed the account. Flag
    // "2" empties as_acno, and 504006 then stops listing the deposit.
    ctx.db.run("UPDATE term_deposit SET as_acno = ? WHERE acctno = ? AND ccy = ? AND subacct = ?",
               c.flag == "1" ? c.newBook : "", c.acctno, c.ccy, c.subacct);
}

// ---- seed data ----

struct DepositSeed {
    const char* acno;
    // The row ending "9002" under account "310100100000001" gives the deposit account
    // "3101001000000019002".
    const char* acctSuffix; // the deposit account: the enterprise account followed by this
    const char* subacct;
    // The suffix is appended to the account number, so "-01-01" gives "310100100000001-01-01".
    const char* book; // "-01-01", or empty: not on a book
    const char* product;
    const char* termType; // code table "137"
    const char* term;
    int months;       // 0: no due date (notice deposits)
    std::int64_t amt; // cents
    const char* rate;
    const char* floatFlag;
    const char* floatRate;
    const char* roll; // code table "141"
    int openedDaysAgo;
    std::int64_t noticed; // cents already noticed for withdrawal
};

// Each row becomes one deposit in currency "01". Its sort value follows the row's place in this
// table, counting from 1.
const DepositSeed kDeposits[] = {
    {"310100100000001", "9001", "0001", "-01-01", "001", "3", "1年", 12, 500000000, "1.75", "0", "0.00", "1",
     200, 0},
    {"310100100000001", "9002", "0001", "-01-01", "002", "7", "7天", 0, 200000000, "1.00", "0", "0.00", "0",
     40, 50000000},
    {"310100100000001", "9003", "0001", "-01-02", "001", "1", "3个月", 3, 80000000, "1.25", "0", "0.00", "2",
     60, 0},
    {"310100100000001", "9004", "0002", "-01-03", "005", "2", "6个月", 6, 300000000, "2.30", "1", "0.35", "0",
     100, 0},
    {"310100100000001", "9005", "0001", "", "001", "3", "1年", 12, 100000000, "1.75", "0", "0.00", "1", 300,
     0},
    {"310100100000002", "9001", "0001", "-01-01", "003", "3", "1年", 12, 150000000, "1.15", "0", "0.00", "0",
     150, 0},
    {"310100100000002", "9002", "0001", "-01-02", "004", "2", "6个月", 6, 60000000, "1.30", "0", "0.00", "0",
     30, 0},
    {"310100100000002", "9003", "0002", "-01-02", "001", "4", "2年", 24, 250000000, "2.15", "0", "0.00", "2",
     400, 0},
    {"320100200000001", "9001", "0001", "-01-01", "001", "5", "3年", 36, 1000000000, "2.60", "0", "0.00", "1",
     500, 0},
    {"320100200000001", "9002", "0001", "-01-02", "002", "8", "1天", 0, 120000000, "0.55", "0", "0.00", "0",
     10, 0},
    {"320100200000001", "9003", "0003", "-01-03", "005", "3", "1年", 12, 400000000, "2.45", "1", "0.40", "0",
     90, 0},
    {"320100200000001", "9004", "0001", "", "001", "2", "6个月", 6, 50000000, "1.55", "0", "0.00", "0", 20,
     0},
    {"330100300000001", "9001", "0001", "-01-01", "001", "6", "5年", 60, 800000000, "2.75", "0", "0.00", "1",
     700, 0},
    {"330100300000001", "9002", "0001", "-01-02", "004", "2", "6个月", 6, 90000000, "1.30", "0", "0.00", "0",
     45, 0},
};

// Year, month and day are zero-padded to four, two and two digits, giving eight characters with no
// separators.
std::string ymd(const std::chrono::sys_days& day) {
    const std::chrono::year_month_day d{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return text;
}

void seedTermDeposits(Db& db, const Options& options) {
    using namespace std::chrono;
    // Seed dates derive from the configured clock, truncated to whole days, so every seeded date
    // shifts with that clock.
    const sys_days today = floor<days>(system_clock::from_time_t(options.clock()));
    int sort = 0;
    for (const DepositSeed& d : kDeposits) {
        const sys_days opened = today - days{d.openedDaysAgo};
        std::string due;
        if (d.months > 0) {
            // Adding months can land on a day the month lacks; a 31st plus one month into a 30-day
            // month is clamped to the 30th.
            year_month_day end = year_month_day{opened} + months{d.months};
            if (!end.ok()) end = end.year() / end.month() / last;
            due = ymd(sys_days{end});
        }
        const std::string acno = d.acno;
        // The customer name is the account's name in currency "01", or empty when no such row
        // exists.
        const std::string customer =
            db.scalar("SELECT acname FROM account WHERE acno = ? AND cur_code = '01'", "", acno);
        // customid is "C" followed by the first ten characters of the account number. as_acno is
        // the account number plus the book suffix, or empty when the row has no book.
        db.run(
            "INSERT INTO term_deposit(acctno, ccy, subacct, acno, cur_code, as_acno, flag, prdcode1, "
            "customid, "
            "customname, term1, termtype, trandate, crflag, strdate, duedate, intrate, floatintflg, fltrate, "
            "amt, balance, permitlvl, advwthnum, strbal, totpayint, opendate, canceldate, acctstat, flag1, "
            "rollflg, sort) VALUES (?, '01', ?, ?, '01', ?, '1', ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, "
            "'0', '0', ?, ?, ?, '', '0', '1', ?, ?)",
            acno + d.acctSuffix, d.subacct, acno, *d.book ? acno + d.book : std::string(), d.product,
            "C" + acno.substr(0, 10), customer, d.term, d.termType, ymd(opened), ymd(opened), due, d.rate,
            d.floatFlag, d.floatRate, d.amt - d.noticed, d.noticed, d.amt, d.noticed, ymd(opened), d.roll,
            ++sort);
    }
}

} // namespace

// The schema and seed are registered with the trades. The query trade is plain. The book change is
// a workflow under three function codes: validateChange runs at entry and approveChange when the
// checker approves.
void registerTermLedgerTrades(TradeRegistry& registry) {
    registry.addSchema(kSchema);
    registry.addSeed("termledger", seedTermDeposits);
    registry.add("504006", "多级账簿定期信息查询", termDeposits);
    WorkflowSpec change;
    change.makerFunc = "504003";
    change.checkFunc = "514003";
    change.approveFunc = "524003";
    change.makerSteps = ""; // the package opens no rework, withdrawal, submission or view form
    change.validate = validateChange;
    change.onApprove = approveChange;
    registry.addWorkflow("504003", "多级账簿定期信息维护", std::move(change));
}

} // namespace lxsb
