/*
 * Renders the sample form and other forms with lxqt's renderer and checks that the Qt widgets and
 * the form's controls stay in step both ways. Code changes on a control show in its widget. User
 * input on a widget reaches the control only through the control's own rules, so refused input
 * snaps back in the widget. renderSample fills in form and returns the renderer, which maps
 * controls to widgets and toolbar items to actions. Several tests also draw forms to PNG files
 * under outputPath.
 */
#include "QtUiTestSupport.h"

#include "LxQtGrid.h"
#include "LxQtWidgets.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace lxui;

using QtUiRenderer = QtUiTest;

TEST_F(QtUiRenderer, EveryControlKindGetsItsWidgetAndTheFormRendersToPng) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    EXPECT_EQ(r->widget()->windowTitle(), QStringLiteral("对账签约维护"));
    EXPECT_EQ(widget<QLineEdit>(r, "edtAccNo")->actions().size(), 2) << "find and accept buttons";
    EXPECT_EQ(widget<QLineEdit>(r, "edtPassword")->echoMode(), QLineEdit::Password);
    // Three currencies, with up to 12 items shown when the list opens.
    EXPECT_EQ(widget<QComboBox>(r, "cbbCurr")->count(), 3);
    EXPECT_EQ(widget<QComboBox>(r, "cbbCurr")->maxVisibleItems(), 12);
    EXPECT_EQ(widget<QGroupBox>(r, "grbCond")->title(), QStringLiteral("查询条件"));
    EXPECT_EQ(widget<QTabWidget>(r, "pages")->count(), 2);
    // The link label gets a pointing cursor and an underlined font.
    EXPECT_EQ(widget<QLabel>(r, "lnkHelp")->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(widget<QLabel>(r, "lnkHelp")->font().underline());
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(r->widgetFor(QStringLiteral("memNote"))), nullptr);
    // List items can be ticked and start unticked.
    EXPECT_EQ(widget<QListWidget>(r, "lstAccounts")->item(0)->checkState(), Qt::Unchecked);
    EXPECT_NE(r->gridView(QStringLiteral("grdList")), nullptr);
    ASSERT_NE(r->actionFor(form->tbnQuery), nullptr);
    // The query command has an action, and that action has an icon.
    EXPECT_FALSE(r->actionFor(form->tbnQuery)->icon().isNull());

    // Aligned panels stack: toolbar on top, the condition panel under it, buttons at the bottom,
    // the pages fill the rest.
    QWidget* toolbar = r->widgetFor(QStringLiteral("tbrMain"));
    QWidget* top = r->widgetFor(QStringLiteral("pnlTop"));
    QWidget* bottom = r->widgetFor(QStringLiteral("pnlBottom"));
    QWidget* pages = r->widgetFor(QStringLiteral("pages"));
    EXPECT_EQ(toolbar->geometry().top(), 0);
    // QRect::bottom() is top + height - 1, so +1 is the first pixel row below the toolbar.
    EXPECT_EQ(top->geometry().top(), toolbar->geometry().bottom() + 1);
    EXPECT_EQ(top->height(), 150);
    // The bottom panel ends on the last pixel row of the form widget.
    EXPECT_EQ(bottom->geometry().bottom(), r->widget()->height() - 1);
    EXPECT_EQ(pages->geometry().top(), top->geometry().bottom() + 1);
    EXPECT_EQ(pages->geometry().bottom(), bottom->geometry().top() - 1);
    EXPECT_EQ(r->widgetFor(QStringLiteral("edtAccNo"))->geometry(), QRect(80, 24, 200, 24))
        << "bounds are relative to the group box";

    const QString png = outputPath(QStringLiteral("QtUiSampleForm.png"));
    // Remove any old file first, so the size check below reads the picture from this run.
    QFile::remove(png);
    ASSERT_TRUE(lxqt::renderFormToPng(*form, png));
    const QImage picture(png);
    EXPECT_EQ(picture.size(), QSize(760, 560));
    // Switch to the notes page and render again, so that page is drawn too.
    form->pages->setActivePage(form->tbsNote);
    EXPECT_TRUE(lxqt::renderFormToPng(*form, outputPath(QStringLiteral("QtUiSampleFormNotes.png"))));
}

