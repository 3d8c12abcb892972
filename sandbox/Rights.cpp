/*
 * Keeps one fixed table of the trade codes the server serves, each with the logins it accepts and,
 * optionally, the body field naming an account and the limit_type position needed on it. findRight
 * scans the table, rightsBegin and rightsEnd expose its rows, and checkRights applies a row in
 * steps: unknown code, then login side, then for enterprise logins the named account's owner, then
 * for level "0" users their user_account authorisation.
 */
#include "Rights.h"

#include "Db.h"

#include <iterator>

namespace lxsb {

namespace {

// Limit flag positions of limit_type.
constexpr int kQuery = 2; // 账户查询

// Only "808020" sets bankAccounts, so it alone lets enterprise logins name the bank's internal
// accounts; rows without an account field pass once the login side matches.
const TradeRight kRights[] = {
    // system and workflow
    {"000001", Logins::Any},
    {"000002", Logins::Any},
    {"000003", Logins::Any},
    {"000010", Logins::Any},
    {"000011", Logins::Any},
    {"000020", Logins::Any},
    {"000021", Logins::Any},
    {"000030", Logins::BankOnly},
    {"000031", Logins::Any},
    {"200014", Logins::Any},
    {"200018", Logins::Any},
    {"808020", Logins::Any, "acno", 0, true},
    {"200102", Logins::Any},
    {"999001", Logins::Any},
    // reconciliation
    {"585010", Logins::Any},
    {"585011", Logins::Any, "acno"},
    {"585004", Logins::Any},
    {"585005", Logins::Any},
    {"585006", Logins::Any, "account"},
    {"585007", Logins::EnterpriseOnly, "account"},
    {"585008", Logins::Any, "account"},
    {"585001", Logins::Any, "acno", kQuery},
    // mobile activation
    {"504053", Logins::Any},
    {"504057", Logins::Any},
    {"504054", Logins::Any},
    // whitelist
    {"504050", Logins::Any, "acno"},
    {"504051", Logins::Any, "acno"},
    // term deposits
    {"504006", Logins::Any, "acno", kQuery},
    {"504003", Logins::Any, "acno"},
    // bulletins
    {"N200602", Logins::Any},
    {"200600", Logins::Any},
    {"100600", Logins::BankOnly},
};

} // namespace

// Linear scan; with duplicate codes the first row would win.
const TradeRight* findRight(const std::string& code) {
    for (const TradeRight& right : kRights)
        if (code == right.code) return &right;
    return nullptr;
}

const TradeRight* rightsBegin() {
    return std::begin(kRights);
}

const TradeRight* rightsEnd() {
    return std::end(kRights);
}

void checkRights(const TradeContext& ctx, const std::string& trCode) {
    const TradeRight* right = findRight(trCode);
    if (!right) throw TradeError(ret::kForbidden, "交易【" + trCode + "】未开放！");
    const Session& s = ctx.session;
    if (right->logins == Logins::BankOnly && !s.bankSide)
        throw TradeError(ret::kForbidden, "该交易只能由银行端用户办理！");
    if (right->logins == Logins::EnterpriseOnly && s.bankSide)
        throw TradeError(ret::kForbidden, "该交易只能由企业用户办理！");
    // Bank-side logins and rows with no account field end here, so their account checks are left
    // to the handler.
    if (!right->accountField || s.bankSide) return;
    const std::string acno = ctx.request.body(right->accountField);
    if (acno.empty()) return;
    // An acno can have several currency rows; the one with the lowest sort decides the owner.
    Stmt owner = ctx.db.query("SELECT a.corp_code, c.is_bank FROM account a JOIN corp c USING (corp_code) "
                              "WHERE a.acno = ? ORDER BY a.sort LIMIT 1",
                              acno);
    if (!owner.step()) return; // unknown: the handler's 4001
    const bool bankAccount = owner.int64(1) != 0;
    // A bank account passes only with bankAccounts; any other account must belong to the session's
    // corp_code.
    if (bankAccount ? !right->bankAccounts : owner.text(0) != s.corpCode)
        throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
    // Only level "0" users on their own enterprise's accounts reach the authorisation lookup.
    if (bankAccount || right->limitFlag == 0 || s.userLevel != "0") return;
    // substr takes the single character at limitFlag, e.g. position 2 of "11000000" is "1"; MAX
    // over the acno's currency rows passes if any row holds "1", and a user with no row is
    // refused.
    const std::string flag = ctx.db.scalar(
        "SELECT MAX(substr(limit_type, ?, 1)) FROM user_account WHERE corp_code = ? AND user_code = ? "
        "AND acno = ?",
        "", static_cast<std::int64_t>(right->limitFlag), s.corpCode, s.userCode, acno);
    if (flag != "1") throw TradeError(ret::kForbidden, "您没有查询账户【" + acno + "】的权限！");
}

} // namespace lxsb
