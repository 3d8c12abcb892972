/*
 * Drives the balance list and the confirmation through the test kit. SetUp installs the package,
 * code tables, function names and a scripted 585010 reply with one signed account. Each test then
 * scripts the channel, clicks toolbar items, and checks the sent requests, dialog log, grid text
 * and printer output. The list tests cover the month range, preselection, the bank side, start-up
 * failure and the link; the confirmation tests cover the agreement rules, sent fields, closing and
 * refilling from saved requests.
 */
#include "LxFormAccBalCheckEdit.h"
#include "LxFormBankCheckAccount.h"

#include <LxTestkit.h>

using namespace lxtest;

namespace {

class ReconcileTest : public LxTestEnvironment {
public:
    // The 660 and 59 tables give the result and processing texts in the result list, and jnl_stat
    // gives the status shown after a submit. The default single signed account makes the list
    // preselect it.
    void SetUp() override {
        LxTestEnvironment::SetUp();
        host.packages.push_back(LoadModule);
        addCodes(QStringLiteral("660"), {{QStringLiteral("0"), QStringLiteral("相符")},
                                         {QStringLiteral("1"), QStringLiteral("不符")}});
        addCodes(QStringLiteral("59"), {{QStringLiteral("0"), QStringLiteral("未处理")},
                                        {QStringLiteral("1"), QStringLiteral("已处理")}});
        addCodes(QStringLiteral("jnl_stat"), {{QStringLiteral("1"), QStringLiteral("待复核")}});
        addFunction(QStringLiteral("585006"), QStringLiteral("余额对账发起"));
        addFunction(QStringLiteral("585008"), QStringLiteral("余额对账结果"));
        addFunction(QStringLiteral("585007"), QStringLiteral("余额对账回签"));
        signedAccounts({"6222000011"});
    }
    void signedAccounts(std::initializer_list<const char*> accounts) {
        // Rewrites the 585010 reply the list reads at start-up; each account becomes one row
        // carrying acno and acname.
        ScriptedReply& reply = channel.succeed(QStringLiteral("585010"));
        reply.rows.clear();
        for (const char* account : accounts)
            reply.rows.push_back({{"acno", account}, {"acname", "基本户"}});
    }
    void issuedBalances() {
        // Two rows for the same account in different currencies. The first balance, 1234567.891,
        // displays as 1,234,567.89; the second carries -20.5 in currency 14.
        channel.succeed(QStringLiteral("585006")).rows = {
            {{"ACNO", "6222000011"}, {"balance", "1234567.891"}, {"coinkind", "01"}},
            {{"ACNO", "6222000011"}, {"balance", "-20.5"}, {"coinkind", "14"}}};
    }
    TfrmBankCheckAccount* openList(const char* code) {
        return open<TfrmBankCheckAccount>(LoadModule, QString::fromLatin1(code));
    }
    TAccBalCheckEdit* openConfirmation(const char* code, void* callerData) {
        return open<TAccBalCheckEdit>(LoadModule, QString::fromLatin1(code), callerData);
    }
};

// Flattens the month combo into text=value strings so that one comparison checks both.
QStringList monthItems(const lxui::ComboBox* combo) {
    QStringList items;
    for (const auto& item : combo->items())
        items << item.text + QLatin1Char('=') + item.value;
    return items;
}

} // namespace

TEST_F(ReconcileTest, OnlyTheServedCodesOpenForms) {
    // 585010 and 585011 are sent but not served, and the trailing space and lower-case letter show
    // that matching is exact. Each returns no form and sets the result to 0.
    for (const char* code : {"585010", "585011", "585006 ", "585007e"}) {
        int result = 1;
        EXPECT_EQ(openFunction(LoadModule, QString::fromLatin1(code), nullptr, &result), nullptr) << code;
        EXPECT_EQ(result, 0);
    }
    // 26 is the number of codes in the package's code string.
    EXPECT_EQ(QString::fromLatin1(LxPackageComments()).split(QLatin1Char('|')).size(), 26);
}

