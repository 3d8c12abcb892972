// The whitelist package's entry and its list: function codes, kinds, login kinds, account
// look-ups, the query and printing.
#include "WhitelistSupport.h"

using namespace lxtest;
using namespace lxui;

namespace {
// Adds nothing to WhitelistFixture. The tests use its openList, loginAs, channel, dialogs and
// printer directly.
class WhitelistList : public WhitelistFixture {};

// Collects the names of the visible toolbar items, tbs-prefixed ones included, in toolbar order.
// Callers sort the result before comparing.
QStringList shownItems(const TfrmDockModuleBase* form) {
    QStringList names;
    for (const ToolbarItem* item : form->tbrMain->items())
        if (item->visible()) names << item->name();
    return names;
}
} // namespace

TEST_F(WhitelistList, FunctionCodesOpenTheListInTheirKindsAndNothingElse) {
    // The declared string lists nine codes, 808020 among them. In the loop below, 808020 still
    // opens no form.
    EXPECT_STREQ(LxPackageComments(), "504051|514051|524051|504051E|504051U|504051S|504051V|504050|808020");
    // An empty maintenance as the server stores it.
    TTradeSerialInfo saved =
        trade(QStringLiteral("504051"),
              QStringLiteral(
                  "<root><head/><body><acno/><cur_code/><record_num>0</record_num><field_num>7</field_num>"
                  "<file_name>1.dat</file_name></body><formdata kind=\"1\"/><datafile name=\"1.dat\">"
                  "OPER_FLAG|ACNO|ACNAME|IN_C_ACNO|IN_C_ACNAME|IN_D_ACNO|IN_D_ACNAME|\n</datafile></root>"));
    // Each served function code paired with the action kind its list must report.
    const std::pair<const char*, TActionKind> served[] = {
        {"504051", akInput},     {"514051", akCheck},   {"524051", akApprove}, {"504051E", akModify},
        {"504051U", akWithdraw}, {"504051S", akSubmit}, {"504051V", akView},   {"504050", akQuery}};
    for (const auto& [code, kind] : served) {
        // Every code gets the same saved trade, whose serial number is S9. Only the trade kinds
        // keep it in TradeInfo.
        auto* form = openList(QString::fromLatin1(code), &saved);
        ASSERT_NE(form, nullptr) << code << "\n" << log().toStdString();
        EXPECT_EQ(form->ActionKind(), kind) << code;
        // The trade record is taken in the trade kinds only; the entry and the query ignore it.
        EXPECT_EQ(form->TradeInfo.SerialNo, LxIsTradeKind(kind) ? QStringLiteral("S9") : QString()) << code;
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
    // Codes that differ from a served one by padding, case, length or suffix, plus 808020. Each
    // must be rejected by LoadModule returning 0, clearing the flag and docking nothing.
    for (const char* code : {"808020", "504051 ", "504051e", "50405", "5040511", " 504050", "514051V"}) {
        int result = -1;
        const size_t docked = host.docked.size();
        // The flag starts true and the result starts at -1, so the expectations prove that
        // LoadModule wrote both.
        bool flag = true;
        TModuleInfo info;
        info.FuncCode = QString::fromLatin1(code);
        result = LoadModule(&info, &flag);
        EXPECT_EQ(result, 0) << code;
        EXPECT_FALSE(flag) << code;
        EXPECT_EQ(host.docked.size(), docked) << code << " opens nothing";
    }
}

// For each kind, this checks the form key, both captions, the exact set of visible toolbar items,
// and whether the control-flag column is always hidden.
TEST_F(WhitelistList, EachKindHasItsToolbarCaptionAndColumnKey) {
    TTradeSerialInfo saved = trade(QStringLiteral("504051"), QStringLiteral("<root><head/><body/></root>"));
    struct Case {
        const char* code;
        const char* formKey;
        const char* caption; // of the dock site; empty: unchanged
        QStringList shown;
    };
    // Items visible in every kind, appended to each case's own list.
    const QString common = QStringLiteral("tbnPrint tbnDisplay tbnExport tbnHelp tbnClose");
    const Case cases[] = {
        {"504051",
         "LxFormEntrustLoanAccountSet",
         "",
         {"tbnEdit tbsEdit tbnSubmit tbsSubmit tbnQuery tbsQuery"}},
        {"504051E",
         "LxFormEntrustLoanAccountSet",
         "内部委存委贷维护修改",
         {"tbnEdit tbsEdit tbnSubmit tbsSubmit tbnAbort tbnFlow tbsFlow tbnQuery tbsQuery"}},
        {"504051S", "LxFormEntrustLoanAccountSet", "", {"tbnSubmit tbsSubmit tbnAbort tbnFlow tbsFlow"}},
        {"504051U",
         "LxFormEntrustLoanAccountSet",
         "内部委存委贷维护撤回",
         {"tbsSubmit tbnUndo tbnAbort tbnFlow tbsFlow"}},
        {"514051", "LxFormEntrustLoanAccountSet", "", {"tbnCheck tbnUnCheck tbsSubmit tbnFlow tbsFlow"}},
        {"524051",
         "LxFormEntrustLoanAccountSet",
         "",
         {"tbnAuditing tbnUnAuditing tbsSubmit tbnFlow tbsFlow"}},
        {"504051V", "LxFormEntrustLoanAccountSet", "", {"tbnFlow tbsFlow tbnVoucher"}},
        {"504050", "LxFormEntrustLoanAccountQuery", "", {"tbnQuery tbsQuery"}},
    };
    for (const Case& c : cases) {
        auto* form = openList(QString::fromLatin1(c.code), &saved);
        ASSERT_NE(form, nullptr) << c.code;
        EXPECT_EQ(form->FormKey, QString::fromLatin1(c.formKey)) << c.code;
        EXPECT_EQ(form->caption(), QStringLiteral("内部委存委贷维护"));
        EXPECT_EQ(form->DockSiteCaption(), QString::fromUtf8(c.caption)) << c.code;
        EXPECT_EQ(form->tbnEdit->caption(), QStringLiteral("维护(&M)"));
        // Each case stores its items as one space-separated string, so it is joined and split.
        // Sorting both sides makes the comparison ignore toolbar order.
        QStringList expected = c.shown.join(' ').split(' ') + common.split(' ');
        QStringList shown = shownItems(form);
        expected.sort();
        shown.sort();
        EXPECT_EQ(shown, expected) << c.code;
        // Only the query kind, 504050, hides the control-flag column for good.
        EXPECT_EQ(form->colControlFlag->alwaysHide(),
                  QString::fromLatin1(c.code) == QStringLiteral("504050"));
    }
}

// A bank-side login shows the typed account control, edtAccNo. An enterprise login shows the pick
// list, edtAccNo2. The visible one takes focus, and in both cases the currency starts at "01".
TEST_F(WhitelistList, EachLoginKindShowsOneAccountControl) {
    for (bool bankSide : {false, true}) {
        loginAs(bankSide);
        auto* form = openList(QStringLiteral("504051"));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->edtAccNo->visible(), bankSide);
        EXPECT_EQ(form->edtAccNo2->visible(), !bankSide);
        EXPECT_EQ(form->activeControl(),
                  bankSide ? static_cast<Control*>(form->edtAccNo) : static_cast<Control*>(form->edtAccNo2));
        EXPECT_EQ(form->cbbCurrType->value(), QStringLiteral("01")) << "the login's currency";
        if (!bankSide) {
            EXPECT_EQ(form->edtAccNo2->entryCount(), 1) << "the one account holding entrusted loans, once";
        }
    }
}

