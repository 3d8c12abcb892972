/*
 * Covers the list form and the package's function table. It checks which form and action kind each
 * code opens, the toolbar of each kind, and the account and book selects with their look-ups. It
 * also checks the query request, the grid, printing, and how Draw and Delete hand the selected row
 * to the adjust and cancel codes. The fixture's channel, dialogs, printer and host record what the
 * forms do. books() and deposits() stage the "200102" and "504006" replies before the step that
 * sends them.
 */
#include "TermLedgerSupport.h"

#include <QFile>

using namespace lxtest;

namespace {

using TermLedgerListTest = TermLedgerFixture;

// Names of the visible toolbar items in toolbar order, so the expected lists below also fix the
// order of the items.
QStringList shownItems(const TfrmDockModuleBase* form) {
    QStringList shown;
    for (const lxui::ToolbarItem* item : form->tbrMain->items())
        if (item->visible()) shown << item->name();
    return shown;
}

} // namespace

// Each of the six codes loads with result 0 into a dock form of its own action kind. 504006 and
// 504003 make the list; the other four make the append form.
TEST_F(TermLedgerListTest, EachCodeOpensItsFormInItsKind) {
    TLogAccTimeApartmentSubAccInfo info = record();
    // A review trade with an empty body, enough for the check and approve codes to open.
    const TTradeSerialInfo review =
        trade(QStringLiteral("514003"), QStringLiteral("<root><head/><body/></root>"));
    struct Case {
        const char* code;
        void* callerData;
        bool list;
        TActionKind kind;
    };
    for (const Case& c : {Case{"504006", nullptr, true, akQuery}, Case{"504003", nullptr, true, akInput},
                          Case{"5040031", &info, false, akRemove}, Case{"5040032", &info, false, akInput},
                          Case{"514003", const_cast<TTradeSerialInfo*>(&review), false, akCheck},
                          Case{"524003", const_cast<TTradeSerialInfo*>(&review), false, akApprove}}) {
        SCOPED_TRACE(c.code);
        int result = 1;
        lxui::Form* form = openFunction(LoadModule, QString::fromLatin1(c.code), c.callerData, &result);
        EXPECT_EQ(result, 0);
        auto* base = dynamic_cast<TfrmDockModuleBase*>(form);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->ActionKind(), c.kind);
        EXPECT_EQ(dynamic_cast<TfrmLogAccTimeApartmentAccList*>(form) != nullptr, c.list);
    }
    // A code with a trailing blank or an extra letter matches no entry: no form is made, yet the
    // result stays 0.
    for (const char* code : {"504006 ", "5040032 ", "514003E", "504003E", "504003V"}) {
        int result = 1;
        EXPECT_EQ(openFunction(LoadModule, QString::fromLatin1(code), &info, &result), nullptr) << code;
        EXPECT_EQ(result, 0);
    }
    // LxPackageComments returns the whole "|"-separated code string.
    EXPECT_STREQ(LxPackageComments(), "504006|504003|5040031|5040032|514003|524003");
}

// The adjust and cancel codes need a caller record. With null they return -1 and show one error
// box naming the function. The global form pointer stays empty.
TEST_F(TermLedgerListTest, AnAdjustOrCancelWithoutARecordFailsToLoad) {
    for (const char* code : {"5040031", "5040032"}) {
        dialogs.clear();
        int result = 0;
        EXPECT_EQ(openFunction(LoadModule, QString::fromLatin1(code), nullptr, &result), nullptr);
        EXPECT_EQ(result, -1) << code;
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, Box::Error);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("加载%1窗体出错！").arg(LxGetModuleName(QString::fromLatin1(code))));
    }
    EXPECT_EQ(frmLogAccTimeApartmentAccAppend.get(), nullptr);
}

