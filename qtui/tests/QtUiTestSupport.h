/*
 * Supplies the shared harness for the Qt renderer tests: a PrintTo overload so googletest prints
 * QString readably, a SampleForm that builds a complete lxui control tree in its constructor, and
 * the QtUiTest fixture. A test typically calls renderSample to create and show a SampleForm,
 * render it through FormRenderer and pump events. It then fetches rendered widgets by control name
 * with widget<W>(). TearDown releases what the test created, so each test starts with no forms
 * left in the Application.
 */
#pragma once
// A form with one control of every kind and the fixture shared by the renderer's tests.

#include "LxGrid.h"
#include "LxQtApplication.h"
#include "LxQtRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

// googletest finds this overload by argument lookup and uses it whenever an assertion involving
// QString fails, printing the text in quotes as UTF-8 instead of raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

struct SampleForm : lxui::Form {
    SampleForm() : lxui::Form(QStringLiteral("frmSample")) {
        using namespace lxui;
        setCaption(QStringLiteral("对账签约维护"));
        setBounds(0, 0, 760, 560);
        tbrMain = add<Toolbar>(QStringLiteral("tbrMain"));
        tbrMain->setAlign(Align::Top);
        tbnQuery = tbrMain->addItem(QStringLiteral("tbnQuery"), QStringLiteral("查询"), QStringLiteral("F5"));
        tbnPrint = tbrMain->addItem(QStringLiteral("tbnPrint"), QStringLiteral("打印"));
        tbrMain->addSeparator(QStringLiteral("tbsSep1"));
        tbnSubmit = tbrMain->addItem(QStringLiteral("tbnSubmit"), QStringLiteral("提交"));
        tbnClose = tbrMain->addItem(QStringLiteral("tbnClose"), QStringLiteral("关闭"));

        pnlTop = add<Panel>(QStringLiteral("pnlTop"));
        pnlTop->setAlign(Align::Top);
        pnlTop->setBounds(0, 0, 0, 150);
        grbCond = pnlTop->add<GroupBox>(QStringLiteral("grbCond"));
        grbCond->setCaption(QStringLiteral("查询条件"));
        grbCond->setAlign(Align::Client);
        // label() always adds to grbCond, so it works only once grbCond has been assigned. Only
        // this first label is kept in a member; the other calls drop the returned pointer.
        lblAccNo = label(QStringLiteral("lblAccNo"), QStringLiteral("账    号:"), 12, 28);
        edtAccNo = grbCond->add<ButtonEdit>(QStringLiteral("edtAccNo"));
        edtAccNo->setBounds(80, 24, 200, 24);
        edtAccNo->findButton.visible = true;
        edtAccNo->findButton.shortcut = QStringLiteral("Alt+Down");
        // At most ten characters, and only the digits 0–9 are allowed.
        edtAccNo->setMaxLength(10);
        edtAccNo->setAllowedChars(QStringLiteral("0123456789"));
        label(QStringLiteral("lblCurr"), QStringLiteral("币    种:"), 300, 28);
        cbbCurr = grbCond->add<ComboBox>(QStringLiteral("cbbCurr"));
        cbbCurr->setBounds(370, 24, 140, 24);
        // Each item pairs a caption with a second string; for example, 美元 carries "14".
        cbbCurr->addItem(QStringLiteral("人民币"), QStringLiteral("01"));
        cbbCurr->addItem(QStringLiteral("美元"), QStringLiteral("14"));
        cbbCurr->addItem(QStringLiteral("港币"), QStringLiteral("13"));
        cbbCurr->dropDownCount = 12;
        cbbCurr->dropDownWidth = 220;
        label(QStringLiteral("lblAmount"), QStringLiteral("金    额:"), 12, 60);
        edtAmount = grbCond->add<NumberEdit>(QStringLiteral("edtAmount"));
        edtAmount->setBounds(80, 56, 200, 24);
        label(QStringLiteral("lblDate"), QStringLiteral("起始日期:"), 300, 60);
        dteBegin = grbCond->add<DateEdit>(QStringLiteral("dteBegin"));
        dteBegin->setBounds(370, 56, 140, 24);
        label(QStringLiteral("lblPassword"), QStringLiteral("密    码:"), 12, 92);
        edtPassword = grbCond->add<Edit>(QStringLiteral("edtPassword"));
        edtPassword->setBounds(80, 88, 200, 24);
        edtPassword->setPasswordMask(true);
        chkAll = grbCond->add<CheckBox>(QStringLiteral("chkAll"));
        chkAll->setCaption(QStringLiteral("全部账户"));
        chkAll->setBounds(300, 90, 100, 22);
        rbtSigned = grbCond->add<RadioButton>(QStringLiteral("rbtSigned"));
        rbtSigned->setCaption(QStringLiteral("已签约"));
        rbtSigned->setBounds(540, 26, 90, 22);
        rbtUnsigned = grbCond->add<RadioButton>(QStringLiteral("rbtUnsigned"));
        rbtUnsigned->setCaption(QStringLiteral("未签约"));
        rbtUnsigned->setBounds(540, 52, 90, 22);
        lnkHelp = grbCond->add<LinkLabel>(QStringLiteral("lnkHelp"));
        lnkHelp->setCaption(QStringLiteral("查看签约说明"));
        lnkHelp->setBounds(540, 90, 100, 20);
        btnQuery = grbCond->add<Button>(QStringLiteral("btnQuery"));
        btnQuery->setCaption(QStringLiteral("查 询"));
        btnQuery->setBounds(640, 86, 80, 28);

        pnlBottom = add<Panel>(QStringLiteral("pnlBottom"));
        pnlBottom->setAlign(Align::Bottom);
        pnlBottom->setBounds(0, 0, 0, 40);
        btnOk = pnlBottom->add<Button>(QStringLiteral("btnOk"));
        btnOk->setCaption(QStringLiteral("确定"));
        btnOk->setBounds(560, 6, 80, 28);
        btnOk->modalResult = mrOk;
        btnCancel = pnlBottom->add<Button>(QStringLiteral("btnCancel"));
        btnCancel->setCaption(QStringLiteral("取消"));
        btnCancel->setBounds(650, 6, 80, 28);
        btnCancel->modalResult = mrCancel;

        pages = add<PageControl>(QStringLiteral("pages"));
        pages->setAlign(Align::Client);
        tbsList = pages->addPage(QStringLiteral("tbsList"), QStringLiteral("账户列表"));
        tbsNote = pages->addPage(QStringLiteral("tbsNote"), QStringLiteral("备注"));
        grdList = tbsList->add<Grid>(QStringLiteral("grdList"));
        grdList->setAlign(Align::Client);
        auto* mark =
            grdList->addColumn(QStringLiteral("colMark"), ColumnKind::ImageIndex, QStringLiteral("状态"));
        mark->setWidth(40);
        auto* select =
            grdList->addColumn(QStringLiteral("colSelect"), ColumnKind::CheckBox, QStringLiteral("选择"));
        // addColumn returns a pointer, while setWidth and the other column setters return a
        // reference. That is why each chain starts with -> and continues with a dot.
        select->setWidth(40).setEditable(true);
        grdList->addColumn(QStringLiteral("colAccNo"), ColumnKind::Text, QStringLiteral("账号"))
            ->setWidth(160)
            .setFooter(FooterKind::Count, QStringLiteral("记录数: "));
        grdList->addColumn(QStringLiteral("colAmount"), ColumnKind::Number, QStringLiteral("金额"))
            ->setFormatMask(QStringLiteral(",0.00"))
            .setWidth(120)
            .setFooter(FooterKind::Sum, QStringLiteral("合计: "), QStringLiteral(",0.00"));
        grdList->addColumn(QStringLiteral("colDate"), ColumnKind::Date, QStringLiteral("日期"))
            ->setWidth(100);
        grdList->addColumn(QStringLiteral("colLink"), ColumnKind::Link, QStringLiteral("操作"))->setWidth(70);
        // There are seven columns in all, including this always-hidden one. Each appended row
        // therefore supplies seven strings in column order, and the last one lands in colHidden.
        grdList->addColumn(QStringLiteral("colHidden"), ColumnKind::Text, QStringLiteral("内部"))
            ->setAlwaysHide(true);
        grdList->showFooter = true;
        // Row 1 maps to colMark 31, colSelect True, colAccNo 6222000011112222, colAmount 1234.5,
        // colDate 20240131 and colLink 回  签, with x in colHidden. Dates are written as yyyyMMdd.
        // The amounts include a negative and a six-digit value for the ",0.00" Sum footer.
        grdList->appendRowUtf8({"31", "True", "6222000011112222", "1234.5", "20240131", "回  签", "x"});
        grdList->appendRowUtf8({"32", "False", "6222000033334444", "-20", "20240201", "回  签", "y"});
        // The last row leaves the link column's text empty.
        grdList->appendRowUtf8({"33", "False", "6222000055556666", "100000", "20231215", "", "z"});
        memNote = tbsNote->add<Memo>(QStringLiteral("memNote"));
        memNote->setBounds(8, 8, 360, 120);
        lstAccounts = tbsNote->add<ListBox>(QStringLiteral("lstAccounts"));
        lstAccounts->setBounds(380, 8, 200, 120);
        lstAccounts->checkBoxes = true;
        lstAccounts->addItem(QStringLiteral("6222000011112222 人民币"));
        lstAccounts->addItem(QStringLiteral("6222000033334444 美元"));

        // Non-visual parts such as the popup menu and the timer go through addComponent rather
        // than add. The menu is attached to the grid, and the timer is left unconfigured.
        mnuGrid = addComponent<PopupMenu>(QStringLiteral("mnuGrid"));
        mniSelectAll = mnuGrid->addItem(QStringLiteral("mniSelectAll"), QStringLiteral("全选"),
                                        QStringLiteral("Ctrl+A"));
        grdList->setPopupMenu(mnuGrid);
        tmrClose = addComponent<Timer>(QStringLiteral("tmrClose"));
    }