// Each missing condition shows one information box and moves focus to the control that needs
// filling. No case sends a request.
TEST_F(WhitelistList, ConditionsAreCheckedBeforeAnyRequest) {
    struct Case {
        bool bankSide;
        bool chooseAccount;
        const char* message;
        const char* focus;
    };
    const Case cases[] = {
        {true, false, "请先选择或输入账号！", "edtAccNo"},
        {false, false, "请先选择账号！", "edtAccNo2"},
        {false, true, "请先选择币种！", "cbbCurrType"},
    };
    for (const Case& c : cases) {
        loginAs(c.bankSide);
        auto* form = openList(QStringLiteral("504050"));
        if (c.chooseAccount) {
            // The currency is cleared after the account is chosen, so that only the currency check
            // is left to fail.
            form->edtAccNo2->userChoose(0);
            form->cbbCurrType->setItemIndex(-1);
        }
        // Cleared per case so the log holds only this click's box.
        dialogs.clear();
        form->tbnQuery->click();
        EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)});
        EXPECT_EQ(form->activeControl()->name(), QString::fromLatin1(c.focus));
    }
    // Checked once, after all three cases: every click stopped before reaching the channel.
    EXPECT_TRUE(channel.requests.empty());
}

// Covers the bank-side account look-up, request 200014. Each failure keeps focus on the account
// and leaves the two currencies in place. A success keeps only the returned currencies whose
// accounts hold entrusted loans.
TEST_F(WhitelistList, TheBankSideLookUpKeepsAccountsThatHoldEntrustedLoans) {
    loginAs(true);
    auto* form = openList(QStringLiteral("504051"));
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* what;
        const char* typed;
        std::function<void(WhitelistList&)> arrange;
        const char* box;
    };
    // The cases are: a blank account refused without a request, a channel refusal shown with its
    // code and message, an empty reply reported as an unknown account, and an account whose row is
    // refused.
    const Case cases[] = {
        {"empty", " ", [](WhitelistList&) {}, "information: 账号不能为空！"},
        {"refused", "310100100000001",
         [](WhitelistList& t) {
             t.channel.refuse(QStringLiteral("200014"), QStringLiteral("2001"), QStringLiteral("会话已失效"));
         },
         "error: 交易处理失败！ | 错误代码：2001\r\n错误信息：会话已失效"},
        {"unknown", "310100100000009", [](WhitelistList& t) { t.channel.succeed(QStringLiteral("200014")); },
         "error: 账户【310100100000009】不存在！"},
        {"no entrusted loans", "310100100000002",
         [](WhitelistList& t) {
             // The account exists but the flag string in the last field differs from the kept rows
             // below, so the look-up shows an information box instead of filling currencies.
             t.channel.succeed(QStringLiteral("200014")).rows = {
                 account("310100100000002", "01", "上海东方精密机械有限公司研发中心", "010000100")};
         },
         "information: 账户【310100100000002】未签约委托贷款！"},
    };
    for (const Case& c : cases) {
        // Resets the fake channel for each case, so scripted replies and recorded requests do not
        // carry over.
        channel = FakeTradeChannel{};
        c.arrange(*this);
        form->edtAccNo->userReplaceText(QString::fromLatin1(c.typed));
        dialogs.clear();
        form->edtAccNo->clickAcceptButton();
        EXPECT_EQ(dialogs.log(), QStringList{QString::fromUtf8(c.box)}) << c.what;
        EXPECT_EQ(form->activeControl(), form->edtAccNo) << c.what;
        EXPECT_EQ(form->cbbCurrType->count(), 2) << c.what << ": the currencies stay";
    }

    channel = FakeTradeChannel{};
    channel.succeed(QStringLiteral("200014")).rows = {
        account("310100100000001", "14", "上海东方精密机械有限公司", "001000100"),
        account("310100100000001", "01", "上海东方精密机械有限公司", "111000100"),
        account("310100100000001", "38", "上海东方精密机械有限公司", "000000100")};
    // Surrounding spaces are trimmed before the look-up, as the acno in the sent body shows.
    form->edtAccNo->userReplaceText(QStringLiteral(" 310100100000001 "));
    dialogs.clear();
    // Pressing Enter triggers the same look-up as the accept button, and it opens no wait window.
    ASSERT_TRUE(form->pressShortcut(QStringLiteral("Enter")));
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
    EXPECT_EQ(dialogs.waitOpen, 0) << "no wait window for the look-up";
    const SentRequest* sent = channel.last(QStringLiteral("200014"));
    ASSERT_NE(sent, nullptr);
    // The body carries only the account. corp_list, acname and cur_code are sent empty, in this
    // order.
    EXPECT_EQ(sent->body,
              (std::vector<std::pair<QString, QString>>{
                  {"corp_list", ""}, {"acno", "310100100000001"}, {"acname", ""}, {"cur_code", ""}}));
    // Three rows come back and two currencies remain. The first listed is the one returned first,
    // and the previously chosen "01" stays selected.
    ASSERT_EQ(form->cbbCurrType->count(), 2) << "the currency without entrusted loans is left out";
    EXPECT_EQ(form->cbbCurrType->itemText(0), QStringLiteral("美元"));
    EXPECT_EQ(form->cbbCurrType->value(), QStringLiteral("01")) << "the chosen currency stays chosen";
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("上海东方精密机械有限公司"));
    EXPECT_EQ(form->activeControl(), form->cbbCurrType);
    // A successful look-up marks the form modified, which later makes closing ask whether to
    // submit.
    EXPECT_TRUE(form->Modified);
}

