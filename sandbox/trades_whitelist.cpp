// Entrusted deposit/loan whitelist trades (package LxWhitelist):
//   "504050" the whitelist rows of an account's collection group in one currency
//   "504051" maintenance of the internal accounts of those rows (batch workflow trade)
//
// A whitelist row pairs an enterprise account (number and currency) with an internal
// entrusted-deposit account (内部委存) and an internal entrusted-loan account (内部委贷), both
// internal accounts of the bank in the row's currency, or neither. The rows of a group are the
// top account's own (collection type "V") and those of the accounts collected under it.
#include "Db.h"
#include "TradeRegistry.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lxsb {

namespace {

// Registers two trades over a whitelist table that pairs enterprise accounts with internal
// accounts: a query that lists one collection group's rows in one currency, and a
// maker/check/approve workflow that replaces the rows' internal account pairs from a data file.
// The workflow runs checkMaintenance twice. At entry it checks the live request and file, and at
// approval it checks the saved request again, so a maintenance approved in between is seen. Only
// approval writes wl_row. wl_change ties each entry's serial number to the group it maintains, so
// a second maintenance of that group is refused while one is still in progress.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS wl_row (
    acno        TEXT NOT NULL,
    cur_code    TEXT NOT NULL,
    parent_acno TEXT NOT NULL,
    gather_type TEXT NOT NULL,
    in_c_acno   TEXT NOT NULL,
    in_d_acno   TEXT NOT NULL,
    sales_rat   TEXT NOT NULL,
    rest_rat    TEXT NOT NULL,
    stamp_rat   TEXT NOT NULL,
    sort        INTEGER NOT NULL,
    PRIMARY KEY (acno, cur_code)
);
CREATE TABLE IF NOT EXISTS wl_change (
    serial_no TEXT PRIMARY KEY,
    acno      TEXT NOT NULL,
    cur_code  TEXT NOT NULL
);
)sql";

// The seven fields of a maintenance data file, in order.
const char* const kFileFields[] = {"OPER_FLAG",   "ACNO",      "ACNAME",     "IN_C_ACNO",
                                   "IN_C_ACNAME", "IN_D_ACNO", "IN_D_ACNAME"};

// The account of a request, checked against the session: unknown accounts give 4001, another
// enterprise's 2003 (bank-side users reach every account).
void checkAccountAccess(Db& db, const Session& session, const std::string& acno, const std::string& cur) {
    // An empty currency matches the account in any currency, and ORDER BY sort picks the first
    // one. The scalar default of "" stands for "no such account", which the next check relies on.
    const std::string corp =
        db.scalar("SELECT corp_code FROM account WHERE acno = ?1 AND (?2 = '' OR cur_code = ?2) "
                  "ORDER BY sort LIMIT 1",
                  "", acno, cur);
    if (corp.empty())
        throw TradeError(ret::kNoAccount,
                         "账户【" + acno + "】" + (cur.empty() ? "" : "币种【" + cur + "】") + "不存在！");
    // Bank-side sessions skip the enterprise comparison entirely.
    if (!session.bankSide && corp != session.corpCode)
        throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
}

// ---- "504050" ----