    // Gives every condition label the same 64×18 size at the given position inside grbCond, and
    // returns it so the caller may keep it.
    lxui::Label* label(const QString& name, const QString& caption, int left, int top) {
        auto* l = grbCond->add<lxui::Label>(name);
        l->setCaption(caption);
        l->setBounds(left, top, 64, 18);
        return l;
    }

    // The constructor assigns each of these pointers once, in creation order, so none is left
    // unset after construction.
    lxui::Toolbar* tbrMain;
    lxui::ToolbarItem* tbnQuery;
    lxui::ToolbarItem* tbnPrint;
    lxui::ToolbarItem* tbnSubmit;
    lxui::ToolbarItem* tbnClose;
    lxui::Panel* pnlTop;
    lxui::GroupBox* grbCond;
    lxui::Label* lblAccNo;
    lxui::ButtonEdit* edtAccNo;
    lxui::ComboBox* cbbCurr;
    lxui::NumberEdit* edtAmount;
    lxui::DateEdit* dteBegin;
    lxui::Edit* edtPassword;
    lxui::CheckBox* chkAll;
    lxui::RadioButton* rbtSigned;
    lxui::RadioButton* rbtUnsigned;
    lxui::LinkLabel* lnkHelp;
    lxui::Button* btnQuery;
    lxui::Panel* pnlBottom;
    lxui::Button* btnOk;
    lxui::Button* btnCancel;
    lxui::PageControl* pages;
    lxui::TabSheet* tbsList;
    lxui::TabSheet* tbsNote;
    lxui::Grid* grdList;
    lxui::Memo* memNote;
    lxui::ListBox* lstAccounts;
    lxui::PopupMenu* mnuGrid;
    lxui::ToolbarItem* mniSelectAll;
    lxui::Timer* tmrClose;
};

