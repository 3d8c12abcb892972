// Mobile-terminal activation trades (package LxMobileAccess):
//   "504053" an enterprise's users and RMB accounts with their mobile-terminal state
//   "504057" a verification code sent to a mobile number (at most one a minute per number)
//   "504054" the users and accounts opened to the mobile terminal (batch workflow trade)
//
// An account is open while position 6 of its zpm_kindsflag is "1"; approval sets and clears it.
// The open users with their numbers, the limits of open accounts and the enterprise's own
// ("front-end") limits live in the package's tables. Amounts are kept in cents.
#include "Db.h"
#include "TradeRegistry.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace lxsb {

namespace {

// Tables the package adds. mobile_user holds each open user with the number that codes go to.
// mobile_account holds the mobile limits (limit_single, limit_day) and the front-end limits
// (spay_amt, dpay_limit) of an account and currency. mobile_code holds the latest code per
// enterprise and number with its send time, and mobile_entry records the enterprise each
// activation entry belongs to. All amounts are integer cents.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS mobile_user (
    corp_code TEXT NOT NULL,
    user_code TEXT NOT NULL,
    phone_no  TEXT NOT NULL,
    PRIMARY KEY (corp_code, user_code)
);
CREATE TABLE IF NOT EXISTS mobile_account (
    acno         TEXT NOT NULL,
    cur_code     TEXT NOT NULL,
    limit_single INTEGER NOT NULL DEFAULT 0,
    limit_day    INTEGER NOT NULL DEFAULT 0,
    spay_amt     INTEGER NOT NULL DEFAULT 0,
    dpay_limit   INTEGER NOT NULL DEFAULT 0,
    prv_flag     TEXT NOT NULL DEFAULT '0',
    PRIMARY KEY (acno, cur_code)
);
CREATE TABLE IF NOT EXISTS mobile_code (
    corp_code TEXT NOT NULL,
    phone_no  TEXT NOT NULL,
    code      TEXT NOT NULL,
    sent_at   INTEGER NOT NULL,
    PRIMARY KEY (corp_code, phone_no)
);
CREATE TABLE IF NOT EXISTS mobile_entry (
    serial_no TEXT PRIMARY KEY,
    corp_code TEXT NOT NULL
);
)sql";

// Currency code of RMB; every account this package reads or changes is limited to it.
constexpr const char* kRmb = "01";
// SQL condition on position 6 of the account alias a; selected as a column it yields 1 or 0, which
// mobileState reads as an integer.
constexpr const char* kOpenSql = "substr(a.zpm_kindsflag, 6, 1) = '1'";

