/*
 * Drives the adjust and cancel form through the fixture's channel and dialogs. Each test opens the
 * form for a function code with a record, answers the submit question, and then checks three
 * things: the "504003" request body, the dialog log, and whether the form closes. The review test
 * feeds a sent request's XML back as a trade, so the check and approve codes refill the form from
 * it. Every test works on account "310100100000001".
 */
#include "TermLedgerSupport.h"

using namespace lxtest;

namespace {

class TermLedgerAppendTest : public TermLedgerFixture {
public:
    // The books of the account are staged after the base SetUp, so the "200102" look-up the adjust
    // form sends on opening finds two books.
    void SetUp() override {
        TermLedgerFixture::SetUp();
        books(QStringLiteral("310100100000001"));
    }
    // Submits with Yes to the question; returns the request sent.
    const SentRequest* submit(TfrmLogAccTimeApartmentAccAppend* form) {
        // Exactly one Yes is queued for the confirmation question. The returned request is the
        // latest "504003" one, and callers assert it is not null before using it.
        dialogs.answers = {lxfw::IdYes};
        form->tbnSubmit->click();
        return channel.last(QStringLiteral("504003"));
    }
    // Each test gets its own copy of the fixture's record. openAppend is given its address as the
    // caller data.
    TLogAccTimeApartmentSubAccInfo info = record();
};

} // namespace

// Adjustment (5040032, akInput). The record's fields are shown read-only, and only the new book
// can be edited. The new book is offered from the account's own books. The form starts unmodified
// even though it was filled from the record.
TEST_F(TermLedgerAppendTest, AnAdjustmentSendsTheRecordAndTheNewBookThenCloses) {
    TfrmLogAccTimeApartmentAccAppend* form = openAppend("5040032", &info);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->DockSiteCaption(), QStringLiteral("多级账簿定期信息维护 - 调整"));
    EXPECT_EQ(form->activeControl(), form->edtAccNo);
    // Entry 0 of the currency list is the all-currencies item with an empty value. The record's
    // currency "01" selects the RMB item.
    EXPECT_EQ(form->cbbCurrType->itemText(0), QStringLiteral("全  部"));
    EXPECT_EQ(form->cbbCurrType->itemValue(0), QString());
    EXPECT_EQ(form->cbbCurrType->text(), QStringLiteral("人民币"));
    EXPECT_EQ(form->edtAccBookCode->text(), QStringLiteral("310100100000001-01-01"));
    for (lxui::Control* fixed : std::initializer_list<lxui::Control*>{
             form->edtAccNo, form->cbbCurrType, form->edtTimeAcc, form->edtSumCode, form->edtAccBookCode})
        EXPECT_TRUE(fixed->readOnly()) << fixed->name().toStdString();
    EXPECT_FALSE(form->edtNewAsAccNo->readOnly());
    ASSERT_EQ(form->edtNewAsAccNo->Count(), 2) << "the account's books, no accounts";
    EXPECT_EQ(form->edtNewAsAccNo->entries()[0].code, QStringLiteral("310100100000001-01-01"));
    // The look-up sends the account and its currency, with an empty as_acno.
    EXPECT_EQ(channel.last(QStringLiteral("200102"))->body,
              (Fields{{"acno", "310100100000001"}, {"cur_code", "01"}, {"as_acno", ""}}));
    EXPECT_FALSE(form->Modified);

    // The book is chosen and the submission clicked at once: the name is filled on the way.
    form->edtNewAsAccNo->setFocus();
    // A book is chosen and submit clicked while focus is still on the select. The sent
    // new_as_acname shows that the name is filled as the select is left during the click.
    ASSERT_TRUE(form->edtNewAsAccNo->userChoose(1));
    // The success reply is staged before the click. Its serial number must appear in the
    // information box after the question.
    channel.succeed(QStringLiteral("504003"), QStringLiteral("20150316000012"));
    const SentRequest* sent = submit(form);
    ASSERT_NE(sent, nullptr) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(sent->trCode, QStringLiteral("504003"));
    // The old_* fields come from the record and the new_* fields from entry 1 of the look-up. flag
    // "1" marks an adjustment.
    EXPECT_EQ(sent->body, (Fields{{"acno", "310100100000001"},
                                  {"cur_code", "01"},
                                  {"acctno", "3101001000000019001"},
                                  {"ccy", "14"},
                                  {"subacct", "0001"},
                                  {"old_as_acno", "310100100000001-01-01"},
                                  {"old_as_acname", "一般资金账簿"},
                                  {"new_as_acno", "310100100000001-01-02"},
                                  {"new_as_acname", "专项资金账簿"},
                                  {"flag", "1"}}));
    EXPECT_EQ(dialogs.log(), (QStringList{"question: 您确定要提交该交易吗？",
                                          "information: 多级账簿定期信息调整交易提交成功！\r\n"
                                          "交易流水号：20150316000012"}));
    // A successful entry queues no to-do refresh. The form is gone only after the message loop has
    // run.
    EXPECT_TRUE(host.todoRefreshes.empty());
    processMessages();
    EXPECT_FALSE(isAlive(form));
}

