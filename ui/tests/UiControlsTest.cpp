/*
 * Exercises the controls of the shared test form, and controls added to it, through both paths
 * that change them. User actions such as typeText, pasteText, userSelect and click go through the
 * filters, limits, read-only and enabled checks. Setters called from code skip those checks. Each
 * test counts the handlers that run and reads the results back through text, value and display
 * accessors. Every test builds a fresh UiTestForm with new and leaves its destruction to the
 * fixture's TearDown.
 */
#include "UiTestForm.h"

using namespace lxui;

using UiControls = UiTest;

TEST_F(UiControls, EditOnChangeRunsForCodeAndForTyping) {
    auto* form = new UiTestForm;
    QStringList seen;
    form->edtAccNo->OnChange = [&](Component* sender) { seen << static_cast<Edit*>(sender)->text(); };
    form->edtAccNo->setText(QStringLiteral("62"));
    form->edtAccNo->setText(QStringLiteral("62")); // unchanged: no event
    // Typing enters one character at a time, so "2a" raises two events: "622", then "622a".
    form->edtAccNo->typeText(QStringLiteral("2a"));
    EXPECT_EQ(seen, (QStringList{"62", "622", "622a"}));
    form->edtAccNo->OnChange = nullptr; // a detached handler stays silent
    form->edtAccNo->setText(QString());
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(UiControls, TypingAppliesFiltersLengthAndReadOnlyWhileCodeDoesNot) {
    auto* form = new UiTestForm;
    Edit* edit = form->edtAccNo;
    edit->setMaxLength(5);
    edit->setRefusedChars(QStringLiteral("&\"<>[]|-/"));

    // Of the ten characters, "-", "|" and "<" are refused, which leaves "中文abcd". The fifth
    // character uses up the room, so "d" is dropped too, and the call returns false because not
    // all of the text went in.
    EXPECT_FALSE(edit->typeText(QStringLiteral("中-文|ab<cd")));
    EXPECT_EQ(edit->text(), QStringLiteral("中文abc")); // refused characters dropped, five characters kept
    // At five characters the edit is full, so a paste of even one more character is refused.
    EXPECT_FALSE(edit->pasteText(QStringLiteral("x")));
    EXPECT_EQ(edit->text(), QStringLiteral("中文abc"));

    // userReplaceText replaces the text instead of appending to it, so the limit is met and the
    // call returns true.
    EXPECT_TRUE(edit->userReplaceText(QStringLiteral("12")));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    edit->setAllowedChars(QStringLiteral("0123456789"));
    // With allowed characters set, "3" and "4" are appended and "x" is dropped; the false result
    // marks the partial refusal.
    EXPECT_FALSE(edit->pasteText(QStringLiteral("3x4")));
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));

    edit->setReadOnly(true);
    EXPECT_FALSE(edit->typeText(QStringLiteral("5")));
    EXPECT_TRUE(edit->setFocus()) << "a read-only edit still takes the focus";
    edit->setReadOnly(false);
    // A disabled parent blocks typing as well, even though the edit itself is writable again.
    form->pnlTop->setEnabled(false);
    EXPECT_FALSE(edit->typeText(QStringLiteral("5")));
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));

    edit->setText(QStringLiteral("code may set |anything| longer")); // no filter for code
    EXPECT_EQ(edit->text(), QStringLiteral("code may set |anything| longer"));
}

TEST_F(UiControls, NumberEditAcceptsNumbersWithinItsLimitsAndShowsItsFormat) {
    auto* form = new UiTestForm;
    auto* amount = form->add<NumberEdit>(QStringLiteral("edtAmount"));
    amount->maxValue = 1000;
    EXPECT_TRUE(amount->isBlank());
    EXPECT_EQ(amount->displayText(), QString());
    // Traced: "1", "2", ".", "3" and "4" go in. "a" and "-" are refused, the second "." would be a
    // second point, and "5" and "6" would be third decimals. That leaves "12.34".
    EXPECT_FALSE(amount->typeText(QStringLiteral("12a.3.45-6")));
    EXPECT_EQ(amount->text(), QStringLiteral("12.34")); // second point, third decimal, minus refused
    // Any further digit here would be a third decimal, so it is refused.
    EXPECT_FALSE(amount->typeText(QStringLiteral("9")));
    // "100" passes, but the last "1" would make 1001, which is above maxValue 1000, so it is
    // refused.
    amount->userReplaceText(QStringLiteral("1001"));
    EXPECT_EQ(amount->text(), QStringLiteral("100")) << "a digit that passes the maximum is refused";
    // setValue is a call from code, so the maximum of 1000 is not applied. The text keeps two
    // decimals (1234.567 gives "1234.57"), while displayText adds the grouping.
    amount->setValue(1234.567);
    EXPECT_EQ(amount->text(), QStringLiteral("1234.57"));
    EXPECT_EQ(amount->displayText(), QStringLiteral("1,234.57"));
    amount->displayFormat = QStringLiteral(",0.00%");
    EXPECT_EQ(amount->displayText(), QStringLiteral("1,234.57%"));
}

