// Login, sessions and the defensive handling of requests on the trade port.
#include "SandboxTestSupport.h"

#include <algorithm>

namespace lxsb::test {

namespace {

// True when some row holds every wanted key with an equal value; other keys in the row are
// ignored, and no rows at all gives false.
bool hasRow(const std::vector<Row>& rows, const Row& wanted) {
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
        return std::all_of(wanted.begin(), wanted.end(), [&](const auto& kv) {
            const auto it = row.find(kv.first);
            return it != row.end() && it->second == kv.second;
        });
    });
}

} // namespace

using SandboxLogin = SandboxTest;

TEST_F(SandboxLogin, BankSideLoginReturnsSessionValuesAndTables) {
    // The empty Login sends no session, as a first login must.
    const ReplyDoc r =
        trade("000001", {}, {{"corp_code", "0000"}, {"user_code", "manager"}, {"password", "123456"}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    // The new session id is 32 characters long.
    EXPECT_EQ(r.head("session_id").size(), 32u);
    EXPECT_EQ(r.body("bank_corp_code"), "0000");
    EXPECT_EQ(r.body("corp_name"), "示范银行股份有限公司");
    EXPECT_EQ(r.body("user_level"), "1");
    EXPECT_EQ(r.body("accounting_date"), "20260511");
    EXPECT_EQ(r.body("curr_code"), "01");
    EXPECT_EQ(r.body("reviewer_abort"), "1");
    EXPECT_FALSE(r.body("organ_code").empty());
    EXPECT_EQ(r.body("user_name"), "周海涛");

    const auto functions = r.rows("functions");
    for (const char* code : {"585004", "585104", "585204", "585004E", "585007V", "585001", "504051", "514051",
                             "504050", "504006", "5040032", "524003", "200600", "2006001", "100600U",
                             "200602", "504054", "524054", "504054S"})
        EXPECT_TRUE(hasRow(functions, {{"func_code", code}})) << code;
    EXPECT_TRUE(
        hasRow(functions, {{"func_code", "504051"}, {"need_voucher", "1"}, {"package", "LxWhitelist"}}));
    EXPECT_TRUE(
        hasRow(functions, {{"func_code", "585004"}, {"need_voucher", "0"}, {"func_name", "对账账户签约"}}));

    const auto codes = r.rows("codes");
    for (const char* table : {"12", "34", "59", "60", "78", "81", "93", "97", "108", "109", "10", "11", "33",
                              "137", "141", "246", "651", "660", "jnl_stat"})
        EXPECT_TRUE(hasRow(codes, {{"table", table}})) << table;
    EXPECT_TRUE(hasRow(codes, {{"table", "12"}, {"code", "14"}, {"text", "美元"}}));
    EXPECT_TRUE(hasRow(codes, {{"table", "78"}, {"code", "03"}, {"text", "委托贷款"}}));
    EXPECT_TRUE(hasRow(codes, {{"table", "jnl_stat"}, {"code", "2"}, {"text", "待审批"}}));
}

TEST_F(SandboxLogin, EnterpriseLoginReturnsItsAccountsAndTheUsersAuthorisations) {
    const ReplyDoc r =
        trade("000001", {}, {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", "123456"}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    EXPECT_EQ(r.body("user_level"), "0");
    EXPECT_EQ(r.body("corp_name"), "上海东方精密机械有限公司");

    const auto corpAccounts = r.rows("corp_account");
    // The enterprise has 5 accounts; each row's zpm_kindsflag is 9 characters and limit_type 8.
    ASSERT_EQ(corpAccounts.size(), 5u);
    EXPECT_TRUE(
        hasRow(corpAccounts, {{"acno", "310100100000001"}, {"cur_code", "14"}, {"zpm_corp_no", "1001"}}));
    for (const Row& row : corpAccounts) {
        EXPECT_EQ(row.at("zpm_kindsflag").size(), 9u);
        EXPECT_EQ(row.at("limit_type").size(), 8u);
    }
    // An ordinary user is authorised for all but one account, each row naming the user.
    const auto auth = r.rows("auth_account");
    EXPECT_EQ(auth.size(), 4u);
    EXPECT_TRUE(hasRow(auth, {{"zpm_corp_no", "1001"}, {"user_no", "maker1"}, {"acno", "310100100000002"}}));
    EXPECT_FALSE(hasRow(auth, {{"acno", "310100100000004"}}));
    EXPECT_FALSE(r.rows("account_book").empty());
}

TEST_F(SandboxLogin, WrongCredentialsAreRefusedAlike) {
    // A wrong password, unknown user, unknown enterprise and empty password all get the same code
    // and text and no session, so the reply does not show which part was wrong.
    const Fields cases[] = {
        {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", "654321"}},
        {{"corp_code", "1001"}, {"user_code", "nobody"}, {"password", "123456"}},
        {{"corp_code", "9999"}, {"user_code", "maker1"}, {"password", "123456"}},
        {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", ""}},
    };
    for (const Fields& body : cases) {
        const ReplyDoc r = trade("000001", {}, body);
        EXPECT_EQ(r.code(), "2002");
        EXPECT_EQ(r.msg(), "企业号、用户号或密码错误！");
        EXPECT_EQ(r.head("session_id"), "");
    }
}

// Failed logins of one user back off and then lock that user for a while (known or not, so the
// lock tells nothing about who exists); the right password is refused while locked.
TEST_F(SandboxLogin, RepeatedFailuresBackOffAndLockTheUser) {
    // Compares only the message text, because a locked reply and a refused reply are told apart by
    // it.
    auto attempt = [&](const std::string& user, const std::string& password) {
        return trade("000001", {}, {{"corp_code", "1002"}, {"user_code", user}, {"password", password}})
            .msg();
    };
    const std::string refused = "企业号、用户号或密码错误！";
    const std::string locked = "登录失败次数过多，请稍后再试！";
    // The same steps for a known and an unknown user. Failures 1–3 are refused at once, then even
    // the right password is held. After 1 s, failure 4 is refused; after 2 s more, failure 5 is
    // refused. Even 60 s later the user is locked. The advances count seconds, as the 15 * 60 step
    // shows.
    for (const std::string user : {"maker1", "nobody"}) {
        SCOPED_TRACE(user);
        EXPECT_EQ(attempt(user, "x"), refused);
        EXPECT_EQ(attempt(user, "x"), refused);
        EXPECT_EQ(attempt(user, "x"), refused);
        EXPECT_EQ(attempt(user, "123456"), locked) << "the third failure makes the next attempt wait";
        advance(1);
        EXPECT_EQ(attempt(user, "x"), refused);
        advance(2);
        EXPECT_EQ(attempt(user, "x"), refused) << "the fifth failure";
        advance(60);
        EXPECT_EQ(attempt(user, "123456"), locked) << "locked for a while";
    }
    EXPECT_EQ(attempt("checker1", "123456"), "交易成功") << "other users are not held";
    // maker1's lock started at its fifth failure; the "nobody" pass added another 63 s before
    // these 15 minutes.
    advance(15 * 60);
    EXPECT_EQ(attempt("maker1", "123456"), "交易成功") << "the lock runs out";
    // A single failure after the lock ran out is refused, not held, so the count started again.
    EXPECT_EQ(attempt("maker1", "x"), refused);
    EXPECT_EQ(attempt("maker1", "123456"), "交易成功") << "a success clears the count";
}

TEST_F(SandboxLogin, APeerWithManyFailuresIsLocked) {
    // Logged in before the flood, to show that an existing session keeps working.
    const Login earlier = login("1003", "checker1");
    // Fifty failures under fifty different user names, so no single user reaches its own limit;
    // the flood is held by source instead, even for a valid login.
    for (int i = 0; i < 50; ++i)
        trade("000001", {},
              {{"corp_code", "1003"}, {"user_code", "u" + std::to_string(i)}, {"password", "x"}});
    EXPECT_EQ(
        trade("000001", {}, {{"corp_code", "1003"}, {"user_code", "maker1"}, {"password", "123456"}}).msg(),
        "登录失败次数过多，请稍后再试！");
    EXPECT_EQ(trade("000010", earlier).code(), "0000") << "trades are not held, only logins";
}

TEST_F(SandboxLogin, TradesNeedALiveSessionOfTheNamedUser) {
    const Login who = login("1001", "maker1");
    EXPECT_EQ(trade("000010", who).code(), "0000");

    EXPECT_EQ(trade("000010", {}).code(), "2001");
    // A session is accepted only together with the enterprise and user it was issued to; an
    // unknown id, another user or another enterprise gives 2001.
    EXPECT_EQ(trade("000010", {"0123456789abcdef0123456789abcdef", "1001", "maker1"}).code(), "2001");
    EXPECT_EQ(trade("000010", {who.session, "1001", "checker1"}).code(), "2001");
    EXPECT_EQ(trade("000010", {who.session, "1002", "maker1"}).code(), "2001");

    // Idle time is counted from the last request.
    advance(29 * 60);
    EXPECT_EQ(trade("000010", who).code(), "0000");
    // 60 minutes after login, but only 31 since the last request, so the 29-minute step above
    // restarted the idle clock. An expired session stays refused.
    advance(31 * 60);
    const ReplyDoc expired = trade("000010", who);
    EXPECT_EQ(expired.code(), "2001");
    EXPECT_FALSE(expired.msg().empty());
    EXPECT_EQ(trade("000010", who).code(), "2001");
}

TEST_F(SandboxLogin, LogoutEndsTheSession) {
    const Login who = login("1002", "checker1");
    // Logout (000002) itself succeeds, and the same session is refused afterwards.
    EXPECT_EQ(trade("000002", who).code(), "0000");
    EXPECT_EQ(trade("000010", who).code(), "2001");
}

TEST_F(SandboxLogin, AChangedPasswordReplacesTheOldOneForTheNextLogin) {
    const Login who = login("1001", "maker1");
    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* code;
    };
    // Run in order against the same session; the first three change nothing, so the fourth still
    // starts from 123456.
    const Case cases[] = {
        {"654321", "abc12345", "2002"}, // the old one is wrong
        {"123456", "12345", "1005"},    // too short
        {"123456", "123456", "1005"},   // unchanged
        {"123456", "abc12345", "0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            trade("000003", who, {{"old_password", c.oldPassword}, {"new_password", c.newPassword}}).code(),
            c.code)
            << c.oldPassword << " → " << c.newPassword;
    EXPECT_EQ(trade("000010", who).code(), "0000") << "the session stays";
    EXPECT_EQ(
        trade("000001", {}, {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", "123456"}}).code(),
        "2002");
    EXPECT_EQ(trade("000001", {}, {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", "abc12345"}})
                  .code(),
              "0000");
}

TEST_F(SandboxLogin, BadRequestsGetErrorReplies) {
    const Login who = login("1001", "maker1");

    // An unknown trade code is still an ordinary reply with HTTP 200, carrying code 1002 and
    // naming the code.
    const ReplyDoc unknown = trade("123456", who);
    EXPECT_EQ(unknown.httpStatus, 200);
    EXPECT_EQ(unknown.code(), "1002");
    EXPECT_EQ(unknown.msg(), "不支持的交易码：123456");

    // An unclosed root, non-XML, an empty body and the wrong root element all give code 1001
    // inside an HTTP 200 reply.
    for (const std::string xml : {"<root><head><tr_code>000010</tr_code></head>", "not xml at all", "",
                                  "<other><head/><body/></other>"}) {
        const ReplyDoc r = send(xml);
        EXPECT_EQ(r.httpStatus, 200) << xml;
        EXPECT_EQ(r.code(), "1001") << xml;
        EXPECT_FALSE(r.msg().empty()) << xml;
    }

    // A request over the size limit is refused before it is read.
    const ReplyDoc big = trade("000010", who, {{"padding", std::string(2 << 20, 'x')}});
    EXPECT_EQ(big.httpStatus, 413);
}

TEST_F(SandboxLogin, SeedIsWrittenOnceAndKeptAcrossRestarts) {
    const std::string path = ::testing::TempDir() + "lxsandbox_restart_test.db";
    // Removes a file left by an earlier run, so the first start seeds a fresh database.
    std::remove(path.c_str());
    // The fixture's own server is stopped before one on the file path is started.
    server_.reset();
    startServer(path);
    const Login maker = login("1001", "maker1");
    // A second login as the same user; maker's session from the line above is kept to test after
    // the restart.
    const auto before =
        trade("000001", {}, {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", "123456"}});
    server_.reset();

    startServer(path);
    const auto after =
        trade("000001", {}, {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", "123456"}});
    ASSERT_EQ(after.code(), "0000");
    // Equal counts after the second start show the seed was not written again into an existing
    // database.
    EXPECT_EQ(after.rows("functions").size(), before.rows("functions").size());
    EXPECT_EQ(after.rows("corp_account").size(), before.rows("corp_account").size());
    EXPECT_EQ(after.rows("codes").size(), before.rows("codes").size());
    EXPECT_EQ(trade("000010", maker).code(), "0000"); // sessions survive a restart
    server_.reset();
    // SQLite in WAL mode keeps "-wal" and "-shm" files next to the database, so all three are
    // removed.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
}

} // namespace lxsb::test