TEST_F(QtUiRenderer, AFormWithoutWidgetsIsRenderedForItsPictureAndLetGo) {
    auto* form = new SampleForm;
    // Shown but never rendered: renderFormToPng builds widgets for the picture at the given size
    // and then drops them, leaving form->view() null.
    form->show();
    ASSERT_TRUE(
        lxqt::renderFormToPng(*form, outputPath(QStringLiteral("QtUiUnrendered.png")), QSize(640, 480)));
    EXPECT_EQ(QImage(outputPath(QStringLiteral("QtUiUnrendered.png"))).size(), QSize(640, 480));
    EXPECT_EQ(form->view(), nullptr);
    form->edtAccNo->setText(QStringLiteral("1")); // no view left to tell
}

TEST_F(QtUiRenderer, TypingGoesThroughTheControlsFilters) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* edit;
        QString typed;
        QString expected;
    };
    // For "12.3.456": 1, 2, the point and 3 go in; the second point is refused; 4 makes two
    // places; 5 and 6 are refused. That leaves 12.34.
    const Case cases[] = {
        {"allowed characters only", [] {}, "edtAccNo", QStringLiteral("12a3-4"), QStringLiteral("1234")},
        {"max length in characters", [] {}, "edtAccNo", QStringLiteral("123456789012"),
         QStringLiteral("1234567890")},
        {"refused characters", [&] { form->edtPassword->setRefusedChars(QStringLiteral("'\"")); },
         "edtPassword", QStringLiteral("ab'c\"d"), QStringLiteral("abcd")},
        {"number edit: one point, two places", [] {}, "edtAmount", QStringLiteral("12.3.456"),
         QStringLiteral("12.34")},
        {"number edit: no minus unless allowed", [] {}, "edtAmount", QStringLiteral("-5"),
         QStringLiteral("5")},
    };
    for (const Case& c : cases) {
        auto* edit = form->find<Edit>(QString::fromLatin1(c.edit));
        // Empty the edit before each case and only then run its setUp, so the count starts from no
        // text.
        edit->setText(QString());
        c.setUp();
        int changes = 0;
        // Counted per case; the check below expects one change per character kept and none for a
        // refused one.
        edit->OnChange = [&](Component*) { ++changes; };
        auto* line = qobject_cast<QLineEdit*>(r->widgetFor(edit));
        ASSERT_NE(line, nullptr) << c.what;
        line->setFocus();
        QTest::keyClicks(line, c.typed);
        EXPECT_EQ(edit->text(), c.expected) << c.what;
        EXPECT_EQ(line->text(), c.expected) << c.what << ": a refused character never shows";
        EXPECT_EQ(changes, c.expected.size()) << c.what << ": one change per accepted character";
        // Cleared because the handler captures changes, a local of this loop turn.
        edit->OnChange = nullptr;
    }

    // Editing in the middle and deleting go through the same filters.
    auto* line = qobject_cast<QLineEdit*>(r->widgetFor(form->edtAccNo));
    form->edtAccNo->setText(QStringLiteral("123456789"));
    line->setFocus();
    // With the cursor after 12, x is refused and 7 makes 1273456789. The second 7 makes 11
    // characters, so the last one is cut to keep 10: 1277345678.
    line->setCursorPosition(2);
    QTest::keyClicks(line, QStringLiteral("x77"));
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("1277345678")) << "x refused, MaxLength cuts the tail";
    EXPECT_EQ(line->text(), form->edtAccNo->text());
    line->end(false);
    // Backspace at the end removes the 8.
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("127734567"));

    // A memo keeps its lines apart with CR LF, whatever the widget uses.
    auto* memo = qobject_cast<QPlainTextEdit*>(r->widgetFor(form->memNote));
    // Bring the notes page forward so the memo can take the focus.
    form->pages->setActivePage(form->tbsNote);
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("ab"));
    // Return in the widget becomes CR LF in the control's text, which lines() splits back into two
    // lines.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("c"));
    EXPECT_EQ(form->memNote->text(), QStringLiteral("ab\r\nc"));
    EXPECT_EQ(form->memNote->lines(), (QStringList{"ab", "c"}));

    // A read-only edit takes nothing.
    form->edtPassword->setText(QStringLiteral("keep"));
    form->edtPassword->setReadOnly(true);
    auto* password = qobject_cast<QLineEdit*>(r->widgetFor(form->edtPassword));
    EXPECT_TRUE(password->isReadOnly());
    // Typing into a read-only widget leaves the control's text as it was.
    QTest::keyClicks(password, QStringLiteral("zz"));
    EXPECT_EQ(form->edtPassword->text(), QStringLiteral("keep"));
}

