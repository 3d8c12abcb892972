// End to end: the reconciliation forms against the lxsandbox program through the real HTTP
// channel. Each test starts its own server with a fresh demo database, logs in as the demo
// users in turn and works the forms as they would: the maker enters, the checker and the
// approver open the trade from their to-do lists (the form refilled from the saved request).
#include "LxFormAccBalCheckEdit.h"
#include "LxFormAccDetailCheckQuery.h"
#include "LxFormBankCheckAccount.h"
#include "LxFormCheckAccountSign.h"

#include <LxDataFile.h>
#include <LxEndToEnd.h>

#include <memory>
#include <set>

using namespace lxtest;

namespace {

class ReconcileEndToEnd : public LxEndToEndEnvironment {
public:
    // Runs the base environment's SetUp first and only then appends LoadModule to host.packages.
    // That is the module every open<...>(LoadModule, ...) call in these tests names.
    void SetUp() override {
        LxEndToEndEnvironment::SetUp();
        host.packages.push_back(LoadModule);
    }

    // Takes the accounting date one month back in yyyyMM form; addMonths rolls the year, so a
    // January accounting date gives the previous year's December.
    QString previousMonth() const { return config.AccountingDate.date().addMonths(-1).toString("yyyyMM"); }
};

// Sums of "0.00" amounts, in cents, so the comparison does not depend on binary rounding.
qint64 cents(const QString& amount) {
    // The whole part keeps its own sign, and the fraction takes the sign of the string, so "-0.5"
    // still gives -50 even though "-0" parses as 0. Worked example: "-12.5" splits into "-12" and
    // "5"; the fraction is padded to "50", and the result is -1200 - 50 = -1250; "7" has no
    // fraction and gives 700.
    const QStringList parts = amount.split(QLatin1Char('.'));
    const qint64 whole = parts[0].toLongLong();
    const qint64 frac = parts.size() > 1 ? parts[1].leftJustified(2, QLatin1Char('0')).toLongLong() : 0;
    return whole * 100 + (amount.startsWith(QLatin1Char('-')) ? -frac : frac);
}

// Cents as the grid's ",0.00" mask shows them.
QString grouped(qint64 value) {
    // Takes whole units by dividing by 100 and inserts a comma every three digits counting from
    // the right; the loop stops above position zero, so no leading comma appears. Worked example:
    // 123456789 cents gives "1234567", which becomes "1234,567" and then "1,234,567", ending as
    // "1,234,567.89"; 5 cents gives "0.05".
    QString whole = QString::number(value / 100);
    for (int at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return whole + QLatin1Char('.') + QString::number(value % 100).rightJustified(2, QLatin1Char('0'));
}

// Joins each row's account and currency as "account|currency" and sorts the result, so comparisons
// do not depend on the order in which the form or the server filled the grid.
QStringList accountRows(const lxui::Grid* grid, const lxui::GridColumn* acno, const lxui::GridColumn* cur) {
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row)
        rows << grid->cell(acno, row) + QLatin1Char('|') + grid->cell(cur, row);
    rows.sort();
    return rows;
}

} // namespace

