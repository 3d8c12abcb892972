// Data file uploads and the maker / checker / approver workflow, driven through the demo batch
// trade "999001" (checker function "919001", approver function "929001").
#include "SandboxTestSupport.h"
#include "Text.h"

#include <algorithm>

namespace lxsb::test {

namespace {

// The three values every later action on an entered trade must name: the serial number and
// accounting date come from the head of the entry reply, the flow number from its body (see
// enter).
struct Entry {
    std::string serial;
    std::string acdt;
    std::string flowno;
};

// The data file of the demo trade, GBK with CR LF line ends.
std::string demoFile(const std::string& name = "上海东方精密机械有限公司") {
    // The header names three fields, and each row closes every value with "|"; the second row
    // leaves ACNAME empty. The whole text, including the chosen name, is converted from UTF-8 to
    // GBK after it is put together, with the CR LF line ends kept. The refusal cases further down
    // show that LF line ends or non-GBK bytes are not accepted.
    return utf8ToGbk("ACNO|CUR_CODE|ACNAME|\r\n310100100000001|01|" + name + "|\r\n310100100000001|14||\r\n");
}

// Each test starts with four fresh sessions, all in corporation 1001. A test that moves the clock
// far enough for sessions to expire must log in again, as the to-do test does.
class SandboxWorkflow : public SandboxTest {
protected:
    // The base SetUp runs before the logins. manager serves wherever one user must play two roles:
    // it enters a trade of its own and checks one that maker entered.
    void SetUp() override {
        SandboxTest::SetUp();
        maker = login("1001", "maker1");
        checker = login("1001", "checker1");
        approver = login("1001", "approver1");
        manager = login("1001", "manager");
    }

    // The upload must come first, because the trade names it only by file_name. extra is taken by
    // value, so appending file_name never changes the caller's fields. The rework tests rely on
    // this: they pass the same rework list twice with different files.
    ReplyDoc submitEntry(const Login& who, const std::string& fileName, const std::string& fileBytes,
                         Fields extra = {}) {
        const ReplyDoc up = upload(who, fileName, fileBytes);
        // A failed upload is only recorded here. The trade is still sent, so its own reply code
        // can be checked as well.
        EXPECT_EQ(up.code(), "0000") << up.msg();
        extra.emplace_back("file_name", fileName);
        // The formdata edit is what the saved-request and details tests read back as edtRemark.
        return trade("999001", who, extra, "1", "<edit name=\"edtRemark\">季度批量</edit>");
    }

    // An upload serves one trade only, so a test that enters more than once must give each entry
    // its own file name (for example "m.dat" and "w.dat").
    Entry enter(const Login& who, const std::string& fileName = "1001.dat") {
        const ReplyDoc r = submitEntry(who, fileName, demoFile());
        EXPECT_EQ(r.code(), "0000") << r.msg();
        // jnl_stat "1" is the state that the refusal messages call 待复核, waiting for the check.
        EXPECT_EQ(r.head("jnl_stat"), "1");
        return {r.head("serial_no"), r.head("tr_acdt"), r.body("flowno")};
    }

    ReplyDoc act(const Login& who, const Entry& e, const std::string& action,
                 const std::string& opinion = {}) {
        return SandboxTest::act(who, e.serial, e.acdt, e.flowno, action, opinion);
    }

    // The function code that the user's to-do list offers for the trade, empty when not listed.
    std::string todoFunc(const Login& who, const Entry& e) {
        const ReplyDoc r = trade("000010", who);
        EXPECT_EQ(r.code(), "0000") << r.msg();
        for (const Row& row : r.rows())
            if (row.at("serial_no") == e.serial) return row.at("func_code");
        return {};
    }

    // For example, right after entry the maker sees "999001U", the checker "919001", and the
    // approver nothing ("").
    void expectTodo(const Entry& e, const std::string& makerFunc, const std::string& checkerFunc,
                    const std::string& approverFunc) {
        EXPECT_EQ(todoFunc(maker, e), makerFunc);
        EXPECT_EQ(todoFunc(checker, e), checkerFunc);
        EXPECT_EQ(todoFunc(approver, e), approverFunc);
    }