TEST_F(QtUiRenderer, NumberEditShowsItsDisplayFormatUnlessFocused) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    auto* line = qobject_cast<QLineEdit*>(r->widgetFor(form->edtAmount));
    // Without focus, the widget shows the display format with grouping and two places.
    form->edtAmount->setValue(1234567.5);
    EXPECT_EQ(line->text(), QStringLiteral("1,234,567.50"));
    line->setFocus(); // the person enters the edit: the raw number to edit
    EXPECT_TRUE(form->edtAmount->focused());
    EXPECT_EQ(line->text(), QStringLiteral("1234567.50"));
    form->edtAccNo->setFocus(); // code moves the focus away
    EXPECT_EQ(line->text(), QStringLiteral("1,234,567.50"));
    // The person clicks into the edit, types, and leaves it for another field.
    line->setFocus();
    QCoreApplication::processEvents(); // entering selects the number: typing replaces it
    QTest::keyClicks(line, QStringLiteral("7654321.5"));
    // Leaving for another field takes the typed number into the control and brings the display
    // format back.
    r->widgetFor(form->edtAccNo)->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->edtAmount->value(), 7654321.5);
    EXPECT_EQ(line->text(), QStringLiteral("7,654,321.50")) << "the display format is back";
    form->edtAccNo->setFocus();
    // setFocus from code moves the Qt focus to the widget.
    EXPECT_TRUE(r->widgetFor(form->edtAccNo)->hasFocus());
    // A blank number edit shows empty text.
    form->edtAmount->setBlank();
    EXPECT_EQ(line->text(), QString());
}

TEST_F(QtUiRenderer, ReadOnlyFieldsLookReadOnly) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    // The platform palette is the reference, so the checks hold whatever style is in use.
    const QPalette platform = QApplication::palette();
    auto base = [&](lxui::Control* control) {
        return r->widgetFor(control)->palette().color(QPalette::Base);
    };
    // For each control, an editable field has a Base background and a read-only one the Window
    // colour; going back restores Base.
    for (lxui::Control* control : std::initializer_list<lxui::Control*>{form->edtAmount, form->memNote}) {
        EXPECT_EQ(base(control), platform.color(QPalette::Base)) << control->name().toStdString();
        control->setReadOnly(true);
        EXPECT_EQ(base(control), platform.color(QPalette::Window)) << control->name().toStdString();
        control->setReadOnly(false);
        EXPECT_EQ(base(control), platform.color(QPalette::Base)) << control->name().toStdString();
    }
}