// Issue 6: the enterprise's maker disagrees with the issued balance; checker and approver pass
// the confirmation from their to-do lists; the balance leaves the list and shows as a result.
TEST_F(ReconcileEndToEnd, BalanceConfirmationGoesThroughTheWorkflowIntoTheResults) {
    // The enterprise maker of corporation 1004 opens the issued-balance list, 585006, whose
    // account and month fields arrive prefilled.
    login("1004", "maker1");
    TfrmBankCheckAccount* list = open<TfrmBankCheckAccount>(LoadModule, QStringLiteral("585006"));
    ASSERT_NE(list, nullptr) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(list->edtAccNo->text(), QStringLiteral("440100400000001")) << "the only signed account";
    EXPECT_EQ(list->cbbCheckMonth->text(), previousMonth());
    list->tbnQuery->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    ASSERT_EQ(list->grdList->rowCount(), 1);
    // Kept so that the results grid at the end can be checked to show the same balance, unchanged
    // by the workflow.
    const QString balance = list->grdList->cell(list->colBalance, 0);
    EXPECT_EQ(list->grdList->cell(list->colCurrcode, 0), QStringLiteral("01"));

    // Clicking the operate cell of row 0 opens the confirmation editor; the test reaches it
    // through AccBalCheckEdit and not through open<>.
    ASSERT_TRUE(list->grdList->userClickCell(list->colOperate->index(), 0));
    TAccBalCheckEdit* edit = AccBalCheckEdit.get();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->edtAccNo->text(), QStringLiteral("440100400000001"));
    EXPECT_EQ(edit->edtCheckMonth->text(), previousMonth());
    // Chooses the mismatch result, so the difference and reason typed next become part of the
    // request that the checker's form is later refilled from.
    edit->cbbCheckResult->userSelect(1); // 不符
    edit->edtDifference->typeText(QStringLiteral("1250.5"));
    edit->edtDiffReason->typeText(QStringLiteral("银行已付企业未付：手续费"));
    // Yes answers the submit question; the two boxes expected are that question and the result,
    // and the result names the next state.
    dialogs.answers = {lxfw::IdYes};
    edit->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("交易状态：待复核")))
        << dialogs.log().join('\n').toStdString();
    // Lets the form's deferred close run, after which the editor no longer exists.
    processMessages();
    EXPECT_FALSE(isAlive(edit));

    // A second confirmation of the same balance is refused while the first is under way.
    list->grdList->userClickCell(list->colOperate->index(), 0);
    // Opens the same balance again while the first confirmation is still waiting for its check.
    TAccBalCheckEdit* again = AccBalCheckEdit.get();
    again->cbbCheckResult->userSelect(0);
    // Cleared so that box 0 is again the submit question and box 1 is the server's refusal.
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    again->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].kind, Box::Error);
    EXPECT_TRUE(dialogs.boxes[1].detail.contains(QStringLiteral("已有处理中的余额确认交易")))
        << dialogs.boxes[1].detail.toStdString();
    dialogs.answers = {lxfw::IdNo}; // close without submitting
    again->tbnClose->click();
    processMessages();
    EXPECT_FALSE(isAlive(again));

    login("1004", "checker1");
    // The checker's to-do entry for 585007 carries the check variant's function code; passing
    // &trade to open refills the form from the saved request.
    TTradeSerialInfo trade = todoEntry("585007");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("585107"));
    auto* checker = open<TAccBalCheckEdit>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(checker->edtAccNo->text(), QStringLiteral("440100400000001"));
    EXPECT_EQ(checker->edtCheckMonth->text(), previousMonth());
    EXPECT_EQ(checker->cbbCheckResult->text(), QStringLiteral("不符"));
    // 1250.5 is exactly representable as a double, so comparing for equality is exact here and at
    // the results grid.
    EXPECT_EQ(checker->edtDifference->value(), 1250.5);
    EXPECT_EQ(checker->edtDiffReason->text(), QStringLiteral("银行已付企业未付：手续费"));
    // review is given the form, the button to press and the state text expected after it: here
    // "pending approval".
    review(checker, checker->tbnCheck, QStringLiteral("交易状态：待审批"));

    login("1004", "approver1");
    trade = todoEntry("585007");
    // Under the approver's login, the same to-do entry carries the approval variant's function
    // code.
    EXPECT_EQ(trade.FuncCode, QStringLiteral("585207"));
    auto* approver = open<TAccBalCheckEdit>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(approver, nullptr);
    EXPECT_EQ(approver->cbbCheckResult->text(), QStringLiteral("不符"));
    // The flow history names each step in words with the person's code and name.
    approver->tbnFlow->click();
    // The flow button shows exactly one table through dialogs; its rows are the steps so far, with
    // the step name in column 1 and the person's code followed by a space in column 2.
    ASSERT_EQ(dialogs.shownRows.size(), 1u) << dialogs.log().join('\n').toStdString();
    const std::vector<QStringList>& history = dialogs.shownRows[0].second;
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0][1], QStringLiteral("录入"));
    EXPECT_TRUE(history[0][2].startsWith(QStringLiteral("maker1 "))) << history[0][2].toStdString();
    EXPECT_EQ(history[1][1], QStringLiteral("复核"));
    EXPECT_TRUE(history[1][2].startsWith(QStringLiteral("checker1 "))) << history[1][2].toStdString();
    review(approver, approver->tbnAuditing, QStringLiteral("交易状态：交易成功"));

    login("1004", "maker1");
    // 585008 opens the same list form class as the results query, so the function code decides
    // which list is shown.
    TfrmBankCheckAccount* results = open<TfrmBankCheckAccount>(LoadModule, QStringLiteral("585008"));
    ASSERT_NE(results, nullptr);
    results->tbnQuery->click();
    ASSERT_EQ(results->grdList->rowCount(), 1) << dialogs.log().join('\n').toStdString();
    const lxui::Grid* grid = results->grdList;
    EXPECT_EQ(grid->cell(results->colCheckMonth, 0), previousMonth());
    EXPECT_EQ(grid->cell(results->colBalance, 0), balance);
    EXPECT_EQ(grid->cell(results->colCheckResult, 0), QStringLiteral("不符"));
    EXPECT_EQ(grid->cellNumber(results->colDifference, 0), 1250.5);
    EXPECT_EQ(grid->cell(results->colReason, 0), QStringLiteral("银行已付企业未付：手续费"));
    // A freshly approved mismatch carries the not-yet-handled marker in its handling column.
    EXPECT_EQ(grid->cell(results->colHandleInfo, 0), QStringLiteral("未处理"));

    TfrmBankCheckAccount* issued = open<TfrmBankCheckAccount>(LoadModule, QStringLiteral("585006"));
    issued->tbnQuery->click();
    EXPECT_EQ(issued->grdList->rowCount(), 0) << "a confirmed balance is no longer offered";
}