// Renders non-negative cents as two-decimal text: 1234 gives "12.34", 5 gives "0.05" and 100 gives
// "1.00".
std::string formatCents(std::int64_t cents) {
    std::string fraction = std::to_string(cents % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return std::to_string(cents / 100) + "." + fraction;
}

// Accepts exactly eleven decimal digits starting with '1'; "13912340001" passes, while a ten-digit
// number or one with a dash fails.
bool isMobileNo(const std::string& phone) {
    if (phone.size() != 11 || phone[0] != '1') return false;
    for (char c : phone)
        if (c < '0' || c > '9') return false;
    return true;
}

// The enterprise a request names: enterprise users only their own; bank-side users any
// enterprise (empty when none was named).
std::string requestedCorp(TradeContext& ctx) {
    const std::string asked = ctx.request.body("zpm_corp_no");
    // Enterprise users are held to their own enterprise, and an empty field also means their own.
    if (!ctx.session.bankSide) {
        if (!asked.empty() && asked != ctx.session.corpCode)
            throw TradeError(ret::kForbidden, "无权操作其他企业的移动端设置！");
        return ctx.session.corpCode;
    }
    // A named enterprise must exist as a non-bank corp row; an empty name is passed through
    // unchanged so the caller decides what it means.
    if (!asked.empty() &&
        ctx.db.scalar("SELECT corp_code FROM corp WHERE corp_code = ? AND is_bank = 0", "", asked).empty())
        throw TradeError(ret::kBadField, "企业【" + asked + "】不存在！");
    return asked;
}

// Same as requestedCorp but refuses the empty result, so a bank-side user must name an enterprise.
std::string requiredCorp(TradeContext& ctx) {
    const std::string corp = requestedCorp(ctx);
    if (corp.empty()) throw TradeError(ret::kMissingField, "企业号不能为空！");
    return corp;
}

// ---- "504053" ----

void mobileState(TradeContext& ctx) {
    const std::string corp = requestedCorp(ctx);
    if (corp.empty()) return; // a bank-side query before an enterprise is chosen
    pugi::xml_node rows = ctx.reply.rows();
    // One row per user of the enterprise in insertion order; the left join leaves phone_no NULL
    // for users not open to the mobile terminal.
    Stmt users =
        ctx.db.query("SELECT u.user_code, u.user_name, m.phone_no FROM users u LEFT JOIN mobile_user m "
                     "ON m.corp_code = u.corp_code AND m.user_code = u.user_code WHERE u.corp_code = ? "
                     "ORDER BY u.rowid",
                     corp);
    while (users.step()) {
        pugi::xml_node row = Reply::addRow(rows);
        // data_flag "0" marks user rows and "1" account rows, the same flags checkEntry expects in
        // an entry's data file; sign_flag is "0" for open and "1" for not open.
        Reply::setField(row, "data_flag", "0");
        Reply::setField(row, "sign_flag", users.isNull(2) ? "1" : "0");
        Reply::setField(row, "user_no", users.text(0));
        Reply::setField(row, "user_name", users.text(1));
        Reply::setField(row, "phone_no", users.isNull(2) ? "" : users.text(2));
    }
    // Every RMB account of the enterprise, with its open state as column 2; accounts without a
    // mobile_account row read as zero limits and prv_flag '0'.
    Stmt accounts = ctx.db.query(
        std::string("SELECT a.acno, a.acname, ") + kOpenSql +
            ", COALESCE(m.limit_single, 0), COALESCE(m.limit_day, 0), COALESCE(m.spay_amt, 0), "
            "COALESCE(m.dpay_limit, 0), COALESCE(m.prv_flag, '0') FROM account a LEFT JOIN mobile_account m "
            "ON m.acno = a.acno AND m.cur_code = a.cur_code WHERE a.corp_code = ? AND a.cur_code = ? "
            "ORDER BY a.sort",
        corp, kRmb);
    while (accounts.step()) {
        const bool open = accounts.int64(2) != 0;
        pugi::xml_node row = Reply::addRow(rows);
        Reply::setField(row, "data_flag", "1");
        Reply::setField(row, "sign_flag", open ? "0" : "1");
        Reply::setField(row, "account_no", accounts.text(0));
        Reply::setField(row, "account_name", accounts.text(1));
        Reply::setField(row, "prv_flag", accounts.text(7));
        // Mobile limits are shown only for open accounts, because closing an account leaves its
        // mobile_account row in place; the front-end limits are shown either way.
        Reply::setField(row, "limit_single", formatCents(open ? accounts.int64(3) : 0));
        Reply::setField(row, "limit_day", formatCents(open ? accounts.int64(4) : 0));
        Reply::setField(row, "spay_amt", formatCents(accounts.int64(5)));
        Reply::setField(row, "dpay_limit", formatCents(accounts.int64(6)));
    }
}

// ---- "504057" ----

std::string newCode() {
    // Seeded once from random_device and shared by every later call.
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 999999);
    std::string code = std::to_string(digit(random));
    // Left-pads the draw to six digits, so 42 becomes "000042".
    code.insert(0, 6 - code.size(), '0');
    return code;
}