// The query kind shows only viewing items. The input kind adds Delete and Draw with cancel and
// adjust captions, and has its own FormKey and caption.
TEST_F(TermLedgerListTest, ToolbarsFollowTheKind) {
    TfrmLogAccTimeApartmentAccList* query = openList("504006");
    EXPECT_EQ(shownItems(query), (QStringList{"tbnQuery", "tbsQuery", "tbnPrint", "tbnDisplay", "tbnExport",
                                              "tbnHelp", "tbnClose"}));
    EXPECT_EQ(query->FormKey, QStringLiteral("LxFormLogAccTimeApartmentAccList"));
    EXPECT_EQ(query->DockSiteCaption(), QStringLiteral("多级账簿定期信息查询"));

    TfrmLogAccTimeApartmentAccList* maintain = openList("504003");
    EXPECT_EQ(shownItems(maintain),
              (QStringList{"tbnDelete", "tbnDraw", "tbsSubmit", "tbnQuery", "tbsQuery", "tbnPrint",
                           "tbnDisplay", "tbnExport", "tbnHelp", "tbnClose"}));
    EXPECT_EQ(maintain->tbnDraw->caption(), QStringLiteral("调整(&R)"));
    EXPECT_EQ(maintain->tbnDraw->imageIndex, 23);
    EXPECT_EQ(maintain->tbnDelete->caption(), QStringLiteral("注销(&D)"));
    EXPECT_EQ(maintain->FormKey, QStringLiteral("LxFormLogAccTimeApartmentAccListEdit"));
    EXPECT_EQ(maintain->DockSiteCaption(), QStringLiteral("多级账簿定期信息维护"));

    TLogAccTimeApartmentSubAccInfo info = record();
    // The "200102" look-up fails in transport, yet the append forms still open with their
    // toolbars. Entry forms show only Submit, and reviews show their pass and reject pair.
    channel.failTransport(QStringLiteral("200102"), QStringLiteral("通讯失败"), QStringLiteral("连接被拒绝"));
    const QStringList entry = {"tbnSubmit", "tbsSubmit", "tbnHelp", "tbnClose"};
    EXPECT_EQ(shownItems(openAppend("5040032", &info)), entry);
    EXPECT_EQ(shownItems(openAppend("5040031", &info)), entry);
    TTradeSerialInfo review = trade(QStringLiteral("514003"), QStringLiteral("<root><head/><body/></root>"));
    EXPECT_EQ(shownItems(openAppend("514003", &review)),
              (QStringList{"tbnCheck", "tbnUnCheck", "tbsSubmit", "tbnHelp", "tbnClose"}));
    EXPECT_EQ(shownItems(openAppend("524003", &review)),
              (QStringList{"tbnAuditing", "tbnUnAuditing", "tbsSubmit", "tbnHelp", "tbnClose"}));
}