// Issue 7: the bank signs two accounts of an enterprise; after check and approval from the
// to-do lists the release list of that enterprise shows them.
TEST_F(ReconcileEndToEnd, BankSideSigningShowsInTheReleaseList) {
    // Logs in under 0000, the bank side, where the enterprise is chosen with the find button
    // instead of being fixed by the login.
    login("0000", "maker1");
    auto* sign = open<TfrmCheckAccountSign>(LoadModule, QStringLiteral("585004"));
    ASSERT_NE(sign, nullptr);
    // chosenRows answers the next picker dialog with its second row.
    dialogs.chosenRows = {1}; // the second enterprise: 1002 江苏华新纺织集团有限公司
    sign->edtCorpName->clickFindButton();
    EXPECT_EQ(sign->edtCorpName->text(), QStringLiteral("江苏华新纺织集团有限公司"));
    // Adds the accounts in this order; only the third is already signed, so exactly one error box
    // is expected.
    for (const char* account : {"320100200000002", "320100200000003", "320100200000001"}) {
        sign->edtAccNo->typeText(QString::fromLatin1(account));
        sign->btnAdd->click();
    }
    // The third is signed already: the server's refusal keeps it out of the list.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, Box::Error);
    EXPECT_TRUE(dialogs.boxes[0].detail.contains(QStringLiteral("已签约电子对账")))
        << dialogs.boxes[0].detail.toStdString();
    // The currencies come from the server's answer for each added account: 01 for the first and 14
    // for the second.
    EXPECT_EQ(accountRows(sign->grdList, sign->colAccNo, sign->colCurrCode),
              (QStringList{"320100200000002|01", "320100200000003|14"}));
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    // Submitting a fresh batch clears the grid but keeps the form open, unlike a rework.
    sign->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("交易状态：待复核")))
        << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(sign->grdList->rowCount(), 0) << "the form is ready for the next batch";

    login("0000", "checker1");
    // Under the checker's login, the to-do entry for 585004 carries the check variant 585104.
    TTradeSerialInfo trade = todoEntry("585004");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("585104"));
    auto* checker = open<TfrmCheckAccountSign>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(checker->edtCorpName->text(), QStringLiteral("江苏华新纺织集团有限公司"));
    EXPECT_EQ(accountRows(checker->grdList, checker->colAccNo, checker->colCurrCode),
              (QStringList{"320100200000002|01", "320100200000003|14"}));
    review(checker, checker->tbnCheck, QStringLiteral("交易状态：待审批"));

    login("0000", "approver1");
    trade = todoEntry("585004");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("585204"));
    auto* approver = open<TfrmCheckAccountSign>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(approver, nullptr);
    review(approver, approver->tbnAuditing, QStringLiteral("交易状态：交易成功"));

    login("0000", "maker1");
    // 585005 opens the release layout of the same form; after the query it lists every signed
    // account/currency pair of the enterprise, old and new together.
    auto* release = open<TfrmCheckAccountSign>(LoadModule, QStringLiteral("585005"));
    ASSERT_NE(release, nullptr);
    dialogs.chosenRows = {1};
    release->edtCorpName->clickFindButton();
    release->tbnQuery->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(accountRows(release->grdList, release->colAccNo, release->colCurrCode),
              (QStringList{"320100200000001|01", "320100200000001|13", "320100200000002|01",
                           "320100200000003|14"}));
}

