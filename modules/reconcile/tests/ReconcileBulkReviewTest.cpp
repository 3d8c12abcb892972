// End to end: balance confirmations reviewed many at once from the to-do list, against the
// lxsandbox program. Every trade is verified by its review form's own check before it can be
// ticked, each action names the revision that was verified, and each trade keeps its result.
#include "LxFormAccBalCheckEdit.h"
#include "LxReconcileInterface.h"

#include <LxBulkReview.h>
#include <LxEndToEnd.h>

using namespace lxtest;

namespace {

struct Balance {
    const char* account;
    const char* currency;
    int monthsBack;
};

class ReconcileBulkReview : public LxEndToEndEnvironment {
public:
    void SetUp() override {
        LxEndToEndEnvironment::SetUp();
        host.packages.push_back(LoadModule);
    }

    QString month(int back) const { return config.AccountingDate.date().addMonths(-back).toString("yyyyMM"); }

    // The maker confirms an issued balance through the confirmation form: 相符, or 不符 with a
    // difference. Returns the serial number.
    QString confirm(const Balance& balance, const QString& difference = {}) {
        TCheckAccountInfo info;
        info.AccNo = QString::fromLatin1(balance.account);
        info.CurrCode = QString::fromLatin1(balance.currency);
        info.CheckMonth = month(balance.monthsBack);
        auto* form = open<TAccBalCheckEdit>(LoadModule, QStringLiteral("585007"), &info);
        EXPECT_NE(form, nullptr) << dialogs.log().join('\n').toStdString();
        if (!form) return {};
        form->cbbCheckResult->userSelect(difference.isEmpty() ? 0 : 1);
        if (!difference.isEmpty()) {
            form->edtDifference->typeText(difference);
            form->edtDiffReason->typeText(QStringLiteral("未达账项"));
        }
        dialogs.clear();
        dialogs.answers = {lxfw::IdYes};
        form->tbnSubmit->click();
        EXPECT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
        const QString serial =
            form->XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no"));
        processMessages(); // the form closes
        return serial;
    }

    // A hand-made confirmation: the form shows 相符 while the body the server keeps says 不符.
    QString confirmTampered(const Balance& balance) {
        TCheckAccountInfo info;
        info.AccNo = QString::fromLatin1(balance.account);
        info.CurrCode = QString::fromLatin1(balance.currency);
        info.CheckMonth = month(balance.monthsBack);
        auto* form = open<TAccBalCheckEdit>(LoadModule, QStringLiteral("585007"), &info);
        EXPECT_NE(form, nullptr);
        if (!form) return {};
        form->cbbCheckResult->userSelect(0);
        TLxXMLDoc doc;
        TLxStrQuery rows;
        QString text;
        QString detail;
        LxInitXMLHead(doc, detail);
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585007"));
        const std::pair<const char*, QString> body[] = {
            {"account", info.AccNo},         {"month", info.CheckMonth},
            {"istrue", QStringLiteral("1")}, {"diffvalue", QStringLiteral("99.00")},
            {"Cause", QStringLiteral("x")},  {"coinkind", info.CurrCode}};
        for (const auto& [name, value] : body)
            doc.AppendChildNode(QStringLiteral("body"), QString::fromLatin1(name), value);
        EXPECT_EQ(LxSubmitTrade(doc, rows, text, detail, nullptr, true, form, true), 0)
            << detail.toStdString();
        form->Modified = false;
        form->tbnClose->click();
        processMessages();
        return doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no"));
    }

