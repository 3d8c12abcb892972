// Electronic reconciliation trades (package LxReconcile):
//   "585010" signed accounts of a corporation      "585011" look up an account for signing
//   "585004" signing (batch workflow trade)        "585005" release (batch workflow trade)
//   "585006" balances issued and not yet confirmed "585008" reconciliation results
//   "585007" balance confirmation (workflow trade) "585001" transactions of an account
//
// An account (number and currency) takes part in electronic reconciliation while position 7 of
// its zpm_kindsflag is "1"; signing and release set and clear that position, so the account
// look-ups ("200014", "200018") and the login show the change at once.
//
// Amounts are kept in cents (integers) and travel as "0.00" text.
#include "BenchData.h"
#include "Db.h"
#include "TradeRegistry.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lxsb {

// Query behind "585001". ?1 is the account, ?2 the currency, and ?3 and ?4 the inclusive date
// range. ?5 to ?7 are type, serial and certificate, ?8 and ?9 amount bounds in cents, and ?10 text
// matched within the counterpart's number or name. An empty text or a negative bound turns its
// filter off. Amounts leave as two-decimal text, so 123456 cents reads "1234.56". Rows follow seq,
// the per-account order the seed writes.
const char* const kAccountDetailsSql =
    "SELECT serial_no, tr_acdt, host_serial_no, tr_time, acno, cur_code, acname, bank_no, bankname, "
    "cert_batchno, cert_no, printf('%.2f', amt / 100.0) AS amt, printf('%.2f', rcvamt / 100.0) AS rcvamt, "
    "printf('%.2f', payamt / 100.0) AS payamt, printf('%.2f', fee_amt / 100.0) AS fee_amt, "
    "printf('%.2f', balance / 100.0) AS balance, postscript, purpose, opp_acno, opp_cur_code, opp_acname, "
    "opp_bankno, opp_bankname, area_flag, bank_flag, tr_type, tr_from, tr_code, tr_name, tr_bankno, "
    "tr_bankname, user_no, trans_flag, csh_dra_flag, cash_flag, crdr_flag, old_serial_no, old_acdt, "
    "reserved2 FROM recon_txn WHERE acno = ?1 AND (?2 = '' OR cur_code = ?2) AND tr_acdt BETWEEN ?3 AND ?4 "
    "AND (?5 = '' OR tr_type = ?5) AND (?6 = '' OR serial_no = ?6) AND (?7 = '' OR cert_no = ?7) "
    "AND (?8 < 0 OR amt >= ?8) AND (?9 < 0 OR amt <= ?9) "
    "AND (?10 = '' OR instr(opp_acno, ?10) > 0 OR instr(opp_acname, ?10) > 0) ORDER BY seq";