TEST_F(UiControls, ComboChangesOnlyOnAChoiceCheckBoxOnEveryChange) {
    auto* form = new UiTestForm;
    int comboChanges = 0;
    int clicks = 0;
    form->cbbCurr->OnChange = [&](Component*) { ++comboChanges; };
    form->chkAll->OnClick = [&](Component*) { ++clicks; };
    form->cbbCurr->addItem(QStringLiteral("人民币"), QStringLiteral("01"));
    form->cbbCurr->addItem(QStringLiteral("美元"), QStringLiteral("14"));
    // Selecting from code raises no OnChange. value() gives the item's second argument, not its
    // caption.
    form->cbbCurr->setItemIndex(1);
    EXPECT_EQ(comboChanges, 0);
    EXPECT_EQ(form->cbbCurr->value(), QStringLiteral("14"));
    EXPECT_TRUE(form->cbbCurr->userSelect(0));
    EXPECT_EQ(comboChanges, 1);
    EXPECT_EQ(form->cbbCurr->text(), QStringLiteral("人民币"));
    EXPECT_EQ(form->cbbCurr->indexOfValue(QStringLiteral("14")), 1);
    // A read-only combo refuses a user's choice, so userSelect returns false and the selection
    // stays at item 0.
    form->cbbCurr->setReadOnly(true);
    EXPECT_FALSE(form->cbbCurr->userSelect(1));

    // OnClick of a check box runs on every change of its state, from code too. The second
    // setChecked(true) changes nothing, so clicks stays 1. click() then toggles to unchecked and
    // counts as the second.
    form->chkAll->setChecked(true);
    form->chkAll->setChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(form->chkAll->click());
    EXPECT_FALSE(form->chkAll->checked());
    EXPECT_EQ(clicks, 2);
}

TEST_F(UiControls, RadioButtonsOfOneParentExcludeEachOther) {
    auto* form = new UiTestForm;
    // Both buttons have pnlTop as their parent, and that shared parent is what makes checking one
    // uncheck the other.
    auto* same = form->pnlTop->add<RadioButton>(QStringLiteral("rbSame"));
    auto* differ = form->pnlTop->add<RadioButton>(QStringLiteral("rbDiffer"));
    same->setChecked(true);
    EXPECT_TRUE(differ->click());
    EXPECT_TRUE(differ->checked());
    EXPECT_FALSE(same->checked());
}

TEST_F(UiControls, ListBoxItemsOwnTheirRecords) {
    auto* form = new UiTestForm;
    auto* list = form->add<ListBox>(QStringLiteral("lstUsers"));
    struct User {
        QString code;
    };
    // The record is stored with the item, and record<User> returns a pointer to that stored copy.
    list->addItem(QStringLiteral("张三"), User{QStringLiteral("u01")});
    list->checkBoxes = true;
    EXPECT_EQ(list->record<User>(0)->code, QStringLiteral("u01"));
    int checks = 0;
    list->OnClickCheck = [&](Component*) { ++checks; };
    // userToggleCheck flips the tick and raises OnClickCheck exactly once.
    EXPECT_TRUE(list->userToggleCheck(0));
    EXPECT_TRUE(list->itemChecked(0));
    EXPECT_EQ(checks, 1);
}