// In the query kind, leaving edtAccNo2 refills the currencies and the account name. The entry kind
// keeps the currencies it was created with and leaves the name empty.
TEST_F(WhitelistList, LeavingTheEnterpriseAccountRefillsCurrenciesInTheQueryOnly) {
    auto* query = openList(QStringLiteral("504050"));
    query->edtAccNo2->userChoose(0);
    query->cbbCurrType->setFocus();
    ASSERT_EQ(query->cbbCurrType->count(), 2);
    EXPECT_EQ(query->cbbCurrType->value(), QStringLiteral("01"));
    EXPECT_EQ(query->edtAccName->text(), QStringLiteral("上海东方精密机械有限公司"));

    auto* entry = openList(QStringLiteral("504051"));
    entry->edtAccNo2->userChoose(0);
    entry->cbbCurrType->setFocus();
    EXPECT_EQ(entry->cbbCurrType->count(), 2) << "the currencies the list was created with";
    EXPECT_TRUE(entry->edtAccName->text().isEmpty());
}

// First a refused query, which must not set QueriedAccNo. Then a successful one, which sends the
// account and currency, fills three rows with rates shown to three decimals, records the queried
// conditions and clears Modified.
TEST_F(WhitelistList, TheQueryShowsRatesInPercentAndTheTopAccount) {
    auto* form = openList(QStringLiteral("504051"));
    form->edtAccNo2->userChoose(0);
    channel.refuse(QStringLiteral("504050"), QStringLiteral("2003"),
                   QStringLiteral("无权查询其他企业的账户！"));
    form->tbnQuery->click();
    EXPECT_TRUE(form->QueriedAccNo.isEmpty()) << "set by a successful query only";

    channel = FakeTradeChannel{};
    // groupReply scripts the fixture's three-row query reply on the fresh channel.
    groupReply();
    dialogs.clear();
    form->tbnQuery->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
    const SentRequest* sent = channel.last(QStringLiteral("504050"));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->body,
              (std::vector<std::pair<QString, QString>>{{"acno", "310100100000001"}, {"cur_code", "01"}}));
    // The count includes the refused query's wait window, so dialogs.clear() leaves this counter
    // alone.
    EXPECT_EQ(dialogs.waitOpen, 2) << "one wait window per query";
    const Grid* grid = form->grdList;
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->displayText(form->colSalesRate, 0), QStringLiteral("5.000"));
    EXPECT_EQ(grid->displayText(form->colSalesExRate, 0), QStringLiteral("7.000"));
    EXPECT_EQ(grid->displayText(form->colStampRate, 0), QStringLiteral("0.050"));
    EXPECT_EQ(grid->cell(form->colGatherTypeName, 0), QStringLiteral("最高级账户"));
    EXPECT_EQ(grid->cell(form->colGatherTypeName, 1), QStringLiteral("全额归集"));
    EXPECT_EQ(grid->cell(form->colConsignFlagName, 0), QStringLiteral("委托贷款"));
    // An unmaintained row has control flag -1.
    EXPECT_EQ(grid->cellInt(form->colControlFlag, 0), -1);
    EXPECT_EQ(grid->footerText(form->colAccNo), QStringLiteral("记录数: 3"));
    EXPECT_EQ(form->edtAccName->text(), QStringLiteral("上海东方精密机械有限公司"));
    EXPECT_EQ(form->QueriedAccNo, QStringLiteral("310100100000001"));
    EXPECT_EQ(form->QueriedCurrCode, QStringLiteral("01"));
    // The modified mark set by choosing the account is cleared by a successful query.
    EXPECT_FALSE(form->Modified);

    // The rate reaches the edit dialog as 5.
    form->grdList->setSelectedRow(0);
    // The handler only records the rate the dialog received from the selected row.
    double seen = 0;
    onDialog([&seen](TfrmEntrustLoanAccountSetEdit& d) { seen = d.AccountInfo.SalesRate; }, false);
    form->tbnEdit->click();
    EXPECT_EQ(seen, 5.0);
}