void whitelistRows(TradeContext& ctx) {
    const std::string acno = ctx.request.required("acno", "账号");
    const std::string cur = ctx.request.required("cur_code", "币种");
    // The access check runs before anything is read, so a refused request returns no account name.
    checkAccountAccess(ctx.db, ctx.session, acno, cur);
    ctx.reply.setBody(
        "acname", ctx.db.scalar("SELECT acname FROM account WHERE acno = ? AND cur_code = ?", "", acno, cur));
    // Selects the top account's own row and every row whose parent is that account, in this
    // currency only. `w.acno <> ?1` is 0 for the top account and 1 for the others, so the top row
    // comes first and the rest follow by seed order. consign_flag is '1' only when the third
    // character of zpm_kindsflag is '1'. The balance and reserved columns are fixed literals and
    // are not read from any table. The LEFT JOINs keep rows whose internal accounts are empty or
    // unknown and give them empty names. The inner JOIN drops rows whose enterprise account is
    // absent from account.
    Stmt stmt =
        ctx.db.query("SELECT w.acno, w.cur_code, a.acname, w.gather_type, "
                     "CASE WHEN substr(a.zpm_kindsflag, 3, 1) = '1' THEN '1' ELSE '0' END AS consign_flag, "
                     "w.in_c_acno, COALESCE(c.acname, '') AS in_c_acname, w.in_d_acno, COALESCE(d.acname, "
                     "'') AS in_d_acname, "
                     "'0.00' AS in_c_balance, '0.00' AS in_c_use_balance, '0.00' AS in_c_freeze_bal, '0.00' "
                     "AS in_c_last_bal, "
                     "'0.00' AS in_c_last_usebal, '0.00' AS in_d_balance, '0.00' AS in_d_use_balance, "
                     "'0.00' AS in_d_freeze_bal, '0.00' AS in_d_last_bal, '0.00' AS in_d_last_usebal, "
                     "w.sales_rat, w.rest_rat, w.stamp_rat, '0.00' AS reserved1, '0.00' AS reserved2, '0.00' "
                     "AS reserved3, "
                     "'' AS reserved4, '' AS reserved5, '' AS reserved6 "
                     "FROM wl_row w JOIN account a USING (acno, cur_code) "
                     "LEFT JOIN account c ON c.acno = w.in_c_acno AND c.cur_code = w.cur_code "
                     "LEFT JOIN account d ON d.acno = w.in_d_acno AND d.cur_code = w.cur_code "
                     "WHERE w.cur_code = ?2 AND (w.acno = ?1 OR w.parent_acno = ?1) "
                     "ORDER BY w.acno <> ?1, w.sort",
                     acno, cur);
    ctx.reply.addRows(stmt);
}

// ---- "504051" ----

struct Pair {
    // IN_C_ACNO of the file, the internal entrusted-deposit account; empty together with debit
    // when the row has no pair.
    std::string credit;
    // IN_D_ACNO of the file, the internal entrusted-loan account.
    std::string debit;
};

