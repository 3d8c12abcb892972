// The mobile-terminal activation trades: the state of an enterprise's users and accounts, the
// verification codes, and the activation batch through the workflow.
#include "SandboxTestSupport.h"
#include "Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace lxsb::test {

namespace {

class SandboxMobileAccess : public SandboxTest {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in the writable array with a unique suffix and creates the
        // directory. It returns null on failure, which ends the set-up.
        char folder[] = "/tmp/lxsb-outbox-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        smsOutbox_ = folder_ + "/outbox.txt";
        SandboxTest::SetUp();
    }
    void TearDown() override {
        SandboxTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    // Keys each row of trade 504053 for lookup. User rows (data_flag "0") are keyed by user_no and
    // all other rows by account_no, so users and accounts share one map. If a key repeats, the
    // later row wins.
    std::map<std::string, Row> state(const Login& who, const std::string& corp) {
        std::map<std::string, Row> out;
        for (const Row& row : trade("504053", who, {{"zpm_corp_no", corp}}).rows())
            out[row.at("data_flag") == "0" ? row.at("user_no") : row.at("account_no")] = row;
        return out;
    }
    // A code for a number, read from the outbox as a person reads it from the phone.
    std::string sendCode(const Login& who, const std::string& corp, const std::string& phone) {
        const ReplyDoc r =
            trade("504057", who, {{"zpm_corp_no", corp}, {"corp_cn_name", "x"}, {"phone_no", phone}});
        EXPECT_EQ(r.code(), "0000") << r.msg();
        // Returns phone_vercode from the reply body. A refused request is recorded as a failure,
        // but the test keeps running.
        return r.body("phone_vercode");
    }
    // With no lines, sends record_num 0 and no file. Otherwise it builds a pipe-delimited file: a
    // header, then each line with a trailing pipe and CRLF. The file is uploaded in GBK, and
    // record_num is the line count unless recordNum overrides it. Each call uses a new name,
    // mobileN.dat, counted by files_, so an entry never reuses an earlier file.
    ReplyDoc enter(const Login& who, const std::string& corp, const std::vector<std::string>& lines,
                   const std::string& recordNum = {}) {
        if (lines.empty())
            return trade("504054", who, {{"zpm_corp_no", corp}, {"corp_cn_name", "x"}, {"record_num", "0"}});
        std::string file =
            "data_flag|user_no|user_name|phone_no|account_no|account_name|limit_single|limit_day|\r\n";
        for (const std::string& line : lines)
            file += line + "|\r\n";
        const std::string name = "mobile" + std::to_string(++files_) + ".dat";
        EXPECT_EQ(upload(who, name, utf8ToGbk(file)).code(), "0000");
        return trade("504054", who,
                     {{"zpm_corp_no", corp},
                      {"corp_cn_name", "x"},
                      {"record_num", recordNum.empty() ? std::to_string(lines.size()) : recordNum},
                      {"file_name", name}},
                     "1");
    }
    // An entry is identified by serial_no and tr_acdt from the reply head and flowno from the
    // body.
    ReplyDoc act(const Login& who, const ReplyDoc& entry, const std::string& action) {
        return SandboxTest::act(who, entry.head("serial_no"), entry.head("tr_acdt"), entry.body("flowno"),
                                action);
    }
    std::string folder_;
    int files_ = 0;
};

} // namespace

TEST_F(SandboxMobileAccess, TheStateListsUsersThenRmbAccounts) {
    const Login maker = login("1004", "maker1");
    // An empty corporation means the login's own, 1004 here; the keys below are 1004's users and
    // accounts.
    const auto rows = state(maker, "");
    ASSERT_EQ(rows.size(), 7u) << "five users and two RMB accounts";
    EXPECT_EQ(rows.at("maker1").at("sign_flag"), "0");
    EXPECT_EQ(rows.at("maker1").at("phone_no"), "13912340001");
    EXPECT_EQ(rows.at("checker1").at("sign_flag"), "1");
    const Row& first = rows.at("440100400000001");
    EXPECT_EQ(first.at("sign_flag"), "0");
    EXPECT_EQ(first.at("limit_single"), "50000.00");
    EXPECT_EQ(first.at("dpay_limit"), "500000.00");
    EXPECT_EQ(rows.at("440100400000002").at("spay_amt"), "0.00");
    // A 1004 login naming 1001 is refused with 2003. A bank login with an empty corporation gets
    // no rows.
    EXPECT_EQ(trade("504053", maker, {{"zpm_corp_no", "1001"}}).code(), "2003");
    EXPECT_TRUE(trade("504053", login("0000", "maker1"), {{"zpm_corp_no", ""}}).rows().empty());
    // Every user and account of corporation 1001 has sign_flag "1".
    for (const auto& [key, row] : state(login("1001", "maker1"), "1001"))
        EXPECT_EQ(row.at("sign_flag"), "1") << key;
}

