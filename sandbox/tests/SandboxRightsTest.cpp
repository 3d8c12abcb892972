// The rights table: every code the server serves has its row, and each row's rule holds against
// the logins, enterprises, user levels and account limits of the demo data.
#include "Rights.h"
#include "SandboxTestSupport.h"
#include "TradeRegistry.h"

#include <set>

namespace lxsb::test {

class SandboxRights : public SandboxTest {};

TEST_F(SandboxRights, EveryServedCodeFollowsItsRow) {
    TradeRegistry registry;
    registerAllTrades(registry);
    const Login bank = login("0000", "maker1");
    const Login ordinary = login("1001", "maker1"); // level "0": all but the enterprise's last account
    const Login privileged = login("1001", "manager");

    // An account of 1001 that its ordinary maker is not authorised for.
    const ReplyDoc entry =
        trade("000001", {}, {{"corp_code", "1001"}, {"user_code", "maker1"}, {"password", "123456"}});
    std::set<std::string> authorised;
    for (const Row& row : entry.rows("auth_account"))
        authorised.insert(row.at("acno"));
    std::string unauthorised;
    for (const Row& row : entry.rows("corp_account"))
        if (!authorised.count(row.at("acno"))) unauthorised = row.at("acno");
    ASSERT_FALSE(unauthorised.empty());
    const std::string otherEnterprise = "320100200000001"; // 1002
    const std::string bankInternal = "9010000000000001";

    const std::vector<std::string> codes = registry.codes();
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        const TradeRight* right = findRight(code);
        ASSERT_NE(right, nullptr) << "a served code without a row";
        if (!registry.find(code)->needsSession) continue; // the login itself
        if (right->logins == Logins::BankOnly) {
            EXPECT_EQ(trade(code, ordinary).code(), "2003");
        }
        if (right->logins == Logins::EnterpriseOnly) {
            EXPECT_EQ(trade(code, bank).code(), "2003");
        }
        if (!right->accountField || right->logins == Logins::BankOnly) continue;
        auto naming = [&](const Login& who, const std::string& acno) {
            return trade(code, who, {{right->accountField, acno}}).code();
        };
        EXPECT_EQ(naming(ordinary, otherEnterprise), "2003");
        if (right->bankAccounts) {
            EXPECT_NE(naming(ordinary, bankInternal), "2003");
        } else {
            EXPECT_EQ(naming(ordinary, bankInternal), "2003");
        }
        if (right->limitFlag > 0) {
            EXPECT_EQ(naming(ordinary, unauthorised), "2003");
            EXPECT_NE(naming(privileged, unauthorised), "2003");
        }
        if (right->logins == Logins::Any) {
            EXPECT_NE(naming(bank, otherEnterprise), "2003");
        }
    }
    for (const TradeRight* row = rightsBegin(); row != rightsEnd(); ++row)
        EXPECT_NE(registry.find(row->code), nullptr) << row->code << ": a row without a served code";
}

// "808020": an enterprise learns its own account names and the bank's internal ones only.
TEST_F(SandboxRights, HostAccountNamesStayWithinTheEnterprise) {
    const Login firm = login("1001", "maker1");
    EXPECT_EQ(trade("808020", firm, {{"acno", "310100100000001"}}).code(), "0000");
    EXPECT_EQ(trade("808020", firm, {{"acno", "9010000000000007"}}).body("acname"),
              "委托存款-上海东方精密机械有限公司研发中心");
    const ReplyDoc other = trade("808020", firm, {{"acno", "320100200000001"}});
    EXPECT_EQ(other.code(), "2003");
    EXPECT_EQ(other.body("acname"), "");
    EXPECT_EQ(trade("808020", login("0000", "maker1"), {{"acno", "320100200000001"}}).code(), "0000");
}

} // namespace lxsb::test
