// The bulletin trades: the maintenance query, the bulletins in force page by page, and the
// maintenance batch through the workflow.
#include "SandboxTestSupport.h"
#include "Text.h"

namespace lxsb::test {

namespace {

// Each data line of a maintenance file has these columns in order: flag (0 adds, 1 deletes, 2
// changes), bulletin number (empty when adding), title, content, issue date, link, end date and
// three reserved ones. Each line, including the header, ends with a pipe and CRLF.
const std::string kHeader = "OPER_FLAG|bulletin_No|bulletin_title|bulletin_content|issue_date|bulletin_ie|"
                            "end_date|reserved1|reserverd2|reserved3|\r\n";
// The accounting date of the seeded demo data, which the login test also expects.
constexpr const char* kToday = "20260511";

class SandboxBulletin : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        bank = login("0000", "maker1");
    }
    // Each call uploads under a new name (gg1.dat, gg2.dat, …) so batches never overwrite each
    // other's file. The text is sent as GBK, and the upload must succeed before trade 100600 names
    // the file. The test checks the trade reply.
    ReplyDoc enter(const Login& who, const std::vector<std::string>& lines) {
        std::string file = kHeader;
        for (const std::string& line : lines)
            file += line + "\r\n";
        const std::string name = "gg" + std::to_string(++files_) + ".dat";
        EXPECT_EQ(upload(who, name, utf8ToGbk(file)).code(), "0000");
        return trade("100600", who, {{"file_name", name}}, "1");
    }
    // Continues the workflow of an entered batch: serial_no and tr_acdt come from the entry
    // reply's head, flowno from its body.
    ReplyDoc act(const Login& who, const ReplyDoc& entry, const std::string& action) {
        return SandboxTest::act(who, entry.head("serial_no"), entry.head("tr_acdt"), entry.body("flowno"),
                                action);
    }
    // With the default empty title the query is not narrowed by title.
    std::vector<Row> issued(const Login& who, const std::string& begin, const std::string& end,
                            const std::string& title = {}) {
        const ReplyDoc r =
            trade("N200602", who, {{"bulletin_title", title}, {"begin_date", begin}, {"end_date", end}}, "1");
        EXPECT_EQ(r.code(), "0000") << r.msg();
        return r.rows();
    }
    // As the client sends it: the paging numbers in the head.
    ReplyDoc page(const Login& who, const std::string& fromLine, const std::string& count = "20") {
        // Relies on buildRequest writing a literal <head> tag; the paging fields go right after
        // it, where the client puts them.
        std::string xml = buildRequest("200600", who, {{"end_date", kToday}}, "2");
        const std::string head = "<head>";
        xml.insert(xml.find(head) + head.size(),
                   "<from_line>" + fromLine + "</from_line><count>" + count + "</count>");
        return send(xml);
    }
    Login bank;
    int files_ = 0;
};

} // namespace

TEST_F(SandboxBulletin, BulletinsInForceComePageByPageNewestFirst) {
    const Login firm = login("1001", "maker1");
    const ReplyDoc first = page(firm, "1");
    ASSERT_EQ(first.code(), "0000") << first.msg();
    EXPECT_EQ(first.body("total"), "23");
    const auto rows = first.rows();
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].at("bulletin_title"), "关于调整人民币存款挂牌利率的公告");
    EXPECT_EQ(rows[0].at("issue_date"), kToday);
    EXPECT_EQ(rows[0].at("bulletin_content"), "自即日起调整人民币存款挂牌利率。^详情请咨询各营业网点。");
    EXPECT_EQ(rows[1].at("issue_date"), kToday);
    EXPECT_EQ(rows[0].size(), 6u);

    const auto second = page(firm, "21").rows();
    ASSERT_EQ(second.size(), 3u);
    for (const Row& row : second)
        EXPECT_GT(row.at("end_date"), kToday) << "one that ends today is no longer in force";
    EXPECT_EQ(page(firm, "41").rows().size(), 0u);

    // from_line must be a number of at least 1, and count a number from 1 to 100; "x", "1x", 0,
    // negatives and 101 all give 1005.
    const std::pair<const char*, const char*> outOfRange[] = {{"0", "20"},  {"-19", "20"}, {"1", "0"},
                                                              {"1", "101"}, {"x", "20"},   {"1", "1x"}};
    for (const auto& [fromLine, count] : outOfRange)
        EXPECT_EQ(page(firm, fromLine, count).code(), "1005") << fromLine << " / " << count;
    // A count of 100 takes all 23 at once.
    EXPECT_EQ(page(firm, "1", "100").rows().size(), 23u);
    const ReplyDoc inBody =
        trade("200600", firm, {{"from_line", "21"}, {"count", "20"}, {"end_date", kToday}}, "2");
    EXPECT_EQ(inBody.rows().size(), 3u) << "the body form is read too";
}

