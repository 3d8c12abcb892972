// End to end: the whitelist forms against the lxsandbox program through the real HTTP channel.
// The maker pairs a row with internal accounts, the checker returns it, the maker reworks it
// from the to-do list, checker and approver pass it, and the query and the voucher show it.
#include "LxHttpChannel.h"
#include "WhitelistSupport.h"

#include <LxSandboxProcess.h>

#include <memory>

using namespace lxtest;

namespace {

class WhitelistEndToEnd : public LxTestEnvironment {
public:
    void SetUp() override {
        LxTestEnvironment::SetUp();
        host.packages.push_back(LoadModule);
        sandbox_ = std::make_unique<LxSandboxProcess>(configDir.path() + QStringLiteral("/sandbox.db"));
        ASSERT_TRUE(sandbox_->running()) << "lxsandbox did not start";
        sandbox_->configure(config);
        config.SetTimeout(10);
        lxfw::installHttpTradeChannel();
    }
    void TearDown() override {
        LxTestEnvironment::TearDown(); // forms first, while the channel is still there
        lxfw::uninstallHttpTradeChannel();
        sandbox_.reset();
    }

    void login(const char* user) {
        QString text;
        QString detail;
        ASSERT_EQ(lxfw::LxLogin(QStringLiteral("1001"), QString::fromLatin1(user), QStringLiteral("123456"),
                                text, detail),
                  0)
            << text.toStdString() << " " << detail.toStdString();
        dialogs.clear();
    }

    // The logged-in user's to-do entry of the whitelist maintenance, with its saved request.
    TTradeSerialInfo todoEntry() {
        TLxStrQuery todo;
        QString text;
        QString detail;
        EXPECT_EQ(lxfw::LxLoadTodoList(todo, text, detail), 0) << detail.toStdString();
        TTradeSerialInfo trade;
        int found = 0;
        for (int row = 1; row <= todo.RowCount(); ++row) {
            if (todo.GetFieldValue(QStringLiteral("tr_code"), row) != QStringLiteral("504051")) continue;
            ++found;
            trade.SerialNo = todo.GetFieldValue(QStringLiteral("serial_no"), row);
            trade.TradeDate = todo.GetFieldValue(QStringLiteral("tr_acdt"), row);
            trade.FlowNo = todo.GetFieldValue(QStringLiteral("flowno"), row);
            trade.FuncCode = todo.GetFieldValue(QStringLiteral("func_code"), row);
            trade.TradeCode = todo.GetFieldValue(QStringLiteral("tr_code"), row);
        }
        EXPECT_EQ(found, 1);
        EXPECT_EQ(lxfw::LxLoadTradeDetail(trade, text, detail), 0) << detail.toStdString();
        return trade;
    }

    TfrmEntrustLoanAccountSetList* open(const QString& code, void* callerData = nullptr) {
        return dynamic_cast<TfrmEntrustLoanAccountSetList*>(openFunction(LoadModule, code, callerData));
    }

    // Clicks a command, answers its question with Yes and expects the success box.
    void confirm(TfrmEntrustLoanAccountSetList* form, lxui::ToolbarItem* command, const QString& expected) {
        ASSERT_TRUE(command->visible()) << command->name().toStdString();
        dialogs.answers = {lxfw::IdYes};
        command->click();
        ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
        EXPECT_EQ(dialogs.boxes[1].kind, Box::Information) << dialogs.log().join('\n').toStdString();
        EXPECT_TRUE(dialogs.boxes[1].text.contains(expected)) << dialogs.boxes[1].text.toStdString();
        processMessages();
        EXPECT_FALSE(isAlive(form));
        dialogs.clear();
    }

    // The list of 310100100000001 / 人民币, queried.
    TfrmEntrustLoanAccountSetList* queried(const QString& code) {
        TfrmEntrustLoanAccountSetList* list = open(code);
        EXPECT_NE(list, nullptr) << dialogs.log().join('\n').toStdString();
        if (!list) return nullptr;
        const int index = list->edtAccNo2->entryCount() > 0 ? 0 : -1;
        EXPECT_TRUE(list->edtAccNo2->userChoose(index));
        EXPECT_EQ(list->edtAccNo2->text(), QStringLiteral("310100100000001"));
        list->cbbCurrType->setFocus();
        EXPECT_EQ(list->cbbCurrType->text(), QStringLiteral("人民币"));
        list->tbnQuery->click();
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
        return list;
    }

    static int rowOf(const TfrmEntrustLoanAccountSetList* list, const char* acno) {
        for (int row = 0; row < list->grdList->rowCount(); ++row)
            if (list->grdList->cell(list->colAccNo, row) == QLatin1String(acno)) return row;
        return -1;
    }

