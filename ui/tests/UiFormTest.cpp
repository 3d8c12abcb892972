/*
 * Tests the form's focus handling, tab order, closing and modal runs, and the Application's posted
 * events and timers. Focus moves only to controls that are visible and enabled, together with each
 * of their parents. Closing passes through OnCloseQuery and OnClose. A form freed from inside its
 * own handler is destroyed only by a later processMessages, and showModal hands the form to
 * Application::modalRunner.
 */
#include "UiTestForm.h"

using namespace lxui;

using UiForm = UiTest;

TEST_F(UiForm, FocusRunsExitOfTheOldControlThenEnterOfTheNew) {
    auto* form = new UiTestForm;
    QStringList events;
    auto log = [&](const char* what) {
        return [&events, what](Component* c) { events << c->name() + ":" + what; };
    };
    form->edtAccNo->OnEnter = log("enter");
    form->edtAccNo->OnExit = log("exit");
    form->cbbCurr->OnEnter = log("enter");
    EXPECT_TRUE(form->edtAccNo->setFocus());
    EXPECT_TRUE(form->cbbCurr->setFocus());
    // Exit of the old control runs before Enter of the new one; cbbCurr has no OnExit handler, so
    // nothing is logged when it loses focus.
    EXPECT_EQ(events, (QStringList{"edtAccNo:enter", "edtAccNo:exit", "cbbCurr:enter"}));
    EXPECT_EQ(form->activeControl(), form->cbbCurr);
}

TEST_F(UiForm, CanFocusNeedsTheControlAndEveryParentVisibleAndEnabled) {
    auto* form = new UiTestForm;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool expected;
    };
    Edit* edit = form->edtAccNo;
    const Case cases[] = {
        {"plain", [] {}, true},
        {"hidden", [&] { edit->setVisible(false); }, false},
        {"disabled", [&] { edit->setEnabled(false); }, false},
        {"parent hidden", [&] { form->pnlTop->setVisible(false); }, false},
        {"parent disabled", [&] { form->pnlTop->setEnabled(false); }, false},
        {"read-only", [&] { edit->setReadOnly(true); }, true},
    };
    for (const Case& c : cases) {
        // Each case starts from the same state (all shown, enabled and writable), so only the one
        // change of the case is in force when canFocus and setFocus are checked.
        edit->setVisible(true);
        edit->setEnabled(true);
        edit->setReadOnly(false);
        form->pnlTop->setVisible(true);
        form->pnlTop->setEnabled(true);
        c.change();
        EXPECT_EQ(edit->canFocus(), c.expected) << c.what;
        EXPECT_EQ(edit->setFocus(), c.expected) << c.what;
    }
    EXPECT_FALSE(form->pnlTop->canFocus()) << "panels never hold the focus";
}

TEST_F(UiForm, ControlsOnAnInactivePageShowOnlyWhenTheirPageComesToTheFront) {
    auto* form = new UiTestForm;
    // edtOnSecond's page is not in front, so the edit cannot take the focus until revealPages
    // brings tbsSecond forward.
    EXPECT_FALSE(form->edtOnSecond->canFocus());
    form->edtOnSecond->revealPages();
    EXPECT_EQ(form->pages->activePage(), form->tbsSecond);
    EXPECT_TRUE(form->edtOnSecond->setFocus());
    form->pages->setActivePage(form->tbsFirst); // hiding the page takes the focus away
    EXPECT_EQ(form->activeControl(), nullptr);
}

TEST_F(UiForm, NextControlFollowsTheTabOrderAndSkipsWhatCannotTakeTheFocus) {
    auto* form = new UiTestForm;
    form->cbbCurr->setEnabled(false);
    // The tab order follows the order of the add calls in UiTestForm, and the disabled cbbCurr is
    // skipped.
    EXPECT_EQ(form->nextFocusable(form->edtAccNo), form->chkAll);
    EXPECT_EQ(form->nextFocusable(form->chkAll), form->grdList) << "the edit on the hidden page is skipped";
    EXPECT_EQ(form->nextFocusable(form->btnOk), form->edtAccNo) << "wraps around";
    // Passing false walks backward, wrapping from the first control to the last.
    EXPECT_EQ(form->nextFocusable(form->edtAccNo, false), form->btnOk);
    form->setTabOrder({form->btnOk, form->edtAccNo});
    EXPECT_EQ(form->nextFocusable(form->btnOk), form->edtAccNo);
}