TEST_F(QtUiRenderer, CodeChangesShowInTheWidgets) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    form->edtAccNo->setText(QStringLiteral("62220000"));
    EXPECT_EQ(widget<QLineEdit>(r, "edtAccNo")->text(), QStringLiteral("62220000"));
    form->chkAll->setChecked(true);
    EXPECT_TRUE(widget<QCheckBox>(r, "chkAll")->isChecked());
    // Setting Unsigned unchecks Signed, as in a radio group.
    form->rbtSigned->setChecked(true);
    form->rbtUnsigned->setChecked(true);
    EXPECT_FALSE(widget<QRadioButton>(r, "rbtSigned")->isChecked());
    EXPECT_TRUE(widget<QRadioButton>(r, "rbtUnsigned")->isChecked());
    // Item 2 is the third currency.
    form->cbbCurr->setItemIndex(2);
    EXPECT_EQ(widget<QComboBox>(r, "cbbCurr")->currentText(), QStringLiteral("港币"));
    // An item added from code is added to the widget too: 3 becomes 4.
    form->cbbCurr->addItem(QStringLiteral("欧元"), QStringLiteral("38"));
    EXPECT_EQ(widget<QComboBox>(r, "cbbCurr")->count(), 4);
    // The widget shows the date as yyyy-MM-dd; clearing the control empties the widget.
    form->dteBegin->setDate(QDate(2024, 2, 29));
    EXPECT_EQ(qobject_cast<QLineEdit*>(r->widgetFor(form->dteBegin))->text(), QStringLiteral("2024-02-29"));
    form->dteBegin->clear();
    EXPECT_EQ(qobject_cast<QLineEdit*>(r->widgetFor(form->dteBegin))->text(), QString());
    // CR LF in the control becomes a plain line break in the widget.
    form->memNote->setText(QStringLiteral("第一行\r\n第二行"));
    EXPECT_EQ(widget<QPlainTextEdit>(r, "memNote")->toPlainText(), QStringLiteral("第一行\n第二行"));
    form->lstAccounts->setItemChecked(1, true);
    EXPECT_EQ(widget<QListWidget>(r, "lstAccounts")->item(1)->checkState(), Qt::Checked);
    form->btnQuery->setCaption(QStringLiteral("重新查询"));
    EXPECT_EQ(widget<QPushButton>(r, "btnQuery")->text(), QStringLiteral("重新查询"));
    // The label keeps the tags in its text and is set to plain text.
    form->lblAccNo->setCaption(QStringLiteral("<b>账号</b>"));
    EXPECT_EQ(widget<QLabel>(r, "lblAccNo")->text(), QStringLiteral("<b>账号</b>"));
    EXPECT_EQ(widget<QLabel>(r, "lblAccNo")->textFormat(), Qt::PlainText) << "texts are never markup";

    form->btnQuery->setEnabled(false);
    EXPECT_FALSE(r->widgetFor(form->btnQuery)->isEnabled());
    // Disabling the group box disables the edit inside it; the box is enabled again before the
    // next steps.
    form->grbCond->setEnabled(false);
    EXPECT_FALSE(r->widgetFor(form->edtAccNo)->isEnabled()) << "a disabled parent disables its children";
    form->grbCond->setEnabled(true);
    form->chkAll->setVisible(false);
    EXPECT_FALSE(r->widgetFor(form->chkAll)->isVisible());

    // Toolbar items map to actions, whose visibility and enabled state follow them.
    form->tbnSubmit->setVisible(false);
    form->tbnPrint->setEnabled(false);
    EXPECT_FALSE(r->actionFor(form->tbnSubmit)->isVisible());
    EXPECT_FALSE(r->actionFor(form->tbnPrint)->isEnabled());
    // A separator shows only between shown commands.
    QAction* separator = r->actionFor(form->find<ToolbarItem>(QStringLiteral("tbsSep1")));
    ASSERT_NE(separator, nullptr);
    // Query and Print sit before the separator and Submit and Close after it. The separator shows
    // only while at least one command on each side is shown.
    EXPECT_TRUE(separator->isVisible());
    form->tbnQuery->setVisible(false);
    form->tbnPrint->setVisible(false);
    EXPECT_FALSE(separator->isVisible()) << "nothing before it";
    form->tbnQuery->setVisible(true);
    form->tbnClose->setVisible(false);
    EXPECT_FALSE(separator->isVisible()) << "nothing after it";
    form->tbnSubmit->setVisible(true);
    EXPECT_TRUE(separator->isVisible());

    form->pages->setActivePage(form->tbsNote);
    EXPECT_EQ(widget<QTabWidget>(r, "pages")->currentIndex(), 1);
    // Hiding the list page hides tab 0, and showing it brings the tab back.
    form->tbsList->setTabVisible(false);
    EXPECT_FALSE(widget<QTabWidget>(r, "pages")->isTabVisible(0));
    form->tbsList->setTabVisible(true);
    EXPECT_TRUE(widget<QTabWidget>(r, "pages")->isTabVisible(0));

    // The form's caption is the window title.
    form->setCaption(QStringLiteral("新标题"));
    EXPECT_EQ(r->widget()->windowTitle(), QStringLiteral("新标题"));
}

TEST_F(QtUiRenderer, AComboChoiceRunsOnChangeOnceAndACodeChangeNone) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    int changes = 0;
    form->cbbCurr->OnChange = [&](Component*) { ++changes; };
    auto* box = widget<QComboBox>(r, "cbbCurr");
    // A change made from code runs no OnChange.
    form->cbbCurr->setItemIndex(0);
    EXPECT_EQ(changes, 0);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down); // the person chooses the next item
    EXPECT_EQ(form->cbbCurr->itemIndex(), 1);
    EXPECT_EQ(changes, 1);
    // activated stands for a user choice: index 2 becomes the control's item, whose value is 13,
    // and OnChange runs a second time.
    Q_EMIT box->activated(2);
    EXPECT_EQ(form->cbbCurr->value(), QStringLiteral("13"));
    EXPECT_EQ(changes, 2);

    // A read-only combo refuses the choice and the widget shows the control's item again.
    form->cbbCurr->setReadOnly(true);
    // The widget is moved to 0 and the choice emitted; the read-only control refuses it and puts
    // the widget back on item 2, with no OnChange.
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    EXPECT_EQ(form->cbbCurr->itemIndex(), 2);
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(changes, 2);
}