TEST_F(SandboxMobileAccess, ACodeGoesToTheOutboxAtMostOnceAMinute) {
    const Login maker = login("1001", "maker1");
    // The first request for a number yields a six-character code. It is also written to the outbox
    // as a line containing the number, a space and the code.
    const std::string code = sendCode(maker, "1001", "13800000001");
    EXPECT_EQ(code.size(), 6u);
    std::ifstream outbox(smsOutbox_);
    std::string line;
    ASSERT_TRUE(std::getline(outbox, line));
    EXPECT_NE(line.find("13800000001 " + code), std::string::npos) << line;
    // Within the minute, a second request for the same number is refused with 1005. So is a
    // ten-digit number starting with 2.
    EXPECT_EQ(trade("504057", maker, {{"zpm_corp_no", "1001"}, {"phone_no", "13800000001"}}).code(), "1005");
    EXPECT_EQ(trade("504057", maker, {{"zpm_corp_no", "1001"}, {"phone_no", "2380000000"}}).code(), "1005");
    // After the sandbox clock moves on 60 seconds, the same number gets a code again.
    advance(60);
    EXPECT_NE(sendCode(maker, "1001", "13800000001"), "");
}

TEST_F(SandboxMobileAccess, EntriesAreCheckedBeforeTheyAreStored) {
    const Login maker = login("1001", "maker1");
    // This verification lets the user line with 13800000001 pass. Each case below breaks exactly
    // one rule.
    sendCode(maker, "1001", "13800000001");
    const std::string user = "0|maker2|郑强|13800000001||||";
    const std::string account = "1||||310100100000001|上海东方精密机械有限公司|100.00|500.00";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string recordNum;
    };
    const Case cases[] = {
        {"record count differs", {user, account}, "3"},
        {"users without accounts", {user}, ""},
        {"accounts without users", {account}, ""},
        {"number not verified", {"0|maker2|郑强|13800000009||||", account}, ""},
        {"not a mobile number", {"0|maker2|郑强|23800000001||||", account}, ""},
        {"number twice", {user, "0|checker1|王磊|13800000001||||", account}, ""},
        {"another enterprise's user", {"0|nobody|x|13800000001||||", account}, ""},
        {"zero limit", {user, "1||||310100100000001|x|0.00|2.00"}, ""},
        {"negative limit", {user, "1||||310100100000001|x|-1.00|2.00"}, ""},
        {"single above day", {user, "1||||310100100000001|x|3.00|2.00"}, ""},
        {"another enterprise's account", {user, "1||||320100200000001|x|1.00|2.00"}, ""},
    };
    // Every case must be refused with 1004 or 1005. None of them leaves an open entry, since the
    // valid entry further down is still accepted.
    for (const Case& c : cases) {
        const ReplyDoc r = enter(maker, "1001", c.lines, c.recordNum);
        EXPECT_NE(r.code(), "0000") << c.what;
        EXPECT_TRUE(r.code() == "1004" || r.code() == "1005") << c.what << ": " << r.code() << " " << r.msg();
    }
    EXPECT_EQ(enter(maker, "1002", {user, account}).code(), "2003") << "an enterprise acts for itself only";
    const ReplyDoc good = enter(maker, "1001", {user, account});
    ASSERT_EQ(good.code(), "0000") << good.msg();
    // While the accepted entry is open, a further entry for 1001 is refused, even an empty one.
    EXPECT_EQ(enter(maker, "1001", {}).code(), "1005") << "one open trade per enterprise";
}

TEST_F(SandboxMobileAccess, ApprovalMakesTheOpenSetsExactlyTheListedRows) {
    const Login maker = login("1004", "maker1");
    // maker1 keeps its number, checker1 gets a verified one; manager and account -002 close.
    sendCode(maker, "1004", "13912340003");
    const ReplyDoc entry = enter(maker, "1004",
                                 {"0|maker1|何欣|13912340001||||", "0|checker1|施敏|13912340003||||",
                                  "1||||440100400000001|x|60000.00|100000.00"});
    ASSERT_EQ(entry.code(), "0000") << entry.msg();
    // Check by checker1 and then approval by approver1; the state is read only after both steps.
    ASSERT_EQ(act(login("1004", "checker1"), entry, "check").code(), "0000");
    const ReplyDoc approved = act(login("1004", "approver1"), entry, "approve");
    ASSERT_EQ(approved.code(), "0000") << approved.msg();
    const auto rows = state(maker, "");
    // checker1 is now open with its verified number. manager was not listed and is closed. The
    // listed account takes the new single limit, and the unlisted account -002 is closed.
    EXPECT_EQ(rows.at("checker1").at("sign_flag"), "0");
    EXPECT_EQ(rows.at("checker1").at("phone_no"), "13912340003");
    EXPECT_EQ(rows.at("manager").at("sign_flag"), "1");
    EXPECT_EQ(rows.at("440100400000001").at("limit_single"), "60000.00");
    EXPECT_EQ(rows.at("440100400000002").at("sign_flag"), "1");
    // Nothing listed closes everything.
    const ReplyDoc none = enter(maker, "1004", {});
    ASSERT_EQ(none.code(), "0000") << none.msg();
    ASSERT_EQ(act(login("1004", "checker1"), none, "check").code(), "0000");
    ASSERT_EQ(act(login("1004", "approver1"), none, "approve").code(), "0000");
    // After the empty batch is approved, every user and account row shows sign_flag "1".
    for (const auto& [key, row] : state(maker, ""))
        EXPECT_EQ(row.at("sign_flag"), "1") << key;
}

} // namespace lxsb::test
