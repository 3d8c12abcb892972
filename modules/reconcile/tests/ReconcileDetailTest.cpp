/*
 * End-to-end tests of the detail reconciliation query form (585001) against a scripted trade
 * channel. They cover which accounts and currencies a login is offered, how the bank looks up a
 * typed account, the order in which query conditions are checked, how amounts are validated, and
 * the request body, grid and print list that one month produces. SetUp loads the global corporate
 * and authorised account tables from a scripted reply and scripts the 200018 account list, so
 * every test starts from the same accounts. Tests that loop over cases call TearDown and SetUp so
 * each case gets a fresh dialog log and channel.
 */
#include "LxFormAccDetailCheckQuery.h"
#include "ReconcileSupport.h"

using namespace lxtest;

namespace {

using Row = std::vector<std::pair<QString, QString>>;

class ReconcileDetail : public ReconcileFixture {
public:
    // The two global tables are filled by loading the XML that replyXml builds for a scripted
    // reply. maker1 is authorised for A1 in 01 and 14 and for nothing in A2, while the corporate
    // table holds A1 in both currencies and A2 in 01.
    void SetUp() override {
        ReconcileFixture::SetUp();
        // The login's accounts: A1 in two currencies, A2 not authorised to ordinary users.
        ScriptedReply reply;
        reply.namedRows[QStringLiteral("corp_account")] = {
            account("A1", "01", "基本户"), account("A1", "14", "基本户美元"), account("A2", "01", "一般户")};
        reply.namedRows[QStringLiteral("auth_account")] = {{{"zpm_corp_no", "1001"},
                                                            {"user_no", "maker1"},
                                                            {"acno", "A1"},
                                                            {"cur_code", "01"},
                                                            {"limit_type", "01000000"},
                                                            {"acname", "基本户"},
                                                            {"zpm_kindsflag", "000000100"}},
                                                           {{"zpm_corp_no", "1001"},
                                                            {"user_no", "maker1"},
                                                            {"acno", "A1"},
                                                            {"cur_code", "14"},
                                                            {"limit_type", "01000000"},
                                                            {"acname", "基本户美元"},
                                                            {"zpm_kindsflag", "000000100"}}};
        TLxXMLDoc doc;
        QString error;
        doc.loadXml(FakeTradeChannel::replyXml(reply), error);
        gLxCorpAccount.assign(doc, QStringLiteral("corp_account"));
        gLxUserAuthAccount.assign(doc, QStringLiteral("auth_account"));
        // A9 carries the kinds flag 000000000. The privileged test expects only A1 and A2 from
        // this reply, so an account without the 000000100 flag is left out of the selector.
        channel.succeed(QStringLiteral("200018")).rows = {account("A1", "01", "基本户"),
                                                          account("A2", "01", "一般户"),
                                                          account("A9", "01", "非对账户", "000000000")};
    }
    // Builds one account row. The kinds flag defaults to 000000100, the flag every listed account
    // in these tests carries.
    static Row account(const char* acno, const char* currency, const char* name,
                       const char* kinds = "000000100") {
        return {{"acno", acno},
                {"cur_code", currency},
                {"acname", name},
                {"limit_type", "01000000"},
                {"zpm_kindsflag", kinds}};
    }
    TfrmAccDetailCheckQuery* openQuery() {
        return open<TfrmAccDetailCheckQuery>(LoadModule, QStringLiteral("585001"));
    }
    // Lists the selector's codes in entry order, so the tests check both membership and order.
    static QStringList codes(const TLxCodeSelect* select) {
        QStringList list;
        for (const auto& entry : select->entries())
            list << entry.code;
        return list;
    }
    // Joins value and text as "01=人民币", so a check catches a wrong currency name as well as a
    // wrong code.
    static QStringList currencies(const lxui::ComboBox* combo) {
        QStringList list;
        for (const auto& item : combo->items())
            list << item.value + QLatin1Char('=') + item.text;
        return list;
    }
};

} // namespace