TEST_F(QtUiRenderer, ClicksReachTheControls) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    QStringList events;
    // Makes a handler that appends what to events; events is captured by reference and what by
    // value.
    auto log = [&](const char* what) {
        return [&events, what](Component*) { events << QString::fromLatin1(what); };
    };
    form->chkAll->OnClick = log("chkAll");
    form->btnQuery->OnClick = log("btnQuery");
    form->lnkHelp->OnClick = log("lnkHelp");
    form->tbnQuery->OnClick = log("tbnQuery");
    form->edtAccNo->OnFindClick = log("find");
    form->pages->OnChange = log("pages");
    form->lstAccounts->OnClickCheck = log("listCheck");

    QTest::mouseClick(widget<QCheckBox>(r, "chkAll"), Qt::LeftButton);
    EXPECT_TRUE(form->chkAll->checked());
    QTest::mouseClick(widget<QPushButton>(r, "btnQuery"), Qt::LeftButton);
    QTest::mouseClick(widget<QLabel>(r, "lnkHelp"), Qt::LeftButton);
    r->actionFor(form->tbnQuery)->trigger();
    // The first action of the account edit is its find button.
    widget<QLineEdit>(r, "edtAccNo")->actions().at(0)->trigger();
    // Changing the tab on the widget changes the control's active page and runs the pages'
    // OnChange.
    widget<QTabWidget>(r, "pages")->setCurrentIndex(1);
    EXPECT_EQ(form->pages->activePage(), form->tbsNote);
    widget<QListWidget>(r, "lstAccounts")->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(form->lstAccounts->itemChecked(0));
    // One event for each action above, in the same order.
    EXPECT_EQ(events,
              (QStringList{"chkAll", "btnQuery", "lnkHelp", "tbnQuery", "find", "pages", "listCheck"}));

    // The grid's pop-up menu opens on a right click.
    auto* grid = r->gridView(QStringLiteral("grdList"));
    // The grid viewport emits customContextMenuRequested instead of opening Qt's own menu; the
    // edit keeps Qt's default menu.
    EXPECT_EQ(grid->table()->viewport()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(r->widgetFor(form->edtAccNo)->contextMenuPolicy(), Qt::DefaultContextMenu);

    // What the control refuses snaps back in the widget.
    events.clear();
    // A click on the read-only box is refused: control and widget both stay checked.
    form->chkAll->setReadOnly(true);
    QTest::mouseClick(widget<QCheckBox>(r, "chkAll"), Qt::LeftButton);
    EXPECT_TRUE(form->chkAll->checked());
    EXPECT_TRUE(widget<QCheckBox>(r, "chkAll")->isChecked());
    // Triggering the action of a disabled command runs no OnClick.
    form->tbnQuery->setEnabled(false);
    r->actionFor(form->tbnQuery)->trigger();
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(QtUiRenderer, DateEditTakesTheCalendarsButtonsAndTypedDates) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    int changes = 0;
    form->dteBegin->OnChange = [&](Component*) { ++changes; };
    // The renderer maps the control to a line edit; the date widget is that edit's parent.
    auto* date = dynamic_cast<lxqt::DateEditWidget*>(r->widgetFor(form->dteBegin)->parentWidget());
    ASSERT_NE(date, nullptr);
    date->openCalendar();
    auto click = [&](const char* button) {
        auto* b = date->popup()->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    };
    EXPECT_EQ(date->popup()->findChild<QPushButton*>(QStringLiteral("btnToday"))->text(),
              QStringLiteral("今天"));
    // Today, Clear and Set each change the control once, which makes three OnChange calls.
    click("btnToday");
    EXPECT_EQ(form->dteBegin->date(), QDate::currentDate());
    click("btnClear");
    EXPECT_TRUE(form->dteBegin->isEmpty());
    // Set takes the calendar's selected date.
    date->calendar()->setSelectedDate(QDate(2023, 12, 31));
    click("btnSet");
    EXPECT_EQ(form->dteBegin->date(), QDate(2023, 12, 31));
    EXPECT_EQ(date->lineEdit()->text(), QStringLiteral("2023-12-31"));
    EXPECT_EQ(changes, 3);

    // Typed dates: a valid one is taken, anything else puts the old date back.
    date->lineEdit()->setText(QStringLiteral("20240105"));
    // editingFinished is what takes the typed text; a compact eight-digit date is accepted.
    Q_EMIT date->lineEdit()->editingFinished();
    EXPECT_EQ(form->dteBegin->date(), QDate(2024, 1, 5));
    // Month 13 is no date, so the control keeps its date and the widget shows it again in dashed
    // form.
    date->lineEdit()->setText(QStringLiteral("2024-13-45"));
    Q_EMIT date->lineEdit()->editingFinished();
    EXPECT_EQ(form->dteBegin->date(), QDate(2024, 1, 5));
    EXPECT_EQ(date->lineEdit()->text(), QStringLiteral("2024-01-05"));

    // Read-only: the pop-up stays shut, and a click on its Clear button changes nothing.
    form->dteBegin->setReadOnly(true);
    date->openCalendar();
    click("btnClear"); // the pop-up of a read-only edit never opens; a stray click changes nothing
    EXPECT_EQ(form->dteBegin->date(), QDate(2024, 1, 5));
}