// Refuses a number that received a code for the same enterprise less than 60 seconds ago.
// Otherwise it stores a fresh code, appends it to the SMS outbox file when one is configured, and
// returns the code in the reply.
void sendVerifyCode(TradeContext& ctx) {
    const std::string corp = requiredCorp(ctx);
    const std::string phone = ctx.request.required("phone_no", "手机号码");
    if (!isMobileNo(phone)) throw TradeError(ret::kBadField, "手机号码【" + phone + "】不合法！");
    const std::string last = ctx.db.scalar(
        "SELECT sent_at FROM mobile_code WHERE corp_code = ? AND phone_no = ?", "", corp, phone);
    // The absolute difference also blocks a stored send time up to a minute in the future; a gap
    // of exactly 60 seconds is allowed.
    if (!last.empty() && std::llabs(static_cast<long long>(ctx.now) - std::stoll(last)) < 60)
        throw TradeError(ret::kBadField, "1分钟内只能发送一次验证码！");
    const std::string code = newCode();
    // Replacing the row keeps one code per enterprise and number; checkEntry only asks whether
    // such a row exists.
    ctx.db.run("INSERT OR REPLACE INTO mobile_code(corp_code, phone_no, code, sent_at) VALUES (?, ?, ?, ?)",
               corp, phone, code, static_cast<std::int64_t>(ctx.now));
    if (!ctx.options.smsOutbox.empty()) {
        // Opened in append mode; each code adds one line with time, number and code.
        std::ofstream outbox(ctx.options.smsOutbox, std::ios::app);
        outbox << formatDateTime(ctx.now) << ' ' << phone << ' ' << code << '\n';
    }
    ctx.reply.setBody("phone_no", phone);
    ctx.reply.setBody("phone_vercode", code);
}

// ---- "504054" ----

struct OpenUser {
    // One user row of an entry: the user and the number codes will go to.
    std::string userCode;
    std::string phone;
};
// One account row of an entry, with its mobile single and day limits in cents.
struct OpenAccount {
    std::string acno;
    std::int64_t single;
    std::int64_t day;
};