TEST_F(SandboxBulletin, TheMaintenanceQueryListsTheBulletinsIssuedInARange) {
    const Login firm = login("1001", "maker1");
    // An enterprise user sees the 2 bulletins issued today; from 1 January the bank sees 27, which
    // is more than the 23 in force because expired ones are listed too.
    EXPECT_EQ(issued(firm, kToday, kToday).size(), 2u);
    EXPECT_EQ(issued(bank, "20260101", kToday).size(), 27u) << "expired bulletins included";
    const auto titled = issued(bank, "20260101", kToday, "已过期");
    ASSERT_EQ(titled.size(), 3u);
    EXPECT_EQ(titled[0].at("bulletin_title"), "已过期的节日营业安排");
    // "%" finds nothing, so the title is not used as a LIKE pattern.
    EXPECT_EQ(issued(bank, "20260101", kToday, "%").size(), 0u) << "the title is matched as text";
    // Dates must be plain YYYYMMDD; the dashed form gives 1005.
    EXPECT_EQ(trade("N200602", bank, {{"begin_date", "2026-05-11"}, {"end_date", kToday}}, "1").code(),
              "1005");
}

TEST_F(SandboxBulletin, ABatchTakesEffectOnApproval) {
    const auto today = issued(bank, kToday, kToday);
    ASSERT_EQ(today.size(), 2u);
    const std::string changed = today[0].at("bulletin_no");
    const std::string deleted = today[1].at("bulletin_no");
    // One batch adds a bulletin, changes today's first one and deletes today's second one; the "^"
    // in the content is kept as stored text, as the later check shows.
    const ReplyDoc entry =
        enter(bank, {"0||新增公告|第一行^第二行|20260511|https://www.bank.example/new|20260611||||",
                     "2|" + changed + "|利率公告（修订）|修订内容|20260511||20260711||||",
                     "1|" + deleted + "|网上银行系统升级维护通知||20260511||20260710||||"});
    ASSERT_EQ(entry.code(), "0000") << entry.msg();
    EXPECT_EQ(issued(bank, kToday, kToday).size(), 2u) << "nothing changes before approval";

    // A bulletin already in a pending batch cannot be put into another one; this is refused with
    // 1005 and a message saying so.
    const ReplyDoc again = enter(bank, {"1|" + deleted + "|x||20260511||20260710||||"});
    EXPECT_EQ(again.code(), "1005");
    EXPECT_NE(again.msg().find("已有处理中的维护交易"), std::string::npos) << again.msg();

    // Bank checker then bank approver; the changes are applied only once the approve step answers
    // 0000.
    ASSERT_EQ(act(login("0000", "checker1"), entry, "check").code(), "0000");
    const ReplyDoc approved = act(login("0000", "approver1"), entry, "approve");
    ASSERT_EQ(approved.code(), "0000") << approved.msg();
    const auto after = issued(bank, kToday, kToday);
    // Still 2 issued today: one added and one deleted. The new one is listed before the changed
    // one, and it received a number.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].at("bulletin_title"), "新增公告");
    EXPECT_EQ(after[0].at("bulletin_content"), "第一行^第二行");
    EXPECT_FALSE(after[0].at("bulletin_no").empty());
    EXPECT_EQ(after[1].at("bulletin_no"), changed);
    EXPECT_EQ(after[1].at("bulletin_title"), "利率公告（修订）");
    EXPECT_EQ(after[1].at("end_date"), "20260711");
    // In force stays 23 for the same reason: +1 added, −1 deleted.
    EXPECT_EQ(page(bank, "1").body("total"), "23");
}

TEST_F(SandboxBulletin, BatchesThatBreakTheRulesAreRefused) {
    const std::string number = issued(bank, kToday, kToday)[0].at("bulletin_no");
    const std::string fine = "|公告|内容|20260511||20260611||||";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* code;
    };
    // The codes split the checks: 1004 for faults in the file's structure (no line, unknown flag,
    // one number on two lines), 1005 for breaking a content rule.
    const Case cases[] = {
        {"no line", {}, "1004"},
        {"unknown flag", {"3|" + fine}, "1004"},
        {"number twice", {"1|" + number + fine, "2|" + number + fine}, "1004"},
        {"unknown number", {"1|GG99999999" + fine}, "1005"},
        {"empty title", {"0|||内容|20260511||20260611||||"}, "1005"},
        {"end on the issue day", {"0||公告|内容|20260511||20260511||||"}, "1005"},
        {"neither link nor content", {"0||公告||20260511||20260611||||"}, "1005"},
        {"title of another bulletin", {"0||网上银行系统升级维护通知|内容|20260511||20260611||||"}, "1005"},
        {"title twice in the batch", {"0|" + fine, "0|" + fine}, "1005"},
        {"bad date", {"0||公告|内容|2026-05-11||20260611||||"}, "1005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enter(bank, c.lines).code(), c.code) << c.what;
    // Enterprise makers may not enter bulletin batches (2003).
    EXPECT_EQ(enter(login("1001", "maker1"), {"0|" + fine}).code(), "2003") << "enterprise makers";
    EXPECT_EQ(enter(bank, {"0||链接公告||20260511|www.bank.example|20260611||||"}).code(), "0000")
        << "a link alone is enough";
}

} // namespace lxsb::test