TEST_F(ReconcileDetail, OrdinaryUsersSeeTheirAuthorisedAccountsOthersTheServerList) {
    // Level "0" is an ordinary user. No request goes out, so the selector is built from the
    // authorised table, and A1 appears once although it is authorised in two currencies.
    loginAs(false, QStringLiteral("0"));
    TfrmAccDetailCheckQuery* ordinary = openQuery();
    EXPECT_EQ(codes(ordinary->edtAccNo2), (QStringList{"A1"})) << "one entry per account, not per currency";
    EXPECT_TRUE(channel.requests.empty());
    // Level "1" asks 200018 with only the corporate number and empty filters. It gets the selector
    // (edtAccNo2) instead of the typed field.
    loginAs(false, QStringLiteral("1"));
    TfrmAccDetailCheckQuery* privileged = openQuery();
    EXPECT_EQ(codes(privileged->edtAccNo2), (QStringList{"A1", "A2"}))
        << "accounts outside reconciliation are left out";
    EXPECT_EQ(channel.last(QStringLiteral("200018"))->body,
              (Row{{"zpm_corp_no", "1001"}, {"acno", ""}, {"acname", ""}, {"cur_code", ""}}));
    EXPECT_TRUE(privileged->edtAccNo2->visible());
    EXPECT_FALSE(privileged->edtAccNo->visible());
}

TEST_F(ReconcileDetail, ChoosingAnAccountOffersItsCurrenciesAndKeepsTheChosenOne) {
    TfrmAccDetailCheckQuery* form = openQuery();
    // The currency is chosen before the account. Choosing A1, which also has 14, keeps it, and the
    // account name follows the currency ("基本户美元" rather than "基本户").
    form->cbbCurrType->userSelect(form->cbbCurrType->indexOfValue(QStringLiteral("14")));
    form->edtAccNo2->setFocus();
    form->edtAccNo2->userChoose(0); // A1
    // The currency list refreshes only when focus leaves the selector, so each choice is followed
    // by a focus change before checking.
    form->cbbCurrType->setFocus();  // leaving the selector refreshes the currencies
    EXPECT_EQ(currencies(form->cbbCurrType), (QStringList{"01=人民币", "14=美元"}));
    EXPECT_EQ(form->cbbCurrType->value(), QStringLiteral("14")) << "the previous currency stays";
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("基本户美元"));
    form->edtAccNo2->setFocus();
    // A2 has only 01 in the corporate table, so the list narrows to that one entry and the name
    // becomes A2's.
    form->edtAccNo2->userChoose(1); // A2, only in 01
    form->cbbCurrType->setFocus();
    EXPECT_EQ(currencies(form->cbbCurrType), QStringList{"01=人民币"});
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("一般户"));
}

TEST_F(ReconcileDetail, OrdinaryUsersAreOfferedOnlyTheCurrenciesTheyMayQuery) {
    // A1 in US dollars is authorised to another user, and to this one without the query right.
    ScriptedReply reply;
    auto auth = [](const char* user, const char* currency, const char* limit) {
        return Row{{"zpm_corp_no", "1001"},       {"user_no", user},     {"acno", "A1"},
                   {"cur_code", currency},        {"limit_type", limit}, {"acname", "基本户"},
                   {"zpm_kindsflag", "000000100"}};
    };
    // The maker2 row belongs to another user, and maker1's row for 14 has limit 00000000. Neither
    // gives maker1 the query right for US dollars.
    reply.namedRows[QStringLiteral("auth_account")] = {
        auth("maker1", "01", "01000000"), auth("maker2", "14", "01000000"), auth("maker1", "14", "00000000")};
    TLxXMLDoc doc;
    QString error;
    doc.loadXml(FakeTradeChannel::replyXml(reply), error);
    gLxUserAuthAccount.assign(doc, QStringLiteral("auth_account"));
    for (const char* level : {"0", "1"}) {
        loginAs(false, QString::fromLatin1(level));
        TfrmAccDetailCheckQuery* form = openQuery();
        form->edtAccNo2->setFocus();
        form->edtAccNo2->userChoose(0); // A1
        // Level "0" is offered only 01. Level "1" gets both currencies of A1 even though the
        // scripted 200018 list names A1 only in 01, so its currencies match the corporate table
        // here.
        form->cbbCurrType->setFocus();
        EXPECT_EQ(currencies(form->cbbCurrType),
                  *level == '0' ? QStringList{"01=人民币"} : (QStringList{"01=人民币", "14=美元"}))
            << "level " << level;
    }
}

TEST_F(ReconcileDetail, AFailedStartUpLookUpClosesTheQuery) {
    // The start-up look-up 200018 is refused with code 2003. The error is reported as one box
    // joining the form's init message and the channel's failure text.
    channel.refuse(QStringLiteral("200018"), QStringLiteral("2003"), QStringLiteral("无权查询"));
    TfrmAccDetailCheckQuery* form = openQuery();
    ASSERT_NE(form, nullptr);
    // The query button does nothing while the error box is showing. Timers and messages are then
    // run so the close that follows the report takes effect before isAlive is checked.
    EXPECT_FALSE(form->tbnQuery->click()) << "nothing can be asked while the failure is reported";
    fireTimers();
    processMessages();
    EXPECT_FALSE(isAlive(form));
    EXPECT_EQ(dialogs.log(), QStringList{"error: 初始化585001窗体出错！ | "
                                         "交易处理失败！\r\n错误代码：2003\r\n错误信息：无权查询"});
}