TEST_F(QtUiRenderer, FocusGoesBothWaysAndTabFollowsTheFormsOrder) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    EXPECT_EQ(form->activeControl(), form->edtAccNo) << "the first control of the tab order has the focus";
    QStringList events;
    auto log = [&](const char* what) {
        return [&events, what](Component*) { events << QString::fromLatin1(what); };
    };
    // Each handler records its name in events, so the order of enter and exit can be checked.
    form->cbbCurr->OnEnter = log("cbbCurr:enter");
    form->cbbCurr->OnExit = log("cbbCurr:exit");
    form->edtAmount->OnEnter = log("edtAmount:enter");
    // Focus moved in Qt reaches the control: cbbCurr becomes the active control and runs OnEnter.
    r->widgetFor(form->cbbCurr)->setFocus();
    EXPECT_EQ(form->activeControl(), form->cbbCurr);
    // Focus moved on the control reaches the widget, and cbbCurr runs OnExit before edtAmount runs
    // OnEnter.
    form->edtAmount->setFocus();
    EXPECT_TRUE(r->widgetFor(form->edtAmount)->hasFocus());
    EXPECT_EQ(events, (QStringList{"cbbCurr:enter", "cbbCurr:exit", "edtAmount:enter"}));

    // The explicit order lists edtAmount, then chkAll. chkAll is disabled and skipped, so Tab goes
    // on to the next focusable control, edtAccNo, and Backtab returns to edtAmount.
    form->setTabOrder({form->edtAmount, form->chkAll});
    form->chkAll->setEnabled(false); // skipped
    QTest::keyClick(r->widgetFor(form->edtAmount), Qt::Key_Tab);
    EXPECT_EQ(form->activeControl(), form->edtAccNo) << "the next focusable after the explicit order";
    EXPECT_TRUE(r->widgetFor(form->edtAccNo)->hasFocus());
    QTest::keyClick(r->widgetFor(form->edtAccNo), Qt::Key_Backtab);
    EXPECT_EQ(form->activeControl(), form->edtAmount);
}

TEST_F(QtUiRenderer, ShortcutsAndTimersRunThroughTheForm) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    int queries = 0, finds = 0;
    form->tbnQuery->OnClick = [&](Component*) { ++queries; };
    form->edtAccNo->OnFindClick = [&](Component*) { ++finds; };
    QWidget* window = r->widget();
    // Wait until the window is active before sending the shortcut keys.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    r->widgetFor(form->edtAccNo)->setFocus();
    // F5 runs the query command and Alt+Down runs the account edit's find click, once each.
    QTest::keyClick(r->widgetFor(form->edtAccNo), Qt::Key_F5);
    QTest::keyClick(r->widgetFor(form->edtAccNo), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(finds, 1);

    int ticks = 0;
    // The handler disables its own timer, so after one more pass of the loop ticks must still be
    // 1.
    form->tmrClose->OnTimer = [&](Component* timer) {
        ++ticks;
        static_cast<Timer*>(timer)->setEnabled(false);
    };
    form->tmrClose->setInterval(1);
    form->tmrClose->setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1) << "a disabled timer stops";
}