// Enterprise login: the account select holds only the two accounts with multi-level books. Query
// without an account stops with a message and sends no "504006".
TEST_F(TermLedgerListTest, AnEnterpriseUserPicksAnAccountAndGetsItsBooksAndName) {
    TfrmLogAccTimeApartmentAccList* form = openList("504003");
    ASSERT_EQ(form->edtAccNo->Count(), 2) << "only accounts with multi-level books";
    EXPECT_EQ(form->activeControl(), form->edtAccNo);
    form->tbnQuery->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请先选择账号！"});
    EXPECT_TRUE(channel.sent(QStringLiteral("504006")).empty());

    // Choosing an account and leaving the select fills the account name and loads its books. The
    // book codes keep their hyphens, and choosing a book and leaving fills the book name.
    books(QStringLiteral("310100100000001"));
    ASSERT_TRUE(form->edtAccNo->userChoose(0));
    form->edtAccBookCode->setFocus();
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("上海东方精密机械有限公司"));
    EXPECT_EQ(channel.last(QStringLiteral("200102"))->body,
              (Fields{{"acno", "310100100000001"}, {"cur_code", "01"}, {"as_acno", ""}}));
    ASSERT_EQ(form->edtAccBookCode->Count(), 2);
    EXPECT_EQ(form->edtAccBookCode->entries()[1].code, QStringLiteral("310100100000001-01-02"))
        << "book numbers keep their hyphens";
    ASSERT_TRUE(form->edtAccBookCode->userChoose(1));
    form->edtAccBookName->setFocus();
    EXPECT_EQ(form->edtAccBookName->text(), QStringLiteral("专项资金账簿"));

    deposits();
    dialogs.clear();
    // Query sends the account, currency, account name and the chosen book with its name. Success
    // is written to LxClient.log in the config folder.
    form->tbnQuery->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(channel.last(QStringLiteral("504006"))->body, (Fields{{"acno", "310100100000001"},
                                                                    {"cur_code", "01"},
                                                                    {"acname", "上海东方精密机械有限公司"},
                                                                    {"as_acno", "310100100000001-01-02"},
                                                                    {"as_acname", "专项资金账簿"}}));
    QFile log(LxGetConfigPath() + QStringLiteral("LxClient.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll()).contains(QStringLiteral("INFO 查询多级账簿定期账户信息成功")));
}

TEST_F(TermLedgerListTest, TheGridShowsEveryFieldWithFootersAndEmptyDates) {
    // Bank-side login. The empty-account check has its own message, and the account is typed
    // rather than chosen.
    loginAs(true);
    TfrmLogAccTimeApartmentAccList* form = openList("504006");
    form->tbnQuery->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 账号不能为空！"});
    EXPECT_EQ(form->activeControl(), form->edtAccNo);

    books(QStringLiteral("310100100000001"));
    // Leaving a typed account sends the "200102" look-up just as a chosen one does.
    form->edtAccNo->typeText(QStringLiteral("310100100000001"));
    form->edtAccName->setFocus();
    EXPECT_EQ(channel.last(QStringLiteral("200102"))->body,
              (Fields{{"acno", "310100100000001"}, {"cur_code", "01"}, {"as_acno", ""}}))
        << "a typed account gets its books from the server";
    EXPECT_EQ(form->edtAccBookCode->Count(), 2);

    deposits();
    form->tbnQuery->click();
    lxui::Grid* grid = form->grdList;
    ASSERT_EQ(grid->rowCount(), 2) << dialogs.log().join('\n').toStdString();
    // The query builds 41 columns, and the first row is selected. Code cells are shown as names,
    // such as currency, product, term and roll-over.
    EXPECT_EQ(grid->columnCount(), 41);
    EXPECT_EQ(grid->selectedRow(), 0);
    auto cell = [grid](const char* column, int row) {
        return grid->cell(grid->column(QString::fromLatin1(column)), row);
    };
    EXPECT_EQ(cell("colCurrName", 0), QStringLiteral("人民币"));
    EXPECT_EQ(cell("colAccy", 1), QStringLiteral("美元"));
    EXPECT_EQ(cell("colProductName", 1), QStringLiteral("通知存款"));
    EXPECT_EQ(cell("colTermCode", 1), QStringLiteral("七天通知"));
    EXPECT_EQ(cell("colAutoRollName", 0), QStringLiteral("本金转存"));
    EXPECT_EQ(cell("colStrbal", 1), QStringLiteral("2000000.50"))
        << "a field name with a trailing blank fills";
    // An empty due date stays empty both as a value and as displayed text. The column stays shown
    // because the other row has a date.
    EXPECT_EQ(cell("colExpireDate", 1), QString());
    EXPECT_EQ(grid->displayText(grid->column(QStringLiteral("colExpireDate")), 1), QString());
    EXPECT_TRUE(grid->column(QStringLiteral("colExpireDate"))->shown()) << "one row has a due date";
    // The footers hold the record count under colAsAccno and sums under the amount columns. For
    // colStrbal, row 1 shows 2000000.50 and the sum is 7,000,000.50, so row 0 holds 5,000,000.00.
    EXPECT_EQ(grid->footerText(form->colAsAccno), QStringLiteral("记录数:2"));
    EXPECT_EQ(grid->footerText(form->colAmt), QStringLiteral("6,500,000.50"));
    EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colBalance"))), QStringLiteral("500,000.00"));
    EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colStrbal"))), QStringLiteral("7,000,000.50"));
    EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colTotpayint"))), QStringLiteral("500,000.00"));
    // The code, flag and name columns are always hidden, whatever the layout.
    for (const char* never : {"colCurrCode", "colFlag", "colAcctName"})
        EXPECT_TRUE(grid->column(QString::fromLatin1(never))->alwaysHide()) << never;

    // Print uses the form's title and variables. Only the account variable has a value here; the
    // name and the two book variables are empty.
    form->tbnPrint->click();
    ASSERT_EQ(printer.reports.size(), 1u);
    EXPECT_EQ(printer.reports[0].title, QStringLiteral("多级账簿定期信息"));
    QStringList variables;
    for (const auto& v : printer.reports[0].variables)
        variables << v.Name + QLatin1Char('=') + v.Value;
    EXPECT_EQ(variables,
              (QStringList{"账    号:=310100100000001", "户    名:=", "账 簿 号:=", "账簿名称:="}));
}

TEST_F(TermLedgerListTest, TheFindButtonOffersAccountsWithBooksAndFillsTheName) {
    loginAs(true);
    TfrmLogAccTimeApartmentAccList* form = openList("504003");
    // The "000031" reply holds two accounts, but the chosen offer row 0 is the second of them. The
    // offer is therefore the filtered list, not the raw reply.
    channel.succeed(QStringLiteral("000031")).rows = {{{"acno", "310100100000003"},
                                                       {"acname", "工资专户"},
                                                       {"cur_code", "01"},
                                                       {"zpm_kindsflag", "000000010"}},
                                                      {{"acno", "310100100000002"},
                                                       {"acname", "研发中心"},
                                                       {"cur_code", "01"},
                                                       {"zpm_kindsflag", "010000100"}}};
    // Choosing nothing (-1) returns focus to the account and sends no book look-up.
    dialogs.chosenRows = {-1};
    ASSERT_TRUE(form->edtAccNo->clickFindButton());
    EXPECT_EQ(form->activeControl(), form->edtAccNo) << "nothing chosen: back to the account";
    EXPECT_TRUE(channel.sent(QStringLiteral("200102")).empty());

    books(QStringLiteral("310100100000002"));
    dialogs.chosenRows = {0}; // the only account with multi-level books
    // A real choice fills the account and its name, and loads that account's books through
    // "200102".
    ASSERT_TRUE(form->edtAccNo->clickFindButton());
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("310100100000002"));
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("研发中心"));
    EXPECT_EQ(channel.last(QStringLiteral("200102"))->field(QStringLiteral("acno")),
              QStringLiteral("310100100000002"));
    EXPECT_EQ(form->edtAccBookCode->Count(), 2);
}