TEST_F(ReconcileDetail, TheBankLooksUpTypedAccounts) {
    loginAs(true);
    TfrmAccDetailCheckQuery* form = openQuery();
    EXPECT_TRUE(form->edtAccNo->visible());
    const QStringList before = currencies(form->cbbCurrType);
    form->edtAccNo->setFocus();
    // Enter on the empty typed field reports the missing account. The log shows this message
    // before the look-up error below.
    EXPECT_TRUE(form->pressShortcut(QStringLiteral("Enter")));
    channel.succeed(QStringLiteral("200014")).rows = {};
    // The surrounding spaces are trimmed. The error names "6222999", and because 200014 returns no
    // rows, the currencies stay as they were and focus stays in the field.
    form->edtAccNo->typeText(QStringLiteral(" 6222999 "));
    form->edtAccNo->clickAcceptButton();
    EXPECT_EQ(dialogs.log(), (QStringList{"information: 账号不能为空！", "error: 账户【6222999】不存在！"}));
    EXPECT_EQ(currencies(form->cbbCurrType), before);
    EXPECT_EQ(form->activeControl(), form->edtAccNo);

    channel.succeed(QStringLiteral("200014")).rows = {account("6222999", "01", "远方公司"),
                                                      account("6222999", "13", "远方公司港币")};
    // Currency 13 is selected before the look-up. The second look-up, which returns two rows,
    // keeps it, and the name follows that currency. On success focus leaves the field.
    form->cbbCurrType->setItemIndex(form->cbbCurrType->indexOfValue(QStringLiteral("13")));
    form->edtAccNo->clickAcceptButton();
    // The look-up sends the trimmed account with an empty corp_list, acname and cur_code.
    EXPECT_EQ(channel.last(QStringLiteral("200014"))->body,
              (Row{{"corp_list", ""}, {"acno", "6222999"}, {"acname", ""}, {"cur_code", ""}}));
    EXPECT_EQ(currencies(form->cbbCurrType), (QStringList{"01=人民币", "13=港币"}));
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("远方公司港币"));
    EXPECT_NE(form->activeControl(), form->edtAccNo) << "the focus moves on";
}

TEST_F(ReconcileDetail, ConditionsAreCheckedInOrder) {
    struct Case {
        const char* what;
        std::function<void(TfrmAccDetailCheckQuery*)> arrange;
        const char* message; // empty: the query goes out
    };
    // This date must equal the fixture's accounting date. One day after it fails as later than the
    // accounting date, yet "today to today" passes.
    const QDate today(2015, 3, 16);
    // Each case sets up a form and clicks Query. A non-empty message must be the only box and
    // nothing is sent; an empty message means exactly one 585001 request goes out.
    const Case cases[] = {
        {"no account", [](auto*) {}, "请先选择账号！"},
        {"no currency",
         [](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->cbbCurrType->setItemIndex(-1);
         },
         "请先选择币种！"},
        {"no start",
         [](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->dteStartDate->clear();
         },
         "请先选择开始日期！"},
        {"no end",
         [](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->dteEndDate->clear();
         },
         "请先选择结束日期！"},
        {"end after the accounting date",
         [&](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->dteEndDate->setDate(today.addDays(1));
         },
         "结束日期不能大于当前会计日期！"},
        {"end before start",
         [&](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->dteStartDate->setDate(today);
             f->dteEndDate->setDate(today.addDays(-1));
         },
         "开始日期不能大于结束日期！"},
        {"more than three months",
         [&](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             // From 2014-12-15 to 2015-03-16 is more than three months; three months back from
             // 03-16 is 12-16.
             f->dteStartDate->setDate(QDate(2014, 12, 15));
             f->dteEndDate->setDate(today);
         },
         "日期间隔不能大于3个月！"},
        {"end amount below start",
         [](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->edtStartAmount->setText(QStringLiteral("100"));
             f->edtEndAmount->setText(QStringLiteral("50"));
         },
         "交易截止金额不能小于起始金额！"},
        {"zero and blank amounts are not compared",
         [](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->edtStartAmount->setText(QStringLiteral("100"));
             // An end amount of 0 counts as blank, so 100 to 0 is not compared and the query goes
             // out.
             f->edtEndAmount->setText(QStringLiteral("0"));
         },
         ""},
        {"no month",
         [](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->cbbCheckMonth->setItemIndex(-1);
         },
         "请先选择月份！"},
        {"several fail at once: the first in order is named",
         [](auto* f) {
             // Currency, start date, amounts and month are all broken, and the account is set
             // last. Only the currency is named, so it is checked before the others.
             f->cbbCurrType->setItemIndex(-1);
             f->dteStartDate->clear();
             f->edtStartAmount->setText(QStringLiteral("100"));
             f->edtEndAmount->setText(QStringLiteral("50"));
             f->cbbCheckMonth->setItemIndex(-1);
             f->edtAccNo2->SetItemIndex(0);
         },
         "请先选择币种！"},
        {"the month's default dates pass", [](auto* f) { f->edtAccNo2->SetItemIndex(0); }, ""},
        {"today to today passes",
         [&](auto* f) {
             f->edtAccNo2->SetItemIndex(0);
             f->dteStartDate->setDate(today);
             f->dteEndDate->setDate(today);
         },
         ""},
    };
    for (const Case& c : cases) {
        // TearDown then SetUp gives every case an empty dialog log and channel, so earlier cases
        // cannot leak boxes or requests into its expectations.
        TearDown();
        SetUp();
        // Scripts a reply so a case whose checks pass can complete its request.
        channel.succeed(QStringLiteral("585001"));
        TfrmAccDetailCheckQuery* form = openQuery();
        c.arrange(form);
        form->tbnQuery->click();
        const QStringList expected =
            *c.message ? QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)}
                       : QStringList{};
        EXPECT_EQ(dialogs.log(), expected) << c.what;
        EXPECT_EQ(channel.sent(QStringLiteral("585001")).size(), *c.message ? 0u : 1u) << c.what;
    }
}