// Checks a maintenance of the group of `acno` in `cur` (the request's body and data file) and
// returns the new pairs by account number. `serialNo` is the trade itself, which does not count
// as another maintenance in progress.
std::map<std::string, Pair> checkMaintenance(Db& db, const Session& session, const Request& request,
                                             const std::optional<DataFile>& file, const std::string& fileName,
                                             const std::string& serialNo) {
    const std::string acno = request.required("acno", "账号");
    const std::string cur = request.required("cur_code", "币种");
    const std::string what = "账户【" + acno + "】币种【" + cur + "】";
    // Unlike checkAccountAccess, this lookup needs an exact currency match.
    Stmt account =
        db.query("SELECT corp_code, zpm_kindsflag FROM account WHERE acno = ? AND cur_code = ?", acno, cur);
    if (!account.step()) throw TradeError(ret::kNoAccount, what + "不存在！");
    if (!session.bankSide && account.text(0) != session.corpCode)
        throw TradeError(ret::kForbidden, "无权维护其他企业的账户！");
    // The third flag character must be '1', the same character the query reports as consign_flag.
    if (account.text(1).substr(2, 1) != "1") throw TradeError(ret::kBadField, what + "未签约委托贷款！");

    if (!file) throw TradeError(ret::kDataFile, "该交易必须附带数据文件！");
    const std::string name = "数据文件【" + fileName + "】";
    // Both the field names and their order must match exactly; a missing, extra or reordered field
    // fails.
    bool layout = file->fields.size() == std::size(kFileFields);
    for (std::size_t i = 0; layout && i < std::size(kFileFields); ++i)
        layout = file->fields[i] == kFileFields[i];
    if (!layout)
        throw TradeError(
            ret::kDataFile,
            name + "的栏位应为OPER_FLAG|ACNO|ACNAME|IN_C_ACNO|IN_C_ACNAME|IN_D_ACNO|IN_D_ACNAME|！");
    if (file->rows.empty()) throw TradeError(ret::kDataFile, name + "中没有记录！");
    // The body counts are compared as decimal text. For example, a file of 3 records and 7 fields
    // needs record_num "3" and field_num "7".
    if (request.body("record_num") != std::to_string(file->rows.size()) ||
        request.body("field_num") != std::to_string(file->fields.size()))
        throw TradeError(ret::kDataFile, name + "的记录数或栏位数与报文不符！");

    // The pairs of every whitelist row as they would be after this maintenance.
    std::map<std::pair<std::string, std::string>, Pair> pairs;
    {
        // Loads every row of every group and currency, so the uniqueness check below covers the
        // whole whitelist and not just this group.
        Stmt rows = db.query("SELECT acno, cur_code, in_c_acno, in_d_acno FROM wl_row");
        while (rows.step())
            pairs[{rows.text(0), rows.text(1)}] = {rows.text(2), rows.text(3)};
    }
    std::map<std::string, Pair> changes;
    for (std::size_t i = 0; i < file->rows.size(); ++i) {
        const std::string line = "数据文件第" + std::to_string(i + 1) + "条记录：";
        const std::string rowAcno = file->value(i, "ACNO");
        const std::string credit = file->value(i, "IN_C_ACNO");
        const std::string debit = file->value(i, "IN_D_ACNO");
        // "1" is the only operation flag accepted.
        if (file->value(i, "OPER_FLAG") != "1")
            throw TradeError(ret::kDataFile,
                             line + "操作标志【" + file->value(i, "OPER_FLAG") + "】不合法！");
        // The row must belong to this group in this currency: either the top account itself or an
        // account whose parent is the top account.
        if (db.scalar("SELECT acno FROM wl_row WHERE acno = ?1 AND cur_code = ?2 AND (acno = ?3 OR "
                      "parent_acno = ?3)",
                      "", rowAcno, cur, acno)
                .empty())
            throw TradeError(ret::kBadField, line + "账户【" + rowAcno + "】不在" + what + "的白名单中！");
        if (changes.count(rowAcno)) throw TradeError(ret::kDataFile, line + "账户【" + rowAcno + "】重复！");
        // Leaving both fields empty clears the row's pair; filling only one of them is refused.
        if (credit.empty() != debit.empty())
            throw TradeError(ret::kBadField, line + "内部委存账号和内部委贷账号必须同时填写或同时为空！");
        if (!credit.empty()) {
            if (credit == debit)
                throw TradeError(ret::kBadField, line + "内部委贷账号不能与内部委存账号相同！");
            // Checks both numbers the same way. Each must differ from the row's own account, must
            // be a bank-owned account in the group's currency, and must carry exactly the name the
            // file gives for it.
            for (const auto& [number, label, nameField] :
                 {std::tuple{credit, std::string("内部委存"), "IN_C_ACNAME"},
                  std::tuple{debit, std::string("内部委贷"), "IN_D_ACNAME"}}) {
                if (number == rowAcno)
                    throw TradeError(ret::kBadField, line + label + "账号不能与账号相同！");
                Stmt internal = db.query("SELECT a.acname FROM account a JOIN corp c USING (corp_code) "
                                         "WHERE a.acno = ? AND a.cur_code = ? AND c.is_bank = 1",
                                         number, cur);
                if (!internal.step())
                    throw TradeError(ret::kBadField, line + label + "账号【" + number + "】不是币种【" + cur +
                                                         "】的银行内部账户！");
                if (internal.text(0) != file->value(i, nameField))
                    throw TradeError(ret::kBadField,
                                     line + label + "户名与主机户名【" + internal.text(0) + "】不符！");
            }
        }
        // changes is keyed by account alone because the currency is fixed for the whole trade.
        // pairs is updated too, so the ownership check sees the whitelist as it would be after
        // this maintenance.
        changes[rowAcno] = {credit, debit};
        pairs[{rowAcno, cur}] = {credit, debit};
    }
    // An internal account belongs to one row at most.
    std::map<std::string, std::string> owner;
    // The owner map is keyed by account number only, so an internal account used in another
    // currency also conflicts. A clash raises an error only when one of the two rows is being
    // changed, so clashes between untouched rows are left alone. The message names the untouched
    // row. Trace with A holding X unchanged while the file gives X to B: if A is visited first, B
    // finds owner A and names A; if B comes first, A finds owner B, which is changed, and names A.
    for (const auto& [row, pair] : pairs)
        for (const std::string& number : {pair.credit, pair.debit}) {
            if (number.empty()) continue;
            const auto [it, fresh] = owner.emplace(number, row.first);
            if (!fresh && (changes.count(row.first) || changes.count(it->second)))
                throw TradeError(ret::kBadField, "内部账户【" + number + "】已用于账户【" +
                                                     (changes.count(row.first) ? it->second : row.first) +
                                                     "】的白名单！");
        }
    // Another wl_change entry for the same group counts as in progress while its trade's jnl_stat
    // is one of the listed states. The trade's own serial number is excluded, so validating or
    // approving the same entry again does not block itself.
    const std::string pending = db.scalar("SELECT w.serial_no FROM wl_change w JOIN trade t USING "
                                          "(serial_no) WHERE w.acno = ? AND w.cur_code = ? AND "
                                          "t.jnl_stat IN ('0', '1', '2', '3', '4') AND w.serial_no <> ?",
                                          "", acno, cur, serialNo);
    if (!pending.empty())
        throw TradeError(ret::kBadField, what + "已有处理中的内部委存委贷维护交易【" + pending + "】！");
    return changes;
}