TEST_F(UiForm, AFormClosedFromItsOwnHandlerIsDestroyedAfterTheHandlerReturns) {
    auto* form = new UiTestForm;
    form->defaultCloseAction = CloseAction::Free;
    // The FormPointer is cleared when the form is destroyed, which lets the handler and the test
    // check whether the form still lives.
    FormPointer<UiTestForm> unitPointer = form;
    bool aliveAfterClose = false;
    form->btnOk->OnClick = [&](Component* sender) {
        auto* owner = sender->form();
        EXPECT_TRUE(owner->close());
        // Even a message pump run inside the handler must not destroy the form while the handler
        // is on the stack; the setText below depends on that.
        Application::instance().processMessages(); // a message pump inside the handler
        aliveAfterClose = unitPointer.get() != nullptr;
        static_cast<UiTestForm*>(owner)->edtAccNo->setText(QStringLiteral("still usable"));
    };
    form->show();
    EXPECT_TRUE(form->btnOk->click());
    EXPECT_TRUE(aliveAfterClose);
    ASSERT_TRUE(unitPointer);
    // Only this pass, after the handler has returned, frees the form.
    Application::instance().processMessages();
    EXPECT_FALSE(unitPointer) << "the unit's form pointer is cleared with the form";
    EXPECT_TRUE(Application::instance().forms().empty());
}

TEST_F(UiForm, CloseQueryCanRefuseAndOnCloseChoosesTheAction) {
    auto* form = new UiTestForm;
    bool allow = false;
    form->OnCloseQuery = [&](Form*, bool& canClose) { canClose = allow; };
    form->show();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isShown());
    allow = true;
    // Setting CloseAction::None in OnClose cancels the close even though OnCloseQuery now allows
    // it.
    form->OnClose = [](Form*, CloseAction& action) { action = CloseAction::None; };
    EXPECT_FALSE(form->close());
    form->OnClose = nullptr;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->visible());
    EXPECT_FALSE(form->released()) << "hide is the default action";
}

TEST_F(UiForm, ModalRunsGoThroughTheInstalledRunner) {
    auto& app = Application::instance();
    auto* form = new UiTestForm;
    form->btnOk->modalResult = mrOk;
    // The runner replaces the modal loop. Clicking btnOk stores its modalResult on the form,
    // tryCloseModal then succeeds, and showModal returns what the runner returns.
    app.modalRunner = [](Form& modal) {
        EXPECT_TRUE(modal.isModal());
        static_cast<UiTestForm&>(modal).btnOk->click();
        EXPECT_TRUE(modal.tryCloseModal());
        return modal.modalResult();
    };
    EXPECT_EQ(form->showModal(), mrOk);
    EXPECT_FALSE(form->isModal());
    // The runner is reset so later tests don't go through this lambda; this form is deleted here
    // rather than left to TearDown.
    app.modalRunner = nullptr;
    delete form;
}

TEST_F(UiForm, PostedEventsAndTimersRunWhenTheApplicationSaysSo) {
    auto& app = Application::instance();
    auto* form = new UiTestForm;
    auto* timer = form->addComponent<Timer>(QStringLiteral("tmrClose"));
    int ticks = 0;
    timer->OnTimer = [&](Component*) { ++ticks; };
    EXPECT_EQ(app.fireTimers(), 0) << "timers start disabled";
    timer->setEnabled(true);
    EXPECT_EQ(app.fireTimers(), 1);
    QStringList order;
    // One processMessages pass runs only the events queued before it started. "third" is posted
    // while "first" runs, so it waits for the next pass.
    app.post([&] {
        order << "first";
        app.post([&] { order << "third"; });
    });
    app.post([&] { order << "second"; });
    app.processMessages();
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    app.processMessages();
    EXPECT_EQ(order, (QStringList{"first", "second", "third"}));
    // Neither processMessages pass fired the timer; only the fireTimers call did, once.
    EXPECT_EQ(ticks, 1);
}