// With an empty grid, Draw and Delete each show their own message. Nothing is loaded and Busy
// stays clear.
TEST_F(TermLedgerListTest, AdjustAndCancelNeedASelectedRow) {
    TfrmLogAccTimeApartmentAccList* form = openList("504003");
    form->tbnDraw->click();
    form->tbnDelete->click();
    EXPECT_EQ(dialogs.log(), (QStringList{"information: 请先选择需要调整的记录！",
                                          "information: 请先选择需要销户的记录！"}));
    EXPECT_TRUE(host.loadedCodes.empty());
    EXPECT_FALSE(form->Busy);
}

TEST_F(TermLedgerListTest, TheSelectedRowGoesToTheOpenedFormAndLeavesTheList) {
    TfrmLogAccTimeApartmentAccList* list = openList("504003");
    list->edtAccNo->userChoose(0);
    deposits();
    list->tbnQuery->click();
    ASSERT_EQ(list->grdList->rowCount(), 2);
    // Row 1 is selected, then Draw loads 5040032 with all seven record fields copied from that
    // row; currency "14" shows as US dollars.
    list->grdList->setSelectedRow(1);
    books(QStringLiteral("310100100000001"));
    list->tbnDraw->click();

    ASSERT_EQ(host.loadedCodes, std::vector<QString>{QStringLiteral("5040032")});
    TfrmLogAccTimeApartmentAccAppend* adjust = frmLogAccTimeApartmentAccAppend.get();
    ASSERT_NE(adjust, nullptr);
    EXPECT_EQ(adjust->ActionKind(), akInput);
    const TLogAccTimeApartmentSubAccInfo& got = adjust->SubAccInfo;
    EXPECT_EQ((QStringList{got.AccNo, got.AccCurrCode, got.TimeAccNo, got.TimeCurrCode, got.SumCode,
                           got.AccBookCode, got.AccBookName}),
              (QStringList{"310100100000001", "01", "3101001000000019002", "14", "0002",
                           "310100100000001-01-02", "专项资金账簿"}));
    EXPECT_EQ(adjust->cbbTimeCurr->text(), QStringLiteral("美元"));
    // The row leaves the grid at once. Selection falls to the remaining row, and the count footer
    // drops to 1.
    EXPECT_FALSE(list->Busy);
    ASSERT_EQ(list->grdList->rowCount(), 1) << "the row leaves the list at once";
    EXPECT_EQ(list->grdList->cell(list->colacctno, 0), QStringLiteral("3101001000000019001"));
    EXPECT_EQ(list->grdList->selectedRow(), 0);
    EXPECT_EQ(list->grdList->footerText(list->colAsAccno), QStringLiteral("记录数:1"));

    // Closing the adjust form unsent does not bring the row back. Delete then hands the last row
    // to 5040031.
    adjust->tbnClose->click(); // closed unsent: the row stays out of the list
    processMessages();
    EXPECT_FALSE(isAlive(adjust));
    EXPECT_EQ(list->grdList->rowCount(), 1);

    list->tbnDelete->click();
    ASSERT_EQ(host.loadedCodes.back(), QStringLiteral("5040031"));
    EXPECT_EQ(frmLogAccTimeApartmentAccAppend->ActionKind(), akRemove);
    EXPECT_EQ(frmLogAccTimeApartmentAccAppend->SubAccInfo.TimeAccNo, QStringLiteral("3101001000000019001"));
    EXPECT_EQ(list->grdList->rowCount(), 0);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
}

TEST_F(TermLedgerListTest, ARowStaysWhenTheOtherFunctionCannotOpen) {
    TfrmLogAccTimeApartmentAccList* list = openList("504003");
    list->edtAccNo->userChoose(0);
    deposits();
    list->tbnQuery->click();
    // A package that fails every load stands in front of the term-ledger package.
    host.packages.insert(host.packages.begin(), [](TModuleInfo*, bool* flag) {
        *flag = false;
        return -1;
    });
    list->tbnDraw->click();
    EXPECT_EQ(list->grdList->rowCount(), 2);
    EXPECT_FALSE(list->Busy);
}
