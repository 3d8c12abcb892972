// The reconciliation trades: signing and release of accounts, issued balances and their
// confirmation, results, and the transaction details of an account.
// The server's clock stands at 2026-05-11, so balances are issued for 202511 to 202604.
#include "SandboxTestSupport.h"
#include "Text.h"

#include <cmath>
#include <set>

namespace lxsb::test {

namespace {

// The three keys of an entered trade (head serial_no, tr_acdt and body flowno) that every later
// workflow action needs.
struct Entry {
    std::string serial;
    std::string acdt;
    std::string flowno;
};

// Parses a money field with std::stod, which throws if the text does not begin with a number.
// Detail rows are compared as doubles.
double amount(const Row& row, const char* field) {
    return std::stod(row.at(field));
}

class SandboxReconcile : public SandboxTest {
protected:
    // Enters a signing ("585004") or release ("585005") of the rows "acno|cur" for a corporation.
    ReplyDoc enterSigning(const Login& who, const std::string& trCode, const std::string& corp,
                          const std::vector<std::string>& rows, const std::string& fileName = "sign.dat") {
        // The file has the header ACNO|CUR_CODE|, then one "acno|cur|" line per row, each ending
        // in CRLF. It is converted to GBK before upload. Callers pass another fileName when
        // entering a second batch.
        std::string file = "ACNO|CUR_CODE|\r\n";
        for (const std::string& row : rows)
            file += row + "|\r\n";
        const ReplyDoc up = upload(who, fileName, utf8ToGbk(file));
        EXPECT_EQ(up.code(), "0000") << up.msg();
        return trade(trCode, who,
                     {{"org_code", ""}, {"zpm_corp_no", corp}, {"reserved4", ""}, {"file_name", fileName}},
                     "1");
    }
    // A refused entry is recorded as a failure, but the three keys are returned anyway.
    static Entry entryOf(const ReplyDoc& r) {
        EXPECT_EQ(r.code(), "0000") << r.msg();
        return {r.head("serial_no"), r.head("tr_acdt"), r.body("flowno")};
    }
    ReplyDoc act(const Login& who, const Entry& e, const std::string& action) {
        return SandboxTest::act(who, e.serial, e.acdt, e.flowno, action);
    }
    // Check and approval from the to-do lists, which offer the checker's code first.
    void approve(const Login& checker, const Login& approver, const Entry& e, const std::string& checkCode) {
        EXPECT_EQ(todoFunc(checker, e.serial), checkCode);
        ASSERT_EQ(act(checker, e, "check").code(), "0000");
        const ReplyDoc r = act(approver, e, "approve");
        ASSERT_EQ(r.code(), "0000") << r.msg();
        EXPECT_EQ(r.head("jnl_stat"), "9");
    }
    // Returns the func_code that trade 000010 lists for this serial, or an empty string if the
    // serial is not listed.
    std::string todoFunc(const Login& who, const std::string& serial) {
        for (const Row& row : trade("000010", who).rows())
            if (row.at("serial_no") == serial) return row.at("func_code");
        return {};
    }
    // Signed accounts as "acno|cur" strings in a set, so comparisons ignore order.
    std::set<std::string> signedRows(const Login& who, const std::string& corp) {
        std::set<std::string> out;
        for (const Row& row : trade("585010", who, {{"zpm_corp_no", corp}}).rows())
            out.insert(row.at("acno") + "|" + row.at("cur_code"));
        return out;
    }
    // For a rework, the original serial, date and flowno come first, followed by the confirmation
    // fields. Cause is sent with its surrounding spaces, and the results check expects them back
    // unchanged.
    ReplyDoc confirm(const Login& who, const std::string& account, const std::string& month,
                     const std::string& isTrue, const std::string& diff, const std::string& cur,
                     const Entry* rework = nullptr) {
        Fields body;
        if (rework)
            body = {
                {"org_serial_no", rework->serial}, {"org_tr_acdt", rework->acdt}, {"flowno", rework->flowno}};
        const Fields fields = {{"account", account}, {"month", month},      {"istrue", isTrue},
                               {"diffvalue", diff},  {"Cause", " 未达账 "}, {"coinkind", cur}};
        body.insert(body.end(), fields.begin(), fields.end());
        return trade("585007", who, body);
    }
    // Every field is always sent, with a default date range. A filter replaces the value of the
    // field with the same name; a filter whose name is not in the list has no effect.
    ReplyDoc details(const Login& who, const std::string& acno, const std::string& cur, Fields filters = {}) {
        Fields body = {
            {"acno", acno},           {"cur_code", cur}, {"tr_type", ""}, {"start_date", "20260401"},
            {"end_date", "20260430"}, {"serial_no", ""}, {"cert_no", ""}, {"start_amt", ""},
            {"end_amt", ""},          {"opp_acno", ""}};
        for (const auto& [name, value] : filters)
            for (auto& field : body)
                if (field.first == name) field.second = value;
        return trade("585001", who, body);
    }
};

} // namespace

TEST_F(SandboxReconcile, CodeTablesAndAccountFlagsTheFormsRelyOn) {
    // A login with an empty Login also returns code tables under "codes"; each row is indexed here
    // by table and code.
    const ReplyDoc r =
        trade("000001", {}, {{"corp_code", "1004"}, {"user_code", "maker1"}, {"password", "123456"}});
    std::map<std::string, std::map<std::string, std::string>> codes;
    for (const Row& row : r.rows("codes"))
        codes[row.at("table")][row.at("code")] = row.at("text");
    // Tables 660 and 59 must hold exactly these two codes. The other tables only need to be
    // non-empty.
    EXPECT_EQ(codes["660"], (std::map<std::string, std::string>{{"0", "相符"}, {"1", "不符"}}));
    EXPECT_EQ(codes["59"], (std::map<std::string, std::string>{{"0", "未处理"}, {"1", "已处理"}}));
    for (const char* table : {"12", "34", "60", "10", "11", "33", "97", "108", "109"})
        EXPECT_FALSE(codes[table].empty()) << table;

    // "200018" rows carry the flags the detail query's account list checks: the signed account
    // has position 7 of zpm_kindsflag and position 2 (query) of limit_type.
    const Login maker{r.head("session_id"), "1004", "maker1"};
    std::set<std::string> reconcilable;
    // Indexes 6 and 1 are the seventh and second positions. Only account 440100400000001 in
    // currency 01 has both flags, and the signing list from 585010 agrees.
    for (const Row& row : trade("200018", maker, {{"zpm_corp_no", ""}}).rows())
        if (row.at("zpm_kindsflag")[6] == '1' && row.at("limit_type")[1] == '1')
            reconcilable.insert(row.at("acno") + "|" + row.at("cur_code"));
    EXPECT_EQ(reconcilable, std::set<std::string>{"440100400000001|01"});
    EXPECT_EQ(signedRows(maker, ""), reconcilable);
}

TEST_F(SandboxReconcile, LookUpForSigningRefusesWhatCannotBeSigned) {
    const Login bank = login("0000", "maker1");
    // Looking up a signable account returns its currency, 14 for this one.
    const ReplyDoc ok = trade("585011", bank, {{"zpm_corp_no", "1002"}, {"acno", "320100200000003"}});
    ASSERT_EQ(ok.code(), "0000") << ok.msg();
    EXPECT_EQ(ok.body("cur_code"), "14");

    struct Case {
        const char* corp;
        const char* acno;
        const char* code;
        const char* msg;
    };
    // The refusals: an unknown account gives 4001, an account of another corporation or one
    // already signed gives 1005, and an empty corporation gives 1003. Each message is checked
    // exactly.
    const Case cases[] = {
        {"1002", "999999", "4001", "账户【999999】不存在！"},
        {"1002", "310100100000003", "1005", "账户【310100100000003】不属于该企业！"},
        {"1002", "320100200000001", "1005", "账户【320100200000001】已签约电子对账，不能重复签约！"},
        {"", "320100200000002", "1003", "企业号不能为空！"},
    };
    for (const Case& c : cases) {
        const ReplyDoc r = trade("585011", bank, {{"zpm_corp_no", c.corp}, {"acno", c.acno}});
        EXPECT_EQ(r.code(), c.code) << c.acno;
        EXPECT_EQ(r.msg(), c.msg);
    }
    // An enterprise user looks up its own corporation's accounts only.
    const Login other = login("1001", "maker2");
    // maker2 of 1001 asking about 1002 is refused with 2003.
    EXPECT_EQ(trade("585011", other, {{"zpm_corp_no", "1002"}, {"acno", "320100200000002"}}).code(), "2003");
}

TEST_F(SandboxReconcile, SigningAndReleaseTakeEffectOnApproval) {
    const Login maker = login("0000", "maker1");
    const Login checker = login("0000", "checker1");
    const Login approver = login("0000", "approver1");
    // Corporation 1002 starts with account 320100200000001 signed in currencies 01 and 13.
    const std::set<std::string> before = signedRows(maker, "1002");
    EXPECT_EQ(before, (std::set<std::string>{"320100200000001|01", "320100200000001|13"}));

    // Entries naming accounts that cannot be signed are refused.
    EXPECT_EQ(enterSigning(maker, "585004", "1002", {"320100200000002|01", "320100200000001|01"}).code(),
              "1005");
    EXPECT_EQ(enterSigning(maker, "585004", "1002", {"310100100000003|01"}).code(), "1005");
    EXPECT_EQ(enterSigning(maker, "585004", "1002", {"320100200000002|01", "320100200000002|01"}).code(),
              "1004");
    EXPECT_EQ(enterSigning(maker, "585005", "1002", {"320100200000002|01"}).code(), "1005");

    // Two signing entries can be open at once. The second repeats 320100200000003|14 and uses its
    // own file name.
    const Entry sign =
        entryOf(enterSigning(maker, "585004", "1002", {"320100200000002|01", "320100200000003|14"}));
    const Entry twice = entryOf(enterSigning(maker, "585004", "1002", {"320100200000003|14"}, "again.dat"));
    EXPECT_EQ(signedRows(maker, "1002"), before) << "nothing changes before the approval";
    // The checker is offered 585104 for a signing and 585105 for a release. Approval adds both
    // listed rows.
    approve(checker, approver, sign, "585104");
    EXPECT_EQ(signedRows(maker, "1002"), (std::set<std::string>{"320100200000001|01", "320100200000001|13",
                                                                "320100200000002|01", "320100200000003|14"}));
    // The second batch names an account signed meanwhile: its approval is refused, it stays put.
    ASSERT_EQ(act(checker, twice, "check").code(), "0000");
    const ReplyDoc refused = act(approver, twice, "approve");
    EXPECT_EQ(refused.code(), "1005");
    // The refused entry stays on the approver's to-do list, now offered as 585204.
    EXPECT_EQ(todoFunc(approver, twice.serial), "585204");

    // The enterprise sees the change in its own look-ups.
    const Login corpUser = login("1002", "manager");
    // An empty Fields body still returns the login corporation's accounts. The newly signed
    // account shows the flag at position 6.
    for (const Row& row : trade("200018", corpUser, {}).rows())
        if (row.at("acno") == "320100200000002") {
            EXPECT_EQ(row.at("zpm_kindsflag")[6], '1');
        }

    const Entry release =
        entryOf(enterSigning(maker, "585005", "1002", {"320100200000001|13"}, "release.dat"));
    approve(checker, approver, release, "585105");
    // Release removes only currency 13 of 320100200000001; its currency 01 stays signed.
    EXPECT_EQ(signedRows(maker, "1002"),
              (std::set<std::string>{"320100200000001|01", "320100200000002|01", "320100200000003|14"}));
}

TEST_F(SandboxReconcile, ConfirmationTurnsTheIssuedBalanceIntoAResult) {
    const Login maker = login("1002", "maker1");
    const Login checker = login("1002", "checker1");
    const Login approver = login("1002", "approver1");

    // An account held in two currencies has two balances; the oldest months are confirmed.
    const ReplyDoc issued = trade("585006", maker, {{"account", "320100200000001"}, {"month", "202604"}});
    ASSERT_EQ(issued.rows().size(), 2u) << issued.text;
    EXPECT_EQ(issued.rows()[0].at("coinkind"), "01");
    EXPECT_EQ(issued.rows()[1].at("coinkind"), "13");
    EXPECT_TRUE(trade("585006", maker, {{"account", "320100200000001"}, {"month", "202511"}}).rows().empty());
    const std::vector<Row> seeded =
        trade("585008", maker, {{"account", "320100200000001"}, {"month", "202512"}}).rows();
    ASSERT_EQ(seeded.size(), 2u);
    EXPECT_EQ(seeded[0].at("istrue"), "1");
    EXPECT_EQ(seeded[0].at("diffvalue"), "1500.00");
    EXPECT_EQ(seeded[0].at("processed"), "0");

    // The issued balance is the month's closing balance of the account's transactions.
    const std::vector<Row> april = details(maker, "320100200000001", "01").rows();
    ASSERT_FALSE(april.empty());
    // The issued balance for currency 01 equals the balance on the last detail row of that month.
    EXPECT_EQ(issued.rows()[0].at("balance"), april.back().at("balance"));

    const Entry entry = entryOf(confirm(maker, "320100200000001", "202604", "1", "12.50", "01"));
    // For a confirmation, the checker's to-do code is 585107; after the check, the approver's is
    // 585207.
    EXPECT_EQ(todoFunc(checker, entry.serial), "585107");
    struct Refusal {
        const char* month;
        const char* isTrue;
        const char* diff;
        const char* cur;
    };
    // All of these are refused with 1005 because the month or currency is already in use, or the
    // values break the result rules. A bank login and another enterprise's login are refused with
    // 2003.
    for (const Refusal& c : {Refusal{"202604", "0", "0.00", "01"},    // pending already
                             Refusal{"202511", "0", "0.00", "01"},    // confirmed already
                             Refusal{"202605", "0", "0.00", "01"},    // not issued
                             Refusal{"202604", "0", "3.00", "13"},    // agreeing with a difference
                             Refusal{"202604", "2", "0.00", "13"}}) { // no such result
        const ReplyDoc r = confirm(maker, "320100200000001", c.month, c.isTrue, c.diff, c.cur);
        EXPECT_EQ(r.code(), "1005") << c.month << " " << c.isTrue << " " << r.msg();
    }
    EXPECT_EQ(confirm(login("0000", "maker1"), "320100200000001", "202604", "0", "0.00", "13").code(),
              "2003");
    EXPECT_EQ(confirm(login("1001", "maker1"), "320100200000001", "202604", "0", "0.00", "13").code(),
              "2003");

    ASSERT_EQ(act(checker, entry, "check").code(), "0000");
    EXPECT_EQ(todoFunc(approver, entry.serial), "585207");
    ASSERT_EQ(act(approver, entry, "approve").code(), "0000");
    // After approval, currency 01 leaves the issued list. Its result keeps the entered diff, the
    // cause with its spaces, processed "0", and the issued balance.
    const ReplyDoc left = trade("585006", maker, {{"account", "320100200000001"}, {"month", "202604"}});
    ASSERT_EQ(left.rows().size(), 1u);
    EXPECT_EQ(left.rows()[0].at("coinkind"), "13");
    const std::vector<Row> results =
        trade("585008", maker, {{"account", "320100200000001"}, {"month", "202604"}}).rows();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].at("istrue"), "1");
    EXPECT_EQ(results[0].at("diffvalue"), "12.50");
    EXPECT_EQ(results[0].at("cause"), " 未达账 ");
    EXPECT_EQ(results[0].at("processed"), "0");
    EXPECT_EQ(results[0].at("balance"), issued.rows()[0].at("balance"));

    // A returned confirmation reworked without a currency keeps the one it was entered with.
    const Entry other = entryOf(confirm(maker, "320100200000001", "202604", "0", "0.00", "13"));
    // uncheck sends the entry back for rework. The rework reuses the original keys, sends an empty
    // currency, and is accepted. After approval both currencies have results, and nothing for that
    // month is still issued.
    ASSERT_EQ(act(checker, other, "uncheck").code(), "0000");
    EXPECT_EQ(confirm(maker, "320100200000001", "202604", "1", "-8.00", "", &other).code(), "0000");
    ASSERT_EQ(act(checker, other, "check").code(), "0000");
    ASSERT_EQ(act(approver, other, "approve").code(), "0000");
    const std::vector<Row> after =
        trade("585008", maker, {{"account", "320100200000001"}, {"month", "202604"}}).rows();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].at("coinkind"), "13");
    EXPECT_EQ(after[1].at("diffvalue"), "-8.00");
    EXPECT_TRUE(trade("585006", maker, {{"account", "320100200000001"}, {"month", "202604"}}).rows().empty());
}

