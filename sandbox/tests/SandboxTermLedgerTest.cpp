// The term-deposit trades: the deposits that lie on an account's books ("504006") and moving a
// deposit to another book or taking it off its book ("504003", a workflow trade without rework,
// withdrawal, submission or view steps).
#include "SandboxTestSupport.h"

#include <set>

namespace lxsb::test {

namespace {

// The three values a later workflow action needs to name an entry: the serial number and
// accounting date from the reply head, and the flow number from the reply body, as entryOf reads
// them.
struct Entry {
    std::string serial;
    std::string acdt;
    std::string flowno;
};

// Each test gets its own fixture, and SandboxTest::SetUp starts a fresh in-memory server for it,
// so a change approved in one test is not seen by the next.
class SandboxTermLedger : public SandboxTest {
protected:
    // Every filter field is always sent, empty unless `filters` names it; a call with no filters
    // asks for currency "01" and leaves the name and book filters empty.
    ReplyDoc deposits(const Login& who, const std::string& acno, Fields filters = {}) {
        Fields body = {
            {"acno", acno}, {"cur_code", "01"}, {"acname", ""}, {"as_acno", ""}, {"as_acname", ""}};
        // A filter can only overwrite a field already in the body, and an unknown name is dropped;
        // e.g. {{"cur_code", ""}} clears the currency condition instead of adding a field.
        for (const auto& [name, value] : filters)
            for (auto& field : body)
                if (field.first == name) field.second = value;
        return trade("504006", who, body);
    }
    // Records a failure for any code but "0000" and collects the deposit numbers of the row set
    // without a name; as a set, it ignores row order and repeats in the comparisons.
    std::set<std::string> acctnos(const ReplyDoc& r) {
        EXPECT_EQ(r.code(), "0000") << r.msg();
        std::set<std::string> out;
        for (const Row& row : r.rows())
            out.insert(row.at("acctno"));
        return out;
    }
    // A change of deposit 3101001000000019001 (on "-01-01"); flag "1" moves it to `newBook`.
    ReplyDoc change(const Login& who, const std::string& flag, const std::string& newBook = {},
                    const std::string& oldBook = "310100100000001-01-01",
                    const std::string& acctno = "3101001000000019001") {
        // The old book and its name are always sent; the new book and its name are added only for
        // flag "1", and the flag goes last, so any other flag is sent without a new book.
        Fields body = {{"acno", "310100100000001"},
                       {"cur_code", "01"},
                       {"acctno", acctno},
                       {"ccy", "01"},
                       {"subacct", "0001"},
                       {"old_as_acno", oldBook},
                       {"old_as_acname", "一般资金账簿"}};
        if (flag == "1")
            body.insert(body.end(), {{"new_as_acno", newBook}, {"new_as_acname", "专项资金账簿"}});
        body.push_back({"flag", flag});
        return trade("504003", who, body);
    }
    // Static because it only reads the reply; on a refusal it records a failure but still returns
    // the fields, empty where the reply has none.
    static Entry entryOf(const ReplyDoc& r) {
        EXPECT_EQ(r.code(), "0000") << r.msg();
        return {r.head("serial_no"), r.head("tr_acdt"), r.body("flowno")};
    }
    // Hides the base act so tests can pass an Entry; the base call first asks "000011" for the
    // revision `who` sees, then sends "000020" with it.
    ReplyDoc act(const Login& who, const Entry& e, const std::string& action) {
        return SandboxTest::act(who, e.serial, e.acdt, e.flowno, action);
    }
    // An empty result means `who` is offered no step on any pending change of a deposit.
    std::vector<std::string> todoFuncs(const Login& who) {
        std::vector<std::string> out;
        for (const Row& row : trade("000010", who).rows())
            if (row.at("tr_code") == "504003") out.push_back(row.at("func_code"));
        return out;
    }
};

} // namespace

TEST_F(SandboxTermLedger, DepositsOnBooksAreListedWithTheirFields) {
    const Login bank = login("0000", "maker1");
    const ReplyDoc all = deposits(bank, "310100100000001");
    EXPECT_EQ(acctnos(all), (std::set<std::string>{"3101001000000019001", "3101001000000019002",
                                                   "3101001000000019003", "3101001000000019004"}))
        << "the deposit on no book is left out";
    const std::vector<Row> rows = all.rows();
    const Row& first = rows.at(0);
    // Only the presence of each field on the first row is checked, not its value.
    for (const char* field :
         {"acno",       "cur_code", "acname",    "as_acno",   "as_acname",  "acctno",      "subacct",
          "flag",       "ccy",      "prdcode1",  "customid",  "customname", "term1",       "termtype",
          "trandate",   "crflag",   "strdate",   "duedate",   "intrate",    "floatintflg", "fltrate",
          "amt",        "balance",  "permitlvl", "advwthnum", "strbal",     "totpayint",   "opendate",
          "canceldate", "acctstat", "flag1",     "rollflg"})
        EXPECT_TRUE(first.count(field)) << field;
    EXPECT_EQ(first.at("amt"), "5000000.00");
    bool noticeWithoutDueDate = false;
    // `|=` keeps the flag true once any row has termtype "7" with an empty due date.
    for (const Row& row : rows)
        noticeWithoutDueDate |= row.at("termtype") == "7" && row.at("duedate").empty();
    EXPECT_TRUE(noticeWithoutDueDate);

    EXPECT_EQ(acctnos(deposits(bank, "310100100000001", {{"as_acno", "310100100000001-01-02"}})),
              std::set<std::string>{"3101001000000019003"});
    EXPECT_TRUE(acctnos(deposits(bank, "310100100000001", {{"as_acno", "310100100000001-01"}})).empty())
        << "book numbers match exactly";
    // The book-name filter matches part of a name: exactly one deposit's book name contains this
    // text.
    EXPECT_EQ(acctnos(deposits(bank, "310100100000001", {{"as_acname", "项目"}})),
              std::set<std::string>{"3101001000000019004"});
    // The account-name filter also matches part of a name: this one keeps all four deposits, and
    // an unrelated name keeps none.
    EXPECT_EQ(acctnos(deposits(bank, "310100100000001", {{"acname", "东方精密"}})).size(), 4u);
    EXPECT_TRUE(acctnos(deposits(bank, "310100100000001", {{"acname", "华新"}})).empty());
    // A currency with no deposits gives an empty list, while an empty currency filter drops the
    // condition and all four come back.
    EXPECT_TRUE(acctnos(deposits(bank, "310100100000001", {{"cur_code", "14"}})).empty());
    EXPECT_EQ(acctnos(deposits(bank, "310100100000001", {{"cur_code", ""}})).size(), 4u);
    // An empty account number is refused with "1003" rather than listing anything.
    EXPECT_EQ(deposits(bank, "").code(), "1003");
}

TEST_F(SandboxTermLedger, EnterpriseUsersReachTheirOwnAndAuthorisedAccounts) {
    const Login other = login("1002", "maker2");
    EXPECT_EQ(deposits(other, "310100100000001").code(), "2003");
    EXPECT_EQ(deposits(other, "320100200000001").code(), "0000");
    // An unknown number gets "4001", not the "2003" given for another enterprise's account.
    EXPECT_EQ(deposits(other, "999999999").code(), "4001");
    // Ordinary users are authorised for all but their corporation's last account.
    const Login ordinary = login("1001", "maker1");
    // 310100100000004 is refused and 310100100000002 is listed, in line with the level rule stated
    // above.
    EXPECT_EQ(deposits(ordinary, "310100100000004", {{"cur_code", ""}}).code(), "2003");
    EXPECT_EQ(deposits(ordinary, "310100100000002").code(), "0000");
}

TEST_F(SandboxTermLedger, EntriesAreCheckedAgainstTheRecordAndItsBooks) {
    const Login maker = login("1001", "maker1");
    struct Case {
        const char* what;
        ReplyDoc reply;
        const char* code;
    };
    // The replies are gathered as the array is built, in order. Each case changes one thing from a
    // valid entry. These refusals leave nothing pending, which is why the valid move that follows
    // is accepted.
    const Case cases[] = {
        {"unknown deposit", change(maker, "2", {}, "310100100000001-01-01", "3101001000000019999"), "4001"},
        {"another corporation's", change(login("1002", "maker2"), "2"), "2003"},
        {"no longer on the old book", change(maker, "2", {}, "310100100000001-01-02"), "1005"},
        {"an unknown flag", change(maker, "3"), "1005"},
        {"the same book", change(maker, "1", "310100100000001-01-01"), "1005"},
        {"another account's book", change(maker, "1", "310100100000002-01-02"), "1005"},
        {"a book number without its hyphens", change(maker, "1", "3101001000000010102"), "1005"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reply.code(), c.code) << c.what << ": " << c.reply.msg();
    // This move stays pending, so the next change of the same deposit is refused with "1005", even
    // when it is a cancellation.
    EXPECT_EQ(change(maker, "1", "310100100000001-01-02").code(), "0000");
    const ReplyDoc second = change(maker, "2");
    EXPECT_EQ(second.code(), "1005") << "one trade at a time on a deposit";
    // The message is checked too, so that another "1005" refusal cannot pass for this one.
    EXPECT_NE(second.msg().find("已有待审核的交易"), std::string::npos) << second.msg();
}

TEST_F(SandboxTermLedger, ApprovalMovesOrCancelsAndTheMakerIsOfferedNoStep) {
    const Login maker = login("1001", "maker1");
    const Login checker = login("1001", "checker1");
    const Login approver = login("1001", "approver1");
    const Login bank = login("0000", "maker1");

    const Entry move = entryOf(change(maker, "1", "310100100000001-01-02"));
    EXPECT_TRUE(todoFuncs(maker).empty()) << "no withdrawal is offered";
    EXPECT_EQ(act(maker, move, "withdraw").code(), "2003");
    const ReplyDoc details = trade("000011", maker, {{"serial_no", move.serial}, {"tr_acdt", move.acdt}});
    EXPECT_EQ(details.body("func_code"), "") << "no view function is named";
    // The step is offered to the checker as "514003" and, only after the check, to the approver as
    // "524003".
    EXPECT_EQ(todoFuncs(checker), std::vector<std::string>{"514003"});
    ASSERT_EQ(act(checker, move, "check").code(), "0000");
    EXPECT_EQ(todoFuncs(approver), std::vector<std::string>{"524003"});
    ASSERT_EQ(act(approver, move, "approve").code(), "0000");
    // Approval moves the deposit: it now lists under book "-01-02".
    EXPECT_TRUE(acctnos(deposits(bank, "310100100000001", {{"as_acno", "310100100000001-01-02"}}))
                    .count("3101001000000019001"));

    // A returned cancellation waits for nobody and blocks nothing.
    const Entry returned = entryOf(change(maker, "2", {}, "310100100000001-01-02", "3101001000000019001"));
    // The cancellation starts from "-01-02" because the approved move put the deposit there. Once
    // the checker returns it with "uncheck", the maker has no rework row, and a new cancellation
    // is accepted at once.
    ASSERT_EQ(act(checker, returned, "uncheck").code(), "0000");
    EXPECT_TRUE(todoFuncs(maker).empty()) << "no rework is offered";
    const Entry cancel = entryOf(change(maker, "2", {}, "310100100000001-01-02", "3101001000000019001"));
    ASSERT_EQ(act(checker, cancel, "check").code(), "0000");
    ASSERT_EQ(act(approver, cancel, "approve").code(), "0000");
    // Once approved, the cancellation takes the deposit off its book, so the listing leaves it out
    // like the deposit on no book.
    EXPECT_FALSE(acctnos(deposits(bank, "310100100000001")).count("3101001000000019001"));
}

} // namespace lxsb::test