// Cancellation (5040031, akRemove). The four new-book controls are hidden and no book look-up is
// sent. The body stops at old_as_acname followed by flag "2", with no new_* fields.
TEST_F(TermLedgerAppendTest, ACancellationHidesTheNewBookAndSendsFlagTwo) {
    TfrmLogAccTimeApartmentAccAppend* form = openAppend("5040031", &info);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->DockSiteCaption(), QStringLiteral("多级账簿定期信息维护 - 注销"));
    for (lxui::Control* hidden : std::initializer_list<lxui::Control*>{
             form->lblNewAsAccNo, form->edtNewAsAccNo, form->lblNewAsAccName, form->edtNewAsAccName})
        EXPECT_FALSE(hidden->visible()) << hidden->name().toStdString();
    EXPECT_TRUE(channel.sent(QStringLiteral("200102")).empty()) << "no books are looked up";
    channel.succeed(QStringLiteral("504003"), QStringLiteral("20150316000013"));
    const SentRequest* sent = submit(form);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->trCode, QStringLiteral("504003"));
    EXPECT_EQ(sent->fieldNames(), (QStringList{"acno", "cur_code", "acctno", "ccy", "subacct", "old_as_acno",
                                               "old_as_acname", "flag"}));
    EXPECT_EQ(sent->field(QStringLiteral("flag")), QStringLiteral("2"));
    EXPECT_EQ(dialogs.boxes.back().text,
              QStringLiteral("多级账簿定期信息注销交易提交成功！\r\n交易流水号：20150316000013"));
    processMessages();
    EXPECT_FALSE(isAlive(form));
}

// Checks run in order. An empty new book stops with focus on the select. Once a book is chosen,
// its name fills on leaving. A name made only of blanks then fails as empty, with focus on the
// name. Neither attempt sends "504003".
TEST_F(TermLedgerAppendTest, ChecksNameTheMissingBookThenItsName) {
    TfrmLogAccTimeApartmentAccAppend* form = openAppend("5040032", &info);
    submit(form);
    EXPECT_EQ(dialogs.log(), QStringList{"information: 账簿号不能为空！"});
    EXPECT_EQ(form->activeControl(), form->edtNewAsAccNo);

    form->edtNewAsAccNo->userChoose(0);
    form->edtNewAsAccName->setFocus();
    EXPECT_EQ(form->edtNewAsAccName->text(), QStringLiteral("一般资金账簿"));
    form->edtNewAsAccName->userReplaceText(QStringLiteral("  "));
    dialogs.clear();
    submit(form);
    EXPECT_EQ(dialogs.log(), QStringList{"information: 账簿名不能为空！"});
    EXPECT_EQ(form->activeControl(), form->edtNewAsAccName);
    EXPECT_TRUE(channel.sent(QStringLiteral("504003")).empty());
}

