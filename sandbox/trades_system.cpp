// System trades: login and logout, the corporation and account choosers, and the account
// look-ups every package uses.
#include "Crypto.h"
#include "Db.h"
#include "SystemSchema.h"
#include "TradeRegistry.h"

namespace lxsb {

namespace {

// "000001": checks the password and opens a session; returns the session values, the accounts,
// the function list and the code tables.
void login(TradeContext& ctx) {
    const std::string corp = ctx.request.required("corp_code", "企业号");
    const std::string user = ctx.request.required("user_code", "用户号");

    // The user row is fetched by corporation and user code, and its columns are read below by
    // position (0 name, 1 level, 5 corporation name, 6 organ, 7 currency, 8 reviewer_abort), so
    // reordering the SELECT list means renumbering those reads.
    Stmt who =
        ctx.db.query("SELECT u.user_name, u.user_level, u.pwd_salt, u.pwd_hash, u.pwd_iter, c.corp_name, "
                     "c.organ_code, c.curr_code, c.reviewer_abort FROM users u JOIN corp c USING (corp_code) "
                     "WHERE u.corp_code = ? AND u.user_code = ?",
                     corp, user);
    // The password was checked by the trade service, outside its lock (and with a dummy hash for
    // an unknown user, so both take the same time).
    if (!who.step() || !ctx.passwordVerified) throw TradeError(ret::kBadLogin, "企业号、用户号或密码错误！");

    // The client receives the raw token, but only its SHA-256 is stored, so logout and every later
    // lookup must hash the session_id they are given before matching.
    const std::string token = randomHex(16);
    const auto now = static_cast<std::int64_t>(ctx.now);
    // Sessions idle longer than sessionIdleSeconds are purged on each login. With now = 10000 and
    // an idle limit of 1800, rows whose last_seen is below 8200 go. The purge runs before the
    // insert, so the new session, stamped with now, is never removed by it.
    ctx.db.run("DELETE FROM session WHERE last_seen < ?", now - ctx.options.sessionIdleSeconds);
    ctx.db.run(
        "INSERT INTO session(token_hash, corp_code, user_code, created, last_seen) VALUES (?, ?, ?, ?, ?)",
        sha256Hex(token), corp, user, now, now);

    // The token travels in the reply head, while every other login value goes in the body.
    ctx.reply.setHead("session_id", token);
    ctx.reply.setBody("corp_code", corp);
    ctx.reply.setBody("corp_name", who.text(5));
    ctx.reply.setBody("user_code", user);
    ctx.reply.setBody("user_name", who.text(0));
    ctx.reply.setBody("user_level", who.text(1));
    ctx.reply.setBody("organ_code", who.text(6));
    ctx.reply.setBody("accounting_date", ctx.accountingDate);
    ctx.reply.setBody("curr_code", who.text(7));
    ctx.reply.setBody("bank_corp_code", kBankCorpCode);
    ctx.reply.setBody("reviewer_abort", who.text(8));

    // corp_code is aliased zpm_corp_no because that is the field name the reply rows carry. Rows
    // come out in the account table's sort order.
    Stmt corpAccounts =
        ctx.db.query("SELECT acno, acname, cur_code, limit_type, zpm_kindsflag, "
                     "corp_code AS zpm_corp_no FROM account WHERE corp_code = ? ORDER BY sort",
                     corp);
    ctx.reply.addRows(corpAccounts, "corp_account");
    // Authorised accounts join on both account number and currency. Their limit_type comes from
    // user_account, not account, so it may differ from the same account's entry in corp_account.
    Stmt authAccounts =
        ctx.db.query("SELECT u.corp_code AS zpm_corp_no, u.user_code AS user_no, a.acno, a.acname, "
                     "a.cur_code, u.limit_type, "
                     "a.zpm_kindsflag FROM user_account u JOIN account a USING (acno, cur_code) "
                     "WHERE u.corp_code = ? AND u.user_code = ? ORDER BY a.sort",
                     corp, user);
    ctx.reply.addRows(authAccounts, "auth_account");
    // Every sub-account book of every account of the corporation, grouped by account order and
    // then by book number.
    Stmt books =
        ctx.db.query("SELECT b.acno, b.cur_code, b.as_acno, b.as_acname FROM account_book b "
                     "JOIN account a USING (acno, cur_code) WHERE a.corp_code = ? ORDER BY a.sort, b.as_acno",
                     corp);
    ctx.reply.addRows(books, "account_book");
    // The function list and the code tables are not filtered by user or corporation, so every
    // login receives the whole of both.
    Stmt functions = ctx.db.query(
        "SELECT func_code, func_name, package, package_name, need_voucher, menu FROM func ORDER BY sort");
    ctx.reply.addRows(functions, "functions");
    Stmt codes = ctx.db.query("SELECT tbl AS \"table\", code, text FROM code_item ORDER BY tbl, sort");
    ctx.reply.addRows(codes, "codes");
}

// "000002": closes the session.
void logout(TradeContext& ctx) {
    // An unknown or absent session_id matches no row, so logout deletes nothing and raises no
    // error.
    ctx.db.run("DELETE FROM session WHERE token_hash = ?", sha256Hex(ctx.request.head("session_id")));
}

// "000003": the logged-in user's new password, after the old one is checked. Sessions stay.
void changePassword(TradeContext& ctx) {
    const std::string oldPassword = ctx.request.required("old_password", "原密码");
    const std::string newPassword = ctx.request.required("new_password", "新密码");
    // size() counts bytes, so the upper bound of 20 * 4 lets 20 characters of up to four UTF-8
    // bytes each pass. A 5-byte ASCII password fails the lower bound.
    if (newPassword.size() < 6 || newPassword.size() > 20 * 4)
        throw TradeError(ret::kBadField, "新密码长度必须为6到20位！");
    Stmt who =
        ctx.db.query("SELECT pwd_salt, pwd_hash, pwd_iter FROM users WHERE corp_code = ? AND user_code = ?",
                     ctx.session.corpCode, ctx.session.userCode);
    // A missing user row and a wrong old password both report "old password wrong". Verification
    // uses the salt, hash and iteration count stored with the row.
    if (!who.step() ||
        !verifyPassword(oldPassword, {who.text(0), who.text(1), static_cast<int>(who.int64(2))}))
        throw TradeError(ret::kBadLogin, "原密码错误！");
    // This test runs after verification, so a wrong old password is reported before any sameness
    // check.
    if (newPassword == oldPassword) throw TradeError(ret::kBadField, "新密码不能与原密码相同！");
    // The new hash takes the currently configured iteration count and stores it in the row, so
    // hashes made with other counts still verify.
    const PasswordHash hash = hashPassword(newPassword, ctx.options.passwordIterations);
    ctx.db.run(
        "UPDATE users SET pwd_salt = ?, pwd_hash = ?, pwd_iter = ? WHERE corp_code = ? AND user_code = ?",
        hash.saltHex, hash.hashHex, hash.iterations, ctx.session.corpCode, ctx.session.userCode);
}

// "000030": corporations a bank-side user may work for.
void corpChooser(TradeContext& ctx) {
    if (!ctx.session.bankSide) throw TradeError(ret::kForbidden, "只有银行端用户可以选择企业！");
    // ?1 and ?2 each appear twice. An empty value disables its filter, and a non-empty one matches
    // as a substring through instr. Rows with is_bank set never appear.
    Stmt stmt = ctx.db.query("SELECT corp_code, corp_name, organ_code, branch_code, branch_name FROM corp "
                             "WHERE is_bank = 0 AND (?1 = '' OR instr(corp_code, ?1) > 0) "
                             "AND (?2 = '' OR instr(corp_name, ?2) > 0) ORDER BY sort",
                             ctx.request.body("corp_code"), ctx.request.body("corp_name"));
    ctx.reply.addRows(stmt);
}

// Every field maps to one parameter, ?1 to ?5, of queryAccounts, and an empty field disables its
// condition.
struct AccountFilter {
    std::string corps; // corporation codes separated by ","; empty = every enterprise
    std::string acno;  // exact account number
    // A substring of the account number, unlike acno, which must match exactly.
    std::string acnoPart;
    std::string acname; // part of the name
    std::string curCode;
};

// Accounts of enterprises (the bank's internal accounts only when its code is named).
Stmt queryAccounts(Db& db, const AccountFilter& f) {
    // The corporation test wraps both the list and the code in commas. For "C1,C2", the string
    // ",C1,C2," contains ",C1," but not ",C10,", so codes only match whole. An empty list means
    // every non-bank corporation, because AND binds tighter than OR. Bank internal accounts
    // therefore appear only when the bank's code is listed.
    return db.query(
        "SELECT a.acno, a.acname, a.cur_code, a.zpm_kindsflag, a.limit_type, a.corp_code AS zpm_corp_no, "
        "c.corp_name FROM account a JOIN corp c USING (corp_code) "
        "WHERE (?1 = '' AND c.is_bank = 0 OR instr(',' || ?1 || ',', ',' || a.corp_code || ',') > 0) "
        "AND (?2 = '' OR a.acno = ?2) AND (?3 = '' OR instr(a.acno, ?3) > 0) "
        "AND (?4 = '' OR instr(a.acname, ?4) > 0) AND (?5 = '' OR a.cur_code = ?5) "
        "ORDER BY c.sort, a.sort",
        f.corps, f.acno, f.acnoPart, f.acname, f.curCode);
}

// A corporation list as sent ("," "|" ";" or blanks between codes) in canonical form.
std::string normalizeCorpList(const std::string& list) {
    // Any run of separators collapses to one comma, because flush skips an empty token. " A|B;;C "
    // becomes "A,B,C". Duplicate codes are kept as given.
    std::string out;
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        if (!out.empty()) out += ',';
        out += current;
        current.clear();
    };
    for (char c : list) {
        if (c == ',' || c == '|' || c == ';' || c == ' ' || c == '\t')
            flush();
        else
            current += c;
    }
    flush();
    return out;
}

// The corporation a request may see: its own unless the user is bank-side.
std::string visibleCorp(const TradeContext& ctx, const std::string& asked, bool bankDefaultsToAll) {
    // A bank-side user gets the asked code as it stands; when it is empty, they get either ""
    // (every enterprise) or their own corporation, depending on bankDefaultsToAll. An enterprise
    // user asking for another code is refused, and otherwise always gets their own.
    if (ctx.session.bankSide) return asked.empty() && !bankDefaultsToAll ? ctx.session.corpCode : asked;
    if (!asked.empty() && asked != ctx.session.corpCode)
        throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
    return ctx.session.corpCode;
}

// "000031": account chooser.
void accountChooser(TradeContext& ctx) {
    AccountFilter f;
    // true: a bank-side user who names no corporation searches every enterprise.
    f.corps = visibleCorp(ctx, ctx.request.body("corp_code"), true);
    f.acnoPart = ctx.request.body("acno");
    f.acname = ctx.request.body("acname");
    f.curCode = ctx.request.body("cur_code");
    Stmt stmt = queryAccounts(ctx.db, f);
    ctx.reply.addRows(stmt);
}

// "200014": accounts of a list of corporations, by account number.
void accountsOfCorps(TradeContext& ctx) {
    AccountFilter f;
    const std::string list = normalizeCorpList(ctx.request.body("corp_list"));
    // A bank-side user may name several corporations. An enterprise user's list must be empty or
    // exactly their own code, and the check below throws before any query runs.
    f.corps = ctx.session.bankSide ? list : ctx.session.corpCode;
    if (!ctx.session.bankSide && !list.empty() && list != ctx.session.corpCode)
        throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
    f.acno = ctx.request.body("acno");
    f.acname = ctx.request.body("acname");
    f.curCode = ctx.request.body("cur_code");
    Stmt stmt = queryAccounts(ctx.db, f);
    ctx.reply.addRows(stmt);
}

// "200018": accounts of the login's corporation.
void accountsOfLogin(TradeContext& ctx) {
    AccountFilter f;
    // false: a bank-side user who sends no zpm_corp_no sees only their own corporation's accounts.
    f.corps = visibleCorp(ctx, ctx.request.body("zpm_corp_no"), false);
    f.acno = ctx.request.body("acno");
    f.acname = ctx.request.body("acname");
    f.curCode = ctx.request.body("cur_code");
    Stmt stmt = queryAccounts(ctx.db, f);
    ctx.reply.addRows(stmt);
}

// "808020": the host's name of an account. Bank-side logins reach any account; enterprise-side
// logins the bank's internal accounts and their own.
void hostAccountName(TradeContext& ctx) {
    const std::string acno = ctx.request.required("acno", "账号");
    const std::string cur = ctx.request.body("cur_code");
    // With no currency given, an account held in several currencies yields only its first row by
    // sort, and that row's currency is returned.
    Stmt stmt = ctx.db.query("SELECT a.acname, a.cur_code, a.corp_code, c.is_bank FROM account a JOIN corp c "
                             "USING (corp_code) WHERE a.acno = ?1 AND (?2 = '' OR a.cur_code = ?2) "
                             "ORDER BY a.sort LIMIT 1",
                             acno, cur);
    // Existence is checked before permission, so an unknown account reports not-found to any user.
    if (!stmt.step()) throw TradeError(ret::kNoAccount, "账户【" + acno + "】不存在！");
    // Enterprise users may read bank internal accounts (is_bank non-zero) and their own
    // corporation's accounts; any other account is forbidden.
    if (!ctx.session.bankSide && stmt.int64(3) == 0 && stmt.text(2) != ctx.session.corpCode)
        throw TradeError(ret::kForbidden, "无权查询其他企业的账户！");
    ctx.reply.setBody("acno", acno);
    ctx.reply.setBody("cur_code", stmt.text(1));
    ctx.reply.setBody("acname", stmt.text(0));
}

// "200102": sub-account books of an account.
void accountBooks(TradeContext& ctx) {
    const std::string acno = ctx.request.required("acno", "账号");
    // For enterprise users ?4 limits books to their own corporation; bank-side users pass an empty
    // string and see every account's books. Another corporation's account simply yields no rows,
    // not an error.
    Stmt stmt =
        ctx.db.query("SELECT b.as_acno AS as_acno, b.as_acname AS as_acname, b.acno, b.cur_code "
                     "FROM account_book b JOIN account a USING (acno, cur_code) "
                     "WHERE b.acno = ?1 AND (?2 = '' OR b.cur_code = ?2) AND (?3 = '' OR b.as_acno = ?3) "
                     "AND (?4 = '' OR a.corp_code = ?4) ORDER BY b.cur_code, b.as_acno",
                     acno, ctx.request.body("cur_code"), ctx.request.body("as_acno"),
                     ctx.session.bankSide ? std::string() : ctx.session.corpCode);
    ctx.reply.addRows(stmt);
}

} // namespace

void registerSystemTrades(TradeRegistry& registry) {
    registry.addSchema(kSystemSchema);
    registry.addSeed("system", seedSystemData);
    // Login is the only trade passed false and the only one here that reads no ctx.session.
    registry.add("000001", "登录", login, false);
    registry.add("000002", "退出", logout);
    registry.add("000003", "修改密码", changePassword);
    registry.add("000030", "企业选择", corpChooser);
    registry.add("000031", "账户选择", accountChooser);
    registry.add("200014", "企业账户查询", accountsOfCorps);
    registry.add("200018", "本企业账户查询", accountsOfLogin);
    registry.add("808020", "主机户名查询", hostAccountName);
    registry.add("200102", "子账簿查询", accountBooks);
}

} // namespace lxsb