class QtUiTest : public ::testing::Test {
protected:
    // Hooks are removed first, then every form is destroyed. Posted DeferredDelete events are sent
    // so that objects released with deleteLater are actually freed before the next test. The final
    // processEvents drains anything those deletions posted.
    void TearDown() override {
        lxqt::removeApplicationHooks();
        lxui::Application::instance().destroyAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static QString outputPath(const QString& file) {
        // LX_QTUI_TEST_OUTPUT is a macro naming the output directory; the given file name is
        // joined onto it.
        return QDir(QStringLiteral(LX_QTUI_TEST_OUTPUT)).filePath(file);
    }
    // Renders a fresh sample form offscreen (shown, so focus and layouts work as on screen).
    lxqt::FormRenderer* renderSample(SampleForm*& form) {
        // The new form is handed back through the reference parameter, so the caller can reach its
        // member controls alongside the returned renderer.
        form = new SampleForm;
        form->show();
        auto* renderer = lxqt::FormRenderer::render(*form);
        renderer->widget()->show();
        QCoreApplication::processEvents();
        return renderer;
    }
    template <class W> W* widget(lxqt::FormRenderer* renderer, const QString& name) {
        // qobject_cast yields null both when no widget has that name and when it is not a W.
        // EXPECT_NE records a non-fatal failure naming the control, and the null is still
        // returned.
        W* w = qobject_cast<W*>(renderer->widgetFor(name));
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
};
