/*
 * Drives forms through the Qt application layer and checks what reaches the form's own close, show
 * and result rules. Tests that call installApplicationHooks get a window on show, a dialog loop
 * for showModal, and posted work delivered from the Qt loop. The docked test renders into a host
 * widget instead. Modal tests set up their clicks in advance with whenModal, because showModal
 * does not return until the dialog ends. The link test installs a recording opener and clears it
 * before leaving.
 */
#include "QtUiTestSupport.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace lxui;

using QtUiApplication = QtUiTest;

namespace {

// Runs `action` once the next modal dialog is up (inside its event loop).
void whenModal(std::function<void(QWidget*)> action) {
    // A zero timer fires only once an event loop runs; here that is the dialog's own loop inside
    // showModal, so the wait can find the dialog up.
    QTimer::singleShot(0, [action] {
        // ASSERT inside this lambda returns only from the lambda, so a dialog that never appears
        // skips the action but still fails the test.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        action(QApplication::activeModalWidget());
    });
}

} // namespace

TEST_F(QtUiApplication, ClosingAFormWindowRunsItsCloseRules) {
    lxqt::installApplicationHooks();
    auto* form = new SampleForm;
    bool allow = false;
    int queries = 0, closes = 0;
    // Counts every close query; the answer follows allow, so the first close below is refused and
    // the second accepted.
    form->OnCloseQuery = [&](Form*, bool& canClose) {
        ++queries;
        canClose = allow;
    };
    form->OnClose = [&](Form*, CloseAction& action) {
        ++closes;
        // With action Free the form itself is expected to go away once closed, which the wait on
        // pointer checks.
        action = CloseAction::Free;
    };
    // FormPointer turns false once the form is destroyed, so the test can see the release without
    // touching a deleted form.
    FormPointer<SampleForm> pointer = form;
    form->show(); // the show hook opens a window
    auto* renderer = lxqt::FormRenderer::of(*form);
    ASSERT_NE(renderer, nullptr);
    // QPointer nulls itself when the window widget is deleted, which is what the last wait checks.
    QPointer<QWidget> window = renderer->widget();
    ASSERT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());

    // A refused query leaves the window up and OnClose uncalled.
    EXPECT_FALSE(window->close()) << "refused by the close query";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(form->isShown());

    allow = true;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(closes, 1);
    // Released forms are destroyed from the Qt loop (wake hook), and their widgets with them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pointer; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
}

TEST_F(QtUiApplication, ADockedFormClosesThroughItsRules) {
    auto* form = new SampleForm;
    form->show();
    QWidget host;
    // The form is docked in host rather than given a window, so closing goes through requestClose.
    auto* renderer = lxqt::FormRenderer::render(*form, &host);
    bool hidden = false;
    QObject::connect(renderer, &lxqt::FormRenderer::formVisibilityChanged,
                     [&](bool visible) { hidden = !visible; });
    form->OnCloseQuery = [](Form*, bool& canClose) { canClose = false; };
    // With canClose false, requestClose reports false and no visibility change is emitted.
    EXPECT_FALSE(renderer->requestClose());
    EXPECT_FALSE(hidden);
    // With no close query handler the close goes ahead and the host is told the form is hidden.
    form->OnCloseQuery = nullptr;
    EXPECT_TRUE(renderer->requestClose());
    EXPECT_TRUE(hidden) << "the host is told to take the tab away";
}

TEST_F(QtUiApplication, AModalFormEndsWithTheResultOfItsButtonWhenItsRulesAllow) {
    lxqt::installApplicationHooks();
    auto* form = new SampleForm;
    int queries = 0;
    // canClose = ++queries > 1: the first query (1) refuses, the second (2) and any later ones
    // allow.
    form->OnCloseQuery = [&](Form*, bool& canClose) { canClose = ++queries > 1; };
    form->btnOk->OnClick = [&](Component*) { form->edtAccNo->setText(QStringLiteral("1")); };
    whenModal([form](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("对账签约维护"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton); // refused by the first close query
        // The second click waits for another loop turn, so the refused close has settled before
        // the dialog is checked.
        QTimer::singleShot(0, [ok, dialog] {
            EXPECT_TRUE(dialog->isVisible()) << "a refused close keeps the dialog";
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    });
    EXPECT_EQ(form->showModal(), mrOk);
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("1"));
    EXPECT_EQ(form->view(), nullptr) << "the dialog let go of the form";

    // Escape cancels through the close rules.
    whenModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    // Escape still asks the close query, which makes it the third query.
    EXPECT_EQ(form->showModal(), mrCancel);
    EXPECT_EQ(queries, 3);

    // A form that gives its result while being shown never opens.
    form->OnShow = [](Form* f) { f->setModalResult(mrAbort); };
    // No whenModal here: if the dialog did open, nothing would close it and the test would hang.
    EXPECT_EQ(form->showModal(), mrAbort);
}

TEST_F(QtUiApplication, ProcessMessagesRunsTheQtLoopAndPostedEventsArrive) {
    lxqt::installApplicationHooks();
    bool timerRan = false, posted = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    // The zero timer is due at once, so one processMessages call runs it.
    Application::instance().processMessages();
    EXPECT_TRUE(timerRan);
    Application::instance().post([&] { posted = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return posted; })) << "the wake hook delivers without processMessages";
}

TEST_F(QtUiApplication, LinksOpenAsOneUrlAndOnlyForWebAndMail) {
    std::vector<QUrl> opened;
    // The opener records the URL instead of launching anything and reports success.
    lxqt::setLinkOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        QString link;
        bool opens;
    };
    const Case cases[] = {
        {QStringLiteral("http://bank.example/notice?id=1&x=2"), true},
        {QStringLiteral("  https://bank.example/公告 "), true},
        {QStringLiteral("www.bank.example/a b"), true},
        {QStringLiteral("mailto:service@bank.example"), true},
        {QStringLiteral("file:///usr/bin/xterm"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        const size_t before = opened.size();
        EXPECT_EQ(lxqt::openLink(c.link), c.opens) << c.link.toStdString();
        // The opener runs once for each accepted link and not at all for a refused one.
        EXPECT_EQ(opened.size(), before + (c.opens ? 1 : 0)) << c.link.toStdString();
    }
    EXPECT_EQ(opened[0].toString(), QStringLiteral("http://bank.example/notice?id=1&x=2"));
    EXPECT_EQ(opened[2].host(), QStringLiteral("www.bank.example"));
    // Clear the opener, since it captures opened by reference and opened dies with this test.
    lxqt::setLinkOpener(nullptr);
}