// What the reviewer sees is what takes effect: a hand-made request whose form snapshot shows
// one account while its data file signs another cannot be checked, and says where they differ.
TEST_F(ReconcileEndToEnd, ATamperedSigningCannotBeReviewed) {
    login("0000", "maker1");
    auto* sign = open<TfrmCheckAccountSign>(LoadModule, QStringLiteral("585004"));
    ASSERT_NE(sign, nullptr);
    dialogs.chosenRows = {1}; // 1002
    sign->edtCorpName->clickFindButton();
    sign->edtAccNo->typeText(QStringLiteral("320100200000002"));
    sign->btnAdd->click();
    ASSERT_EQ(accountRows(sign->grdList, sign->colAccNo, sign->colCurrCode),
              QStringList{"320100200000002|01"});

    // The snapshot is the form's; the body is what the form sends; the file names another account.
    TLxXMLDoc doc;
    // LxInitXMLHead fills a new request head; its req_no names the data file, as a form's
    // submission does.
    QString text;
    QString detail;
    ASSERT_EQ(LxInitXMLHead(doc, detail), 0);
    const QString fileName = doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("req_no")) + ".dat";
    // The data file's columns match those of a real signing batch, but its single row holds
    // another account and currency than the grid shows.
    TLxTradeDataFile file({QStringLiteral("ACNO"), QStringLiteral("CUR_CODE")});
    ASSERT_TRUE(file.AddRow({QStringLiteral("320100200000003"), QStringLiteral("14")}, text));
    ASSERT_TRUE(file.SaveToFile(LxGetTempPath() + fileName, text)) << text.toStdString();
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585004"));
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag"), QStringLiteral("1"));
    // The body fields follow the ones the signing form sends, and file_name points to the data
    // file saved above.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("org_code"),
                        sign->edtOrganCode->text().trimmed());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"), sign->edtCorpName->data());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("reserved4"),
                        sign->edtLinkInfo->text().trimmed());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("file_name"), fileName);
    TLxStrQuery rows;
    // Passing sign as the form makes the saved request carry that form's snapshot, which pairs the
    // grid's account with the different file.
    ASSERT_EQ(LxSubmitTrade(doc, rows, text, detail, nullptr, true, sign, true), 0) << detail.toStdString();

    login("0000", "checker1");
    TTradeSerialInfo trade = todoEntry("585004");
    auto* checker = open<TfrmCheckAccountSign>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(accountRows(checker->grdList, checker->colAccNo, checker->colCurrCode),
              QStringList{"320100200000002|01"})
        << "the checker is shown the snapshot";
    // The single error message names the data-file row and shows both versions in the file's
    // "value|value|" layout.
    EXPECT_EQ(dialogs.log(), QStringList{"error: 交易内容与服务器保存的不一致，不能处理该交易！ | "
                                         "数据文件第1行：窗体显示为“320100200000002|01|”，服务器保存为“"
                                         "320100200000003|14|”"});
    EXPECT_FALSE(checker->tbnCheck->enabled());
    EXPECT_FALSE(checker->tbnUnCheck->enabled());
    dialogs.clear();
    // Calling the check handler directly bypasses the disabled button; it still shows one box, and
    // the trade keeps state "1".
    checker->ExecCheckClick();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(todoEntry("585004").JnlStat, QStringLiteral("1")) << "the trade still waits for its check";
}

