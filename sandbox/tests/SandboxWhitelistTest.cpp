// The whitelist trades: the rows of a collection group and their maintenance through the
// workflow, and the host look-up of account names the edit dialog uses.
#include "SandboxTestSupport.h"
#include "Text.h"

namespace lxsb::test {

namespace {

// Seven field names, in file order; enter sends field_num "7" to match.
const std::string kHeader = "OPER_FLAG|ACNO|ACNAME|IN_C_ACNO|IN_C_ACNAME|IN_D_ACNO|IN_D_ACNAME|\r\n";
// Account and name of the row most cases maintain, each closed by '|'. A case puts an operation
// flag before it and the four pair fields after it.
const std::string kResearch = "310100100000002|上海东方精密机械有限公司研发中心|";
// The approval test expects exactly these deposit and loan numbers on the research row afterwards;
// the refusal cases each alter one part of them.
const std::string kPairNew = "9010000000000007|委托存款-上海东方精密机械有限公司研发中心|9010000000000008|"
                             "委托贷款-上海东方精密机械有限公司研发中心|";

class SandboxWhitelist : public SandboxTest {
protected:
    // login needs the server that the base SetUp starts, so the base call must come first.
    void SetUp() override {
        SandboxTest::SetUp();
        firm = login("1001", "maker1");
    }
    // Enters a maintenance of the group of `acno` in "01" with the data lines (without line ends).
    ReplyDoc enter(const Login& who, const std::string& acno, const std::vector<std::string>& lines,
                   Fields rework = {}, std::string recordNum = {}) {
        // Builds the CRLF file and uploads it in GBK, so trade can put that upload's digest in the
        // head. record_num defaults to the line count; e.g. one line gives "1".
        std::string file = kHeader;
        for (const std::string& line : lines)
            file += line + "\r\n";
        // A new name per call gives each entry its own upload and its own entry in digests_.
        const std::string name = "wl" + std::to_string(++files_) + ".dat";
        EXPECT_EQ(upload(who, name, utf8ToGbk(file)).code(), "0000");
        // Rework fields, if any, come first and the maintenance fields follow them.
        Fields body = std::move(rework);
        const Fields fields = {{"acno", acno},
                               {"cur_code", "01"},
                               {"record_num", recordNum.empty() ? std::to_string(lines.size()) : recordNum},
                               {"field_num", "7"},
                               {"file_name", name}};
        body.insert(body.end(), fields.begin(), fields.end());
        // fileFlag "1" makes trade look up the digest stored for file_name.
        return trade("504051", who, body, "1");
    }
    // Maps each row's account to "deposit/loan" numbers; a row with neither number shows as "/".
    std::map<std::string, std::string> pairs(const Login& who, const std::string& acno) {
        std::map<std::string, std::string> out;
        const ReplyDoc r = trade("504050", who, {{"acno", acno}, {"cur_code", "01"}});
        EXPECT_EQ(r.code(), "0000") << r.msg();
        for (const Row& row : r.rows())
            out[row.at("acno")] = row.at("in_c_acno") + "/" + row.at("in_d_acno");
        return out;
    }
    // Takes serial and date from the head and the flow number from the body of the entry reply.
    ReplyDoc act(const Login& who, const ReplyDoc& entry, const std::string& action) {
        return SandboxTest::act(who, entry.head("serial_no"), entry.head("tr_acdt"), entry.body("flowno"),
                                action);
    }
    Login firm;
    int files_ = 0;
};

} // namespace

TEST_F(SandboxWhitelist, TheGroupOfAnAccountListsItsOwnRowFirst) {
    const ReplyDoc r = trade("504050", firm, {{"acno", "310100100000001"}, {"cur_code", "01"}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    EXPECT_EQ(r.body("acname"), "上海东方精密机械有限公司");
    const auto rows = r.rows();
    // In "01" the group of 310100100000001 has three rows; in "14" it has only its own row, with a
    // gather type of its own.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("acno"), "310100100000001");
    EXPECT_EQ(rows[0].at("gather_type"), "V");
    EXPECT_EQ(rows[0].at("consign_flag"), "1");
    EXPECT_EQ(rows[0].at("in_c_acname"), "委托存款-上海东方精密机械有限公司");
    EXPECT_EQ(rows[0].at("in_d_acno"), "9010000000000002");
    EXPECT_EQ(rows[0].at("sales_rat"), "0.05");
    EXPECT_EQ(rows[0].at("rest_rat"), "0.07");
    EXPECT_EQ(rows[0].at("stamp_rat"), "0.0005");
    EXPECT_EQ(rows[1].at("acno"), "310100100000002");
    EXPECT_EQ(rows[1].at("gather_type"), "1");
    EXPECT_EQ(rows[1].at("in_c_acno"), "");
    EXPECT_EQ(rows[2].at("acno"), "310100100000003");
    EXPECT_EQ(rows[0].size(), 28u) << "every field of a whitelist row";

    const ReplyDoc usd = trade("504050", firm, {{"acno", "310100100000001"}, {"cur_code", "14"}});
    ASSERT_EQ(usd.rows().size(), 1u);
    EXPECT_EQ(usd.rows()[0].at("gather_type"), "0");

    const ReplyDoc other = trade("504050", firm, {{"acno", "320100200000001"}, {"cur_code", "01"}});
    EXPECT_EQ(other.code(), "2003");
    EXPECT_EQ(other.msg(), "无权查询其他企业的账户！");
    const Login bank = login("0000", "maker1");
    // A bank login reads the other enterprise's group, which has two rows.
    EXPECT_EQ(trade("504050", bank, {{"acno", "320100200000001"}, {"cur_code", "01"}}).rows().size(), 2u);
}

TEST_F(SandboxWhitelist, AMaintenanceTakesEffectOnApproval) {
    const ReplyDoc entry = enter(firm, "310100100000001", {"1|" + kResearch + kPairNew});
    ASSERT_EQ(entry.code(), "0000") << entry.msg();
    EXPECT_EQ(entry.head("jnl_stat"), "1");
    EXPECT_EQ(pairs(firm, "310100100000001")["310100100000002"], "/") << "nothing changes before approval";

    // While the first maintenance is pending, a second one on the same group is refused, whatever
    // its content.
    const ReplyDoc second =
        enter(firm, "310100100000001", {"1|310100100000003|上海东方精密机械有限公司工资专户|||||"});
    EXPECT_EQ(second.code(), "1005");
    EXPECT_NE(second.msg().find("已有处理中的内部委存委贷维护交易"), std::string::npos) << second.msg();

    // Check, then approve; only after approval do the pairs in "504050" change.
    ASSERT_EQ(act(login("1001", "checker1"), entry, "check").code(), "0000");
    const ReplyDoc approved = act(login("1001", "approver1"), entry, "approve");
    ASSERT_EQ(approved.code(), "0000") << approved.msg();
    EXPECT_EQ(approved.head("jnl_stat"), "9");
    const auto after = pairs(firm, "310100100000001");
    EXPECT_EQ(after.at("310100100000002"), "9010000000000007/9010000000000008");
    // A row not named in the file keeps its pairs.
    EXPECT_EQ(after.at("310100100000001"), "9010000000000001/9010000000000002");
}

TEST_F(SandboxWhitelist, MaintenancesThatBreakTheRulesAreRefused) {
    const std::string research = "1|" + kResearch;
    struct Case {
        const char* what;
        std::string acno;
        std::vector<std::string> lines;
        std::string recordNum;
        const char* code;
    };
    // An empty recordNum lets enter count the lines. The first two cases set counts on purpose:
    // "0" with no line, and "2" with one line.
    const Case cases[] = {
        {"no data line", "310100100000001", {}, "0", "1004"},
        {"record count differs", "310100100000001", {research + "||||"}, "2", "1004"},
        {"account without entrusted loans", "310100100000002", {research + "||||"}, "", "1005"},
        {"another enterprise's account", "320100200000001", {"1|320100200000002|x|||||"}, "", "2003"},
        {"operation flag", "310100100000001", {"0|" + kResearch + "||||"}, "", "1004"},
        {"row outside the group", "310100100000001", {"1|330100300000001|x|||||"}, "", "1005"},
        {"one number only",
         "310100100000001",
         {research + "9010000000000007|委托存款-上海东方精密机械有限公司研发中心|||"},
         "",
         "1005"},
        {"not an internal account",
         "310100100000001",
         {research + "310100100000003|上海东方精密机械有限公司工资专户|9010000000000008|"
                     "委托贷款-上海东方精密机械有限公司研发中心|"},
         "",
         "1005"},
        {"names differ from the host's",
         "310100100000001",
         {research + "9010000000000007|研发中心|9010000000000008|委托贷款-上海东方精密机械有限公司研发中心|"},
         "",
         "1005"},
        {"numbers equal",
         "310100100000001",
         {research + "9010000000000007|委托存款-上海东方精密机械有限公司研发中心|9010000000000007|"
                     "委托存款-上海东方精密机械有限公司研发中心|"},
         "",
         "1005"},
        {"attached to another row",
         "310100100000001",
         {research + "9010000000000001|委托存款-上海东方精密机械有限公司|9010000000000008|"
                     "委托贷款-上海东方精密机械有限公司研发中心|"},
         "",
         "1005"},
    };
    // Each case is a separate upload and entry; a refused entry leaves nothing pending, since the
    // final valid entry is accepted.
    for (const Case& c : cases) {
        const ReplyDoc r = enter(firm, c.acno, c.lines, {}, c.recordNum);
        EXPECT_EQ(r.code(), c.code) << c.what << ": " << r.msg();
    }
    // Moving a pair from one row to another in one maintenance is allowed.
    const ReplyDoc moved =
        enter(firm, "310100100000001",
              {"1|310100100000001|上海东方精密机械有限公司|||||",
               research + "9010000000000001|委托存款-上海东方精密机械有限公司|9010000000000002|"
                          "委托贷款-上海东方精密机械有限公司|"});
    // The first line clears the pairs of 310100100000001 and the second gives them to the research
    // row. The "attached to another row" refusal judges the file as a whole, not line by line.
    EXPECT_EQ(moved.code(), "0000") << moved.msg();
}

// "808020" answers an enterprise for internal numbers and its own accounts, refuses another
// enterprise's account, and answers a bank login for that account.
TEST_F(SandboxWhitelist, HostNamesReachEnterprisesForInternalAndOwnAccountsOnly) {
    EXPECT_EQ(trade("808020", firm, {{"acno", "9010000000000007"}, {"cur_code", "01"}}).body("acname"),
              "委托存款-上海东方精密机械有限公司研发中心");
    EXPECT_EQ(trade("808020", firm, {{"acno", "310100100000002"}, {"cur_code", "01"}}).code(), "0000");
    const ReplyDoc other = trade("808020", firm, {{"acno", "320100200000001"}, {"cur_code", "01"}});
    EXPECT_EQ(other.code(), "2003");
    const Login bank = login("0000", "maker1");
    EXPECT_EQ(trade("808020", bank, {{"acno", "320100200000001"}, {"cur_code", "01"}}).code(), "0000");
}

} // namespace lxsb::test