TEST_F(ReconcileTest, TheListOffersTheFiveMonthsBeforeTheAccountingMonth) {
    // An accounting date of 2015-01-20 gives the five months before it, crossing into 2014: 201412
    // down to 201408, with the newest selected.
    config.AccountingDate = QDateTime(QDate(2015, 1, 20), QTime(0, 0));
    TfrmBankCheckAccount* form = openList("585006");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(monthItems(form->cbbCheckMonth), (QStringList{"201412=201412", "201411=201411", "201410=201410",
                                                            "201409=201409", "201408=201408"}));
    EXPECT_EQ(form->cbbCheckMonth->itemIndex(), 0);
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("6222000011"))
        << "the only signed account is preselected";
    EXPECT_EQ(form->activeControl(), form->edtAccNo);
    // The start-up look-up is keyed only by the logged-in corporation code.
    EXPECT_EQ(channel.last(QStringLiteral("585010"))->body,
              (std::vector<std::pair<QString, QString>>{{"zpm_corp_no", "1001"}}));

    issuedBalances();
    form->tbnQuery->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    // The query sends the chosen account and the selected month as account and month.
    EXPECT_EQ(channel.last(QStringLiteral("585006"))->body,
              (std::vector<std::pair<QString, QString>>{{"account", "6222000011"}, {"month", "201412"}}));
    ASSERT_EQ(form->grdList->rowCount(), 2);
    EXPECT_EQ(form->grdList->displayText(form->colBalance, 0), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(form->grdList->displayText(form->colOperate, 0), QStringLiteral("回  签"));
    EXPECT_EQ(form->grdList->footerText(form->colAccNo), QStringLiteral("记录数:2"));
}

TEST_F(ReconcileTest, SeveralAccountsLeaveTheChoiceToThePerson) {
    // With two signed accounts nothing is preselected, and a query without a choice is refused
    // before any trade is sent.
    signedAccounts({"6222000011", "6222-00022"});
    TfrmBankCheckAccount* form = openList("585006");
    EXPECT_EQ(form->edtAccNo->text(), QString());
    ASSERT_EQ(form->edtAccNo->Count(), 2);
    EXPECT_EQ(form->edtAccNo->entries()[1].code, QStringLiteral("6222-00022"))
        << "codes name the account to the server as they are";
    form->tbnQuery->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请先选择账号！"});
}

TEST_F(ReconcileTest, ABankSideListStartsEmptyAndCannotQuery) {
    // On the bank side no look-up runs, so the code list is empty. Typed text is not a chosen
    // entry, so the query is refused and focus returns to the account.
    loginAs(true);
    TfrmBankCheckAccount* form = openList("585006");
    EXPECT_EQ(form->edtAccNo->Count(), 0);
    EXPECT_TRUE(channel.requests.empty()) << "no start-up look-up for the bank";
    form->edtAccNo->typeText(QStringLiteral("6222000011"));
    form->tbnQuery->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请先选择账号！"});
    EXPECT_EQ(form->activeControl(), form->edtAccNo);
}

TEST_F(ReconcileTest, AFailedStartUpLookUpClosesTheList) {
    // A fresh channel drops SetUp's successful 585010 script, so only the refusal answers.
    channel = FakeTradeChannel{};
    channel.refuse(QStringLiteral("585010"), QStringLiteral("3001"), QStringLiteral("企业未签约"));
    TfrmBankCheckAccount* form = openList("585006");
    ASSERT_NE(form, nullptr);
    // The close is deferred: the form is gone only after timers fire and messages are processed.
    // The error joins the form's init message with the trade failure text.
    fireTimers();
    processMessages();
    EXPECT_FALSE(isAlive(form));
    EXPECT_EQ(dialogs.log(), QStringList{"error: 初始化余额对账发起窗体出错！ | "
                                         "交易处理失败！\r\n错误代码：3001\r\n错误信息：企业未签约"});
}

TEST_F(ReconcileTest, TheLinkHandsTheCurrentConditionsAndTheRowToTheConfirmation) {
    // The clicked row, index 1, supplies the balance -20.5 and currency 14. The account comes from
    // the selection made after the query, 6222000099.
    signedAccounts({"6222000011", "6222000099"});
    TfrmBankCheckAccount* list = openList("585006");
    list->edtAccNo->userChoose(0);
    issuedBalances();
    list->tbnQuery->click();
    // The conditions change after the query; the rows stay.
    list->edtAccNo->userChoose(1);
    list->cbbCheckMonth->userSelect(2);
    ASSERT_TRUE(list->grdList->userClickCell(list->colOperate->index(), 1));

    ASSERT_EQ(host.loadedCodes, std::vector<QString>{QStringLiteral("585007")});
    TAccBalCheckEdit* edit = AccBalCheckEdit.get();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->ActionKind(), akNew);
    EXPECT_EQ(edit->edtAccNo->text(), QStringLiteral("6222000099"));
    EXPECT_EQ(edit->edtCheckMonth->text(), QStringLiteral("201412"));
    EXPECT_EQ(edit->edtBalance->value(), -20.5);
    EXPECT_EQ(edit->edtBalance->displayText(), QStringLiteral("-20.50"));
    EXPECT_EQ(edit->CheckAccountInfo.CurrCode, QStringLiteral("14"));
    list->CheckAccountInfo.AccNo = QStringLiteral("changed");
    EXPECT_EQ(edit->CheckAccountInfo.AccNo, QStringLiteral("6222000099"))
        << "the confirmation keeps its own copy";

    list->grdList->userClickCell(list->colAccNo->index(), 0); // any other cell opens nothing
    EXPECT_EQ(host.loadedCodes.size(), 1u);
}