    // The reviewer's to-do trades of the confirmation, verified in a bulk review.
    void loadBulk(lxfw::TLxBulkReview& bulk) {
        const std::vector<TTradeSerialInfo> trades = todoEntries("585007");
        ASSERT_TRUE(lxfw::TLxBulkReview::checkSelection(trades).isEmpty());
        const size_t docked = host.docked.size();
        const size_t forms = lxui::Application::instance().forms().size();
        std::vector<std::pair<int, int>> progress;
        bulk.load(
            trades, {}, [](const QString&) { return summaryTable(); },
            [&progress](int done, int total) { progress.emplace_back(done, total); });
        ASSERT_EQ(progress.size(), trades.size()) << "the progress moves with every trade";
        EXPECT_EQ(progress.back(),
                  std::make_pair(static_cast<int>(trades.size()), static_cast<int>(trades.size())));
        EXPECT_TRUE(dialogs.boxes.empty())
            << "a verification shows nothing: " << dialogs.log().join('\n').toStdString();
        EXPECT_EQ(host.docked.size(), docked) << "no form was docked";
        processMessages();
        EXPECT_EQ(lxui::Application::instance().forms().size(), forms) << "the forms were released";
    }

    static std::pair<const lxfw::SummaryField*, size_t> summaryTable() {
        size_t count = 0;
        const lxfw::SummaryField* fields = LxPackageSummary(&count);
        return {fields, count};
    }

    static const lxfw::TLxBulkReview::Item* itemOf(const lxfw::TLxBulkReview& bulk, const QString& serial) {
        for (const auto& item : bulk.items())
            if (item.trade().SerialNo == serial) return &item;
        return nullptr;
    }

    // Answers the bulk question with Yes and the opinion prompt with `opinion`, then applies.
    bool applyAll(lxfw::TLxBulkReview& bulk, bool pass, const QString& opinion) {
        dialogs.clear();
        dialogs.prompts.clear();
        host.todoRefreshes.clear();
        dialogs.answers = {lxfw::IdYes};
        dialogs.inputs = {opinion};
        return bulk.apply(pass);
    }
};

const Balance kMaker1[] = {{"310100100000001", "01", 1},
                           {"310100100000001", "01", 2},
                           {"310100100000001", "01", 3},
                           {"310100100000001", "01", 4},
                           {"310100100000001", "14", 1}};
const Balance kMaker2[] = {{"310100100000002", "01", 1},
                           {"310100100000002", "01", 2},
                           {"310100100000002", "01", 3},
                           {"310100100000002", "01", 4},
                           {"310100100000004", "38", 1}};

} // namespace

