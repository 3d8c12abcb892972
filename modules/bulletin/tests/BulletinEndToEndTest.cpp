// End to end: the bulletin forms against the lxsandbox program through the real HTTP channel.
// A bank maker adds, changes and deletes bulletins in one batch, checker and approver pass it
// from the to-do list, and an enterprise user reads the result in the latest-bulletins viewer.
#include "BulletinSupport.h"

#include <LxEndToEnd.h>

using namespace lxtest;
using namespace lxui;

namespace {

// Adds the bulletin package to the host before each test, so openFunction can route the bulletin
// function codes to LoadModule.
class BulletinEndToEnd : public LxEndToEndEnvironment {
public:
    void SetUp() override {
        LxEndToEndEnvironment::SetUp();
        host.packages.push_back(LoadModule);
    }
    // Returns null when the code opens no list form, either because the open failed or because it
    // produced another kind of form.
    TfrmBulletinInfoSetList* open(const QString& code, void* callerData = nullptr) {
        return dynamic_cast<TfrmBulletinInfoSetList*>(openFunction(LoadModule, code, callerData));
    }
    // Scans the title column in a linear search and returns -1 when no row has the title. Titles
    // work as keys here because the list refuses an added bulletin whose title any row already
    // has.
    static int rowOf(const TfrmBulletinInfoSetList* list, const QString& title) {
        for (int row = 0; row < list->grdList->rowCount(); ++row)
            if (list->grdList->cell(list->colBulletinTitle, row) == title) return row;
        return -1;
    }
    QString log() const { return dialogs.log().join('\n'); }
};

// One title to add, one to change and one to delete. The last two must already be on the server
// within the last 30 days, as the asserts after the widened query require.
const QString kNewTitle = QStringLiteral("关于新版企业网银上线的公告");
const QString kChanged = QStringLiteral("票据业务办理时间调整通知");
const QString kDeleted = QStringLiteral("节假日营业安排");

} // namespace