TEST_F(QtUiRenderer, CodeSelectIsAnEditableDropDownOfItsEntries) {
    // A bare form holding only a CodeSelect, so the drop-down can be checked on its own.
    auto* form = new Form(QStringLiteral("frmCodes"));
    form->setBounds(0, 0, 400, 200);
    auto* select = form->add<CodeSelect>(QStringLiteral("edtAccNo"));
    select->setBounds(10, 10, 220, 24);
    // Only digits are allowed; the typing check below relies on this.
    select->setAllowedChars(QStringLiteral("0123456789"));
    select->addEntry(QStringLiteral("310100100000001"), QStringLiteral("上海东方精密机械有限公司"));
    select->addEntry(QStringLiteral("310100100000002"), QStringLiteral("上海东方精密机械有限公司美元户"));
    // The third entry has no caption, so the list shows its code instead.
    select->addEntry(QStringLiteral("310100100000003"), QString());
    select->dropDownWidth = 420;
    select->dropDownHeight = 200;
    select->findButton.visible = true;
    int changes = 0, finds = 0;
    select->OnChange = [&](Component*) { ++changes; };
    select->OnFindClick = [&](Component*) { ++finds; };
    // The form is shown before it is rendered; the widget is then shown and events processed so
    // the combo is laid out.
    form->show();
    auto* r = lxqt::FormRenderer::render(*form);
    r->widget()->show();
    QCoreApplication::processEvents();

    auto* line = qobject_cast<QLineEdit*>(r->widgetFor(select));
    ASSERT_NE(line, nullptr);
    // The edit is the combo's line edit, so the combo is its parent.
    auto* box = qobject_cast<QComboBox*>(line->parentWidget());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), select->entryCaption(0));
    EXPECT_EQ(box->itemText(2), QStringLiteral("310100100000003"));
    EXPECT_GT(box->maxVisibleItems(), 1);
    // dropDownHeight 200 caps the visible rows at 200 divided by the line height, and at least two
    // rows must show.
    EXPECT_LE(box->maxVisibleItems(), 200 / line->fontMetrics().height());

    // A choice from the list goes through userChoose; the edit shows the code, not the caption.
    Q_EMIT box->activated(1);
    // Choosing item 1 puts its code, not its caption, in the control and in the edit, with one
    // OnChange.
    EXPECT_EQ(select->text(), QStringLiteral("310100100000002"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(line->text(), QStringLiteral("310100100000002"));
    box->showPopup();
    // The open list is at least dropDownWidth, 420, wide.
    EXPECT_GE(box->view()->width(), 420);
    box->hidePopup();

    // Code changes show in the edit; typing goes through the edit's filters.
    select->setEntryIndex(0);
    // setEntryIndex shows entry 0's code.
    EXPECT_EQ(line->text(), QStringLiteral("310100100000001"));
    line->setFocus();
    line->end(false);
    // At the end of the code, x is refused by the digits-only filter and 9 is appended.
    QTest::keyClicks(line, QStringLiteral("x9"));
    EXPECT_EQ(select->text(), QStringLiteral("3101001000000019"));
    EXPECT_EQ(line->text(), select->text());

    // The find button follows the control; read-only keeps the list shut and the choice refused.
    const auto findActions = [&] {
        for (QAction* action : line->actions())
            if (action->objectName() == QStringLiteral("findButton")) return action;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(findActions(), nullptr);
    // With findButton.visible set before rendering, the button shows, and triggering it runs
    // OnFindClick once.
    EXPECT_TRUE(findActions()->isVisible());
    findActions()->trigger();
    EXPECT_EQ(finds, 1);
    // Read-only makes the edit read-only, keeps the list from opening and refuses a choice, so the
    // text stays as it was.
    select->setReadOnly(true);
    EXPECT_TRUE(line->isReadOnly());
    box->showPopup();
    EXPECT_FALSE(box->view()->isVisible());
    const QString before = select->text();
    Q_EMIT box->activated(2);
    EXPECT_EQ(select->text(), before);
    EXPECT_EQ(line->text(), before);

    // Clearing the entries empties both the combo and the edit.
    select->clearEntries();
    EXPECT_EQ(box->count(), 0);
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_TRUE(lxqt::renderFormToPng(*form, outputPath(QStringLiteral("QtUiCodeSelect.png"))));
}

TEST_F(QtUiRenderer, ComponentsCreatedAfterDrawingAppear) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    // Added to the group box after rendering: a widget appears inside the group box's widget with
    // the given bounds and text.
    auto* extra = form->grbCond->add<Edit>(QStringLiteral("edtExtra"));
    extra->setBounds(300, 120, 120, 24);
    extra->setText(QStringLiteral("追加"));
    // A page added now becomes a third tab, and its label gets a widget.
    auto* sheet = form->pages->addPage(QStringLiteral("tbsMore"), QStringLiteral("更多"));
    auto* more = sheet->add<Label>(QStringLiteral("lblMore"));
    more->setCaption(QStringLiteral("后加的页"));
    // A toolbar item added with a caption and a shortcut text becomes the bar's last action.
    auto* item =
        form->tbrMain->addItem(QStringLiteral("tbnLater"), QStringLiteral("导入"), QStringLiteral("F7"));
    int imports = 0;
    item->OnClick = [&](Component*) { ++imports; };
    auto* timer = form->addComponent<Timer>(QStringLiteral("tmrLater"));
    int ticks = 0;
    timer->OnTimer = [&](Component*) {
        ++ticks;
        timer->setEnabled(false);
    };
    timer->setInterval(1);
    timer->setEnabled(true);
    // Lets the renderer build the late components and start the timer.
    QCoreApplication::processEvents();

    auto* edit = qobject_cast<QLineEdit*>(r->widgetFor(extra));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("追加"));
    EXPECT_EQ(edit->parentWidget(), r->widgetFor(form->grbCond));
    EXPECT_EQ(edit->geometry(), QRect(300, 120, 120, 24));
    auto* tabs = widget<QTabWidget>(r, "pages");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("更多"));
    EXPECT_NE(qobject_cast<QLabel*>(r->widgetFor(more)), nullptr);
    QAction* action = r->actionFor(item);
    ASSERT_NE(action, nullptr);
    auto* bar = widget<QToolBar>(r, "tbrMain");
    EXPECT_EQ(bar->actions().last(), action);
    EXPECT_EQ(action->text(), QStringLiteral("导入"));
    action->trigger();
    EXPECT_EQ(imports, 1);
    // Waits for the late timer to fire at least once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }));

    // Its shortcut reaches the form too.
    r->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r->widget()));
    edit->setFocus();
    // F7, the new item's shortcut, runs its OnClick a second time.
    QTest::keyClick(edit, Qt::Key_F7);
    EXPECT_EQ(imports, 2);
}