TEST_F(SandboxReconcile, TransactionDetailsAddUpAndFilter) {
    const Login maker = login("1001", "maker2");
    const ReplyDoc all = details(maker, "310100100000001", "01");
    ASSERT_EQ(all.code(), "0000") << all.msg();
    EXPECT_EQ(all.body("acname"), "上海东方精密机械有限公司");
    const std::vector<Row> rows = all.rows();
    ASSERT_GE(rows.size(), 20u);
    // Each detail row has 39 fields.
    EXPECT_EQ(rows[0].size(), 39u) << "every field the detail grid binds";
    bool fees = false;
    bool receipts = false;
    bool payments = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_GE(r.at("tr_acdt"), "20260401");
        EXPECT_LE(r.at("tr_acdt"), "20260430");
        EXPECT_EQ(r.at("cur_code"), "01");
        const double rcv = amount(r, "rcvamt");
        const double pay = amount(r, "payamt");
        const double fee = amount(r, "fee_amt");
        // amt must equal rcvamt plus payamt exactly. crdr_flag is "C" when rcvamt is positive and
        // "D" otherwise.
        EXPECT_EQ(amount(r, "amt"), rcv + pay);
        EXPECT_EQ(r.at("crdr_flag"), rcv > 0 ? "C" : "D");
        // Each row's balance must equal the previous row's balance plus receipt, minus payment and
        // fee, within 0.001. For example, 1000.00 + 0 − 200.00 − 5.00 = 795.00. The first row has
        // no predecessor, so the check starts at the second row.
        if (i > 0) {
            EXPECT_NEAR(amount(rows[i - 1], "balance") + rcv - pay - fee, amount(r, "balance"), 0.001)
                << r.at("serial_no");
        }
        fees |= fee > 0;
        receipts |= rcv > 0;
        payments |= pay > 0;
    }
    // The seeded April data must contain fees, receipts and payments, so every term of the sum
    // above is exercised.
    EXPECT_TRUE(fees && receipts && payments);
    // The seeded months: several months of transactions before the accounting date.
    EXPECT_FALSE(
        details(maker, "310100100000001", "01", {{"start_date", "20251001"}, {"end_date", "20251031"}})
            .rows()
            .empty());

    // Picks the middle row. Its full serial_no finds exactly that row, while the first ten
    // characters find nothing. cert_no is tried only when the row has one.
    const Row& pick = rows[rows.size() / 2];
    auto count = [&](Fields filters) {
        return details(maker, "310100100000001", "01", std::move(filters)).rows();
    };
    EXPECT_EQ(count({{"serial_no", pick.at("serial_no")}}).size(), 1u);
    EXPECT_TRUE(count({{"serial_no", pick.at("serial_no").substr(0, 10)}}).empty())
        << "serial filter is exact";
    if (!pick.at("cert_no").empty()) {
        EXPECT_EQ(count({{"cert_no", pick.at("cert_no")}}).size(), 1u);
    }

    // Counts the expected matches locally: amounts within the inclusive bounds, and counterpart
    // names containing the fragment.
    std::size_t inRange = 0;
    std::size_t withName = 0;
    for (const Row& r : rows) {
        inRange += amount(r, "amt") >= 1000 && amount(r, "amt") <= 50000;
        withName += r.at("opp_acname").find("鑫达") != std::string::npos;
    }
    EXPECT_EQ(count({{"start_amt", "1000.00"}, {"end_amt", "50000.00"}}).size(), inRange);
    // Bounds of 0.00 to 0.00 apply no amount filter at all.
    EXPECT_EQ(count({{"start_amt", "0.00"}, {"end_amt", "0.00"}}).size(), rows.size())
        << "zero bounds nothing";
    const std::vector<Row> named = count({{"opp_acno", "鑫达"}});
    EXPECT_EQ(named.size(), withName);
    // opp_acno matches either the counterpart's name fragment or its full number, and both give
    // the same count.
    EXPECT_EQ(count({{"opp_acno", "31001520300050012345"}}).size(), withName)
        << "the same counterpart by number";

    // Enterprise users see their own accounts; ordinary users only those authorised to them.
    EXPECT_EQ(details(maker, "320100200000001", "01").code(), "2003");
    EXPECT_EQ(details(login("1001", "maker1"), "310100100000004", "38").code(), "2003");
    EXPECT_EQ(details(maker, "310100100000001", "01", {{"start_amt", "abc"}}).code(), "1005");
}

} // namespace lxsb::test
