/*
 * Builds one form holding a panel with an edit, a combo and a check box, a two-page control with
 * an edit on its second page, a grid and a button, and shows it at once. The order of the add
 * calls is the tab order the focus tests rely on. UiTest destroys the forms after each test, so
 * tests create them with new and need not delete them.
 */
#pragma once
// A small form with one control of each kind, shared by the control-set tests.

#include "LxForm.h"
#include "LxGrid.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

struct UiTestForm : lxui::Form {
    UiTestForm() : lxui::Form(QStringLiteral("frmTest")) {
        pnlTop = add<lxui::Panel>(QStringLiteral("pnlTop"));
        edtAccNo = pnlTop->add<lxui::Edit>(QStringLiteral("edtAccNo"));
        cbbCurr = pnlTop->add<lxui::ComboBox>(QStringLiteral("cbbCurr"));
        chkAll = pnlTop->add<lxui::CheckBox>(QStringLiteral("chkAll"));
        pages = add<lxui::PageControl>(QStringLiteral("pages"));
        tbsFirst = pages->addPage(QStringLiteral("tbsFirst"), QStringLiteral("第一页"));
        tbsSecond = pages->addPage(QStringLiteral("tbsSecond"), QStringLiteral("第二页"));
        edtOnSecond = tbsSecond->add<lxui::Edit>(QStringLiteral("edtOnSecond"));
        grdList = add<lxui::Grid>(QStringLiteral("grdList"));
        btnOk = add<lxui::Button>(QStringLiteral("btnOk"));
        show();
    }
    lxui::Panel* pnlTop;
    lxui::Edit* edtAccNo;
    lxui::ComboBox* cbbCurr;
    lxui::CheckBox* chkAll;
    lxui::PageControl* pages;
    lxui::TabSheet* tbsFirst;
    lxui::TabSheet* tbsSecond;
    lxui::Edit* edtOnSecond;
    lxui::Grid* grdList;
    lxui::Button* btnOk;
};

class UiTest : public ::testing::Test {
protected:
    void TearDown() override { lxui::Application::instance().destroyAllForms(); }
};