TEST_F(ReconcileTest, TheResultListNeverShowsTheLinkWhateverIsStored) {
    // Opening 585008 twice gives two forms, and the global pointer holds the newer one.
    TfrmBankCheckAccount* first = openList("585008");
    TfrmBankCheckAccount* second = openList("585008");
    EXPECT_NE(first, second);
    EXPECT_EQ(frmBankCheckAccount.get(), second);
    // The column chooser is scripted to tick every column, yet a list opened afterwards still
    // hides the operate link and the currency code column.
    dialogs.columnScript = [](std::vector<lxfw::ColumnChoice>& columns) {
        for (auto& column : columns)
            column.visible = true;
        return true;
    };
    second->tbnDisplay->click();
    TfrmBankCheckAccount* third = openList("585008");
    QStringList shown;
    for (auto* column : third->grdList->shownColumns())
        shown << column->name();
    EXPECT_EQ(shown, (QStringList{"colAccNo", "colCurrName", "colCheckMonth", "colBalance", "colCheckResult",
                                  "colDifference", "colReason", "colHandleInfo"}));
    // istrue 1 and processed 0 appear as the texts that SetUp registered in the 660 and 59 tables.
    channel.succeed(QStringLiteral("585008")).rows = {{{"acno", "6222000011"},
                                                       {"month", "201502"},
                                                       {"balance", "10"},
                                                       {"istrue", "1"},
                                                       {"diffvalue", "2.5"},
                                                       {"cause", "未达账"},
                                                       {"processed", "0"}}};
    third->tbnQuery->click();
    EXPECT_EQ(third->grdList->cell(third->colCheckResult, 0), QStringLiteral("不符"));
    EXPECT_EQ(third->grdList->cell(third->colHandleInfo, 0), QStringLiteral("未处理"));
    // The result list sends its own function code as the trade code.
    EXPECT_EQ(channel.last(QStringLiteral("585008"))->trCode, QStringLiteral("585008"));
}

TEST_F(ReconcileTest, PrintingUsesTheTitleAndTheTwoConditions) {
    TfrmBankCheckAccount* form = openList("585006");
    issuedBalances();
    form->tbnQuery->click();
    // Printing after a query gives one report with the fixed title, and the account and month
    // conditions as label/value pairs.
    form->tbnPrint->click();
    ASSERT_EQ(printer.reports.size(), 1u);
    EXPECT_EQ(printer.reports[0].title, QStringLiteral("余额对账信息表"));
    ASSERT_EQ(printer.reports[0].variables.size(), 2u);
    EXPECT_EQ(printer.reports[0].variables[0].Name, QStringLiteral("账    号:"));
    EXPECT_EQ(printer.reports[0].variables[0].Value, QStringLiteral("6222000011"));
    EXPECT_EQ(printer.reports[0].variables[1].Name, QStringLiteral("对账月份:"));
    EXPECT_EQ(printer.reports[0].variables[1].Value, QStringLiteral("201502"));
}

TEST_F(ReconcileTest, AgreeingResetsTheDifferenceAndTheReason) {
    // Record fields in declaration order: account, currency, name, month and a balance of 100.
    TCheckAccountInfo record{QStringLiteral("6222000011"), QStringLiteral("01"), QString(),
                             QStringLiteral("201502"), 100};
    TAccBalCheckEdit* form = openConfirmation("585007", &record);
    ASSERT_NE(form, nullptr);
    // The result starts unchosen at index -1, with focus on it and the balance read-only.
    EXPECT_EQ(form->cbbCheckResult->itemIndex(), -1);
    EXPECT_EQ(form->activeControl(), form->cbbCheckResult);
    EXPECT_TRUE(form->edtBalance->readOnly());
    form->cbbCheckResult->userSelect(1); // 不符
    form->edtDifference->typeText(QStringLiteral("12.5"));
    form->edtDiffReason->typeText(QStringLiteral("未达账"));
    // Choosing agreement disables the difference and reason and resets them to 0 and empty.
    // Switching back to disagreement re-enables them without restoring the typed reason.
    form->cbbCheckResult->userSelect(0); // 相符
    EXPECT_FALSE(form->edtDifference->enabled());
    EXPECT_FALSE(form->edtDiffReason->enabled());
    EXPECT_EQ(form->edtDifference->value(), 0);
    EXPECT_EQ(form->edtDiffReason->text(), QString());
    form->cbbCheckResult->userSelect(1);
    EXPECT_TRUE(form->edtDifference->enabled());
    EXPECT_TRUE(form->edtDiffReason->enabled());
    EXPECT_EQ(form->edtDiffReason->text(), QString());
}