// Maker, check and approve use their own function codes; dataFile makes the workflow carry a data
// file.
WorkflowSpec maintenanceSpec() {
    WorkflowSpec flow;
    flow.dataFile = true;
    flow.makerFunc = "504051";
    flow.checkFunc = "514051";
    flow.approveFunc = "524051";
    // The check runs before the wl_change insert, so a refused entry records nothing. INSERT OR
    // REPLACE lets a repeated validation of the same serial number overwrite its record.
    flow.validate = [](TradeContext& ctx) {
        checkMaintenance(ctx.db, ctx.session, ctx.request, ctx.dataFile, ctx.dataFileName, ctx.entrySerialNo);
        ctx.db.run("INSERT OR REPLACE INTO wl_change(serial_no, acno, cur_code) VALUES (?, ?, ?)",
                   ctx.entrySerialNo, ctx.request.body("acno"), ctx.request.body("cur_code"));
    };
    // Everything is read from the saved request and its saved data file, not from the approver's
    // own request. If the re-check throws, no row is updated.
    flow.onApprove = [](TradeContext& ctx, const TradeRecord& trade, const Request& saved) {
        // The whitelist may have changed since the entry (another maintenance approved meanwhile).
        const auto changes = checkMaintenance(ctx.db, ctx.session, saved, savedDataFile(saved),
                                              saved.body("file_name"), trade.serialNo);
        // Only the rows listed in the file are written; other rows of the group keep their pairs.
        for (const auto& [acno, pair] : changes)
            ctx.db.run("UPDATE wl_row SET in_c_acno = ?, in_d_acno = ? WHERE acno = ? AND cur_code = ?",
                       pair.credit, pair.debit, acno, saved.body("cur_code"));
    };
    return flow;
}

// ---- seed data ----

struct RowSeed {
    const char* acno;
    const char* cur;
    const char* parent;
    const char* gatherType;
    // Seed rows with empty credit and debit start with no internal pair.
    const char* credit;
    const char* debit;
};

// Top accounts have an empty parent, and collected accounts name their top account as parent. One
// account appears in two currencies, which the (acno, cur_code) key allows.
const RowSeed kRows[] = {
    {"310100100000001", "01", "", "V", "9010000000000001", "9010000000000002"},
    {"310100100000002", "01", "310100100000001", "1", "", ""},
    {"310100100000003", "01", "310100100000001", "1", "", ""},
    {"310100100000001", "14", "", "0", "", ""},
    {"320100200000001", "01", "", "V", "9010000000000003", "9010000000000004"},
    {"320100200000002", "01", "320100200000001", "1", "", ""},
    {"330100300000001", "01", "", "0", "", ""},
};

void seedWhitelist(Db& db, const Options&) {
    // sort runs from 1 in array order, and the query orders a group's collected rows by it.
    int sort = 0;
    for (const RowSeed& row : kRows)
        db.run(
            "INSERT INTO wl_row(acno, cur_code, parent_acno, gather_type, in_c_acno, in_d_acno, sales_rat, "
            "rest_rat, stamp_rat, sort) VALUES (?, ?, ?, ?, ?, ?, '0.05', '0.07', '0.0005', ?)",
            row.acno, row.cur, row.parent, row.gatherType, row.credit, row.debit, ++sort);
}

} // namespace

void registerWhitelistTrades(TradeRegistry& registry) {
    registry.addSchema(kSchema);
    registry.addSeed("whitelist", seedWhitelist);
    registry.add("504050", "内部委存委贷查询", whitelistRows);
    registry.addWorkflow("504051", "内部委存委贷维护", maintenanceSpec());
}

} // namespace lxsb