// An approval is tied to the version its approver opened: once another approver has acted,
// the stale one is refused, nothing is applied twice and the to-do list is refreshed.
TEST_F(ReconcileEndToEnd, AStaleApprovalIsRefused) {
    login("0000", "maker1");
    auto* sign = open<TfrmCheckAccountSign>(LoadModule, QStringLiteral("585004"));
    ASSERT_NE(sign, nullptr);
    dialogs.chosenRows = {1};
    sign->edtCorpName->clickFindButton();
    sign->edtAccNo->typeText(QStringLiteral("320100200000002"));
    sign->btnAdd->click();
    dialogs.answers = {lxfw::IdYes};
    sign->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();

    login("0000", "checker1");
    TTradeSerialInfo trade = todoEntry("585004");
    auto* checker = open<TfrmCheckAccountSign>(LoadModule, trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr);
    review(checker, checker->tbnCheck, QStringLiteral("交易状态：待审批"));

    // Two approvers open the trade; the first to act wins.
    login("0000", "approver1");
    // approver1 opens the trade first, capturing the version it was given; manager then opens the
    // same entry and approves it.
    TTradeSerialInfo opened = todoEntry("585004");
    auto* late = open<TfrmCheckAccountSign>(LoadModule, opened.FuncCode, &opened);
    ASSERT_NE(late, nullptr);
    login("0000", "manager");
    TTradeSerialInfo other = todoEntry("585004");
    auto* first = open<TfrmCheckAccountSign>(LoadModule, other.FuncCode, &other);
    ASSERT_NE(first, nullptr);
    review(first, first->tbnAuditing, QStringLiteral("交易状态：交易成功"));

    login("0000", "approver1");
    // Cleared so that the count below records only the refresh caused by the stale approval.
    host.todoRefreshes.clear();
    dialogs.answers = {lxfw::IdYes};
    late->tbnAuditing->click();
    // The refusal carries error code 3004 and the serial number of the trade that was opened.
    EXPECT_EQ(dialogs.log().last(),
              QStringLiteral("error: 交易处理失败！ | 错误代码：3004\r\n错误信息：交易【%1】已被他人"
                             "处理或修改，请刷新待办事项后重新打开！")
                  .arg(opened.SerialNo));
    EXPECT_EQ(host.todoRefreshes.size(), 1u) << "the to-do list is refreshed";
    EXPECT_FALSE(late->tbnAuditing->enabled());

    TLxXMLDoc doc;
    TLxStrQuery steps;
    QString text;
    QString detail;
    // Asks the workflow for the trade's history; the result rows are numbered from 1.
    ASSERT_EQ(lxfw::LxWorkflowAction(doc, steps, opened, QStringLiteral("history"), QString(), text, detail),
              0);
    QStringList actions;
    for (int row = 1; row <= steps.RowCount(); ++row)
        actions << steps.GetFieldValue(QStringLiteral("action"), row);
    EXPECT_EQ(actions, (QStringList{"entry", "check", "approve"})) << "approved once";
}