TEST_F(ReconcileTest, DisagreeingWithoutADifferenceSendsZeroAndTheUntrimmedTexts) {
    // The account carries spaces on both sides and reaches the request body unchanged.
    TCheckAccountInfo record{QStringLiteral(" 6222000011 "), QStringLiteral("01"), QString(),
                             QStringLiteral("201502"), 100};
    TAccBalCheckEdit* form = openConfirmation("585007", &record);
    form->cbbCheckResult->userSelect(1);
    // The scripted reply supplies a serial number and status 1, which the success message shows
    // through the jnl_stat table.
    channel.succeed(QStringLiteral("585007"), QStringLiteral("20150316000001"), QStringLiteral("1"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("585007"));
    ASSERT_NE(sent, nullptr);
    // With no difference typed, diffvalue goes as 0.00 and Cause as empty; coinkind comes from the
    // record.
    EXPECT_EQ(sent->body, (std::vector<std::pair<QString, QString>>{{"account", " 6222000011 "},
                                                                    {"month", "201502"},
                                                                    {"istrue", "1"},
                                                                    {"diffvalue", "0.00"},
                                                                    {"Cause", ""},
                                                                    {"coinkind", "01"}}));
    EXPECT_EQ(sent->head.at(QStringLiteral("file_flag")), QStringLiteral("0"));
    EXPECT_EQ(
        dialogs.log(),
        (QStringList{"question: 您确定要提交该交易吗？",
                     "information: 余额对账回签提交成功！\r\n\r\n流水号：20150316000001，交易状态：待复核"}));
    // The successful confirmation closes only once pending messages run.
    processMessages();
    EXPECT_FALSE(isAlive(form)) << "a successful confirmation closes";
}

TEST_F(ReconcileTest, WithoutARecordTheConfirmationIsEmptyButCanBeSubmitted) {
    // A null record leaves the fields empty and the balance at 0; submission waits only for a
    // chosen result.
    TAccBalCheckEdit* form = openConfirmation("585007", nullptr);
    EXPECT_EQ(form->edtAccNo->text(), QString());
    EXPECT_EQ(form->edtBalance->value(), 0);
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请先选择对账结果！"});
    form->cbbCheckResult->userSelect(0);
    channel.succeed(QStringLiteral("585007"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(channel.sent(QStringLiteral("585007")).size(), 1u);
}

TEST_F(ReconcileTest, OnlyAChangedResultMakesClosingAsk) {
    TCheckAccountInfo record;
    TAccBalCheckEdit* form = openConfirmation("585007", &record);
    // Choosing a result and then clearing it with setItemIndex(-1) still counts as a change, while
    // typing only a reason in the second form does not.
    form->cbbCheckResult->userSelect(1);
    form->cbbCheckResult->setItemIndex(-1);
    TAccBalCheckEdit* other = openConfirmation("585007", &record);
    other->edtDiffReason->typeText(QStringLiteral("只写了原因"));
    other->tbnClose->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << "typing a reason alone does not ask";
    // Cancelling the question keeps the changed form open.
    dialogs.answers = {lxfw::IdCancel};
    form->tbnClose->click();
    processMessages();
    EXPECT_EQ(dialogs.log(), QStringList{"questionEx: 数据已经改变，是否提交？"});
    EXPECT_TRUE(isAlive(form));
    EXPECT_FALSE(isAlive(other));
}

TEST_F(ReconcileTest, AReworkedAgreementKeepsDifferenceAndReasonClosed) {
    TCheckAccountInfo record{QStringLiteral("6222000011"), QStringLiteral("01"), QString(),
                             QStringLiteral("201502"), 10};
    TAccBalCheckEdit* maker = openConfirmation("585007", &record);
    maker->cbbCheckResult->userSelect(0);
    channel.succeed(QStringLiteral("585007"));
    dialogs.answers = {lxfw::IdYes};
    maker->tbnSubmit->click();
    TTradeSerialInfo trade;
    trade.SerialNo = QStringLiteral("S1");
    trade.SavedRequest = QString::fromUtf8(channel.last(QStringLiteral("585007"))->xml);
    // The maker's sent XML becomes the saved request that the 585007E rework refills from.
    TAccBalCheckEdit* rework = openConfirmation("585007E", &trade);
    // The refilled agreement keeps the difference and reason disabled, and refilling does not mark
    // the form modified.
    EXPECT_EQ(rework->cbbCheckResult->text(), QStringLiteral("相符"));
    EXPECT_FALSE(rework->edtDifference->enabled());
    EXPECT_FALSE(rework->edtDiffReason->enabled());
    EXPECT_FALSE(rework->Modified);
    rework->cbbCheckResult->userSelect(1);
    EXPECT_TRUE(rework->edtDifference->enabled());
}

TEST_F(ReconcileTest, TheReviewAndReworkKindsRefillFromTheSavedRequest) {
    // What the maker sent is what the checker sees.
    TCheckAccountInfo record{QStringLiteral("6222000011"), QStringLiteral("14"), QString(),
                             QStringLiteral("201502"), 88.8};
    TAccBalCheckEdit* maker = openConfirmation("585007", &record);
    maker->cbbCheckResult->userSelect(1);
    maker->edtDifference->typeText(QStringLiteral("3"));
    maker->edtDiffReason->typeText(QStringLiteral("手续费"));
    channel.succeed(QStringLiteral("585007"));
    dialogs.answers = {lxfw::IdYes};
    maker->tbnSubmit->click();
    TTradeSerialInfo trade;
    trade.SerialNo = QStringLiteral("S1");
    trade.TradeDate = QStringLiteral("20150316");
    trade.FlowNo = QStringLiteral("F1");
    trade.SavedRequest = QString::fromUtf8(channel.last(QStringLiteral("585007"))->xml);

    // 585107 opens the confirmation for checking: the result is read-only, the check button shows
    // and submit is hidden.
    TAccBalCheckEdit* checker = openConfirmation("585107", &trade);
    EXPECT_EQ(checker->edtAccNo->text(), QStringLiteral("6222000011"));
    EXPECT_EQ(checker->cbbCheckResult->text(), QStringLiteral("不符"));
    EXPECT_EQ(checker->edtDiffReason->text(), QStringLiteral("手续费"));
    EXPECT_TRUE(checker->cbbCheckResult->readOnly());
    EXPECT_TRUE(checker->tbnCheck->visible());
    EXPECT_FALSE(checker->tbnSubmit->visible());

    TAccBalCheckEdit* rework = openConfirmation("585007E", &trade);
    // The rework caption is the function name with 修改 appended; here the name reads as the code
    // itself.
    EXPECT_EQ(host.captions[rework], QStringLiteral("585007E修改"));
    EXPECT_TRUE(rework->edtDifference->enabled()) << "the refilled result is 不符";
    EXPECT_FALSE(rework->cbbCheckResult->readOnly());
    EXPECT_EQ(rework->cbbCheckResult->count(), 2) << "the list holds what the refill restored";
    rework->cbbCheckResult->userSelect(0);
    channel.succeed(QStringLiteral("585007"));
    dialogs.answers = {lxfw::IdYes};
    rework->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("585007"));
    // A rework sends the original-trade fields org_serial_no, org_tr_acdt and flowno ahead of the
    // fields a new confirmation sends.
    EXPECT_EQ(sent->fieldNames(), (QStringList{"org_serial_no", "org_tr_acdt", "flowno", "account", "month",
                                               "istrue", "diffvalue", "Cause", "coinkind"}));
    EXPECT_EQ(sent->field(QStringLiteral("org_serial_no")), QStringLiteral("S1"));
    EXPECT_EQ(sent->field(QStringLiteral("coinkind")), QString()) << "no record is handed over in a rework";
    // Agreement sends diffvalue 0.00 even though the refilled request held a difference of 3.
    EXPECT_EQ(sent->field(QStringLiteral("diffvalue")), QStringLiteral("0.00"));

    // 585007V opens the view with the flow button visible.
    TAccBalCheckEdit* view = openConfirmation("585007V", &trade);
    EXPECT_EQ(host.captions[view], QStringLiteral("585007V详情"));
    EXPECT_TRUE(view->tbnFlow->visible());
}