namespace {

// recon_balance holds the balances issued per account, currency and month, and recon_result the
// confirmed ones with the same key. recon_confirm holds confirmation entries keyed by trade serial
// number, and recon_txn the seeded transactions. Months are yyyyMM text and amounts integer cents.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS recon_balance (
    acno     TEXT NOT NULL,
    cur_code TEXT NOT NULL,
    month    TEXT NOT NULL,
    balance  INTEGER NOT NULL,
    PRIMARY KEY (acno, cur_code, month)
);
CREATE TABLE IF NOT EXISTS recon_result (
    acno      TEXT NOT NULL,
    cur_code  TEXT NOT NULL,
    month     TEXT NOT NULL,
    balance   INTEGER NOT NULL,
    istrue    TEXT NOT NULL,
    diffvalue INTEGER NOT NULL,
    cause     TEXT NOT NULL,
    processed TEXT NOT NULL,
    serial_no TEXT NOT NULL,
    PRIMARY KEY (acno, cur_code, month)
);
CREATE TABLE IF NOT EXISTS recon_confirm (
    serial_no TEXT PRIMARY KEY,
    acno      TEXT NOT NULL,
    cur_code  TEXT NOT NULL,
    month     TEXT NOT NULL,
    istrue    TEXT NOT NULL,
    diffvalue INTEGER NOT NULL,
    cause     TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS recon_txn (
    serial_no      TEXT PRIMARY KEY,
    tr_acdt        TEXT NOT NULL,
    host_serial_no TEXT NOT NULL,
    tr_time        TEXT NOT NULL,
    acno           TEXT NOT NULL,
    cur_code       TEXT NOT NULL,
    acname         TEXT NOT NULL,
    bank_no        TEXT NOT NULL,
    bankname       TEXT NOT NULL,
    cert_batchno   TEXT NOT NULL,
    cert_no        TEXT NOT NULL,
    amt            INTEGER NOT NULL,
    rcvamt         INTEGER NOT NULL,
    payamt         INTEGER NOT NULL,
    fee_amt        INTEGER NOT NULL,
    balance        INTEGER NOT NULL,
    postscript     TEXT NOT NULL,
    purpose        TEXT NOT NULL,
    opp_acno       TEXT NOT NULL,
    opp_cur_code   TEXT NOT NULL,
    opp_acname     TEXT NOT NULL,
    opp_bankno     TEXT NOT NULL,
    opp_bankname   TEXT NOT NULL,
    area_flag      TEXT NOT NULL,
    bank_flag      TEXT NOT NULL,
    tr_type        TEXT NOT NULL,
    tr_from        TEXT NOT NULL,
    tr_code        TEXT NOT NULL,
    tr_name        TEXT NOT NULL,
    tr_bankno      TEXT NOT NULL,
    tr_bankname    TEXT NOT NULL,
    user_no        TEXT NOT NULL,
    trans_flag     TEXT NOT NULL,
    csh_dra_flag   TEXT NOT NULL,
    cash_flag      TEXT NOT NULL,
    crdr_flag      TEXT NOT NULL,
    old_serial_no  TEXT NOT NULL,
    old_acdt       TEXT NOT NULL,
    reserved2      TEXT NOT NULL,
    seq            INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS recon_txn_account ON recon_txn(acno, cur_code, tr_acdt);
)sql";

// The signed state of an account row (zpm_kindsflag position 7), usable inside SQL.
constexpr const char* kSignedSql = "substr(a.zpm_kindsflag, 7, 1) = '1'";

// ---- amounts and months ----

bool isMonth(const std::string& month) {
    // Month text is six digits, yyyyMM, with the month from 01 to 12. The year is not limited, so
    // "202312" passes while "202313" and "2023-1" fail.
    if (month.size() != 6) return false;
    for (char c : month)
        if (c < '0' || c > '9') return false;
    // std::stoi cannot meet a non-digit here because the loop above allowed only digits.
    const int m = std::stoi(month.substr(4));
    return m >= 1 && m <= 12;
}

// Accepts eight characters that daysBetween can measure from the date to itself.
bool isDate(const std::string& date) {
    return date.size() == 8 && daysBetween(date, date).has_value();
}

// ---- access ----

// The corporation whose accounts a request names: enterprise users only their own (empty =
// their own); bank-side users must name one.
std::string requestedCorp(TradeContext& ctx) {
    const std::string asked = ctx.request.body("zpm_corp_no");
    if (!ctx.session.bankSide) {
        if (!asked.empty() && asked != ctx.session.corpCode)
            throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
        return ctx.session.corpCode;
    }
    // When no enterprise is named, a bank-side user gets an error here rather than an empty
    // result.
    const std::string corp = ctx.request.required("zpm_corp_no", "企业号");
    if (ctx.db.scalar("SELECT corp_code FROM corp WHERE corp_code = ? AND is_bank = 0", "", corp).empty())
        throw TradeError(ret::kBadField, "企业【" + corp + "】不存在！");
    return corp;
}

// The corporation owning an account number, checked against the session: unknown accounts are
// refused with 4001, another corporation's with 2003 (bank-side users see every account).
std::string visibleAccount(TradeContext& ctx, const std::string& acno) {
    // LIMIT 1 because one account number may have a row per currency; the first row found gives
    // the corporation checked below.
    const std::string corp = ctx.db.scalar("SELECT corp_code FROM account WHERE acno = ? LIMIT 1", "", acno);
    if (corp.empty()) throw TradeError(ret::kNoAccount, "账户【" + acno + "】不存在！");
    if (!ctx.session.bankSide && corp != ctx.session.corpCode)
        throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
    return corp;
}

// ---- "585010" / "585011" ----

void signedAccounts(TradeContext& ctx) {
    // Enterprise users see their own signed accounts and bank-side users those of the named
    // enterprise, in account sort order.
    const std::string corp = requestedCorp(ctx);
    Stmt stmt = ctx.db.query(std::string("SELECT a.acno, a.acname, a.cur_code, a.corp_code AS zpm_corp_no, "
                                         "a.zpm_kindsflag, a.limit_type FROM account a WHERE a.corp_code = ? "
                                         "AND ") +
                                 kSignedSql + " ORDER BY a.sort",
                             corp);
    ctx.reply.addRows(stmt);
}

void accountForSigning(TradeContext& ctx) {
    const std::string corp = requestedCorp(ctx);
    const std::string acno = ctx.request.required("acno", "账号");
    // Visits every currency row of the number in sort order.
    Stmt stmt = ctx.db.query("SELECT a.cur_code, a.acname, a.corp_code, substr(a.zpm_kindsflag, 7, 1) "
                             "FROM account a WHERE a.acno = ? ORDER BY a.sort",
                             acno);
    bool found = false;
    while (stmt.step()) {
        found = true;
        // A row of another enterprise stops the look-up at once.
        if (stmt.text(2) != corp) throw TradeError(ret::kBadField, "账户【" + acno + "】不属于该企业！");
        // Signed rows are skipped and the first unsigned row answers. Example: RMB signed and a
        // second currency not signed returns the second currency.
        if (stmt.text(3) == "1") continue;
        ctx.reply.setBody("acno", acno);
        ctx.reply.setBody("cur_code", stmt.text(0));
        ctx.reply.setBody("acname", stmt.text(1));
        return;
    }
    // Reaching here means the number has no row, or every row is already signed.
    if (!found) throw TradeError(ret::kNoAccount, "账户【" + acno + "】不存在！");
    throw TradeError(ret::kBadField, "账户【" + acno + "】已签约电子对账，不能重复签约！");
}

// ---- "585004" / "585005" ----

// Checks the rows of a signing (sign) or release data file for a corporation.
void checkSignRows(Db& db, const std::string& corp, const std::optional<DataFile>& file,
                   const std::string& fileName, bool sign) {
    // Signing and release both need a file with ACNO and CUR_CODE columns and at least one row.
    if (!file) throw TradeError(ret::kDataFile, "该交易必须附带数据文件！");
    if (file->fieldIndex("ACNO") < 0 || file->fieldIndex("CUR_CODE") < 0)
        throw TradeError(ret::kDataFile, "数据文件【" + fileName + "】缺少ACNO或CUR_CODE栏位！");
    if (file->rows.empty()) throw TradeError(ret::kDataFile, "数据文件【" + fileName + "】中没有记录！");
    // Duplicates are judged by number and currency together, so one number may appear once per
    // currency.
    std::set<std::pair<std::string, std::string>> seen;
    for (std::size_t i = 0; i < file->rows.size(); ++i) {
        const std::string acno = file->value(i, "ACNO");
        const std::string cur = file->value(i, "CUR_CODE");
        const std::string line = "数据文件第" + std::to_string(i + 1) + "条记录：";
        if (acno.empty() || cur.empty()) throw TradeError(ret::kDataFile, line + "账号和币种不能为空！");
        if (!seen.emplace(acno, cur).second)
            throw TradeError(ret::kDataFile, line + "账户【" + acno + "】重复！");
        Stmt stmt = db.query("SELECT corp_code, substr(zpm_kindsflag, 7, 1) FROM account "
                             "WHERE acno = ? AND cur_code = ?",
                             acno, cur);
        if (!stmt.step())
            throw TradeError(ret::kNoAccount, line + "账户【" + acno + "】币种【" + cur + "】不存在！");
        if (stmt.text(0) != corp)
            throw TradeError(ret::kBadField, line + "账户【" + acno + "】不属于该企业！");
        // Signing needs every row unsigned and release every row signed; a single mismatched row
        // rejects the whole file.
        const bool isSigned = stmt.text(1) == "1";
        if (sign && isSigned) throw TradeError(ret::kBadField, line + "账户【" + acno + "】已签约电子对账！");
        if (!sign && !isSigned)
            throw TradeError(ret::kBadField, line + "账户【" + acno + "】未签约电子对账，不能解约！");
    }
}

// Builds the signing workflow (sign true, 585004) or the release workflow (false, 585005). Both
// share the same checks and differ only in function codes and the value written to position 7.
WorkflowSpec signSpec(bool sign) {
    WorkflowSpec flow;
    flow.dataFile = true;
    flow.makerFunc = sign ? "585004" : "585005";
    flow.checkFunc = sign ? "585104" : "585105";
    flow.approveFunc = sign ? "585204" : "585205";
    flow.validate = [sign](TradeContext& ctx) {
        const std::string corp = requestedCorp(ctx);
        // The organisation code is optional; when it is sent, it must equal the enterprise's
        // organ_code.
        const std::string orgCode = ctx.request.body("org_code");
        if (!orgCode.empty() &&
            orgCode != ctx.db.scalar("SELECT organ_code FROM corp WHERE corp_code = ?", "", corp))
            throw TradeError(ret::kBadField, "组织机构代码【" + orgCode + "】与企业不符！");
        checkSignRows(ctx.db, corp, ctx.dataFile, ctx.dataFileName, sign);
    };
    flow.onApprove = [sign](TradeContext& ctx, const TradeRecord&, const Request& saved) {
        const std::string corp = saved.body("zpm_corp_no");
        const std::optional<DataFile> file = savedDataFile(saved);
        // The accounts may have changed since the entry (another batch approved meanwhile).
        checkSignRows(ctx.db, corp, file, saved.body("file_name"), sign);
        // checkSignRows throws when the file is absent, so file is set here. Position 7 is rebuilt
        // from the surrounding characters: signing turns "0000000" into "0000001".
        for (std::size_t i = 0; i < file->rows.size(); ++i)
            ctx.db.run("UPDATE account SET zpm_kindsflag = substr(zpm_kindsflag, 1, 6) || ? || "
                       "substr(zpm_kindsflag, 8) WHERE acno = ? AND cur_code = ?",
                       sign ? "1" : "0", file->value(i, "ACNO"), file->value(i, "CUR_CODE"));
    };
    return flow;
}

// ---- "585006" / "585008" ----

void issuedBalances(TradeContext& ctx) {
    const std::string acno = ctx.request.required("account", "账号");
    const std::string month = ctx.request.required("month", "对账月份");
    if (!isMonth(month)) throw TradeError(ret::kBadField, "对账月份【" + month + "】不合法！");
    // Called only for its checks; the corporation it returns is not needed.
    visibleAccount(ctx, acno);
    // A balance counts as issued and unconfirmed while no recon_result row exists for the same
    // account, currency and month. Once a confirmation is approved, the balance appears under
    // "585008" instead.
    Stmt stmt = ctx.db.query(
        "SELECT b.acno, printf('%.2f', b.balance / 100.0) AS balance, b.cur_code AS coinkind, b.month, "
        "a.acname FROM recon_balance b JOIN account a USING (acno, cur_code) "
        "WHERE b.acno = ? AND b.month = ? AND NOT EXISTS (SELECT 1 FROM recon_result r "
        "WHERE r.acno = b.acno AND r.cur_code = b.cur_code AND r.month = b.month) ORDER BY a.sort",
        acno, month);
    ctx.reply.addRows(stmt);
}

void reconcileResults(TradeContext& ctx) {
    const std::string acno = ctx.request.required("account", "账号");
    const std::string month = ctx.request.body("month");
    // The month is optional; when empty, ?2 = '' lets every month through, newest first.
    if (!month.empty() && !isMonth(month))
        throw TradeError(ret::kBadField, "对账月份【" + month + "】不合法！");
    visibleAccount(ctx, acno);
    Stmt stmt =
        ctx.db.query("SELECT r.acno, r.month, printf('%.2f', r.balance / 100.0) AS balance, r.istrue, "
                     "printf('%.2f', r.diffvalue / 100.0) AS diffvalue, r.cause, r.processed, "
                     "r.cur_code AS coinkind, r.serial_no FROM recon_result r "
                     "JOIN account a USING (acno, cur_code) "
                     "WHERE r.acno = ?1 AND (?2 = '' OR r.month = ?2) ORDER BY r.month DESC, a.sort",
                     acno, month);
    ctx.reply.addRows(stmt);
}

// ---- "585007" ----

void validateConfirmation(TradeContext& ctx) {
    // Confirmation entries come only from enterprise users.
    if (ctx.session.bankSide) throw TradeError(ret::kForbidden, "余额对账确认只能由企业用户录入！");
    const std::string acno = ctx.request.required("account", "账号");
    const std::string month = ctx.request.required("month", "对账月份");
    if (!isMonth(month)) throw TradeError(ret::kBadField, "对账月份【" + month + "】不合法！");
    const std::string isTrue = ctx.request.body("istrue");
    // istrue "0" means the balance agrees and then requires a zero difference; "1" allows any
    // difference that parses as cents.
    if (isTrue != "0" && isTrue != "1")
        throw TradeError(ret::kBadField, "对账结果【" + isTrue + "】不合法！");
    const std::string diffText = ctx.request.body("diffvalue");
    // An empty diffvalue counts as 0.
    const std::optional<std::int64_t> diff = diffText.empty() ? std::int64_t{0} : parseCents(diffText);
    if (!diff) throw TradeError(ret::kBadField, "差额【" + diffText + "】不合法！");
    if (isTrue == "0" && *diff != 0) throw TradeError(ret::kBadField, "对账结果为相符时差额必须为0！");
    // Both spellings of the cause field are read, with "Cause" taking precedence when present.
    const std::string cause =
        ctx.request.hasBody("Cause") ? ctx.request.body("Cause") : ctx.request.body("cause");
    visibleAccount(ctx, acno);

    std::string cur = ctx.request.body("coinkind");
    const bool rework = !ctx.request.body("org_serial_no").empty();
    if (cur.empty() && rework) // a rework keeps the currency of the trade it reworks
        cur = ctx.db.scalar("SELECT cur_code FROM recon_confirm WHERE serial_no = ?", "", ctx.entrySerialNo);
    // Without a currency, the single issued balance of the account and month decides it. Several
    // balances make the currency required, and none leaves it empty so the balance check below
    // fails.
    if (cur.empty()) {
        Stmt balances =
            ctx.db.query("SELECT cur_code FROM recon_balance WHERE acno = ? AND month = ?", acno, month);
        std::vector<std::string> found;
        while (balances.step())
            found.push_back(balances.text(0));
        if (found.size() > 1) throw TradeError(ret::kMissingField, "币种不能为空！");
        if (!found.empty()) cur = found.front();
    }
    const std::string what = "账户【" + acno + "】" + (cur.empty() ? "" : "币种【" + cur + "】") + month;
    if (ctx.db
            .scalar("SELECT balance FROM recon_balance WHERE acno = ? AND cur_code = ? AND month = ?", "",
                    acno, cur, month)
            .empty())
        throw TradeError(ret::kBadField, what + "没有下发的对账余额！");
    if (!ctx.db
             .scalar("SELECT month FROM recon_result WHERE acno = ? AND cur_code = ? AND month = ?", "", acno,
                     cur, month)
             .empty())
        throw TradeError(ret::kBadField, what + "的余额已经确认，不能重复确认！");
    // Another confirmation of the same account, currency and month whose trade state is '0' to '4'
    // blocks this one; the entry's own serial is excluded.
    const std::string pending = ctx.db.scalar(
        "SELECT c.serial_no FROM recon_confirm c JOIN trade t USING (serial_no) WHERE c.acno = ? AND "
        "c.cur_code = ? AND c.month = ? AND t.jnl_stat IN ('0', '1', '2', '3', '4') AND c.serial_no <> ?",
        "", acno, cur, month, ctx.entrySerialNo);
    if (!pending.empty())
        throw TradeError(ret::kBadField, what + "已有处理中的余额确认交易【" + pending + "】！");
    // Keyed by the entry's serial number, so validating the same entry again overwrites its row.
    // approveConfirmation reads the row back by that serial.
    ctx.db.run(
        "INSERT OR REPLACE INTO recon_confirm(serial_no, acno, cur_code, month, istrue, diffvalue, cause) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        ctx.entrySerialNo, acno, cur, month, isTrue, *diff, cause);
}

// Joins the entry to its issued balance, so the confirmed balance is the one issued at approval
// time. The repeat check catches a confirmation approved between this entry and its approval.
void approveConfirmation(TradeContext& ctx, const TradeRecord& trade, const Request&) {
    Stmt c = ctx.db.query("SELECT c.acno, c.cur_code, c.month, c.istrue, c.diffvalue, c.cause, b.balance "
                          "FROM recon_confirm c JOIN recon_balance b USING (acno, cur_code, month) "
                          "WHERE c.serial_no = ?",
                          trade.serialNo);
    if (!c.step()) throw TradeError(ret::kBadField, "交易【" + trade.serialNo + "】对应的对账余额不存在！");
    if (!ctx.db
             .scalar("SELECT month FROM recon_result WHERE acno = ? AND cur_code = ? AND month = ?", "",
                     c.text(0), c.text(1), c.text(2))
             .empty())
        throw TradeError(ret::kBadField, "账户【" + c.text(0) + "】" + c.text(2) + "的余额已经确认！");
    // A new result starts with processed '0' and keeps the approving trade's serial.
    ctx.db.run(
        "INSERT INTO recon_result(acno, cur_code, month, balance, istrue, diffvalue, cause, processed, "
        "serial_no) VALUES (?, ?, ?, ?, ?, ?, ?, '0', ?)",
        c.text(0), c.text(1), c.text(2), c.int64(6), c.text(3), c.int64(4), c.text(5), trade.serialNo);
}

// ---- "585001" ----

std::optional<std::int64_t> amountBound(TradeContext& ctx, const char* field, const char* label) {
    // An empty or zero bound means no bound, and a negative or unparsable one is refused. The
    // caller passes an absent bound to the query as -1, which switches that filter off.
    const std::string text = ctx.request.body(field);
    if (text.empty()) return std::nullopt;
    const std::optional<std::int64_t> cents = parseCents(text);
    if (!cents || *cents < 0)
        throw TradeError(ret::kBadField, std::string(label) + "【" + text + "】不合法！");
    if (*cents == 0) return std::nullopt; // zero bounds nothing
    return cents;
}

void accountDetails(TradeContext& ctx) {
    const std::string acno = ctx.request.required("acno", "账号");
    const std::string cur = ctx.request.body("cur_code");
    const std::string start = ctx.request.required("start_date", "开始日期");
    const std::string end = ctx.request.required("end_date", "结束日期");
    if (!isDate(start)) throw TradeError(ret::kBadField, "开始日期【" + start + "】不合法！");
    if (!isDate(end)) throw TradeError(ret::kBadField, "结束日期【" + end + "】不合法！");
    // Both dates are eight-digit yyyymmdd text, so comparing the text compares the dates.
    if (end < start) throw TradeError(ret::kBadField, "开始日期不能大于结束日期！");
    const auto low = amountBound(ctx, "start_amt", "起始金额");
    const auto high = amountBound(ctx, "end_amt", "截止金额");
    visibleAccount(ctx, acno);
    // Enterprise users whose level is "0" also need a user_account grant for the account, and for
    // the currency when one is named; other levels and bank-side users skip this.
    if (!ctx.session.bankSide && ctx.session.userLevel == "0" &&
        ctx.db
            .scalar("SELECT acno FROM user_account WHERE corp_code = ?1 AND user_code = ?2 AND acno = ?3 AND "
                    "(?4 = '' OR cur_code = ?4) LIMIT 1",
                    "", ctx.session.corpCode, ctx.session.userCode, acno, cur)
            .empty())
        throw TradeError(ret::kForbidden, "您没有查询账户【" + acno + "】的权限！");

    // The name both fills the reply and proves the account exists in the requested currency; with
    // no currency, the first row in sort order is taken.
    const std::string acname = ctx.db.scalar(
        "SELECT acname FROM account WHERE acno = ?1 AND (?2 = '' OR cur_code = ?2) ORDER BY sort LIMIT 1", "",
        acno, cur);
    if (acname.empty()) throw TradeError(ret::kNoAccount, "账户【" + acno + "】币种【" + cur + "】不存在！");
    ctx.reply.setBody("acno", acno);
    ctx.reply.setBody("acname", acname);

    Stmt stmt = ctx.db.query(kAccountDetailsSql, acno, cur, start, end, ctx.request.body("tr_type"),
                             ctx.request.body("serial_no"), ctx.request.body("cert_no"), low.value_or(-1),
                             high.value_or(-1), ctx.request.body("opp_acno"));
    ctx.reply.addRows(stmt);
}

// ---- seed data ----

// A small deterministic generator, so every demo database holds the same transactions.
class Random {
public:
    // Each byte of the seed is mixed in by a multiply and an xor, so equal seeds give equal
    // sequences; seedTransactions seeds with account number and currency.
    explicit Random(const std::string& seed) {
        for (unsigned char c : seed)
            state_ = state_ * 1099511628211ULL ^ c;
    }
    // One linear congruential step; returns the top 31 bits of the 64-bit state.
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }
    // A number in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high) {
        // The modulo maps next() into the inclusive span: between(0, 4) is next() % 5.
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    // Starting state before the seed is mixed in.
    std::uint64_t state_ = 1469598103934665603ULL;
};

// ownBank and sameCity decide the transfer fee and the area and bank flags of transactions against
// this counterpart.
struct Counterpart {
    const char* acno;
    const char* name;
    const char* bankNo;
    const char* bankName;
    bool ownBank;
    bool sameCity;
};

// Pool of counterparts; when the pick equals the seeded account, the next entry is used instead.
const Counterpart kCounterparts[] = {
    {"31001520300050012345", "上海鑫达贸易有限公司", "105290036005", "建设银行上海浦东分行", false, true},
    {"1001234509000098765", "苏州恒通电子科技有限公司", "102305002013", "工商银行苏州分行", false, false},
    {"622700102030405", "杭州之江包装材料有限公司", "330001", "示范银行杭州分行", true, false},
    {"440100400000001", "广州南粤物流股份有限公司", "440001", "示范银行广州分行", true, false},
    {"310100100000001", "上海东方精密机械有限公司", "310001", "示范银行上海分行", true, true},
    {"0120014170001234", "国家税务总局上海市税务局", "011290000011", "国家金库上海市分库", false, true},
    {"31050161360000000123", "上海市电力公司", "105290000017", "建设银行上海分行", false, true},
    {"8110701012900456789", "南京金陵化纤原料有限公司", "302301000012", "中信银行南京分行", false, false},
};

struct Purpose {
    const char* postscript;
    const char* purpose;
};
// Postscript and purpose pairs for receipts and for payments.
const Purpose kReceipts[] = {
    {"货款", "销售回款"}, {"预收款", "合同预付款"}, {"退款", "采购退款"}, {"服务费", "技术服务费"}};
const Purpose kPayments[] = {{"货款", "原材料采购"}, {"运费", "物流运输费"}, {"电费", "水电费用"},
                             {"税款", "增值税"},     {"租金", "厂房租金"},   {"工资", "代发工资"}};

// Splits yyyymmdd into year, month and day without checking that the result is a valid date.
std::chrono::year_month_day parseDate(const std::string& yyyymmdd) {
    using namespace std::chrono;
    return year_month_day{year{std::stoi(yyyymmdd.substr(0, 4))},
                          month{static_cast<unsigned>(std::stoi(yyyymmdd.substr(4, 2)))},
                          day{static_cast<unsigned>(std::stoi(yyyymmdd.substr(6, 2)))}};
}

// Pads 0 to 9 to two digits, so 7 gives "07".
std::string twoDigits(unsigned value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

std::string formatYmd(const std::chrono::year_month_day& d) {
    return std::to_string(static_cast<int>(d.year())) + twoDigits(static_cast<unsigned>(d.month())) +
           twoDigits(static_cast<unsigned>(d.day()));
}

// yyyyMM text, the month key used in closing and in the recon tables.
std::string monthOf(const std::chrono::year_month& ym) {
    return std::to_string(static_cast<int>(ym.year())) + twoDigits(static_cast<unsigned>(ym.month()));
}

// Left-pads with zeros to the width; longer digit strings are returned whole, so zeroPadded(42, 8)
// is "00000042".
std::string zeroPadded(std::uint64_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

// One enterprise account as the seed reads it; isSigned comes from position 7.
struct SeedAccount {
    std::string acno;
    std::string cur;
    std::string acname;
    std::string branchCode;
    std::string branchName;
    bool isSigned = false;
};

// Transactions of every enterprise account from the first day of the seventh month before the
// accounting month up to the day before the accounting date, working days only; returns the
// closing balance of each month (yyyyMM → cents).
std::map<std::string, std::int64_t> seedTransactions(Stmt& insert, const SeedAccount& account,
                                                     const std::chrono::year_month_day& accounting,
                                                     std::uint64_t& serial) {
    using namespace std::chrono;
    // Seeding by account number and currency gives each account its own fixed sequence.
    Random rnd(account.acno + "/" + account.cur);
    const bool rmb = account.cur == "01";
    // Amounts in other currencies are divided by 8, so a draw of 1000 units becomes 100000 / 8 =
    // 12500 cents.
    const std::int64_t scale = rmb ? 1 : 8;
    // Opening balance of 800,000 to 3,000,000 units, converted to cents.
    std::int64_t balance = rnd.between(800'000, 3'000'000) * 100 / scale;
    std::map<std::string, std::int64_t> closing;
    const year_month first = year_month{accounting.year(), accounting.month()} - months{7};
    const sys_days end = sys_days{accounting} - days{1};
    // The month before the first generated month records the opening balance.
    closing[monthOf(first - months{1})] = balance;
    std::int64_t seq = 0;
    for (sys_days d = sys_days{first / 1}; d <= end; d += days{1}) {
        const year_month_day ymd{d};
        // Each day writes its month's balance before the weekend check, so a month with no
        // transactions still gets a closing entry; the same write after the day's transactions
        // updates it.
        closing[monthOf(ymd.year() / ymd.month())] = balance;
        const weekday wd{d};
        if (wd == Saturday || wd == Sunday) continue;
        const std::string date = formatYmd(ymd);
        // A working day has zero to four transactions. The first starts between 08:30 and 10:00,
        // and each later one comes 5 to 90 minutes after the last; one that would fall past 17:30
        // ends the day.
        const int count = static_cast<int>(rnd.between(0, 4));
        int minute = static_cast<int>(rnd.between(8 * 60 + 30, 10 * 60));
        for (int k = 0; k < count; ++k) {
            minute += static_cast<int>(rnd.between(5, 90));
            if (minute > 17 * 60 + 30) break;
            const std::string time = twoDigits(static_cast<unsigned>(minute / 60)) + ":" +
                                     twoDigits(static_cast<unsigned>(minute % 60)) + ":" +
                                     twoDigits(static_cast<unsigned>(rnd.between(0, 59)));
            // Half the amounts fall in 100 to 10,000 units, 35% in 10,000 to 100,000 and 15% in
            // 100,000 to 500,000, then are scaled to cents with 0 to 99 cents added.
            const std::uint64_t tier = rnd.next() % 100;
            std::int64_t amount = (tier < 50   ? rnd.between(100, 10'000)
                                   : tier < 85 ? rnd.between(10'000, 100'000)
                                               : rnd.between(100'000, 500'000)) *
                                      100 / scale +
                                  rnd.between(0, 99);
            const bool cash = rnd.next() % 10 == 0 && rmb;
            std::size_t pickOpp = rnd.next() % std::size(kCounterparts);
            if (kCounterparts[pickOpp].acno == account.acno)
                pickOpp = (pickOpp + 1) % std::size(kCounterparts);
            const Counterpart& opp = kCounterparts[pickOpp];
            std::int64_t fee = 0;
            // Transfers to other banks cost 550, 1000 or 1500 cents for amounts below 1,000,000
            // cents, below 10,000,000 cents, or above. Own-bank transfers to another city cost 200
            // and same-city ones nothing; cash has no fee. Example: 2,500,000 cents to another
            // bank is charged 1000.
            if (!cash)
                fee = !opp.ownBank    ? (amount < 1'000'000    ? 550
                                         : amount < 10'000'000 ? 1000
                                                               : 1500)
                      : !opp.sameCity ? 200
                                      : 0;
            // 45% of transactions are receipts. A payment that would overdraw becomes a receipt,
            // so the balance never goes below zero, and receipts carry no fee.
            bool receipt = rnd.next() % 100 < 45;
            if (!receipt && amount + fee > balance) receipt = true;
            if (receipt) fee = 0;
            balance += receipt ? amount : -(amount + fee);
            const Purpose& why = receipt ? kReceipts[rnd.next() % std::size(kReceipts)]
                                         : kPayments[rnd.next() % std::size(kPayments)];
            // serial counts across all accounts, so date plus serial stays unique as the primary
            // key.
            ++serial;
            // Transfers get "V" plus eight digits of serial * 7919 mod 100000000, so serial 3
            // gives "V00023757"; cash has no certificate.
            const std::string cert = cash ? "" : "V" + zeroPadded(serial * 7919 % 100'000'000, 8);
            // About a quarter of transfers carry a batch number: "B", the date and the last two
            // serial digits.
            const std::string batch =
                !cash && rnd.next() % 4 == 0 ? "B" + date + zeroPadded(serial % 100, 2) : "";
            const std::string trCode = cash ? (receipt ? "1101" : "1102") : (receipt ? "2101" : "2102");
            const char* trName =
                cash ? (receipt ? "现金存入" : "现金支取") : (receipt ? "转账收入" : "转账支出");
            insert.reset();
            // Values follow the insert's column order. area_flag and bank_flag are "0" for same
            // city or own bank, and for cash, otherwise "1". tr_type is "2" for cash and "1" for
            // transfers, and crdr_flag is "C" for receipts and "D" for payments. seq numbers the
            // account's rows from 1.
            insert.bindAll(
                date + zeroPadded(serial, 8), date, "H" + zeroPadded(serial * 31 + 1000000, 10), time,
                account.acno, account.cur, account.acname, account.branchCode, account.branchName, batch,
                cert, amount, receipt ? amount : 0, receipt ? 0 : amount, fee, balance, why.postscript,
                why.purpose, cash ? "" : opp.acno, cash ? "" : account.cur, cash ? "" : opp.name,
                cash ? "" : opp.bankNo, cash ? "" : opp.bankName, opp.sameCity || cash ? "0" : "1",
                opp.ownBank || cash ? "0" : "1", cash ? "2" : "1", std::to_string(rnd.between(1, 5)), trCode,
                trName, account.branchCode, account.branchName,
                "T0" + zeroPadded(static_cast<std::uint64_t>(rnd.between(1, 40)), 3), "0", rmb ? "" : "2",
                cash ? "0" : "1", receipt ? "C" : "D", "", "", account.branchName, ++seq);
            insert.run();
        }
        closing[monthOf(ymd.year() / ymd.month())] = balance;
    }
    return closing;
}

// Generates transactions for every enterprise account, then issues six monthly balances for each
// signed account and marks the two oldest as confirmed.
void seedReconcile(Db& db, const Options& options) {
    using namespace std::chrono;
    // The accounting date is the clock's current date.
    const year_month_day accounting = parseDate(formatDate(options.clock()));
    std::vector<SeedAccount> accounts;
    {
        // All enterprise accounts in sort order, with their signed state as column 5.
        Stmt stmt = db.query(
            std::string("SELECT a.acno, a.cur_code, a.acname, c.branch_code, c.branch_name, ") + kSignedSql +
            " FROM account a JOIN corp c USING (corp_code) WHERE c.is_bank = 0 "
            "ORDER BY a.sort");
        while (stmt.step())
            accounts.push_back(
                {stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4), stmt.int64(5) != 0});
    }
    // One prepared insert is reused for every transaction by reset and rebind.
    Stmt insert = db.prepare(
        "INSERT INTO recon_txn(serial_no, tr_acdt, host_serial_no, tr_time, acno, cur_code, acname, bank_no, "
        "bankname, cert_batchno, cert_no, amt, rcvamt, payamt, fee_amt, balance, postscript, purpose, "
        "opp_acno, "
        "opp_cur_code, opp_acname, opp_bankno, opp_bankname, area_flag, bank_flag, tr_type, tr_from, "
        "tr_code, "
        "tr_name, tr_bankno, tr_bankname, user_no, trans_flag, csh_dra_flag, cash_flag, crdr_flag, "
        "old_serial_no, old_acdt, reserved2, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Shared by all accounts so transaction serial numbers never repeat.
    std::uint64_t serial = 0;
    const year_month current{accounting.year(), accounting.month()};
    for (const SeedAccount& account : accounts) {
        const auto closing = seedTransactions(insert, account, accounting, serial);
        if (!account.isSigned) continue;
        // Balances issued for the six months before the accounting month; the two oldest are
        // already confirmed as agreeing and processed by the bank.
        for (int back = 1; back <= 6; ++back) {
            const std::string month = monthOf(current - months{back});
            const auto it = closing.find(month);
            // The closing map covers every month from eight months before the accounting month
            // through the month before it, so each month looked up here is found.
            const std::int64_t balance = it == closing.end() ? 0 : it->second;
            db.run("INSERT INTO recon_balance(acno, cur_code, month, balance) VALUES (?, ?, ?, ?)",
                   account.acno, account.cur, month, balance);
            // back 5 and 6 are the two oldest months.
            if (back >= 5)
                db.run("INSERT INTO recon_result(acno, cur_code, month, balance, istrue, diffvalue, cause, "
                       "processed, serial_no) VALUES (?, ?, ?, ?, '0', 0, '', '1', '')",
                       account.acno, account.cur, month, balance);
        }
    }
    // One disagreement the bank has not processed yet.
    db.run("UPDATE recon_result SET istrue = '1', diffvalue = 150000, cause = '银行已收企业未收：在途货款', "
           "processed = '0' WHERE acno = '320100200000001' AND cur_code = '01' AND month = ?",
           monthOf(current - months{5}));
}

} // namespace

// Registers the tables, the seed, the five plain trades and the three workflows.
void registerReconcileTrades(TradeRegistry& registry) {
    registry.addSchema(kSchema);
    registry.addSeed("reconcile", seedReconcile);
    registry.add("585010", "对账签约账户查询", signedAccounts);
    registry.add("585011", "对账签约账户检查", accountForSigning);
    registry.addWorkflow("585004", "对账账户签约", signSpec(true));
    registry.addWorkflow("585005", "对账账户解约", signSpec(false));
    registry.add("585006", "余额对账发起", issuedBalances);
    registry.add("585008", "余额对账结果", reconcileResults);
    // "585007" has no data file setting and uses the named validate and approve functions.
    WorkflowSpec confirm;
    confirm.makerFunc = "585007";
    confirm.checkFunc = "585107";
    confirm.approveFunc = "585207";
    confirm.validate = validateConfirmation;
    confirm.onApprove = approveConfirmation;
    registry.addWorkflow("585007", "余额对账确认", std::move(confirm));
    registry.add("585001", "明细对账查询", accountDetails);
}

} // namespace lxsb