// Ten confirmations by two makers pass the check and the approval in one go each; what the list
// shows of each comes from its verified content, and the to-do list is refreshed once per step.
TEST_F(ReconcileBulkReview, TenConfirmationsOfTwoMakersPassCheckAndApprovalInOneGo) {
    QStringList serials;
    login("1001", "maker1");
    for (const Balance& balance : kMaker1)
        serials << confirm(balance, balance.monthsBack == 2 ? QStringLiteral("1250.5") : QString());
    login("1001", "maker2");
    for (const Balance& balance : kMaker2)
        serials << confirm(balance);
    ASSERT_EQ(serials.size(), 10);

    struct Step {
        const char* user;
        const char* stepName;
        const char* newStatus;
        const char* prompt;
    };
    for (const Step& step : {Step{"checker1", "复核", "待审批", "请输入复核通过意见（可不填）："},
                             Step{"approver1", "审批", "交易成功", "请输入审批通过意见（可不填）："}}) {
        SCOPED_TRACE(step.user);
        login("1001", step.user);
        lxfw::TLxBulkReview bulk;
        loadBulk(bulk);
        ASSERT_EQ(bulk.items().size(), 10u);
        EXPECT_EQ(bulk.stepName(), QString::fromUtf8(step.stepName));
        EXPECT_EQ(bulk.tickedCount(), 10) << "every verified trade starts ticked";
        const auto* disagreeing = itemOf(bulk, serials[1]);
        ASSERT_NE(disagreeing, nullptr);
        EXPECT_TRUE(disagreeing->verified()) << disagreeing->verification.problem.toStdString();
        EXPECT_EQ(disagreeing->maker, QStringLiteral("maker1 %1").arg(disagreeing->trade().MakerName));
        const std::vector<std::pair<QString, QString>> expected = {
            {QStringLiteral("账号"), QStringLiteral("310100100000001")},
            {QStringLiteral("对账月份"), month(2)},
            {QStringLiteral("币种"), LxGetPubCodeText(QStringLiteral("12"), QStringLiteral("01"))},
            {QStringLiteral("对账结果"), QStringLiteral("不符")},
            {QStringLiteral("差额"), QStringLiteral("1250.50")}};
        EXPECT_EQ(disagreeing->summary, expected);
        EXPECT_FALSE(disagreeing->trade().Revision.isEmpty());

        ASSERT_TRUE(applyAll(bulk, true, QStringLiteral("同意")));
        EXPECT_EQ(
            dialogs.log(),
            QStringList{QStringLiteral("question: 您确定要%1通过选中的10笔交易吗？").arg(step.stepName)});
        EXPECT_EQ(dialogs.prompts, QStringList{QString::fromUtf8(step.prompt)});
        for (const auto& item : bulk.items()) {
            EXPECT_TRUE(item.succeeded)
                << item.trade().SerialNo.toStdString() << " " << item.refusal.toStdString();
            EXPECT_EQ(item.newStatus, QString::fromUtf8(step.newStatus));
        }
        EXPECT_EQ(host.todoRefreshes.size(), 1u) << "the to-do list is refreshed once, at the end";
        EXPECT_TRUE(todoEntries("585007").empty());
        EXPECT_FALSE(bulk.apply(true)) << "a review is applied once";
    }

    // The approval took effect: the disagreeing balance is a result with its difference.
    TLxXMLDoc doc;
    TLxStrQuery rows;
    QString text;
    QString detail;
    TTradeSerialInfo trade;
    trade.SerialNo = serials[1];
    trade.TradeDate = serials[1].left(8);
    ASSERT_EQ(lxfw::LxLoadTradeDetail(trade, text, detail), 0) << detail.toStdString();
    ASSERT_EQ(lxfw::LxWorkflowAction(doc, rows, trade, QStringLiteral("history"), QString(), text, detail),
              0);
    ASSERT_EQ(rows.RowCount(), 3);
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("action"), 3), QStringLiteral("approve"));
    EXPECT_EQ(rows.GetFieldValue(QStringLiteral("opinion"), 3), QStringLiteral("同意"));
}

// A tampered confirmation cannot be ticked (the difference is named) and stays for a review of
// its own; a trade changed since it was verified is refused with the server's reason; the others
// pass, and nothing is retried.
TEST_F(ReconcileBulkReview, TamperedAndStaleTradesAreRefusedOneByOneWhileTheOthersPass) {
    login("1001", "maker1");
    const QString stale = confirm(kMaker1[0]);
    const QString passes = confirm(kMaker1[1]);
    const QString tampered = confirmTampered(kMaker1[2]);
    login("1001", "maker2");
    const QString alsoPasses = confirm(kMaker2[0]);

    login("1001", "checker1");
    lxfw::TLxBulkReview bulk;
    loadBulk(bulk);
    ASSERT_EQ(bulk.items().size(), 4u);
    const auto* bad = itemOf(bulk, tampered);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->verification.state, lxfw::TradeVerification::Tampered);
    EXPECT_EQ(bad->verification.problem, QStringLiteral("字段【istrue】：窗体显示为“0”，服务器保存为“1”"));
    EXPECT_FALSE(bad->ticked);
    EXPECT_TRUE(bad->summary.empty()) << "nothing is read from content that did not verify";
    const int badIndex = static_cast<int>(bad - bulk.items().data());
    EXPECT_FALSE(bulk.setTicked(badIndex, true));
    bulk.tickAll(true);
    EXPECT_EQ(bulk.tickedCount(), 3);

    // The maker withdraws one trade after it was verified: its revision moved on.
    login("1001", "maker1");
    for (const TTradeSerialInfo& trade : todoEntries("585007"))
        if (trade.SerialNo == stale) {
            TLxXMLDoc doc;
            TLxStrQuery rows;
            QString text;
            QString detail;
            ASSERT_EQ(
                lxfw::LxWorkflowAction(doc, rows, trade, QStringLiteral("withdraw"), QString(), text, detail),
                0)
                << detail.toStdString();
        }

    login("1001", "checker1");
    ASSERT_TRUE(applyAll(bulk, true, QString()));
    const auto* refused = itemOf(bulk, stale);
    EXPECT_TRUE(refused->done);
    EXPECT_FALSE(refused->succeeded);
    EXPECT_EQ(refused->refusal,
              QStringLiteral("交易【%1】已被他人处理或修改，请刷新待办事项后重新打开！").arg(stale));
    for (const QString& serial : {passes, alsoPasses}) {
        EXPECT_TRUE(itemOf(bulk, serial)->succeeded) << itemOf(bulk, serial)->refusal.toStdString();
        EXPECT_EQ(itemOf(bulk, serial)->newStatus, QStringLiteral("待审批"));
    }
    EXPECT_FALSE(itemOf(bulk, tampered)->done);
    EXPECT_EQ(host.todoRefreshes.size(), 1u);

    // The tampered one waits for a check of its own, which refuses it as its form does.
    const std::vector<TTradeSerialInfo> left = todoEntries("585007");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].SerialNo, tampered);
}