TEST_F(QtUiRenderer, EscAndEnterActOnTheCancelAndDefaultButtons) {
    SampleForm* form = nullptr;
    auto* r = renderSample(form);
    // btnOk becomes the default button and btnCancel the cancel button after rendering.
    form->btnOk->isDefault = true;
    form->btnCancel->isCancel = true;
    QStringList clicks;
    form->btnOk->OnClick = [&](Component*) { clicks << QStringLiteral("ok"); };
    form->btnCancel->OnClick = [&](Component*) { clicks << QStringLiteral("cancel"); };
    form->btnQuery->OnClick = [&](Component*) { clicks << QStringLiteral("query"); };
    form->edtAmount->setFocus();
    // In an edit, Return and keypad Enter click the default button and Escape clicks the cancel
    // button.
    QTest::keyClick(r->widgetFor(form->edtAmount), Qt::Key_Return);
    QTest::keyClick(r->widgetFor(form->edtAmount), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(r->widgetFor(form->edtAmount), Qt::Key_Escape);
    form->btnQuery->setFocus();
    // Return on a focused push button clicks that button, not the default.
    QTest::keyClick(r->widgetFor(form->btnQuery), Qt::Key_Return);
    EXPECT_EQ(clicks, (QStringList{"ok", "ok", "cancel", "query"}));

    clicks.clear();
    // Show the notes page so the memo can take the focus.
    form->pages->userSelectPage(1);
    form->memNote->setFocus();
    QTest::keyClick(r->widgetFor(form->memNote), Qt::Key_Return);
    EXPECT_TRUE(clicks.isEmpty()) << "a memo keeps its line break";
    form->btnCancel->setEnabled(false);
    // Escape with the cancel button disabled clicks nothing.
    QTest::keyClick(r->widgetFor(form->memNote), Qt::Key_Escape);
    EXPECT_TRUE(clicks.isEmpty()) << "a disabled cancel button is not clicked";
}
