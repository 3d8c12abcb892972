// End to end: the whitelist forms against the lxsandbox program through the real HTTP channel.
// The maker pairs a row with internal accounts, the checker returns it, the maker reworks it
// from the to-do list, checker and approver pass it, and the query and the voucher show it.
#include "WhitelistSupport.h"

#include <LxEndToEnd.h>

using namespace lxtest;

namespace {

class WhitelistEndToEnd : public LxEndToEndEnvironment {
public:
    // Adds LoadModule to the host's packages only after the base environment's SetUp has run, so
    // that openFunction below can route this package's function codes to it.
    void SetUp() override {
        LxEndToEndEnvironment::SetUp();
        host.packages.push_back(LoadModule);
    }

    // Opens a function code through the host and downcasts the result. Null means nothing opened
    // or a different form type opened; callers print the dialog log when that happens.
    TfrmEntrustLoanAccountSetList* open(const QString& code, void* callerData = nullptr) {
        return dynamic_cast<TfrmEntrustLoanAccountSetList*>(openFunction(LoadModule, code, callerData));
    }

    // The list of 310100100000001 / 人民币, queried.
    TfrmEntrustLoanAccountSetList* queried(const QString& code) {
        // Walks the list through the same steps a user would: open it, choose the enterprise
        // account, let the currency fill, then query. Expectations fail but still return the list,
        // so the test can go on.
        TfrmEntrustLoanAccountSetList* list = open(code);
        EXPECT_NE(list, nullptr) << dialogs.log().join('\n').toStdString();
        if (!list) return nullptr;
        // Passes -1 when the pick list has no entries, so the expectations on userChoose and the
        // account text report the empty look-up.
        const int index = list->edtAccNo2->entryCount() > 0 ? 0 : -1;
        EXPECT_TRUE(list->edtAccNo2->userChoose(index));
        EXPECT_EQ(list->edtAccNo2->text(), QStringLiteral("310100100000001"));
        // Moving focus off the account control is the step that refills the currencies in the
        // query kind. The currency then expected is the login's.
        list->cbbCurrType->setFocus();
        EXPECT_EQ(list->cbbCurrType->text(), QStringLiteral("人民币"));
        // An empty box list after the click means no condition message and no channel error.
        list->tbnQuery->click();
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
        return list;
    }

    // Scans the grid's account column in order and returns the first match. It returns -1 when the
    // account is absent, so callers assert the row is non-negative before using it.
    static int rowOf(const TfrmEntrustLoanAccountSetList* list, const char* acno) {
        for (int row = 0; row < list->grdList->rowCount(); ++row)
            if (list->grdList->cell(list->colAccNo, row) == QLatin1String(acno)) return row;
        return -1;
    }
};

} // namespace