// Issue 7: the transactions of an account in a month, chosen from the enterprise's account list
// and looked up by a bank operator; the footer sums agree with the server's rows.
TEST_F(ReconcileEndToEnd, DetailQueryShowsTheMonthsTransactionsWithTheirSums) {
    // One case per side: enterprise 1001 picks the account in currency 01, and the bank side types
    // it and uses currency 14.
    struct Case {
        const char* corp;
        const char* user;
        const char* currency;
    };
    for (const Case& c : {Case{"1001", "maker2", "01"}, Case{"0000", "maker1", "14"}}) {
        SCOPED_TRACE(c.corp);
        login(c.corp, c.user);
        auto* form = open<TfrmAccDetailCheckQuery>(LoadModule, QStringLiteral("585001"));
        ASSERT_NE(form, nullptr) << dialogs.log().join('\n').toStdString();
        // Only the enterprise layout shows the account chooser listing its signed accounts; the
        // bank layout takes a typed account instead.
        if (form->edtAccNo2->visible()) {
            int index = -1;
            // Searches for the signed account; index stays -1 when it is absent, which fails the
            // assertion below.
            for (int i = 0; i < form->edtAccNo2->Count(); ++i)
                if (form->edtAccNo2->entries()[i].code == QStringLiteral("310100100000001")) index = i;
            ASSERT_GE(index, 0) << "the signed account is offered";
            form->edtAccNo2->setFocus();
            form->edtAccNo2->userChoose(index);
            form->cbbCurrType->setFocus();
        } else {
            form->edtAccNo->setFocus();
            form->edtAccNo->typeText(QStringLiteral("310100100000001"));
            form->edtAccNo->clickAcceptButton();
        }
        // Selects the entry whose value is the case's currency and asserts that the selection
        // really holds that code.
        form->cbbCurrType->userSelect(form->cbbCurrType->indexOfValue(QString::fromLatin1(c.currency)));
        ASSERT_EQ(form->cbbCurrType->value(), QString::fromLatin1(c.currency));
        form->cbbCheckMonth->userSelect(1); // two months back: a whole month of transactions
        form->tbnQuery->click();
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
        EXPECT_EQ(form->edtAccName->text(), QStringLiteral("上海东方精密机械有限公司"));

        // The same query straight to the server.
        const QDate first = config.AccountingDate.date().addMonths(-2);
        TLxXMLDoc doc;
        TLxStrQuery rows;
        QString text;
        QString detail;
        LxInitXMLHead(doc, detail);
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585001"));
        // Asks for the same account and currency over the whole month two months back, from day 1
        // to daysInMonth; a 30-day month runs from 01 to 30.
        const std::pair<const char*, QString> body[] = {
            {"acno", QStringLiteral("310100100000001")},
            {"cur_code", QString::fromLatin1(c.currency)},
            {"start_date", QDate(first.year(), first.month(), 1).toString(QStringLiteral("yyyyMMdd"))},
            {"end_date",
             QDate(first.year(), first.month(), first.daysInMonth()).toString(QStringLiteral("yyyyMMdd"))}};
        for (const auto& [name, value] : body)
            doc.AppendChildNode(QStringLiteral("body"), QString::fromLatin1(name), value);
        // No form and a false last argument send the query straight to the server, with no
        // snapshot involved.
        ASSERT_EQ(LxSubmitTrade(doc, rows, text, detail, nullptr, true, nullptr, false), 0)
            << detail.toStdString();
        // More than ten rows keeps the sums and the balance chain from resting on a handful of
        // values.
        ASSERT_GT(rows.RowCount(), 10);
        qint64 received = 0;
        qint64 paid = 0;
        qint64 fees = 0;
        for (int row = 1; row <= rows.RowCount(); ++row) {
            received += cents(rows.GetFieldValue(QStringLiteral("RCVAMT"), row));
            paid += cents(rows.GetFieldValue(QStringLiteral("PAYAMT"), row));
            fees += cents(rows.GetFieldValue(QStringLiteral("FEE_AMT"), row));
        }
        // The month's movements lead from the balance before its first row to its last balance.
        const qint64 firstBalance = cents(rows.GetFieldValue(QStringLiteral("BALANCE"), 1));
        // Row 1's balance already includes its own movement. Worked example: a balance of 1000.00
        // before the month, with row 1 receiving 200.00 and paying a 1.00 fee, shows 1199.00;
        // subtracting the move of 199.00 gives back 1000.00.
        const qint64 firstMove = cents(rows.GetFieldValue(QStringLiteral("RCVAMT"), 1)) -
                                 cents(rows.GetFieldValue(QStringLiteral("PAYAMT"), 1)) -
                                 cents(rows.GetFieldValue(QStringLiteral("FEE_AMT"), 1));
        EXPECT_EQ(firstBalance - firstMove + received - paid - fees,
                  cents(rows.GetFieldValue(QStringLiteral("BALANCE"), rows.RowCount())));

        lxui::Grid* grid = form->grdList;
        ASSERT_EQ(grid->rowCount(), rows.RowCount());
        // The trade-date footer shows the record count, and the amount footers must match the
        // server's sums formatted by grouped.
        EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colTradeDate"))),
                  QStringLiteral("记录数: %1").arg(rows.RowCount()));
        EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colRecvAmount"))), grouped(received));
        EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colPayAmount"))), grouped(paid));
        EXPECT_EQ(grid->footerText(grid->column(QStringLiteral("colChargeAmount"))), grouped(fees));
        // Makes sure the fee column is checked on real values and not only on zeros.
        EXPECT_GT(fees, 0);
        EXPECT_EQ(grid->cell(grid->column(QStringLiteral("colCurrName")), 0),
                  LxGetPubCodeText(QStringLiteral("12"), QString::fromLatin1(c.currency)));
        EXPECT_EQ(grid->cellDate(grid->column(QStringLiteral("colTradeDate")), 0).month(), first.month());
        // Closing the form and processing messages before the next case means each case opens a
        // new form.
        form->tbnClose->click();
        processMessages();
    }
}