// A refused "504003" (server code "1005") gives the question and then an error box. Busy is
// cleared and both new-book fields keep what was entered.
TEST_F(TermLedgerAppendTest, ARefusedSubmissionKeepsTheInputAndClosingNeverAsks) {
    TfrmLogAccTimeApartmentAccAppend* form = openAppend("5040032", &info);
    form->edtNewAsAccNo->setFocus();
    form->edtNewAsAccNo->userChoose(1);
    channel.refuse(QStringLiteral("504003"), QStringLiteral("1005"),
                   QStringLiteral("新账簿不能与原账簿相同！"));
    submit(form);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].kind, Box::Error);
    EXPECT_FALSE(form->Busy);
    EXPECT_EQ(form->edtNewAsAccNo->text(), QStringLiteral("310100100000001-01-02"));
    EXPECT_EQ(form->edtNewAsAccName->text(), QStringLiteral("专项资金账簿"));

    // While Busy is set, Close leaves the form alive even after the message loop. Once Busy is
    // cleared, Close frees it without asking, although the chosen book was never sent.
    form->Busy = true;
    form->tbnClose->click();
    processMessages();
    EXPECT_TRUE(isAlive(form)) << "a running operation keeps the form";
    form->Busy = false;
    dialogs.clear();
    form->tbnClose->click(); // unsent input: no question
    processMessages();
    EXPECT_FALSE(isAlive(form));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
}

// This runs for both login kinds. A refused "200102" shows exactly one error box and leaves the
// new-book select empty rather than filled with accounts, so submitting stops at the empty-book
// check.
TEST_F(TermLedgerAppendTest, AFailedBookLookUpOffersNothingAsANewBook) {
    for (bool bankSide : {false, true}) {
        SCOPED_TRACE(bankSide);
        loginAs(bankSide);
        dialogs.clear();
        channel.refuse(QStringLiteral("200102"), QStringLiteral("4001"), QStringLiteral("账户不存在"));
        TfrmLogAccTimeApartmentAccAppend* form = openAppend("5040032", &info);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->edtNewAsAccNo->Count(), 0) << "no account is left in the book list";
        ASSERT_EQ(dialogs.texts(Box::Error).size(), 1);
        dialogs.clear();
        submit(form);
        EXPECT_EQ(dialogs.log(), QStringList{"information: 账簿号不能为空！"});
    }
}

// Each entry is submitted and its sent XML is saved as a trade for the matching review code:
// 514003 after the adjust, 524003 after the cancel. The review form is then opened from that
// trade.
TEST_F(TermLedgerAppendTest, ReviewsAreRefilledFromTheSavedRequest) {
    struct Case {
        const char* entry;
        const char* review;
        bool newBookShown;
    };
    for (const Case& c : {Case{"5040032", "514003", true}, Case{"5040031", "524003", false}}) {
        SCOPED_TRACE(c.entry);
        TfrmLogAccTimeApartmentAccAppend* entry = openAppend(c.entry, &info);
        if (entry->edtNewAsAccNo->visible()) {
            entry->edtNewAsAccNo->setFocus();
            entry->edtNewAsAccNo->userChoose(1);
        }
        channel.succeed(QStringLiteral("504003"));
        const SentRequest* sent = submit(entry);
        ASSERT_NE(sent, nullptr);
        TTradeSerialInfo saved = trade(QString::fromLatin1(c.review), QString::fromUtf8(sent->xml));
        TfrmLogAccTimeApartmentAccAppend* review = openAppend(c.review, &saved);
        ASSERT_NE(review, nullptr);
        // fireTimers runs whatever the review form scheduled on opening. The fields are checked
        // only afterwards, and the form must still be alive.
        fireTimers();
        ASSERT_TRUE(isAlive(review)) << dialogs.log().join('\n').toStdString();
        // The fields come from the saved request, and the term currency "14" shows as US dollars.
        // The new book appears only for the adjust case. The inputs are read-only and Submit is
        // hidden.
        EXPECT_EQ(review->edtTimeAcc->text(), QStringLiteral("3101001000000019001"));
        EXPECT_EQ(review->cbbTimeCurr->text(), QStringLiteral("美元"));
        EXPECT_EQ(review->edtAccBookCode->text(), QStringLiteral("310100100000001-01-01"));
        EXPECT_EQ(review->edtNewAsAccNo->visible(), c.newBookShown);
        EXPECT_EQ(review->lblNewAsAccName->visible(), c.newBookShown);
        if (c.newBookShown) {
            EXPECT_EQ(review->edtNewAsAccName->text(), QStringLiteral("专项资金账簿"));
        }
        EXPECT_TRUE(review->edtNewAsAccNo->readOnly());
        EXPECT_FALSE(review->tbnSubmit->visible());
    }
}
