// Choosers and account look-ups, for bank-side and enterprise-side sessions.
#include "SandboxTestSupport.h"

#include <algorithm>

namespace lxsb::test {

namespace {

// Collects one field from every row in reply order. The comparisons below therefore check the
// order of the values as well as which values are present.
std::vector<std::string> column(const std::vector<Row>& rows, const std::string& field) {
    std::vector<std::string> out;
    for (const Row& row : rows)
        out.push_back(row.at(field));
    return out;
}

using Strings = std::vector<std::string>;

// Logs in two sessions before each test, both as maker1: bank under corporation 0000 and firm
// under corporation 1001. The tests compare what each side is given.
class SandboxLookup : public SandboxTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so both logins go through a fixture that has already been
        // set up.
        SandboxTest::SetUp();
        bank = login("0000", "maker1");
        firm = login("1001", "maker1");
    }
    Login bank, firm;
};

} // namespace

TEST_F(SandboxLookup, CorporationChooserIsForTheBankSideOnly) {
    const ReplyDoc all = trade("000030", bank);
    ASSERT_EQ(all.code(), "0000") << all.msg();
    // The bank session gets every corporation, in this order.
    EXPECT_EQ(column(all.rows(), "corp_code"), (Strings{"1001", "1002", "1003", "1004"}));
    EXPECT_EQ(all.rows()[0].at("corp_name"), "上海东方精密机械有限公司");
    EXPECT_EQ(all.rows()[0].at("organ_code"), "73291045-6");

    // corp_name filters on part of the name: this fragment matches only corporation 1002.
    EXPECT_EQ(column(trade("000030", bank, {{"corp_name", "纺织"}}).rows(), "corp_code"), Strings{"1002"});
    // The same chooser called from an enterprise session is refused with 2003.
    EXPECT_EQ(trade("000030", firm).code(), "2003");
}

TEST_F(SandboxLookup, AccountChooserFiltersAndKeepsEnterprisesToTheirOwnAccounts) {
    const ReplyDoc ofCorp = trade("000031", bank, {{"corp_code", "1002"}});
    // There is one row per account and currency, so account 320100200000001 appears twice, with
    // currencies 01 and 13.
    EXPECT_EQ(column(ofCorp.rows(), "acno"),
              (Strings{"320100200000001", "320100200000001", "320100200000002", "320100200000003"}));
    EXPECT_EQ(column(ofCorp.rows(), "cur_code"), (Strings{"01", "13", "01", "14"}));

    const ReplyDoc dollars = trade("000031", bank, {{"cur_code", "14"}});
    EXPECT_EQ(dollars.rows().size(), 4u);
    // acno matches any part of the number and combines with cur_code. Here "0300000" occurs inside
    // 330100300000001, and cur_code 01 leaves only that row. The row names its corporation, 1003.
    const ReplyDoc byPart = trade("000031", bank, {{"acno", "0300000"}, {"cur_code", "01"}});
    EXPECT_EQ(column(byPart.rows(), "acno"), Strings{"330100300000001"});
    EXPECT_EQ(byPart.rows()[0].at("zpm_corp_no"), "1003");

    // Without filters, firm gets only its own corporation's five rows. Naming another corporation
    // is refused outright, not just filtered to nothing.
    EXPECT_EQ(trade("000031", firm).rows().size(), 5u);
    EXPECT_EQ(trade("000031", firm, {{"corp_code", "1002"}}).code(), "2003");
}