// A return needs a reason; with one it reaches the makers' to-do lists for rework, with the
// reason in the flow history. A refusal for rights is each trade's own result; trades waiting
// for different steps are not reviewed together.
TEST_F(ReconcileBulkReview, AReturnWithItsReasonReachesTheMakersToDoList) {
    login("1001", "maker1");
    const QString first = confirm(kMaker1[0]);
    const QString second = confirm(kMaker1[4]);

    // Sent by a user without the checker's right, each action is refused with the server's reason.
    login("1001", "checker1");
    lxfw::TLxBulkReview withoutRight;
    loadBulk(withoutRight);
    login("1001", "approver1");
    ASSERT_TRUE(applyAll(withoutRight, true, QString()));
    for (const auto& item : withoutRight.items())
        EXPECT_EQ(item.refusal, QStringLiteral("您没有复核权限！"));

    login("1001", "checker1");
    lxfw::TLxBulkReview bulk;
    loadBulk(bulk);
    ASSERT_EQ(bulk.items().size(), 2u);
    EXPECT_FALSE(applyAll(bulk, false, QStringLiteral("   ")));
    EXPECT_EQ(dialogs.prompts, QStringList{QStringLiteral("请输入退回原因：")});
    EXPECT_EQ(dialogs.log().last(), QStringLiteral("information: 退回时必须填写退回原因！"));
    EXPECT_FALSE(bulk.applied());
    EXPECT_TRUE(host.todoRefreshes.empty()) << "nothing was sent";

    ASSERT_TRUE(applyAll(bulk, false, QStringLiteral("对账月份有误")));
    for (const auto& item : bulk.items())
        EXPECT_EQ(item.newStatus, QStringLiteral("复核退回")) << item.refusal.toStdString();

    login("1001", "maker1");
    const std::vector<TTradeSerialInfo> returned = todoEntries("585007");
    ASSERT_EQ(returned.size(), 2u);
    QStringList serials;
    for (const TTradeSerialInfo& trade : returned) {
        serials << trade.SerialNo;
        EXPECT_EQ(trade.FuncCode, QStringLiteral("585007E"));
        TLxXMLDoc doc;
        TLxStrQuery rows;
        QString text;
        QString detail;
        ASSERT_EQ(
            lxfw::LxWorkflowAction(doc, rows, trade, QStringLiteral("history"), QString(), text, detail), 0);
        EXPECT_EQ(rows.GetFieldValue(QStringLiteral("opinion"), rows.RowCount()),
                  QStringLiteral("对账月份有误"));
    }
    serials.sort();
    EXPECT_EQ(serials, (QStringList{first, second}));

    // A trade to rework beside one waiting for a check: the command says why it cannot go on.
    const QString third = confirm(kMaker1[1]);
    std::vector<TTradeSerialInfo> mixed = todoEntries("585007");
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(lxfw::TLxBulkReview::checkSelection(mixed),
              QStringLiteral("交易【%1】（余额对账确认）不是待复核或待审批的交易，不能批量处理！")
                  .arg(mixed[0].SerialNo));
    (void)third;
}