TEST_F(WhitelistEndToEnd, APairingGoesThroughReworkAndApprovalIntoTheWhitelist) {
    login("1001", "maker1");
    TfrmEntrustLoanAccountSetList* list = queried(QStringLiteral("504051"));
    ASSERT_NE(list, nullptr);
    // The queried account has three rows, and the group column marks the first one as the top
    // account.
    ASSERT_EQ(list->grdList->rowCount(), 3);
    EXPECT_EQ(list->grdList->cell(list->colGatherTypeName, 0), QStringLiteral("最高级账户"));
    EXPECT_EQ(list->edtAccName->text(), QStringLiteral("上海东方精密机械有限公司"));
    const int research = rowOf(list, "310100100000002");
    ASSERT_GE(research, 0);

    // The pair is confirmed by host look-ups.
    list->grdList->setSelectedRow(research);
    // This script runs when tbnEdit opens the edit dialog modally. It types the credit and debit
    // internal accounts, fetches their names by host look-up, saves, and hands the dialog's modal
    // result back.
    modalScripts.push_back([](lxui::Form& form) {
        auto& d = dynamic_cast<TfrmEntrustLoanAccountSetEdit&>(form);
        d.edtCrAccNo->userReplaceText(QStringLiteral("9010000000000007"));
        d.btnCrHostQuery->click();
        d.edtDrAccNo->userReplaceText(QStringLiteral("9010000000000008"));
        d.btnDrHostQuery->click();
        EXPECT_EQ(d.edtCrAccName->text(), QStringLiteral("委托存款-上海东方精密机械有限公司研发中心"));
        d.btnSave->click();
        return form.modalResult();
    });
    list->tbnEdit->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    // The debit name was never typed, so finding it on the row proves the host look-up result
    // reached the list.
    EXPECT_EQ(list->grdList->cell(list->colDrAccName, research),
              QStringLiteral("委托贷款-上海东方精密机械有限公司研发中心"));
    // One Yes answers the submit question. Two boxes follow: the question and the success message,
    // whose status is pending check.
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("交易状态：待复核")))
        << dialogs.boxes[1].text.toStdString();
    EXPECT_EQ(list->grdList->rowCount(), 3) << "queried again";

    login("1001", "checker1");
    // The checker's to-do item carries the check code. The trade record is passed as callerData so
    // the form loads the saved maintenance instead of querying.
    TTradeSerialInfo trade = todoEntry("504051");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("514051"));
    auto* checker = open(trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr) << dialogs.log().join('\n').toStdString();
    // The check form shows only the maintained row from the saved data, not the whole queried
    // list.
    ASSERT_EQ(checker->grdList->rowCount(), 1) << "the maintained row";
    EXPECT_EQ(checker->grdList->cell(checker->colCrAccNo, 0), QStringLiteral("9010000000000007"));
    // Queues the text answer for the reason that tbnUnCheck asks for when returning the trade.
    dialogs.inputs = {QStringLiteral("请核对")};
    review(checker, checker->tbnUnCheck, QStringLiteral("交易状态：复核退回"));

    login("1001", "maker1");
    trade = todoEntry("504051");
    // A returned trade comes back to the maker under the rework code, the entry code with an E
    // suffix.
    EXPECT_EQ(trade.FuncCode, QStringLiteral("504051E"));
    auto* rework = open(trade.FuncCode, &trade);
    ASSERT_NE(rework, nullptr) << dialogs.log().join('\n').toStdString();
    review(rework, rework->tbnSubmit, QStringLiteral("交易状态：待复核"));

    login("1001", "checker1");
    trade = todoEntry("504051");
    // The code is not checked here; whatever the to-do list offers for the second check is opened.
    auto* check = open(trade.FuncCode, &trade);
    ASSERT_NE(check, nullptr);
    review(check, check->tbnCheck, QStringLiteral("交易状态：待审批"));

    login("1001", "approver1");
    trade = todoEntry("504051");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("524051"));
    auto* approve = open(trade.FuncCode, &trade);
    ASSERT_NE(approve, nullptr);
    review(approve, approve->tbnAuditing, QStringLiteral("交易状态：交易成功"));

    login("1001", "maker1");
    // The query kind now shows the approved pair on the row of the paired account.
    TfrmEntrustLoanAccountSetList* query = queried(QStringLiteral("504050"));
    ASSERT_NE(query, nullptr);
    const int paired = rowOf(query, "310100100000002");
    ASSERT_GE(paired, 0);
    EXPECT_EQ(query->grdList->cell(query->colCrAccNo, paired), QStringLiteral("9010000000000007"));
    EXPECT_EQ(query->grdList->cell(query->colDrAccNo, paired), QStringLiteral("9010000000000008"));
    EXPECT_EQ(query->grdList->cell(query->colCrAccName, paired),
              QStringLiteral("委托存款-上海东方精密机械有限公司研发中心"));

    // Reuses the approver's trade record for the view kind. Its voucher is marked as a reprint and
    // carries that trade's serial number.
    auto* view = open(QStringLiteral("504051V"), &trade);
    ASSERT_NE(view, nullptr) << dialogs.log().join('\n').toStdString();
    view->tbnVoucher->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    ASSERT_EQ(printer.reports.size(), 1u);
    const lxfw::ReportModel& voucher = printer.reports[0];
    EXPECT_EQ(voucher.title, QStringLiteral("内部委存委贷维护凭证"));
    EXPECT_EQ(voucher.voucherMarker, QStringLiteral("1"));
    EXPECT_EQ(voucher.serialNo, trade.SerialNo);
    // The voucher has one row, the maintained one, identified here by its debit account.
    ASSERT_EQ(voucher.rows.size(), 1u);
    EXPECT_TRUE(voucher.rows[0].contains(QStringLiteral("9010000000000008")));
    EXPECT_EQ(voucher.variables[0].Value, QStringLiteral("310100100000001"));
}