    Login maker, checker, approver, manager;
};

} // namespace

// "abc" is three bytes, so the size is "3", and the digest is the SHA-256 of those bytes as
// lowercase hex.
TEST_F(SandboxWorkflow, UploadEchoesSizeAndDigest) {
    const ReplyDoc r = upload(maker, "42.dat", "abc");
    EXPECT_EQ(r.httpStatus, 200);
    EXPECT_EQ(r.code(), "0000");
    EXPECT_EQ(r.body("file_name"), "42.dat");
    EXPECT_EQ(r.body("size"), "3");
    EXPECT_EQ(r.body("sha256"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(SandboxWorkflow, UnsafeOrOversizedUploadsAreRefused) {
    // Each name is refused: parent references, either path separator, a percent-encoded traversal,
    // an empty name, a space, a name holding "..", and one of 101 characters.
    const std::string names[] = {"../1.dat", "a/b.dat", "a\\b.dat",
                                 "..",       "x..dat",  "%2e%2e%2f1.dat",
                                 "",         "a b.dat", std::string(101, 'a')};
    for (const std::string& name : names) {
        const ReplyDoc r = upload(maker, name, "abc");
        EXPECT_EQ(r.httpStatus, 400) << name;
        EXPECT_EQ(r.code(), "1004") << name;
    }
    // (1 << 20) + 1 is 1048577 bytes, one past 1 MiB. An oversized body is refused with HTTP 413
    // rather than 400.
    EXPECT_EQ(upload(maker, "big.dat", std::string((1 << 20) + 1, 'x')).httpStatus, 413);
}

TEST_F(SandboxWorkflow, EntryIsCheckedAndApprovedWithTheToDoListsFollowing) {
    const Entry e = enter(maker);
    // The accounting date comes from the sandbox clock, and the serial number begins with that
    // same date.
    EXPECT_EQ(e.acdt, "20260511");
    EXPECT_EQ(e.serial.substr(0, 8), "20260511");
    EXPECT_FALSE(e.flowno.empty());
    expectTodo(e, "999001U", "919001", "");

    // This test has entered only one trade, so the checker's list has exactly one row.
    const auto todo = trade("000010", checker).rows();
    ASSERT_EQ(todo.size(), 1u);
    const Row& row = todo[0];
    EXPECT_EQ(row.at("tr_code"), "999001");
    EXPECT_EQ(row.at("tr_name"), "测试批量交易");
    EXPECT_EQ(row.at("maker"), "maker1");
    EXPECT_EQ(row.at("maker_name"), "吴静");
    EXPECT_EQ(row.at("jnl_stat"), "1");
    EXPECT_EQ(row.at("flowno"), e.flowno);
    EXPECT_EQ(row.at("entry_date"), "20260511");
    EXPECT_EQ(row.at("days_pending"), "0");

    // Only the three users this test still needs log in again; manager is not used after the clock
    // moves. days_pending counts from entry_date, which stays the same: 0 on the day of entry, 2
    // after two days.
    advance(2 * 24 * 3600); // the sessions expire meanwhile
    maker = login("1001", "maker1");
    checker = login("1001", "checker1");
    approver = login("1001", "approver1");
    const auto later = trade("000010", checker).rows();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].at("days_pending"), "2");
    EXPECT_EQ(later[0].at("entry_date"), "20260511");

    // A check moves jnl_stat from 1 to 2 and keeps the serial number and accounting date.
    // Afterwards only the approver lists the trade, under the approval function.
    const ReplyDoc checked = act(checker, e, "check", "单据齐全");
    ASSERT_EQ(checked.code(), "0000") << checked.msg();
    EXPECT_EQ(checked.head("jnl_stat"), "2");
    EXPECT_EQ(checked.head("serial_no"), e.serial);
    EXPECT_EQ(checked.head("tr_acdt"), e.acdt);
    expectTodo(e, "", "", "929001");

    // Approval ends the workflow with jnl_stat 9, so the trade drops off every to-do list.
    const ReplyDoc approved = act(approver, e, "approve", "同意");
    ASSERT_EQ(approved.code(), "0000") << approved.msg();
    EXPECT_EQ(approved.head("jnl_stat"), "9");
    expectTodo(e, "", "", "");

    // Anyone of the corporation may view the finished trade.
    const ReplyDoc details = trade("000011", checker, {{"serial_no", e.serial}, {"tr_acdt", e.acdt}});
    // The view function "999001V" is offered once no step remains for this user.
    EXPECT_EQ(details.body("func_code"), "999001V");
    EXPECT_EQ(details.body("jnl_stat"), "9");
}

TEST_F(SandboxWorkflow, SavedRequestKeepsFormDataAndDataFileButNotTheSession) {
    const Entry e = enter(maker);
    const ReplyDoc r = trade("000011", checker, {{"serial_no", e.serial}, {"tr_acdt", e.acdt}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    // The details carry the function the requesting user would act with, here the checker's
    // "919001".
    EXPECT_EQ(r.body("func_code"), "919001");
    EXPECT_EQ(r.body("flowno"), e.flowno);
    EXPECT_EQ(r.body("jnl_stat"), "1");

    // saved_request is itself an XML document held in a body field, so it is parsed a second time
    // to inspect the head, body, formdata and datafile that were stored.
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_string(r.body("saved_request").c_str()));
    const pugi::xml_node root = saved.child("root");
    EXPECT_STREQ(root.child("head").child_value("tr_code"), "999001");
    // The stored head keeps tr_code but not session_id.
    EXPECT_FALSE(root.child("head").child("session_id"));
    EXPECT_STREQ(root.child("body").child_value("file_name"), "1001.dat");
    EXPECT_STREQ(root.child("formdata").child("edit").attribute("name").value(), "edtRemark");
    EXPECT_STREQ(root.child("formdata").child_value("edit"), "季度批量");
    EXPECT_STREQ(root.child("datafile").attribute("name").value(), "1001.dat");
    // XML reads the CR LF line ends of the file as LF.
    EXPECT_EQ(std::string(root.child_value("datafile")),
              "ACNO|CUR_CODE|ACNAME|\n310100100000001|01|上海东方精密机械有限公司|\n310100100000001|14||\n");
}

TEST_F(SandboxWorkflow, ReturnedTradesAreReworkedAndApprovedWithTheirHistory) {
    const Entry e = enter(maker);
    // uncheck returns the trade to the maker with jnl_stat 3. Only the maker lists it, under the
    // edit function "999001E".
    const ReplyDoc returned = act(checker, e, "uncheck", "金额有误");
    ASSERT_EQ(returned.code(), "0000") << returned.msg();
    EXPECT_EQ(returned.head("jnl_stat"), "3");
    expectTodo(e, "999001E", "", "");

    // A rework names the original serial number, accounting date and flow number. The reply then
    // keeps the original serial instead of creating a new trade, and the state goes back to 1.
    const Fields rework = {{"org_serial_no", e.serial}, {"org_tr_acdt", e.acdt}, {"flowno", e.flowno}};
    // A new file name is needed because the first upload was taken by the entry. The changed name
    // lets the next check find the new data in the saved request.
    ReplyDoc again = submitEntry(maker, "1001-2.dat", demoFile("东方精密"), rework);
    ASSERT_EQ(again.code(), "0000") << again.msg();
    EXPECT_EQ(again.head("serial_no"), e.serial);
    EXPECT_EQ(again.head("jnl_stat"), "1");
    expectTodo(e, "999001U", "919001", "");
    const ReplyDoc details = trade("000011", maker, {{"serial_no", e.serial}, {"tr_acdt", e.acdt}});
    EXPECT_NE(details.body("saved_request").find("|东方精密|"), std::string::npos);

    ASSERT_EQ(act(checker, e, "check").code(), "0000");
    // A reject by the approver (state 4) also sends the trade back to the maker for editing, just
    // as an uncheck does.
    const ReplyDoc rejected = act(approver, e, "reject", "用途不明");
    ASSERT_EQ(rejected.code(), "0000") << rejected.msg();
    EXPECT_EQ(rejected.head("jnl_stat"), "4");
    expectTodo(e, "999001E", "", "");

    again = submitEntry(maker, "1001-3.dat", demoFile(), rework);
    ASSERT_EQ(again.code(), "0000") << again.msg();
    ASSERT_EQ(act(checker, e, "check", "已核对").code(), "0000");
    ASSERT_EQ(act(approver, e, "approve", "同意").code(), "0000");

    // Trade "000021" lists every step. Where act was called without an opinion, the opinion is
    // empty: the check at step 4 was sent with none.
    const ReplyDoc history = trade("000021", maker, {{"serial_no", e.serial}, {"tr_acdt", e.acdt}});
    ASSERT_EQ(history.code(), "0000") << history.msg();
    const auto steps = history.rows();
    const std::vector<std::vector<std::string>> expected = {{"1", "entry", "maker1", "", "1"},
                                                            {"2", "uncheck", "checker1", "金额有误", "3"},
                                                            {"3", "rework", "maker1", "", "1"},
                                                            {"4", "check", "checker1", "", "2"},
                                                            {"5", "reject", "approver1", "用途不明", "4"},
                                                            {"6", "rework", "maker1", "", "1"},
                                                            {"7", "check", "checker1", "已核对", "2"},
                                                            {"8", "approve", "approver1", "同意", "9"}};
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::vector<std::string> actual = {steps[i].at("step"), steps[i].at("action"),
                                                 steps[i].at("user"), steps[i].at("opinion"),
                                                 steps[i].at("jnl_stat")};
        // The step number is reported 1-based, so a failure points straight at the row in
        // expected.
        EXPECT_EQ(actual, expected[i]) << "step " << i + 1;
        EXPECT_FALSE(steps[i].at("time").empty());
    }
    // Step 2 is the uncheck by checker1. The history also gives display names for the user and the
    // action.
    EXPECT_EQ(steps[1].at("user_name"), "王磊");
    EXPECT_EQ(steps[1].at("action_name"), "复核退回");
}

TEST_F(SandboxWorkflow, WithdrawnTradesWaitForTheMakerToSubmitAgain) {
    const Entry e = enter(maker);
    // A withdraw by the maker sets jnl_stat 0. The trade then waits on the maker's list under
    // "999001S", and a check answers 3002 because of the state.
    const ReplyDoc withdrawn = act(maker, e, "withdraw");
    ASSERT_EQ(withdrawn.code(), "0000") << withdrawn.msg();
    EXPECT_EQ(withdrawn.head("jnl_stat"), "0");
    expectTodo(e, "999001S", "", "");
    EXPECT_EQ(act(checker, e, "check").code(), "3002");

    // submit returns a withdrawn trade to state 1 without a new data file, and the checker can act
    // on it again.
    const ReplyDoc submitted = act(maker, e, "submit");
    ASSERT_EQ(submitted.code(), "0000") << submitted.msg();
    EXPECT_EQ(submitted.head("jnl_stat"), "1");
    expectTodo(e, "999001U", "919001", "");
    EXPECT_EQ(act(checker, e, "check").code(), "0000");
}

TEST_F(SandboxWorkflow, ActionsOutOfTurnAreRefused) {
    // manager enters its own trade, so the first case below tests the rule that a maker may not
    // check their own entry.
    const Entry mine = enter(manager, "m.dat");
    const Entry e = enter(maker);
    const Login otherCorp = login("1002", "manager");
    // A null message means only the code is compared; the other-corporation case checks no text.
    struct Case {
        const Login* who;
        const Entry* entry;
        const char* action;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {&manager, &mine, "check", "3003", "制单人不能复核本人录入的交易！"},
        {&approver, &e, "approve", "3002", "交易当前状态为【待复核】，不能审批！"},
        {&approver, &e, "check", "2003", "您没有复核权限！"},
        {&checker, &e, "withdraw", "2003", "只有制单人可以撤回交易！"},
        {&maker, &e, "submit", "3002", "交易当前状态为【待复核】，不能提交！"},
        {&maker, &e, "abort", "3002", "交易当前状态为【待复核】，不能作废！"},
        {&checker, &e, "sign", "1005", "不支持的操作类型：sign"},
        {&otherCorp, &e, "check", "3001", nullptr},
    };
    for (const Case& c : cases) {
        const ReplyDoc r = act(*c.who, *c.entry, c.action);
        EXPECT_EQ(r.code(), c.code) << c.who->user << " " << c.action;
        if (c.message) {
            EXPECT_EQ(r.msg(), c.message);
        }
    }
    EXPECT_EQ(todoFunc(manager, mine), "999001U"); // the maker's own trade is never offered for checking

    // Acting twice: the second check finds the trade already waiting for approval.
    ASSERT_EQ(act(manager, e, "check").code(), "0000");
    const ReplyDoc twice = act(checker, e, "check");
    EXPECT_EQ(twice.code(), "3002");
    EXPECT_EQ(twice.msg(), "交易当前状态为【待审批】，不能复核！");
    // Whoever checked a trade does not approve it too.
    EXPECT_EQ(todoFunc(manager, e), "");
    EXPECT_EQ(act(manager, e, "approve").code(), "3003");
    EXPECT_EQ(act(checker, e, "approve").code(), "2003");
    ASSERT_EQ(act(approver, e, "approve").code(), "0000");
    EXPECT_EQ(act(approver, e, "approve").code(), "3002");
    EXPECT_EQ(act(approver, e, "reject").code(), "3002");

    // A stale flow number is refused.
    Entry wrong = enter(maker, "w.dat");
    // A flow number that does not match the trade is refused with 1005.
    wrong.flowno = "0000000000";
    EXPECT_EQ(act(checker, wrong, "check").code(), "1005");
}

TEST_F(SandboxWorkflow, AbortFollowsTheMakerAndTheReviewerAbortSetting) {
    // Corporation 1001 lets reviewers abort.
    const Entry pending = enter(maker);
    // In corporation 1001 the checker may abort a trade waiting for the check. The abort sets the
    // final state 8 and clears every to-do list.
    const ReplyDoc aborted = act(checker, pending, "abort", "重复录入");
    ASSERT_EQ(aborted.code(), "0000") << aborted.msg();
    EXPECT_EQ(aborted.head("jnl_stat"), "8");
    expectTodo(pending, "", "", "");
    // After an abort, submit is refused with 3002 because of the state.
    EXPECT_EQ(act(maker, pending, "submit").code(), "3002");

    // Corporation 1002 does not; its makers abort their own returned or withdrawn trades.
    const Login maker2 = login("1002", "maker1");
    const Login checker2 = login("1002", "checker1");
    const ReplyDoc entered = submitEntry(maker2, "1002.dat", demoFile());
    ASSERT_EQ(entered.code(), "0000") << entered.msg();
    // The Entry is built by hand in the same way enter builds it, because enter would log its
    // expectations against this corporation's trade.
    const Entry other{entered.head("serial_no"), entered.head("tr_acdt"), entered.body("flowno")};
    // Corporation 1002 refuses a reviewer's abort with 2003. Once the trade is returned (uncheck),
    // its maker may abort it.
    EXPECT_EQ(act(checker2, other, "abort").code(), "2003");
    ASSERT_EQ(act(checker2, other, "uncheck").code(), "0000");
    EXPECT_EQ(act(maker2, other, "abort").head("jnl_stat"), "8");
}

TEST_F(SandboxWorkflow, EntriesWithoutAUsableDataFileAreRefused) {
    // With no file_name at all, or a name that was never uploaded, the entry is refused with 1004
    // before any file content is read.
    EXPECT_EQ(trade("999001", maker).code(), "1004"); // no data file at all
    EXPECT_EQ(trade("999001", maker, {{"file_name", "never.dat"}}, "1").code(), "1004");

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each file uploads fine and is refused only when the trade reads it. Every refusal message
    // names the file.
    const Case cases[] = {
        {"gbk.dat", "ACNO|\r\n\xff\xfe|\r\n"},     // not GBK
        {"lf.dat", "ACNO|\n1|\n"},                 // LF line ends
        {"bar.dat", "ACNO|CUR_CODE|\r\n1|01\r\n"}, // value without its "|"
        {"count.dat", "ACNO|CUR_CODE|\r\n1|\r\n"}, // fewer values than fields
        {"empty.dat", "ACNO|CUR_CODE|\r\n"},       // no rows
    };
    for (const Case& c : cases) {
        const ReplyDoc r = submitEntry(maker, c.name, c.bytes);
        EXPECT_EQ(r.code(), "1004") << c.name;
        EXPECT_NE(r.msg().find(c.name), std::string::npos) << r.msg();
    }

    // With the digest in the head, a replaced upload is refused.
    auto withDigest = [&](const std::string& sha) {
        return send(buildRequest("999001", maker, {{"file_name", "sha.dat"}}, "1", {}, sha));
    };
    const std::string digest = upload(maker, "sha.dat", demoFile()).body("sha256");
    // A digest that does not match the upload is refused. The refusal also discards the upload, so
    // even the right digest fails until the file is sent again.
    EXPECT_EQ(withDigest(std::string(64, '0')).code(), "1004");
    // The refused trade removed the upload: it must be sent again.
    EXPECT_EQ(withDigest(digest).code(), "1004");
    upload(maker, "sha.dat", demoFile());
    EXPECT_EQ(withDigest(digest).code(), "0000");

    // An upload serves one trade only.
    enter(maker, "once.dat");
    // once.dat was taken by the entry just above, so naming it again finds no upload.
    EXPECT_EQ(trade("999001", maker, {{"file_name", "once.dat"}}, "1").code(), "1004");
    // A user without the maker role enters nothing.
    EXPECT_EQ(submitEntry(checker, "c.dat", demoFile()).code(), "2003");
}

// A reviewer acts on the version they opened: any step in between makes the action stale.
TEST_F(SandboxWorkflow, AnActionNamesTheRevisionItsUserOpened) {
    const Entry e = enter(maker);
    const ReplyDoc details = trade("000011", checker, {{"serial_no", e.serial}, {"tr_acdt", e.acdt}});
    // Every successful action adds one to the revision: entry 1, withdraw 2, submit 3, check 4.
    EXPECT_EQ(details.body("revision"), "1");
    // This lambda calls trade "000020" directly so the revision can be set by hand, which the act
    // helper does not allow.
    auto actOn = [&](const Login& who, const std::string& action, const std::string& revision) {
        return trade(
            "000020", who,
            {{"serial_no", e.serial}, {"tr_acdt", e.acdt}, {"action", action}, {"revision", revision}});
    };
    // A missing revision gets 1003, while a revision that does not match the current one gets
    // 3004.
    EXPECT_EQ(actOn(checker, "check", "").code(), "1003");
    EXPECT_EQ(actOn(checker, "check", "7").code(), "3004");
    const ReplyDoc withdrawn = actOn(maker, "withdraw", "1");
    ASSERT_EQ(withdrawn.code(), "0000") << withdrawn.msg();
    EXPECT_EQ(withdrawn.body("revision"), "2");
    ASSERT_EQ(actOn(maker, "submit", "2").code(), "0000");
    // The checker opened revision 1: withdrawn and submitted since, the check is stale.
    const ReplyDoc stale = actOn(checker, "check", "1");
    EXPECT_EQ(stale.code(), "3004");
    EXPECT_EQ(stale.msg(), "交易【" + e.serial + "】已被他人处理或修改，请刷新待办事项后重新打开！");
    EXPECT_EQ(actOn(checker, "check", "3").code(), "0000");
    bool listed = false;
    // The last row with the serial number decides, so listed is true only if that row carries
    // revision "4".
    for (const Row& row : trade("000010", approver).rows())
        if (row.at("serial_no") == e.serial) listed = row.at("revision") == "4";
    EXPECT_TRUE(listed) << "the to-do list carries the revision";
}

// A rework names the version its maker opened in the head: a rework of an older one is stale.
TEST_F(SandboxWorkflow, AReworkOfAnOlderVersionIsStale) {
    const Entry e = enter(maker);
    ASSERT_EQ(act(checker, e, "uncheck", "金额有误").code(), "0000"); // revision 2
    // Each call uploads a file under a fresh name, sends it with the digest stored for that name,
    // and adds a revision element as the first child of the head. The 6 is the length of "<head>".
    auto reworkAt = [&](const std::string& revision, const std::string& fileName) {
        upload(maker, fileName, demoFile());
        const Fields body = {{"org_serial_no", e.serial},
                             {"org_tr_acdt", e.acdt},
                             {"flowno", e.flowno},
                             {"file_name", fileName}};
        std::string xml = buildRequest("999001", maker, body, "1", {}, digests_[fileName]);
        xml.replace(xml.find("<head>"), 6, "<head><revision>" + revision + "</revision>");
        return send(xml);
    };
    // The uncheck raised the revision to 2, so a rework naming revision 1 is stale.
    const ReplyDoc stale = reworkAt("1", "r1.dat");
    EXPECT_EQ(stale.code(), "3004") << stale.msg();
    const ReplyDoc current = reworkAt("2", "r2.dat");
    EXPECT_EQ(current.code(), "0000") << current.msg();
}

// "000011" returns what takes effect on approval: the stored body fields in order and the data
// file, whatever the form snapshot shows.
TEST_F(SandboxWorkflow, DetailsReturnTheStoredBodyAndDataFile) {
    const Entry e = enter(maker);
    const ReplyDoc r = trade("000011", checker, {{"serial_no", e.serial}, {"tr_acdt", e.acdt}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    // Only file_name was sent in the body by submitEntry, so exactly one stored field comes back.
    const auto stored = r.rows("stored_body");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("name"), "file_name");
    EXPECT_EQ(stored[0].at("value"), "1001.dat");
    EXPECT_EQ(r.body("stored_file_name"), "1001.dat");
    // The stored file comes back with LF line ends and the company name as it was before the GBK
    // conversion.
    EXPECT_EQ(r.body("stored_file"),
              "ACNO|CUR_CODE|ACNAME|\n310100100000001|01|上海东方精密机械有限公司|\n310100100000001|14||\n");
}

// A request repeated with the same number in one session answers the first reply; nothing is
// entered or acted on twice. Another session's number is its own.
TEST_F(SandboxWorkflow, ARepeatedRequestNumberAnswersTheFirstReply) {
    const std::string bytes = demoFile();
    const std::string digest = upload(maker, "r1.dat", bytes).body("sha256");
    // The seventh argument is the request number, "R-1", sent with the digest.
    const std::string xml = buildRequest("999001", maker, {{"file_name", "r1.dat"}}, "1", {}, digest, "R-1");
    const ReplyDoc first = send(xml);
    ASSERT_EQ(first.code(), "0000") << first.msg();
    const ReplyDoc again = send(xml);
    // The whole reply text is identical, and the to-do count below confirms the second send
    // entered nothing.
    EXPECT_EQ(again.text, first.text);
    std::size_t entries = 0;
    for (const Row& row : trade("000010", maker).rows())
        entries += row.at("tr_code") == "999001";
    EXPECT_EQ(entries, 1u);

    const Entry e{first.head("serial_no"), first.head("tr_acdt"), first.body("flowno")};
    // The checker reuses "R-1" in its own session, so it is not taken for the maker's request.
    const std::string check =
        buildRequest("000020", checker,
                     {{"serial_no", e.serial}, {"tr_acdt", e.acdt}, {"action", "check"}, {"revision", "1"}},
                     "0", {}, {}, "R-1");
    ASSERT_EQ(send(check).code(), "0000") << "the checker's session has its own numbers";
    EXPECT_EQ(send(check).head("jnl_stat"), "2") << "the same reply, not a refusal of a second check";
    // Two history rows remain, entry and check, showing the repeated check was answered without
    // acting.
    EXPECT_EQ(trade("000021", maker, {{"serial_no", e.serial}, {"tr_acdt", e.acdt}}).rows().size(), 2u);
}

// Uploads belong to the session that sent them, within its allowance; a trade must name the
// upload's digest; only batch trades take a file; a refused trade's upload is gone.
TEST_F(SandboxWorkflow, UploadsBelongToTheirSession) {
    // An upload with no session is refused at the HTTP level (403). A session id the server does
    // not know is answered with code 2001.
    EXPECT_EQ(upload(Login{}, "anon.dat", demoFile()).httpStatus, 403);
    EXPECT_EQ(upload(Login{"0123456789abcdef0123456789abcdef", "1001", "maker1"}, "x.dat", demoFile()).code(),
              "2001");

    // Another session's upload of that name is not this session's.
    upload(manager, "shared.dat", demoFile());
    // Uploads are matched by session as well as by name. submitEntry has manager upload shared.dat
    // again before entering, and that entry succeeds.
    EXPECT_EQ(trade("999001", maker, {{"file_name", "shared.dat"}}, "1").code(), "1004");
    EXPECT_EQ(submitEntry(manager, "shared.dat", demoFile()).code(), "0000");

    // Without the digest the trade is refused, and the refusal removes the upload.
    upload(maker, "nodigest.dat", demoFile());
    const ReplyDoc bare = send(buildRequest("999001", maker, {{"file_name", "nodigest.dat"}}, "1"));
    EXPECT_EQ(bare.code(), "1004");
    EXPECT_NE(bare.msg().find("file_sha256"), std::string::npos) << bare.msg();
    // The refused trade discarded the upload, so the next attempt reports the file as not uploaded
    // or no longer valid.
    EXPECT_EQ(trade("999001", maker, {{"file_name", "nodigest.dat"}}, "1").msg(),
              "数据文件【nodigest.dat】未上传或已失效！");

    // A trade that takes no data file refuses one.
    upload(maker, "q.dat", demoFile());
    // Trade "000010" takes no data file and refuses one that is offered with 1004.
    EXPECT_EQ(trade("000010", maker, {{"file_name", "q.dat"}}, "1").code(), "1004");

    // The allowance: a number of uploads no trade has taken, and their bytes together.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(upload(checker, "n" + std::to_string(i) + ".dat", "abc").code(), "0000") << i;
    // Uploading the same name again replaces the file. With sixteen pending names, a seventeenth
    // distinct one is refused with 413 and 1004.
    EXPECT_EQ(upload(checker, "n0.dat", "abcd").code(), "0000") << "a replacement is not counted twice";
    const ReplyDoc over = upload(checker, "one-more.dat", "abc");
    EXPECT_EQ(over.httpStatus, 413);
    EXPECT_EQ(over.code(), "1004");
}

// Request documents are bounded: nesting, number of elements, and fields that are text only
// (elements inside a head or body field once crashed the server).
TEST_F(SandboxWorkflow, RequestDocumentsAreBounded) {
    // The helper puts the given markup inside tr_code. Each of the three documents below has an
    // element inside a text field, in the head or in a body field, and each is refused with 1001.
    auto withHead = [&](const std::string& inner) {
        return "<root><head><tr_code>" + inner + "</tr_code><session_id>" + maker.session +
               "</session_id></head><body/></root>";
    };
    for (const std::string& xml : {withHead("000010<x/>"), withHead("<tr_code>000010</tr_code>"),
                                   "<root><head><tr_code>000010</tr_code><session_id>" + maker.session +
                                       "</session_id></head><body><acno>1<b><c/></b></acno></body></root>"}) {
        const ReplyDoc r = send(xml);
        EXPECT_EQ(r.code(), "1001") << xml;
        EXPECT_NE(r.msg().find("不能含有子节点"), std::string::npos) << r.msg();
    }
    // Twenty nested elements inside formdata, sent without a session id, are also expected to be
    // refused with 1001.
    std::string deep = "<root><head><tr_code>000010</tr_code></head><formdata>";
    for (int i = 0; i < 20; ++i)
        deep += "<a>";
    for (int i = 0; i < 20; ++i)
        deep += "</a>";
    EXPECT_EQ(send(deep + "</formdata></root>").code(), "1001");
    std::string wide = "<root><head><tr_code>000010</tr_code><session_id>" + maker.session +
                       "</session_id></head><formdata>";
    // 200001 empty elements inside formdata make a document that is expected to be refused with
    // 1001.
    for (int i = 0; i < 200001; ++i)
        wide += "<c/>";
    EXPECT_EQ(send(wide + "</formdata></root>").code(), "1001");
    // A plain to-do request afterwards proves the server survived the oversized documents.
    EXPECT_EQ(trade("000010", maker).code(), "0000") << "the server still answers";
}

} // namespace lxsb::test