TEST_F(ReconcileDetail, AnAmountThatIsNoNumberIsNamedNeverSentAsZero) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3", "information: 交易金额不是有效的数字！"},
        {"99999999999999", "information: 交易金额不能大于9,999,999,999,999.99！"},
    };
    for (const auto& [text, box] : cases) {
        TearDown();
        SetUp();
        channel.succeed(QStringLiteral("585001"));
        TfrmAccDetailCheckQuery* form = openQuery();
        form->edtAccNo2->SetItemIndex(0);
        // setText bypasses the typing filter, so malformed and over-limit text can reach the
        // check. In both cases the box is shown, focus returns to the end amount, and nothing is
        // sent instead of a zero.
        form->edtEndAmount->setText(QString::fromLatin1(text)); // as restored or pasted
        form->tbnQuery->click();
        EXPECT_EQ(dialogs.log(), QStringList{QString::fromUtf8(box)}) << text;
        EXPECT_EQ(form->activeControl(), form->edtEndAmount);
        EXPECT_TRUE(channel.sent(QStringLiteral("585001")).empty());
    }
    TfrmAccDetailCheckQuery* form = openQuery();
    form->edtStartAmount->setFocus();
    // Typing rejects the exponent. The 'e' is dropped and the digits stay, so the text is "15" and
    // typeText reports false.
    EXPECT_FALSE(form->edtStartAmount->typeText(QStringLiteral("1e5")));
    EXPECT_EQ(form->edtStartAmount->text(), QStringLiteral("15")) << "no exponent is typed";
}