TEST_F(UiControls, ButtonEditButtonsRunOnlyWhenVisibleAndEnabled) {
    auto* form = new UiTestForm;
    auto* corp = form->add<ButtonEdit>(QStringLiteral("edtCorpName"));
    corp->findButton.visible = true;
    corp->findButton.shortcut = QStringLiteral("Alt+Down");
    int finds = 0;
    corp->OnFindClick = [&](Component*) { ++finds; };
    // Read-only limits editing only, so the find button still runs.
    corp->setReadOnly(true);
    EXPECT_TRUE(corp->clickFindButton());
    ASSERT_TRUE(corp->setFocus());
    // The shortcut reaches the find button only while its edit holds the focus, which is why
    // setFocus is asserted first.
    EXPECT_TRUE(form->pressShortcut(QStringLiteral("Alt+Down")));
    corp->setFindButtonEnabled(false);
    EXPECT_FALSE(corp->clickFindButton());
    EXPECT_EQ(finds, 2);
    // The accept button was never made visible here, so it does not run.
    EXPECT_FALSE(corp->clickAcceptButton());
}

TEST_F(UiControls, ToolbarItemsAndMenusRunWhenVisibleAndEnabled) {
    auto* form = new UiTestForm;
    auto* toolbar = form->add<Toolbar>(QStringLiteral("tbrMain"));
    auto* query = toolbar->addItem(QStringLiteral("tbnQuery"), QStringLiteral("查询"), QStringLiteral("F5"));
    toolbar->addSeparator(QStringLiteral("tbsQuery"));
    // The menu is added as a component rather than a control, and it answers its shortcuts only
    // through the grid it is attached to.
    auto* menu = form->addComponent<PopupMenu>(QStringLiteral("tpmGrid"));
    auto* selectAll =
        menu->addItem(QStringLiteral("tbnSel"), QStringLiteral("全选"), QStringLiteral("Ctrl+A"));
    form->grdList->setPopupMenu(menu);
    QStringList ran;
    query->OnClick = [&](Component*) { ran << "query"; };
    selectAll->OnClick = [&](Component*) { ran << "select all"; };

    EXPECT_TRUE(form->pressShortcut(QStringLiteral("F5")));
    query->setVisible(false);
    EXPECT_FALSE(query->click());
    // F5 ran the query before it was hidden; a hidden item refuses both click and shortcut.
    EXPECT_FALSE(form->pressShortcut(QStringLiteral("Ctrl+A"))) << "the menu belongs to the grid";
    form->grdList->setFocus();
    EXPECT_TRUE(form->pressShortcut(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(ran, (QStringList{"query", "select all"}));
    // The separator is found by name like any control, at index 1 right after the query item.
    EXPECT_EQ(form->findControl(QStringLiteral("tbsQuery")), toolbar->items()[1]);

    // A form adds an item of its own beside the related base item.
    auto* draw =
        toolbar->insertItem(toolbar->items()[1], QStringLiteral("tbnDraw"), QStringLiteral("调整(&R)"));
    // A null position appends at the end, while tbnDraw went in before the separator, giving the
    // order checked below.
    toolbar->insertItem(nullptr, QStringLiteral("tbnLast"), QStringLiteral("最后"));
    QStringList order;
    for (const ToolbarItem* item : toolbar->items())
        order << item->name();
    EXPECT_EQ(order, (QStringList{"tbnQuery", "tbnDraw", "tbsQuery", "tbnLast"}));
    EXPECT_EQ(form->findControl(QStringLiteral("tbnDraw")), draw);
}

TEST_F(UiControls, DateEditHoldsNullForEmpty) {
    auto* form = new UiTestForm;
    auto* date = form->add<DateEdit>(QStringLiteral("dteBegin"));
    int changes = 0;
    date->OnChange = [&](Component*) { ++changes; };
    EXPECT_TRUE(date->isEmpty());
    EXPECT_EQ(date->text(), QString());
    date->setDate(QDate(2015, 2, 1));
    EXPECT_EQ(date->text(), QStringLiteral("2015-02-01"));
    date->setDate(QDate(2015, 2, 30)); // invalid: empty
    EXPECT_TRUE(date->date().isNull());
    date->setReadOnly(true);
    EXPECT_FALSE(date->userSetDate(QDate(2015, 3, 1)));
    // Two changes were counted: the valid setDate, and the invalid date that emptied the edit. The
    // read-only refusal adds none.
    EXPECT_EQ(changes, 2);
}