    std::unique_ptr<LxSandboxProcess> sandbox_;
};

} // namespace

TEST_F(WhitelistEndToEnd, APairingGoesThroughReworkAndApprovalIntoTheWhitelist) {
    login("maker1");
    TfrmEntrustLoanAccountSetList* list = queried(QStringLiteral("504051"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->grdList->rowCount(), 3);
    EXPECT_EQ(list->grdList->cell(list->colGatherTypeName, 0), QStringLiteral("最高级账户"));
    EXPECT_EQ(list->edtAccName->text(), QStringLiteral("上海东方精密机械有限公司"));
    const int research = rowOf(list, "310100100000002");
    ASSERT_GE(research, 0);

    // The pair is confirmed by host look-ups (the buttons are shown for the purpose).
    list->grdList->setSelectedRow(research);
    modalScripts.push_back([](lxui::Form& form) {
        auto& d = dynamic_cast<TfrmEntrustLoanAccountSetEdit&>(form);
        d.btnCrHostQuery->setVisible(true);
        d.btnDrHostQuery->setVisible(true);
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
    EXPECT_EQ(list->grdList->cell(list->colDrAccName, research),
              QStringLiteral("委托贷款-上海东方精密机械有限公司研发中心"));
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("交易状态：待复核")))
        << dialogs.boxes[1].text.toStdString();
    EXPECT_EQ(list->grdList->rowCount(), 3) << "queried again";

    login("checker1");
    TTradeSerialInfo trade = todoEntry();
    EXPECT_EQ(trade.FuncCode, QStringLiteral("514051"));
    auto* checker = open(trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr) << dialogs.log().join('\n').toStdString();
    ASSERT_EQ(checker->grdList->rowCount(), 1) << "the maintained row";
    EXPECT_EQ(checker->grdList->cell(checker->colCrAccNo, 0), QStringLiteral("9010000000000007"));
    dialogs.inputs = {QStringLiteral("请核对")};
    confirm(checker, checker->tbnUnCheck, QStringLiteral("交易状态：复核退回"));

    login("maker1");
    trade = todoEntry();
    EXPECT_EQ(trade.FuncCode, QStringLiteral("504051E"));
    auto* rework = open(trade.FuncCode, &trade);
    ASSERT_NE(rework, nullptr) << dialogs.log().join('\n').toStdString();
    confirm(rework, rework->tbnSubmit, QStringLiteral("交易状态：待复核"));

    login("checker1");
    trade = todoEntry();
    auto* check = open(trade.FuncCode, &trade);
    ASSERT_NE(check, nullptr);
    confirm(check, check->tbnCheck, QStringLiteral("交易状态：待审批"));

    login("approver1");
    trade = todoEntry();
    EXPECT_EQ(trade.FuncCode, QStringLiteral("524051"));
    auto* approve = open(trade.FuncCode, &trade);
    ASSERT_NE(approve, nullptr);
    confirm(approve, approve->tbnAuditing, QStringLiteral("交易状态：交易成功"));

    login("maker1");
    TfrmEntrustLoanAccountSetList* query = queried(QStringLiteral("504050"));
    ASSERT_NE(query, nullptr);
    const int paired = rowOf(query, "310100100000002");
    ASSERT_GE(paired, 0);
    EXPECT_EQ(query->grdList->cell(query->colCrAccNo, paired), QStringLiteral("9010000000000007"));
    EXPECT_EQ(query->grdList->cell(query->colDrAccNo, paired), QStringLiteral("9010000000000008"));
    EXPECT_EQ(query->grdList->cell(query->colCrAccName, paired),
              QStringLiteral("委托存款-上海东方精密机械有限公司研发中心"));

    auto* view = open(QStringLiteral("504051V"), &trade);
    ASSERT_NE(view, nullptr) << dialogs.log().join('\n').toStdString();
    view->tbnVoucher->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    ASSERT_EQ(printer.reports.size(), 1u);
    const lxfw::ReportModel& voucher = printer.reports[0];
    EXPECT_EQ(voucher.title, QStringLiteral("内部委存委贷维护凭证"));
    EXPECT_EQ(voucher.voucherMarker, QStringLiteral("1"));
    EXPECT_EQ(voucher.serialNo, trade.SerialNo);
    ASSERT_EQ(voucher.rows.size(), 1u);
    EXPECT_TRUE(voucher.rows[0].contains(QStringLiteral("9010000000000008")));
    EXPECT_EQ(voucher.variables[0].Value, QStringLiteral("310100100000001"));
}