TEST_F(SandboxLookup, AccountsOfCorporationsByNumber) {
    // Fields sent empty, such as corp_list and cur_code, do not narrow the result, so the account
    // comes back in both of its currencies.
    const ReplyDoc r = trade(
        "200014", bank, {{"corp_list", ""}, {"acno", "310100100000001"}, {"acname", ""}, {"cur_code", ""}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    ASSERT_EQ(r.rows().size(), 2u);
    EXPECT_EQ(column(r.rows(), "cur_code"), (Strings{"01", "14"}));
    EXPECT_EQ(r.rows()[0].at("acname"), "上海东方精密机械有限公司");
    EXPECT_EQ(r.rows()[0].at("zpm_kindsflag"), "111000100");

    EXPECT_EQ(trade("200014", bank, {{"acno", "310100100000001"}, {"cur_code", "14"}}).rows().size(), 1u);
    // The pipe-separated corp_list limits rows to the corporations it names. This account carries
    // corporation 1001's name, so the result is empty.
    EXPECT_EQ(trade("200014", bank, {{"corp_list", "1002|1003"}, {"acno", "310100100000001"}}).rows().size(),
              0u);
    // An unknown number gives an empty list, not an error code.
    EXPECT_EQ(trade("200014", bank, {{"acno", "999"}}).rows().size(), 0u);
    // An enterprise sees only its own accounts.
    const Login other = login("1002", "maker1");
    EXPECT_EQ(trade("200014", other, {{"acno", "310100100000001"}}).rows().size(), 0u);
}

TEST_F(SandboxLookup, AccountsOfTheLoginsCorporation) {
    const ReplyDoc r =
        trade("200018", firm, {{"zpm_corp_no", "1001"}, {"acno", ""}, {"acname", ""}, {"cur_code", "01"}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    EXPECT_EQ(column(r.rows(), "acno"), (Strings{"310100100000001", "310100100000002", "310100100000003"}));
    for (const Row& row : r.rows()) {
        // The flag strings have fixed lengths, 9 and 8 characters. The reconciliation tests read
        // single positions from them.
        EXPECT_EQ(row.at("zpm_kindsflag").size(), 9u);
        EXPECT_EQ(row.at("limit_type").size(), 8u);
    }
    // An enterprise asking for another corporation's accounts is refused with 2003.
    EXPECT_EQ(trade("200018", firm, {{"zpm_corp_no", "1002"}}).code(), "2003");
    // The bank's own accounts are its internal accounts.
    EXPECT_EQ(trade("200018", bank).rows().size(), 8u);
}

TEST_F(SandboxLookup, HostAccountNameLookUp) {
    // Internal host accounts are found as well; this one's name is a prefix joined to the
    // corporation's name.
    const ReplyDoc internal = trade("808020", firm, {{"acno", "9010000000000002"}, {"cur_code", "01"}});
    ASSERT_EQ(internal.code(), "0000") << internal.msg();
    EXPECT_EQ(internal.body("acname"), "委托贷款-上海东方精密机械有限公司");

    const ReplyDoc missing = trade("808020", firm, {{"acno", "123"}, {"cur_code", "01"}});
    EXPECT_EQ(missing.code(), "4001");
    EXPECT_EQ(missing.msg(), "账户【123】不存在！");
    // The look-up matches number and currency together, so the same number under currency 14 is
    // not found.
    EXPECT_EQ(trade("808020", firm, {{"acno", "9010000000000002"}, {"cur_code", "14"}}).code(), "4001");
    // Leaving acno out gives 1003, which is a different code from the one for an unknown account.
    EXPECT_EQ(trade("808020", firm, {{"cur_code", "01"}}).code(), "1003");
}

TEST_F(SandboxLookup, SubAccountBooksOfAnAccount) {
    const ReplyDoc r =
        trade("200102", bank, {{"acno", "310100100000002"}, {"cur_code", "01"}, {"as_acno", ""}});
    ASSERT_EQ(r.code(), "0000") << r.msg();
    // The books come back in this order. Each as_acno is the account number followed by two
    // two-digit suffixes.
    EXPECT_EQ(column(r.rows(), "as_acname"), (Strings{"一般资金账簿", "专项资金账簿", "项目资金账簿"}));
    EXPECT_EQ(r.rows()[0].at("as_acno"), "310100100000002-01-01");

    // firm belongs to 1001, the corporation that owns this account, so it sees the same three
    // books. A session of 1002 gets an empty list rather than a refusal code.
    EXPECT_EQ(trade("200102", firm, {{"acno", "310100100000002"}, {"cur_code", "01"}}).rows().size(), 3u);
    const Login other = login("1002", "maker1");
    EXPECT_EQ(trade("200102", other, {{"acno", "310100100000002"}, {"cur_code", "01"}}).rows().size(), 0u);
    // An account and currency with no books also returns an empty list.
    EXPECT_EQ(trade("200102", bank, {{"acno", "310100100000004"}, {"cur_code", "38"}}).rows().size(), 0u);
}

} // namespace lxsb::test