TEST_F(WhitelistList, PrintingTakesTheConditionsAsShown) {
    auto* form = openList(QStringLiteral("504050"));
    form->tbnPrint->click();
    // Printing needs a queried grid. Before a query, it shows this message and produces no report.
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: 没有记录需要打印，请先进行查询！")});
    form->edtAccNo2->userChoose(0);
    groupReply();
    form->tbnQuery->click();
    form->tbnPrint->click();
    ASSERT_EQ(printer.reports.size(), 1u);
    const lxfw::ReportModel& report = printer.reports[0];
    EXPECT_EQ(report.title, QStringLiteral("内部委存委贷账户维护"));
    // Three variables: account, currency name and account name, in that order. The labels keep
    // their padding spaces.
    ASSERT_EQ(report.variables.size(), 3u);
    EXPECT_EQ(report.variables[0].Name, QStringLiteral("账    号:"));
    EXPECT_EQ(report.variables[0].Value, QStringLiteral("310100100000001"));
    EXPECT_EQ(report.variables[1].Value, QStringLiteral("人民币"));
    EXPECT_EQ(report.variables[2].Name, QStringLiteral("户    名:"));
    EXPECT_EQ(report.variables[2].Value, QStringLiteral("上海东方精密机械有限公司"));
    EXPECT_EQ(report.rows.size(), 3u);
}