// Checks an entry (at entry and again at approval) and returns what it opens.
std::pair<std::vector<OpenUser>, std::vector<OpenAccount>> checkEntry(Db& db, const std::string& corp,
                                                                      const std::string& recordNum,
                                                                      const std::optional<DataFile>& file,
                                                                      const std::string& serialNo) {
    // With no file the row count is zero, so record_num must then be "0".
    const std::size_t lines = file ? file->rows.size() : 0;
    if (recordNum != std::to_string(lines))
        throw TradeError(ret::kDataFile, "记录数【" + recordNum + "】与数据文件不符！");
    std::vector<OpenUser> users;
    std::vector<OpenAccount> accounts;
    if (file) {
        // Every column is required even though user rows and account rows each read only some of
        // them.
        for (const char* field : {"data_flag", "user_no", "user_name", "phone_no", "account_no",
                                  "account_name", "limit_single", "limit_day"})
            if (file->fieldIndex(field) < 0)
                throw TradeError(ret::kDataFile, std::string("数据文件缺少") + field + "栏位！");
    }
    // phones rejects two users sharing one number; seen stores users as "u" plus code and accounts
    // as "a" plus number, so a user and an account with the same text never collide.
    std::set<std::string> phones;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::string line = "数据文件第" + std::to_string(i + 1) + "条记录：";
        const std::string flag = file->value(i, "data_flag");
        if (flag == "0") {
            const std::string user = file->value(i, "user_no");
            const std::string phone = file->value(i, "phone_no");
            if (db.scalar("SELECT user_code FROM users WHERE corp_code = ? AND user_code = ?", "", corp, user)
                    .empty())
                throw TradeError(ret::kBadField, line + "用户【" + user + "】不属于该企业！");
            if (!seen.insert("u" + user).second)
                throw TradeError(ret::kBadField, line + "用户【" + user + "】重复！");
            if (!isMobileNo(phone))
                throw TradeError(ret::kBadField, line + "手机号码【" + phone + "】不合法！");
            if (!phones.insert(phone).second)
                throw TradeError(ret::kBadField, line + "手机号码【" + phone + "】重复！");
            // A number that changes must have received a verification code.
            const std::string stored = db.scalar(
                "SELECT phone_no FROM mobile_user WHERE corp_code = ? AND user_code = ?", "", corp, user);
            // Only a new or changed number needs a code. A user with no stored number counts as
            // changed, since the empty result differs from any valid number.
            if (stored != phone &&
                db.scalar("SELECT code FROM mobile_code WHERE corp_code = ? AND phone_no = ?", "", corp,
                          phone)
                    .empty())
                throw TradeError(ret::kBadField, line + "手机号码【" + phone + "】未经验证码验证！");
            users.push_back({user, phone});
        } else if (flag == "1") {
            const std::string acno = file->value(i, "account_no");
            if (db.scalar("SELECT acno FROM account WHERE acno = ? AND cur_code = ? AND corp_code = ?", "",
                          acno, kRmb, corp)
                    .empty())
                throw TradeError(ret::kBadField, line + "账户【" + acno + "】不是该企业的人民币账户！");
            if (!seen.insert("a" + acno).second)
                throw TradeError(ret::kBadField, line + "账户【" + acno + "】重复！");
            // Both limits must parse as cents and be non-negative. The single limit must also be
            // above zero and no greater than the day limit: 500.00 and 2000.00 pass, 0.00 and
            // 100.00 fail, 300.00 and 200.00 fail.
            const auto single = parseCents(file->value(i, "limit_single"));
            const auto day = parseCents(file->value(i, "limit_day"));
            if (!single || !day || *single < 0 || *day < 0)
                throw TradeError(ret::kBadField, line + "限额必须为不小于0的金额！");
            if (*single <= 0) throw TradeError(ret::kBadField, line + "单笔限额不能为0！");
            if (*single > *day) throw TradeError(ret::kBadField, line + "单笔限额不能大于日支付限额！");
            // A front-end limit of 0 means no cap; an account without a mobile_account row has
            // nothing to compare against.
            Stmt front =
                db.query("SELECT spay_amt, dpay_limit FROM mobile_account WHERE acno = ? AND cur_code = ?",
                         acno, kRmb);
            if (front.step()) {
                if (front.int64(0) != 0 && *single > front.int64(0))
                    throw TradeError(ret::kBadField, line + "移动端单笔限额不能大于客户端单笔限额！");
                if (front.int64(1) != 0 && *day > front.int64(1))
                    throw TradeError(ret::kBadField, line + "移动端日支付限额不能大于客户端日支付限额！");
            }
            accounts.push_back({acno, *single, *day});
        } else {
            throw TradeError(ret::kBadField, line + "数据标志【" + flag + "】不合法！");
        }
    }
    // Users and accounts must both be listed or both be absent. A file with neither passes, and
    // its approval then closes every user and account of the enterprise.
    if (users.empty() != accounts.empty())
        throw TradeError(ret::kBadField, "开通移动端必须同时设置用户和账户！");
    // Another entry of the enterprise whose trade state is '0' to '4' blocks this one. Excluding
    // serialNo keeps the approval-time re-check from finding the entry itself.
    const std::string pending = db.scalar(
        "SELECT e.serial_no FROM mobile_entry e JOIN trade t USING (serial_no) WHERE e.corp_code = ? AND "
        "t.jnl_stat IN ('0', '1', '2', '3', '4') AND e.serial_no <> ?",
        "", corp, serialNo);
    if (!pending.empty())
        throw TradeError(ret::kBadField, "该企业已有处理中的移动端开通交易【" + pending + "】！");
    return {users, accounts};
}