TEST_F(ReconcileDetail, TheMonthIsSentAsItsFirstAndLastDay) {
    // With an accounting date in March 2015, the month defaults to the previous month: text
    // "201502", value "2015-02". The dates default to 2015-02-01 and 2015-02-28.
    config.AccountingDate = QDateTime(QDate(2015, 3, 10), QTime(0, 0));
    TfrmAccDetailCheckQuery* form = openQuery();
    form->edtAccNo2->userChoose(0);
    form->cbbCurrType->setFocus();
    form->edtSerialNo->typeText(QStringLiteral(" 001 "));
    form->edtStartAmount->setText(QStringLiteral("0"));
    ASSERT_EQ(form->cbbCheckMonth->text(), QStringLiteral("201502"));
    ASSERT_EQ(form->cbbCheckMonth->value(), QStringLiteral("2015-02"));
    ScriptedReply& reply = channel.succeed(QStringLiteral("585001"));
    reply.body = {{"acname", "基本户（回执）"}};
    reply.rows = {{{"SERIAL_NO", "1"},
                   {"TR_ACDT", "20150203"},
                   {"RCVAMT", "100.005"},
                   {"PAYAMT", "0"},
                   {"FEE_AMT", "1.5"},
                   {"CUR_CODE", "01"},
                   {"TR_TYPE", "1"}},
                  {{"SERIAL_NO", "2"},
                   {"TR_ACDT", "20150228"},
                   {"RCVAMT", "0"},
                   {"PAYAMT", "20.10"},
                   {"FEE_AMT", "0.5"},
                   {"CUR_CODE", "01"}},
                  {{"SERIAL_NO", "3"},
                   {"TR_ACDT", "20150201"},
                   {"RCVAMT", "999"},
                   {"PAYAMT", "0"},
                   {"FEE_AMT", "9"},
                   {"CUR_CODE", "01"}}};
    // The dates follow the month; the person narrows them: the whole month is asked for, only the
    // range is shown, summed and printed.
    EXPECT_EQ(form->dteStartDate->date(), QDate(2015, 2, 1));
    EXPECT_EQ(form->dteEndDate->date(), QDate(2015, 2, 28));
    // Narrowing the start to 02-02 does not change the request, which still asks for 20150201 to
    // 20150228. The range only filters what is shown.
    form->dteStartDate->setDate(QDate(2015, 2, 2));
    form->tbnQuery->click();
    // The serial number is trimmed to "001". Start amount "0" is sent as "0.00", while the blank
    // end amount is sent empty.
    EXPECT_EQ(channel.last(QStringLiteral("585001"))->body, (Row{{"acno", "A1"},
                                                                 {"cur_code", "01"},
                                                                 {"tr_type", ""},
                                                                 {"start_date", "20150201"},
                                                                 {"end_date", "20150228"},
                                                                 {"serial_no", "001"},
                                                                 {"cert_no", ""},
                                                                 {"start_amt", "0.00"},
                                                                 {"end_amt", ""},
                                                                 {"opp_acno", ""}}));
    lxui::Grid* grid = form->grdList;
    EXPECT_EQ(grid->columnCount(), 51);
    // Row 3 (02-01) is outside the shown range and is neither shown nor summed. Receipts are
    // 100.005 + 0, shown rounded as 100.01. Fees are 1.5 + 0.5 = 2.00, and the record count is 2.
    EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colRecvAmount"))), QStringLiteral("100.01"));
    EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colPayAmount"))), QStringLiteral("20.10"));
    EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colChargeAmount"))), QStringLiteral("2.00"));
    EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colTradeDate"))), QStringLiteral("记录数: 2"));
    EXPECT_EQ(grid->displayText(grid->column(QStringLiteral("colTradeDate")), 0),
              QStringLiteral("2015-02-03"));
    EXPECT_EQ(grid->displayText(grid->column(QStringLiteral("colTradeDate")), 1),
              QStringLiteral("2015-02-28"));
    ASSERT_EQ(grid->rowCount(), 2) << "the row of 1 February lies outside the dates";
    // TR_TYPE "1" is shown as 转账. Of the 51 columns, only the five below are shown.
    EXPECT_EQ(grid->cell(grid->column(QStringLiteral("colTradeType")), 0), QStringLiteral("转账"));
    QStringList shown;
    for (auto* column : grid->shownColumns())
        shown << column->name();
    EXPECT_EQ(shown, (QStringList{"colTradeDate", "colHostSerialNo", "colRecvAmount", "colPayAmount",
                                  "colBalance"}));
    // The account name in the reply body replaces the one the selector set.
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("基本户（回执）"));
}

TEST_F(ReconcileDetail, ThePrintListStartsWithTheAccountAndEndsWithTheMonth) {
    TfrmAccDetailCheckQuery* form = openQuery();
    form->edtAccNo2->userChoose(0);
    form->cbbCurrType->setFocus();
    form->edtStartAmount->setText(QStringLiteral("1000"));
    form->grdList->addRow();
    form->tbnPrint->click();
    ASSERT_EQ(printer.reports.size(), 1u);
    QStringList pairs;
    // Each print variable is its label followed by its value. The list starts with the account,
    // ends with the month, and takes the dates from the month's defaults.
    for (const auto& v : printer.reports[0].variables)
        pairs << v.Name + v.Value;
    // The start amount 1000 prints with grouping as "1,000.00". The blank end amount leaves
    // nothing after " - ", and blank serial and voucher numbers print as bare labels.
    EXPECT_EQ(pairs, (QStringList{"账    号:A1", "币    种:人民币", "户    名:基本户",
                                  "流 水 号:", "交易日期:2015-02-01 - 2015-02-28",
                                  "凭 证 号:", "交易金额:1,000.00 - ", "对账月份:201502"}));
    EXPECT_EQ(printer.reports[0].title, QStringLiteral("明细对账信息表"));
}