TEST_F(BulletinEndToEnd, ABatchOfBulletinsGoesThroughTheWorkflowIntoTheViewer) {
    login("0000", "maker1");
    const QDate today = config.AccountingDate.date();
    TfrmBulletinInfoSetList* list = open(QStringLiteral("100600"));
    ASSERT_NE(list, nullptr) << log().toStdString();
    // The list opens on the accounting date alone, where two bulletins are expected.
    EXPECT_EQ(list->grdList->rowCount(), 2) << "today's bulletins\n" << log().toStdString();

    // Moving the start date 30 days back brings the bulletins to change and delete into the grid.
    list->dteStartDate->userSetDate(today.addDays(-30));
    list->tbnQuery->click();
    ASSERT_TRUE(dialogs.boxes.empty()) << log().toStdString();
    ASSERT_GE(rowOf(list, kChanged), 0);
    ASSERT_GE(rowOf(list, kDeleted), 0);

    // Scripts are used in the order the dialogs open: this one serves the add, and the next one
    // serves the edit.
    modalScripts.push_back([](Form& form) {
        auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
        d.edtBulletinTitle->typeText(kNewTitle);
        d.mmoBulletinContent->pasteText(QStringLiteral("新版企业网银今日上线。\r\n请及时下载新版客户端。"));
        d.edtBulletinLink->typeText(QStringLiteral("https://www.bank.example/ebank/new-client.html"));
        d.btnSave->click();
        return form.modalResult();
    });
    list->tbnAdd->click();
    list->grdList->setSelectedRow(rowOf(list, kChanged));
    modalScripts.push_back([](Form& form) {
        auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
        d.mmoBulletinContent->userReplaceText(QStringLiteral("票据业务办理时间调整为工作日9:00至17:00。"));
        d.btnSave->click();
        return form.modalResult();
    });
    list->tbnEdit->click();
    list->grdList->setSelectedRow(rowOf(list, kDeleted));
    // Yes answers the delete confirmation. The row only carries a delete mark until the batch is
    // submitted.
    dialogs.answers = {lxfw::IdYes};
    list->tbnDelete->click();
    // Cleared so that the two boxes counted below are only the submit confirmation and its result.
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u) << log().toStdString();
    EXPECT_TRUE(dialogs.boxes[1].text.contains(QStringLiteral("交易状态：待复核"))) << log().toStdString();
    // The list is queried again after the submit, and the new bulletin is not in force yet.
    EXPECT_EQ(rowOf(list, kNewTitle), -1) << "queried again: not in force before approval";

    login("0000", "checker1");
    // The to-do entry is found by the maker's code but carries the checker's function code. That
    // code is then opened with the entry as caller data.
    TTradeSerialInfo trade = todoEntry("100600");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("110600"));
    auto* checker = open(trade.FuncCode, &trade);
    ASSERT_NE(checker, nullptr) << log().toStdString();
    // The marks follow the batch order: 32 for the changed row, 33 for the deleted row and 31 for
    // the added row.
    EXPECT_EQ(BulletinFixture::marks(checker), (QStringList{"32", "33", "31"}));
    review(checker, checker->tbnCheck, QStringLiteral("交易状态：待审批"));

    login("0000", "approver1");
    trade = todoEntry("100600");
    EXPECT_EQ(trade.FuncCode, QStringLiteral("120600"));
    auto* approver = open(trade.FuncCode, &trade);
    ASSERT_NE(approver, nullptr) << log().toStdString();
    // In the approver's list the added bulletin is the third row, after the changed and the
    // deleted ones.
    EXPECT_EQ(rowOf(approver, kNewTitle), 2);
    review(approver, approver->tbnAuditing, QStringLiteral("交易状态：交易成功"));

    login("0000", "maker1");
    TfrmBulletinInfoSetList* after = open(QStringLiteral("200602"));
    ASSERT_NE(after, nullptr);
    after->dteStartDate->userSetDate(today.addDays(-30));
    after->tbnQuery->click();
    ASSERT_TRUE(dialogs.boxes.empty()) << log().toStdString();
    const int added = rowOf(after, kNewTitle);
    ASSERT_GE(added, 0);
    EXPECT_EQ(after->grdList->cell(after->colBulletinContent, added),
              QStringLiteral("新版企业网银今日上线。^请及时下载新版客户端。"));
    // An added row has an empty number in the maker's list; after approval the server has filled
    // it in.
    EXPECT_FALSE(after->grdList->cell(after->colBulletinNo, added).isEmpty()) << "numbered by the server";
    EXPECT_EQ(after->grdList->cell(after->colBulletinContent, rowOf(after, kChanged)),
              QStringLiteral("票据业务办理时间调整为工作日9:00至17:00。"));
    EXPECT_EQ(rowOf(after, kDeleted), -1);

    // An ordinary enterprise user reads the bulletins in force: the new one first.
    login("1001", "maker1");
    // The viewer runs modally and shows 23 bulletins in pages of 20. The second page therefore
    // spans 21 to 23 and holds 3 rows.
    modalScripts.push_back([this](Form& form) {
        auto& viewer = dynamic_cast<TfrmCurrentBulletin&>(form);
        EXPECT_EQ(viewer.lblRecordCnt->caption(), QStringLiteral("23"));
        EXPECT_EQ(viewer.grdList->cell(viewer.colBulletinTitle, 0), kNewTitle);
        viewer.btnNext->click();
        EXPECT_EQ(viewer.lblStartCnt->caption() + viewer.lblEndCnt->caption(), QStringLiteral("21 - 23"));
        EXPECT_EQ(viewer.grdList->rowCount(), 3);
        viewer.btnHome->click();
        // Queued inside the viewer's script so it is ready before the double click opens the
        // detail dialog.
        modalScripts.push_back([](Form& dialog) {
            auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(dialog);
            EXPECT_EQ(d.mmoBulletinContent->lines(),
                      (QStringList{"新版企业网银今日上线。", "请及时下载新版客户端。"}));
            dialog.close();
            return dialog.modalResult();
        });
        // A double click opens the row in a detail dialog whose memo splits the '^' content into
        // lines. A click on the link column then opens the row's link.
        viewer.grdList->userDblClickCell(0, 0);
        viewer.grdList->userClickCell(viewer.colBulletinLink->index(), 0);
        EXPECT_EQ(dialogs.openedLinks,
                  QStringList{QStringLiteral("https://www.bank.example/ebank/new-client.html")});
        form.close();
        return form.modalResult();
    });
    // The viewer is modal, so no form stays docked, and both queued scripts must have been used
    // up.
    EXPECT_EQ(openFunction(LoadModule, QStringLiteral("200600")), nullptr) << "no docked form";
    EXPECT_TRUE(modalScripts.empty());
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
}