WorkflowSpec activationSpec() {
    WorkflowSpec flow;
    flow.dataFile = true;
    flow.makerFunc = "504054";
    flow.checkFunc = "514054";
    flow.approveFunc = "524054";
    flow.validate = [](TradeContext& ctx) {
        const std::string corp = requiredCorp(ctx);
        checkEntry(ctx.db, corp, ctx.request.body("record_num"), ctx.dataFile, ctx.entrySerialNo);
        // Recorded only after the check passes, so later entries of the same enterprise see this
        // one as pending; REPLACE keeps one row if the same entry is validated again.
        ctx.db.run("INSERT OR REPLACE INTO mobile_entry(serial_no, corp_code) VALUES (?, ?)",
                   ctx.entrySerialNo, corp);
    };
    // Re-runs checkEntry against the saved request and data file, because users, numbers, codes
    // and accounts may have changed since entry.
    flow.onApprove = [](TradeContext& ctx, const TradeRecord& trade, const Request& saved) {
        const std::string corp = saved.body("zpm_corp_no");
        const auto [users, accounts] =
            checkEntry(ctx.db, corp, saved.body("record_num"), savedDataFile(saved), trade.serialNo);
        // The open sets become exactly the listed rows.
        ctx.db.run("DELETE FROM mobile_user WHERE corp_code = ?", corp);
        for (const OpenUser& user : users)
            ctx.db.run("INSERT INTO mobile_user(corp_code, user_code, phone_no) VALUES (?, ?, ?)", corp,
                       user.userCode, user.phone);
        // Clears position 6 on every RMB account of the enterprise, so "1111111" becomes
        // "1111101"; the loop below sets it again for the listed accounts only.
        ctx.db.run("UPDATE account SET zpm_kindsflag = substr(zpm_kindsflag, 1, 5) || '0' || "
                   "substr(zpm_kindsflag, 7) WHERE corp_code = ? AND cur_code = ?",
                   corp, kRmb);
        for (const OpenAccount& account : accounts) {
            ctx.db.run("UPDATE account SET zpm_kindsflag = substr(zpm_kindsflag, 1, 5) || '1' || "
                       "substr(zpm_kindsflag, 7) WHERE acno = ? AND cur_code = ?",
                       account.acno, kRmb);
            // The upsert writes only the mobile limits, so the front-end limits of an existing row
            // stay as they were.
            ctx.db.run(
                "INSERT INTO mobile_account(acno, cur_code, limit_single, limit_day) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(acno, cur_code) DO UPDATE SET limit_single = excluded.limit_single, "
                "limit_day = excluded.limit_day",
                account.acno, kRmb, account.single, account.day);
        }
    };
    return flow;
}

// ---- seed ----

void seedMobileAccess(Db& db, const Options&) {
    // Enterprise 1004 uses the mobile terminal; 1001-1003 have nothing open.
    db.run(
        "INSERT INTO mobile_user(corp_code, user_code, phone_no) VALUES ('1004', 'maker1', '13912340001'), "
        "('1004', 'manager', '13912340005')");
    // Values are in cents. The first account has mobile limits of 50000.00 and 200000.00 under
    // front-end limits of 100000.00 and 500000.00. The second account has front-end limits of 0,
    // which checkEntry treats as no cap.
    db.run("INSERT INTO mobile_account(acno, cur_code, limit_single, limit_day, spay_amt, dpay_limit) VALUES "
           "('440100400000001', '01', 5000000, 20000000, 10000000, 50000000), "
           "('440100400000002', '01', 2000000, 5000000, 0, 0)");
}

} // namespace

// Registers the tables, the seed, the two plain trades and the 504054 workflow with its check and
// approval functions.
void registerMobileAccessTrades(TradeRegistry& registry) {
    registry.addSchema(kSchema);
    registry.addSeed("mobileaccess", seedMobileAccess);
    registry.add("504053", "移动端开通信息查询", mobileState);
    registry.add("504057", "发送手机验证码", sendVerifyCode);
    registry.addWorkflow("504054", "小企业移动端开通设置", activationSpec());
}

} // namespace lxsb
