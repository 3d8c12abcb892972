// The shell against the real sandbox server through the real trade channel: login, function
// tree, to-do list, every function opened, docked, drawn to a PNG and closed.

#include "LxShellDemo.h"
#include "LxShellLogin.h"
#include "LxShellMainWindow.h"
#include "LxShellPackages.h"
#include "LxShellSystem.h"
#include "ShellTestSupport.h"

#include <LxBaseForms.h>
#include <LxHttpChannel.h>
#include <LxQtApplication.h>
#include <LxQtDialogs.h>
#include <LxQtRenderer.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

using namespace lxshell;

namespace {

// The sandbox server, its configuration, the trade channel and the package registry are created
// once for the whole suite and shared through static members. Each test gets a fresh main window
// and fresh recording dialogs. Tests that change server data, such as passwords, must restore what
// the other tests rely on.
class ShellSmoke : public ::testing::Test {
protected:
    // Order matters here. The sandbox must be running before its ports can be written into the
    // configuration. LX_CONFIG_DIR and TMPDIR must be set before LxSysInit reads the
    // configuration. The channel and registry come last.
    static void SetUpTestSuite() {
        root = new QTemporaryDir;
        ASSERT_TRUE(root->isValid());
        sandbox = new SandboxProcess;
        QString error;
        // A failed ASSERT here only returns from SetUpTestSuite. SetUp then fails each test
        // through its check that the sandbox is running.
        ASSERT_TRUE(sandbox->start(QStringLiteral(LXSANDBOX_PROGRAM),
                                   root->filePath(QStringLiteral("demo.db")), error))
            << error.toStdString();
        const QString config = root->filePath(QStringLiteral("config/"));
        ASSERT_TRUE(writeDemoConfig(config, sandbox->tradePort(), sandbox->filePort(), error))
            << error.toStdString();
        qputenv("LX_CONFIG_DIR", QFile::encodeName(config));
        // Temporary files the client writes go under the suite's folder, which is removed at the
        // end.
        qputenv("TMPDIR", QFile::encodeName(root->path()));
        ASSERT_GE(LxSysInit(error), 0) << error.toStdString();
        channel = lxfw::installHttpTradeChannel();
        packages = new PackageRegistry;
        packages->loadFolders({QStringLiteral(LX_PACKAGE_FOLDER)});
    }
    // Teardown runs in reverse order. The channel goes first, and the temporary folder, which
    // holds the sandbox database and the configuration, is deleted last; a QTemporaryDir removes
    // its folder when destroyed by default.
    static void TearDownTestSuite() {
        lxfw::uninstallHttpTradeChannel();
        delete packages;
        delete sandbox;
        delete root;
    }

    void SetUp() override {
        ASSERT_TRUE(sandbox && sandbox->running());
        lxfw::Services::dialogs = &dialogs;
        lxqt::installApplicationHooks(false);
        window = new MainWindow(*packages, channel);
        lxfw::Services::host = window;
        // Every form the application shows is docked into this test's window, which makes the new
        // form's tab the current one that tests read.
        lxui::Application::instance().showHook = [this](lxui::Form& form) { window->dockForm(form); };
        window->show();
    }
    void TearDown() override {
        // The hook is cleared before the forms are destroyed, so nothing docks into the window
        // about to be deleted.
        lxui::Application::instance().showHook = nullptr;
        lxui::Application::instance().destroyAllForms();
        delete window;
        lxfw::Services::host = nullptr;
        lxqt::removeApplicationHooks();
        lxfw::Services::dialogs = nullptr;
        // Objects released with deleteLater are destroyed here, before the next test builds its
        // window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Logs in through the login dialog as one of the demo users.
    bool login(const QString& corp, const QString& user) {
        // A demo user is picked in the combo box at index i+1, which holds users[i]; the login
        // test below relies on the same offset (index 3 fills users[2]). activated is emitted by
        // hand because setCurrentIndex alone does not emit it, and the dialog fills the fields in
        // response to activated.
        const auto& users = demoUsers();
        for (int i = 0; i < static_cast<int>(users.size()); ++i)
            if (users[i].corpCode == corp && users[i].userCode == user) {
                LoginDialog dialog(users);
                dialog.demoBox()->setCurrentIndex(i + 1);
                Q_EMIT dialog.demoBox()->activated(i + 1);
                if (!dialog.tryLogin()) return false;
                // After a successful login the window reloads the session: status, function tree
                // and to-do list.
                window->showSession();
                return true;
            }
        // Any other user types the three fields.
        LoginDialog dialog(users);
        // A user not in the demo list types the fields by hand, using the demo password.
        dialog.corpEdit()->setText(corp);
        dialog.userEdit()->setText(user);
        dialog.passwordEdit()->setText(demoPassword());
        if (!dialog.tryLogin()) return false;
        window->showSession();
        return true;
    }

    // Lets the event loop run until the form's start-up is over (a failed Init reports and
    // closes through its timer) and released forms are gone.
    static void settle(lxui::Form* form) {
        // Waits while the form's close timer is enabled, at most 100 turns of up to 20 ms each, or
        // about two seconds. A null form or one not derived from TfrmBase skips the wait and only
        // processes pending events and forms.
        auto* base = dynamic_cast<TfrmBase*>(form);
        for (int turn = 0; turn < 100 && base && base->tmrClose->enabled(); ++turn)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::processEvents();
        lxui::Application::instance().deliverPending();
    }

    static QString pngPath(const QString& name) {
        // For example, the name "585006" gives smoke-585006.png in the test output folder.
        return QDir(QStringLiteral(LX_SHELL_TEST_OUTPUT)).filePath(QStringLiteral("smoke-%1.png").arg(name));
    }

    // Opens the newest tab's form, draws it, closes it through its tab. Returns the form's tab text.
    QString drawAndClose(const QString& pictureName) {
        // Relies on the dock hook having made the newest form's tab the current one.
        const int index = window->tabs()->currentIndex();
        lxui::Form* form = window->formAt(index);
        EXPECT_NE(form, nullptr) << pictureName.toStdString();
        if (!form) return {};
        settle(form);
        const QString tabText = window->tabs()->tabText(index);
        EXPECT_FALSE(tabText.isEmpty());
        // The tab scrolls a form larger than the dock area instead of cutting off its fields.
        auto* page = qobject_cast<QScrollArea*>(window->tabs()->widget(index));
        EXPECT_TRUE(page && page->widget() && page->widget()->minimumSizeHint().height() > 100)
            << pictureName.toStdString();
        EXPECT_TRUE(lxqt::renderFormToPng(*form, pngPath(pictureName))) << pictureName.toStdString();
        const int tabs = window->tabs()->count();
        // closeTab can be refused, for example by a form that asks before closing; the recorded
        // boxes are printed in that case. On success exactly one tab is gone.
        EXPECT_TRUE(window->closeTab(index)) << pictureName.toStdString() << "\n"
                                             << dialogs.log().toStdString();
        EXPECT_EQ(window->tabs()->count(), tabs - 1);
        // Lets the closed form's deferred deletion and pending work run before the next step.
        settle(nullptr);
        return tabText;
    }

    static QTemporaryDir* root;
    static SandboxProcess* sandbox;
    static lxfw::HttpTradeChannel* channel;
    static PackageRegistry* packages;
    lxshelltest::RecordingDialogs dialogs;
    MainWindow* window = nullptr;
};

// Static members are created in SetUpTestSuite and deleted in TearDownTestSuite.
QTemporaryDir* ShellSmoke::root = nullptr;
SandboxProcess* ShellSmoke::sandbox = nullptr;
lxfw::HttpTradeChannel* ShellSmoke::channel = nullptr;
PackageRegistry* ShellSmoke::packages = nullptr;

} // namespace

TEST_F(ShellSmoke, LoginRefusalIsShownAndTheDemoUserLogsIn) {
    LoginDialog dialog(demoUsers());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    dialog.corpEdit()->setText(QStringLiteral("1001"));
    dialog.userEdit()->setText(QStringLiteral("maker1"));
    dialog.passwordEdit()->setText(QStringLiteral("wrong-password"));
    // A wrong password is refused with one error box. Its detail carries the server's message, and
    // neither the recorded dialogs nor the password field keep the typed password.
    EXPECT_FALSE(dialog.tryLogin());
    ASSERT_EQ(dialogs.errors().size(), 1u) << dialogs.log().toStdString();
    EXPECT_TRUE(dialogs.errors()[0].detail.contains(QStringLiteral("企业号、用户号或密码错误")))
        << dialogs.log().toStdString();
    EXPECT_FALSE(dialogs.log().contains(QStringLiteral("wrong-password")));
    EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());

    // Choosing a demo user fills the three fields.
    dialog.demoBox()->setCurrentIndex(3);
    Q_EMIT dialog.demoBox()->activated(3);
    EXPECT_EQ(dialog.corpEdit()->text(), demoUsers()[2].corpCode);
    EXPECT_EQ(dialog.userEdit()->text(), demoUsers()[2].userCode);
    EXPECT_EQ(dialog.passwordEdit()->text(), demoPassword());
    dialog.show();
    // Processing events once lets the dialog be laid out and painted before it is grabbed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(pngPath(QStringLiteral("login")), "PNG"));
    dialog.hide();

    dialogs.boxes.clear();
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().toStdString();
    // The status line names the user, the company and the sandbox's address with its trade port.
    const QString status = window->statusText();
    EXPECT_TRUE(status.contains(QStringLiteral("maker1"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("上海东方精密机械有限公司"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("127.0.0.1:%1").arg(sandbox->tradePort())))
        << status.toStdString();
    ASSERT_GE(window->functionTree()->topLevelItemCount(), 1);
    EXPECT_EQ(window->functionTree()->topLevelItem(0)->text(0), QStringLiteral("电子对账管理"));
}

TEST_F(ShellSmoke, TheSystemMenuChangesThePasswordShowsTheAboutBoxAndLogsOut) {
    ASSERT_TRUE(login(QStringLiteral("1003"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    // Every attempt, whether accepted or refused, must leave the old-password and new-password
    // fields empty.
    auto change = [&](const QString& oldPassword, const QString& newPassword, const QString& repeated) {
        ChangePasswordDialog dialog(window);
        dialog.oldEdit()->setText(oldPassword);
        dialog.newEdit()->setText(newPassword);
        dialog.repeatEdit()->setText(repeated);
        const bool changed = dialog.tryChange();
        EXPECT_TRUE(dialog.oldEdit()->text().isEmpty() && dialog.newEdit()->text().isEmpty());
        return changed;
    };
    // The two new passwords differ, so the attempt is refused with the mismatch message.
    EXPECT_FALSE(change(demoPassword(), QStringLiteral("new-pass-1"), QStringLiteral("new-pass-2")));
    EXPECT_EQ(dialogs.errors().back().text, QStringLiteral("两次输入的新密码不一致！"));
    // A wrong old password is refused, with the server's detail.
    EXPECT_FALSE(
        change(QStringLiteral("not-mine"), QStringLiteral("new-pass-1"), QStringLiteral("new-pass-1")));
    EXPECT_TRUE(dialogs.errors().back().detail.contains(QStringLiteral("原密码错误！")))
        << dialogs.log().toStdString();
    ASSERT_TRUE(change(demoPassword(), QStringLiteral("new-pass-1"), QStringLiteral("new-pass-1")))
        << dialogs.log().toStdString();
    // Back to the demo password for the other tests; neither password ever reaches the log.
    ASSERT_TRUE(change(QStringLiteral("new-pass-1"), demoPassword(), demoPassword()));
    // The client log in the configuration folder must not contain the new password.
    QFile log(LxGetConfigPath() + QStringLiteral("LxClient.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("new-pass-1"));

    AboutDialog about(window);
    about.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(about.grab().save(pngPath(QStringLiteral("about")), "PNG"));
    // The about text is read from the label named lblAbout and must name the LGPL-3.0 licence.
    EXPECT_TRUE(
        about.findChild<QLabel*>(QStringLiteral("lblAbout"))->text().contains(QStringLiteral("LGPL-3.0")));
    about.hide();

    // 注销 closes the forms and the window and ends the session.
    ASSERT_EQ(window->openFunction(QStringLiteral("585006")), 0);
    EXPECT_TRUE(window->logout());
    EXPECT_TRUE(window->loggedOut());
    // Only the to-do tab remains, and the session is marked as logged out.
    EXPECT_EQ(window->tabs()->count(), 1) << "only the to-do list stays";
    EXPECT_FALSE(lxfw::Session::instance().loggedIn);
}

TEST_F(ShellSmoke, EveryFunctionOfTheTreeOpensDrawsAndCloses) {
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    QTreeWidget* tree = window->functionTree();
    QStringList opened;
    // A function shown modally (the latest bulletins) opens no tab: it is drawn where it runs.
    auto& app = lxui::Application::instance();
    auto modalRunner = app.modalRunner;
    QString modalCode;
    bool modalDrawn = false;
    app.modalRunner = [&modalCode, &modalDrawn](lxui::Form& form) {
        modalDrawn = lxqt::renderFormToPng(form, pngPath(modalCode));
        return static_cast<int>(lxui::mrCancel);
    };
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* item = group->child(i);
            // The tree keeps each function's code in role UserRole + 1 of column 0.
            const QString code = item->data(0, Qt::UserRole + 1).toString();
            dialogs.boxes.clear();
            const int tabs = window->tabs()->count();
            modalCode = code;
            modalDrawn = false;
            // Emitting itemActivated goes through the same path as a user activating the item.
            Q_EMIT tree->itemActivated(item, 0);
            // A modal function leaves the tab count as it was. Any other function must add exactly
            // one tab, whose text equals the tree item's text.
            if (modalDrawn) {
                EXPECT_EQ(window->tabs()->count(), tabs) << code.toStdString();
            } else {
                ASSERT_EQ(window->tabs()->count(), tabs + 1) << code.toStdString() << "\n"
                                                             << dialogs.log().toStdString();
                const QString tabText = drawAndClose(code);
                EXPECT_EQ(tabText, item->text(0));
            }
            EXPECT_TRUE(dialogs.errors().empty()) << code.toStdString() << "\n"
                                                  << dialogs.log().toStdString();
            opened << code;
        }
    }
    app.modalRunner = modalRunner;
    // At least four functions must have been opened, so an almost empty tree also fails.
    EXPECT_GE(opened.size(), 4) << opened.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ShellSmoke, TradesOfTheToDoListOpenForTheirNextStep) {
    // A privileged corporate maker enters a signing of an account not yet signed for
    // reconciliation (the seventh service flag), so the to-do lists have a trade.
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("maker2"))) << dialogs.log().toStdString();
    QString account;
    // Query rows are numbered from 1. The seventh character of zpm_kindsflag, mid(6,1), is that
    // account's reconciliation-signing flag; the first account whose flag is not "1" is taken.
    for (int row = 1; row <= gLxCorpAccount.RowCount() && account.isEmpty(); ++row)
        if (gLxCorpAccount.GetFieldValue(QStringLiteral("zpm_kindsflag"), row).mid(6, 1) !=
            QStringLiteral("1"))
            account = gLxCorpAccount.GetFieldValue(QStringLiteral("acno"), row);
    // Earlier runs against the same database may have signed every account.
    if (account.isEmpty()) GTEST_SKIP() << "the demo data has no account left to sign";
    ASSERT_EQ(window->openFunction(QStringLiteral("585004")), 0);
    auto* sign = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(sign, nullptr);
    settle(sign);
    sign->find<lxui::Edit>(QStringLiteral("edtAccNo"))->setText(account);
    // The account is entered and added, then submitted, so a signing trade waits for the next
    // step.
    ASSERT_TRUE(sign->find<lxui::Button>(QStringLiteral("btnAdd"))->click());
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    dialogs.boxes.clear();
    ASSERT_TRUE(sign->tbnSubmit->click());
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    // The form is closed before switching users, so the next login starts with only the to-do tab.
    ASSERT_TRUE(window->closeTab(window->tabOf(sign))) << dialogs.log().toStdString();
    settle(nullptr);

    // Each user opens what the to-do list offers them: the maker the withdrawal, the checker the check.
    const std::pair<const char*, const char*> steps[] = {{"maker2", "585004U"}, {"checker1", "585104"}};
    for (const auto& [user, expected] : steps) {
        dialogs.boxes.clear();
        ASSERT_TRUE(login(QStringLiteral("1001"), QString::fromLatin1(user))) << dialogs.log().toStdString();
        const TLxStrQuery& todo = lxfw::Session::instance().todo;
        // The table shows one row per to-do entry. Table rows start at 0, query rows at 1, hence
        // row + 1 below.
        ASSERT_EQ(window->todoTable()->rowCount(), todo.RowCount());
        int opened = 0;
        for (int row = 0; row < todo.RowCount(); ++row) {
            const QString funcCode = todo.GetFieldValue(QStringLiteral("func_code"), row + 1);
            // Entries whose function has no loaded package cannot open a tab and are skipped.
            if (!packages->packageFor(funcCode)) continue; // packages not built yet
            dialogs.boxes.clear();
            const int tabs = window->tabs()->count();
            Q_EMIT window->todoTable()->cellDoubleClicked(row, 0);
            ASSERT_EQ(window->tabs()->count(), tabs + 1) << funcCode.toStdString() << "\n"
                                                         << dialogs.log().toStdString();
            auto* form = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
            ASSERT_NE(form, nullptr);
            // The opened form carries the entry's function code, its serial number and the saved
            // request of the trade.
            EXPECT_EQ(form->FuncCode(), funcCode);
            EXPECT_EQ(form->TradeInfo.SerialNo, todo.GetFieldValue(QStringLiteral("serial_no"), row + 1));
            EXPECT_FALSE(form->TradeInfo.SavedRequest.isEmpty()) << "the trade's details came along";
            if (funcCode == QString::fromLatin1(expected)) ++opened;
            if (funcCode == QStringLiteral("585104")) {
                // The flow history as the Qt dialog shows it: each step in words.
                form->tbnFlow->click();
                ASSERT_EQ(dialogs.shownRows.size(), 1u) << dialogs.log().toStdString();
                const auto& shown = dialogs.shownRows[0];
                ASSERT_FALSE(shown.rows.empty());
                EXPECT_EQ(shown.rows[0][1], QStringLiteral("录入"));
                lxqt::QtDialogs qtDialogs;
                // The real dialog blocks inside showRows, so a zero-delay timer set up beforehand
                // waits up to 100 turns of 10 ms for the modal box, grabs it and closes it, which
                // lets showRows return.
                QTimer::singleShot(0, [] {
                    for (int turn = 0; turn < 100 && !QApplication::activeModalWidget(); ++turn)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                    QWidget* box = QApplication::activeModalWidget();
                    ASSERT_NE(box, nullptr);
                    box->resize(760, 300);
                    EXPECT_TRUE(box->grab().save(pngPath(QStringLiteral("flow-history")), "PNG"));
                    box->close();
                });
                qtDialogs.showRows(shown.title, shown.headers, shown.rows);
            }
            drawAndClose(QStringLiteral("%1-%2").arg(QString::fromLatin1(user), funcCode));
            EXPECT_TRUE(dialogs.errors().empty()) << funcCode.toStdString() << "\n"
                                                  << dialogs.log().toStdString();
        }
        EXPECT_GE(opened, 1) << user << " has no " << expected << " in the to-do list";
    }

    // The to-do list filters by trade name and sorts by days waiting; a sorted row opens its own trade.
    QTableWidget* table = window->todoTable();
    // Counts the rows the filter has left visible.
    auto shownRows = [table] {
        int shown = 0;
        for (int row = 0; row < table->rowCount(); ++row)
            shown += table->isRowHidden(row) ? 0 : 1;
        return shown;
    };
    // A text found in no row hides every row. The first two characters of the first row's name
    // keep at least that row. Clearing the filter shows all rows again.
    window->todoFilter()->setText(QStringLiteral("没有这种交易"));
    EXPECT_EQ(shownRows(), 0);
    window->todoFilter()->setText(table->item(0, 0)->text().left(2));
    EXPECT_GE(shownRows(), 1);
    window->todoFilter()->clear();
    EXPECT_EQ(shownRows(), table->rowCount());
    // Column 5 holds the days waiting. After a descending sort each row's value must be no larger
    // than the one above it.
    table->sortItems(5, Qt::DescendingOrder);
    for (int row = 1; row < table->rowCount(); ++row)
        EXPECT_GE(table->item(row - 1, 5)->data(Qt::DisplayRole).toInt(),
                  table->item(row, 5)->data(Qt::DisplayRole).toInt());
    // The last row after sorting has its serial number in column 1 and its function code in the
    // tooltip of column 0. openTodoRow must open that row's own trade, so rows are not matched to
    // the query by position once sorted.
    const QString serial = table->item(table->rowCount() - 1, 1)->text();
    if (packages->packageFor(table->item(table->rowCount() - 1, 0)->toolTip())) {
        ASSERT_EQ(window->openTodoRow(table->rowCount() - 1), 0) << dialogs.log().toStdString();
        auto* form = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->TradeInfo.SerialNo, serial);
        drawAndClose(QStringLiteral("todo-sorted"));
    }

    // A picture of the whole window: the checker's to-do list beside the function tree, with a
    // function open in a second tab (on a real display the screen is grabbed).
    ASSERT_EQ(window->openFunction(QStringLiteral("585006")), 0);
    settle(window->formAt(window->tabs()->currentIndex()));
    window->tabs()->setCurrentIndex(0);
    window->resize(1200, 780);
    QCoreApplication::processEvents();
    // On xcb the screen is grabbed, so the picture shows what is really on the screen; other
    // platforms grab the widget.
    const bool onScreen = QGuiApplication::platformName() == QStringLiteral("xcb");
    const QPixmap shot = onScreen ? window->screen()->grabWindow(0) : window->grab();
    EXPECT_TRUE(shot.save(pngPath(QStringLiteral("main-window")), "PNG"));
    // closeAllForms must succeed with both tabs open.
    EXPECT_TRUE(window->closeAllForms());
}

TEST_F(ShellSmoke, F1OpensTheFunctionsHelpPageInTheViewer) {
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    ASSERT_EQ(window->openFunction(QStringLiteral("585006")), 0);
    auto* form = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(form, nullptr);
    settle(form);
    // The window must be active before the key click can reach a child that has focus.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // F1 where the clerk works: in a field of the form.
    QWidget* target = lxqt::FormRenderer::of(*form)->widget();
    for (QWidget* child : target->findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus && child->isEnabled() && child->isVisible()) {
            target = child;
            break;
        }
    target->setFocus();
    // F1 goes to the real desktop dialogs, so a real help viewer opens. The recording dialogs are
    // put back right after, so later boxes are recorded again.
    lxqt::QtDialogs desktop; // the real viewer, for this key only
    lxfw::Services::dialogs = &desktop;
    QTest::keyClick(target, Qt::Key_F1);
    lxqt::HelpViewer* viewer = desktop.helpViewer();
    lxfw::Services::dialogs = &dialogs;
    ASSERT_NE(viewer, nullptr) << dialogs.log().toStdString();
    // The viewer's title is 帮助 - followed by the form's function name, and its page mentions
    // 585006.
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("帮助 - ") + form->FuncName());
    EXPECT_TRUE(viewer->browser()->toPlainText().contains(QStringLiteral("585006")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer->grab().save(pngPath(QStringLiteral("help")), "PNG"));
    viewer->close();
    EXPECT_TRUE(window->closeAllForms());
}

TEST_F(ShellSmoke, QueriedListsShowTheCurrencyAndOnlyTheChosenDates) {
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    // Opens a function, waits for its start-up, lets `arrange` fill the fields, then queries. The
    // query must raise no message box.
    auto queried = [this](const char* code, const std::function<void(TfrmDockModuleBase*)>& arrange) {
        EXPECT_EQ(window->openFunction(QString::fromLatin1(code)), 0) << code;
        auto* form = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
        settle(form);
        arrange(form);
        dialogs.boxes.clear();
        EXPECT_TRUE(form->tbnQuery->click());
        EXPECT_TRUE(dialogs.boxes.empty()) << code << "\n" << dialogs.log().toStdString();
        return form;
    };
    // Gives focus first, then picks the first entry as a user would, so handlers that depend on
    // focus run.
    auto chooseFirstAccount = [](TfrmDockModuleBase* form, const char* name) {
        auto* select = form->find<TLxCodeSelect>(QString::fromLatin1(name));
        select->setFocus();
        select->userChoose(0);
    };
    TfrmDockModuleBase* balances =
        queried("585006", [&](TfrmDockModuleBase* form) { chooseFirstAccount(form, "edtAccNo"); });
    auto* grid = balances->find<lxui::Grid>(QStringLiteral("grdList"));
    // The balance query returns rows, and the currency name column is shown and filled in the
    // first row.
    ASSERT_GT(grid->rowCount(), 0);
    EXPECT_TRUE(grid->column(QStringLiteral("colCurrName"))->shown());
    EXPECT_FALSE(grid->displayText(grid->column(QStringLiteral("colCurrName")), 0).isEmpty());
    drawAndClose(QStringLiteral("585006-queried"));

    QDate start;
    TfrmDockModuleBase* details = queried("585001", [&](TfrmDockModuleBase* form) {
        chooseFirstAccount(form, "edtAccNo2");
        auto* from = form->find<lxui::DateEdit>(QStringLiteral("dteStartDate"));
        // Moving focus away from the account fills its currencies. The start date is then moved
        // nine days later.
        from->setFocus(); // leaving the account fills its currencies
        start = from->date().addDays(9);
        from->setDate(start);
    });
    grid = details->find<lxui::Grid>(QStringLiteral("grdList"));
    ASSERT_GT(grid->rowCount(), 0);
    const lxui::GridColumn* tradeDate = grid->column(QStringLiteral("colTradeDate"));
    // Every trade date in the result is on or after the chosen start date, so the query honours
    // the date the user set.
    for (int row = 0; row < grid->rowCount(); ++row)
        ASSERT_GE(grid->cellDate(tradeDate, row), start) << "row " << row;
    drawAndClose(QStringLiteral("585001-queried"));
}

TEST_F(ShellSmoke, MobileActivationEntryAndItsReview) {
    // Skipped when the package serving 504054 is not loaded.
    if (!packages->packageFor(QStringLiteral("504054"))) GTEST_SKIP() << "package not built";
    // Enterprise 1004 resubmits what it has open; the checker opens it from the to-do list.
    ASSERT_TRUE(login(QStringLiteral("1004"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    ASSERT_EQ(window->openFunction(QStringLiteral("504054")), 0);
    auto* entry = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(entry, nullptr);
    settle(entry);
    auto* pages = entry->find<lxui::PageControl>(QStringLiteral("pgcData"));
    // The second page is drawn, then the first page is made active again before submitting.
    pages->setActivePageIndex(1);
    EXPECT_TRUE(lxqt::renderFormToPng(*entry, pngPath(QStringLiteral("504054-accounts"))));
    pages->setActivePageIndex(0);
    dialogs.boxes.clear();
    ASSERT_TRUE(entry->tbnSubmit->click());
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    ASSERT_TRUE(window->closeTab(window->tabOf(entry))) << dialogs.log().toStdString();
    settle(nullptr);

    ASSERT_TRUE(login(QStringLiteral("1004"), QStringLiteral("checker1"))) << dialogs.log().toStdString();
    const TLxStrQuery& todo = lxfw::Session::instance().todo;
    int row = -1;
    // The search stops at the first 514054 entry. Query row r (from 1) is table row r - 1.
    for (int r = 1; r <= todo.RowCount() && row < 0; ++r)
        if (todo.GetFieldValue(QStringLiteral("func_code"), r) == QStringLiteral("514054")) row = r - 1;
    ASSERT_GE(row, 0);
    Q_EMIT window->todoTable()->cellDoubleClicked(row, 0);
    drawAndClose(QStringLiteral("checker1-514054"));
    EXPECT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
}

TEST_F(ShellSmoke, TheWhitelistListAndItsEditDialogDraw) {
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    if (!packages->packageFor(QStringLiteral("504051"))) GTEST_SKIP() << "LxWhitelist is not built";
    ASSERT_EQ(window->openFunction(QStringLiteral("504051")), 0);
    auto* list = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(list, nullptr);
    settle(list);
    auto* account = list->find<TLxCodeSelect>(QStringLiteral("edtAccNo2"));
    ASSERT_NE(account, nullptr);
    // userChoose returns whether the first account could be chosen.
    ASSERT_TRUE(account->userChoose(0));
    ASSERT_TRUE(list->tbnQuery->click());
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    auto* grid = list->find<lxui::Grid>(QStringLiteral("grdList"));
    ASSERT_GE(grid->rowCount(), 1);
    grid->setSelectedRow(0);
    EXPECT_TRUE(lxqt::renderFormToPng(*list, pngPath(QStringLiteral("whitelist-list"))));

    // The edit dialog is drawn where it would run modally, then cancelled.
    auto& app = lxui::Application::instance();
    auto modalRunner = app.modalRunner;
    bool drawn = false;
    app.modalRunner = [&drawn](lxui::Form& form) {
        // The edit dialog is rendered at 696×506 instead of being run, then cancelled.
        drawn = lxqt::renderFormToPng(form, pngPath(QStringLiteral("whitelist-edit")), QSize(696, 506));
        return static_cast<int>(lxui::mrCancel);
    };
    // The saved runner is restored right after the click, so later modal forms run normally.
    list->tbnEdit->click();
    app.modalRunner = modalRunner;
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    EXPECT_TRUE(window->closeTab(window->tabOf(list))) << dialogs.log().toStdString();
    settle(nullptr);
}

TEST_F(ShellSmoke, TermDepositsAreAdjustedAndReviewedInTheirForms) {
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    if (!packages->packageFor(QStringLiteral("504003"))) GTEST_SKIP() << "LxTermLedger is not built";
    ASSERT_EQ(window->openFunction(QStringLiteral("504003")), 0);
    auto* list = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(list, nullptr);
    settle(list);
    auto* account = list->find<TLxCodeSelect>(QStringLiteral("edtAccNo"));
    ASSERT_NE(account, nullptr);
    // The account box needs at least one entry. Moving focus to the name field afterwards
    // completes the choice.
    ASSERT_GE(account->Count(), 1);
    account->setFocus();
    account->userChoose(0);
    list->find<lxui::Edit>(QStringLiteral("edtAccName"))->setFocus();
    ASSERT_TRUE(list->tbnQuery->click());
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    EXPECT_GT(list->find<lxui::Grid>(QStringLiteral("grdList"))->rowCount(), 0);
    EXPECT_TRUE(lxqt::renderFormToPng(*list, pngPath(QStringLiteral("504003-rows"))));

    // The adjust form opens in a tab of its own with the selected deposit.
    ASSERT_TRUE(list->find<lxui::ToolbarItem>(QStringLiteral("tbnDraw"))->click());
    auto* adjust = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(adjust, list);
    ASSERT_NE(adjust, nullptr) << dialogs.log().toStdString();
    settle(adjust);
    EXPECT_EQ(adjust->FuncCode(), QStringLiteral("5040032"));
    auto* newBook = adjust->find<TLxCodeSelect>(QStringLiteral("edtNewAsAccNo"));
    // At least two entries are needed. The second one is chosen and remembered, so the review can
    // be checked against it.
    ASSERT_GE(newBook->Count(), 2);
    newBook->setFocus();
    newBook->userChoose(1);
    const QString chosen = newBook->text();
    adjust->find<lxui::Edit>(QStringLiteral("edtNewAsAccName"))->setFocus();
    EXPECT_TRUE(lxqt::renderFormToPng(*adjust, pngPath(QStringLiteral("5040032"))));
    dialogs.boxes.clear();
    ASSERT_TRUE(adjust->tbnSubmit->click());
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    settle(nullptr);
    // The list is closed; the adjustment form's own tab is left to the teardown.
    ASSERT_TRUE(window->closeTab(window->tabOf(list))) << dialogs.log().toStdString();
    settle(nullptr);

    // The checker opens it from the to-do list, refilled.
    ASSERT_TRUE(login(QStringLiteral("1001"), QStringLiteral("checker1"))) << dialogs.log().toStdString();
    const TLxStrQuery& todo = lxfw::Session::instance().todo;
    // The last 514003 entry found is the one opened.
    int row = -1;
    for (int r = 0; r < todo.RowCount(); ++r)
        if (todo.GetFieldValue(QStringLiteral("func_code"), r + 1) == QStringLiteral("514003")) row = r;
    ASSERT_GE(row, 0);
    Q_EMIT window->todoTable()->cellDoubleClicked(row, 0);
    auto* review = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->FuncCode(), QStringLiteral("514003"));
    settle(review);
    // The review form is filled from the saved trade: the same new account and a name that is not
    // empty.
    EXPECT_EQ(review->find<TLxCodeSelect>(QStringLiteral("edtNewAsAccNo"))->text(), chosen);
    EXPECT_FALSE(review->find<lxui::Edit>(QStringLiteral("edtNewAsAccName"))->text().isEmpty());
    drawAndClose(QStringLiteral("checker1-514003"));
    EXPECT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
}

TEST_F(ShellSmoke, TheBulletinListItsDialogAndTheViewerDraw) {
    // Bulletin entry is done as corporate code 0000.
    ASSERT_TRUE(login(QStringLiteral("0000"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    if (!packages->packageFor(QStringLiteral("100600"))) GTEST_SKIP() << "LxNoticeBoard is not built";
    auto& app = lxui::Application::instance();
    auto modalRunner = app.modalRunner;
    QString picture;
    QSize size;
    int drawn = 0;
    // Each modal form is rendered under the current `picture` and `size` and counted, then
    // cancelled. Deferred work is settled first.
    app.modalRunner = [&](lxui::Form& form) {
        settle(nullptr);
        if (lxqt::renderFormToPng(form, pngPath(picture), size)) ++drawn;
        return static_cast<int>(lxui::mrCancel);
    };

    // The list in the entry kind (opened on today's bulletins, then a month) and in the query kind.
    for (const char* code : {"100600", "200602"}) {
        ASSERT_EQ(window->openFunction(QString::fromLatin1(code)), 0);
        auto* list = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
        ASSERT_NE(list, nullptr);
        settle(list);
        auto* start = list->find<lxui::DateEdit>(QStringLiteral("dteStartDate"));
        // The start date is moved 30 days back, so at least ten bulletins are listed.
        start->setDate(start->date().addDays(-30));
        ASSERT_TRUE(list->tbnQuery->click());
        ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
        auto* grid = list->find<lxui::Grid>(QStringLiteral("grdList"));
        ASSERT_GE(grid->rowCount(), 10);
        grid->setSelectedRow(0);
        EXPECT_TRUE(lxqt::renderFormToPng(*list, pngPath(QStringLiteral("bulletin-list-%1").arg(code))));
        // Only the entry kind has add and change. Each opens the edit dialog modally, which draws
        // it once.
        if (QString::fromLatin1(code) == QStringLiteral("100600")) {
            // The edit dialog: new and change, drawn where they would run modally, then cancelled.
            size = QSize(560, 400);
            picture = QStringLiteral("bulletin-edit-new");
            list->tbnAdd->click();
            picture = QStringLiteral("bulletin-edit-change");
            list->tbnEdit->click();
        }
        EXPECT_TRUE(window->closeTab(window->tabOf(list))) << dialogs.log().toStdString();
        settle(nullptr);
    }

    // The viewer opens no tab; from it, the view of one bulletin.
    size = QSize();
    picture = QStringLiteral("bulletin-viewer");
    const int tabs = window->tabs()->count();
    // A form with a grid is the viewer. Double-clicking its first row runs the view dialog modally
    // through this same runner. That dialog has no grid and is drawn as bulletin-edit-view.
    app.modalRunner = [&](lxui::Form& form) {
        auto* grid = form.find<lxui::Grid>(QStringLiteral("grdList"));
        const bool viewer = grid != nullptr;
        if (lxqt::renderFormToPng(form, pngPath(viewer ? picture : QStringLiteral("bulletin-edit-view"))))
            ++drawn;
        if (viewer && grid->rowCount() > 0) grid->userDblClickCell(0, 0); // runs the view dialog here
        return static_cast<int>(lxui::mrCancel);
    };
    EXPECT_EQ(window->openFunction(QStringLiteral("200600")), 0);
    app.modalRunner = modalRunner;
    EXPECT_EQ(window->tabs()->count(), tabs);
    // Four drawings: the new and change dialogs, the viewer, and the view of one bulletin.
    EXPECT_EQ(drawn, 4);
    EXPECT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
}

TEST_F(ShellSmoke, ConfirmationsAreReviewedInOneGoFromTheToDoList) {
    // Enterprise 1003's maker confirms three issued balances from the balance list.
    ASSERT_TRUE(login(QStringLiteral("1003"), QStringLiteral("maker1"))) << dialogs.log().toStdString();
    ASSERT_EQ(window->openFunction(QStringLiteral("585006")), 0);
    auto* list = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(list, nullptr);
    settle(list);
    auto* grid = list->find<lxui::Grid>(QStringLiteral("grdList"));
    auto* months = list->find<lxui::ComboBox>(QStringLiteral("cbbCheckMonth"));
    int confirmed = 0;
    // Goes through the first two months until three rows are confirmed. Each click on the operate
    // column opens an edit form in a new tab, where the first result is chosen and submitted.
    for (int month = 0; month < 2; ++month) {
        months->userSelect(month);
        ASSERT_TRUE(list->tbnQuery->click());
        for (int row = 0; row < grid->rowCount() && confirmed < 3; ++row, ++confirmed) {
            ASSERT_TRUE(grid->userClickCell(grid->column(QStringLiteral("colOperate"))->index(), row));
            auto* edit = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
            ASSERT_TRUE(edit && edit != list) << dialogs.log().toStdString();
            settle(edit);
            edit->find<lxui::ComboBox>(QStringLiteral("cbbCheckResult"))->userSelect(0);
            ASSERT_TRUE(edit->tbnSubmit->click());
            settle(nullptr);
        }
    }
    ASSERT_EQ(confirmed, 3);
    // A fourth is made by hand: its form shows 相符 while the body the server keeps says 不符.
    ASSERT_GE(grid->rowCount(), 2);
    ASSERT_TRUE(grid->userClickCell(grid->column(QStringLiteral("colOperate"))->index(), 1));
    auto* tampered = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_TRUE(tampered && tampered != list);
    settle(tampered);
    tampered->find<lxui::ComboBox>(QStringLiteral("cbbCheckResult"))->userSelect(0);
    {
        // Trade 585007 is sent directly, with istrue 1 and a difference of 99.00 for the same
        // account, month and currency, so the trade saved on the server differs from what the form
        // shows.
        TLxXMLDoc doc;
        TLxStrQuery rows;
        QString text;
        QString detail;
        LxInitXMLHead(doc, detail);
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585007"));
        const std::pair<const char*, QString> body[] = {
            {"account", tampered->find<lxui::Edit>(QStringLiteral("edtAccNo"))->text()},
            {"month", tampered->find<lxui::Edit>(QStringLiteral("edtCheckMonth"))->text()},
            {"istrue", QStringLiteral("1")},
            {"diffvalue", QStringLiteral("99.00")},
            {"Cause", QStringLiteral("x")},
            {"coinkind", grid->cell(grid->column(QStringLiteral("colCurrcode")), 1)}};
        for (const auto& [name, value] : body)
            doc.AppendChildNode(QStringLiteral("body"), QString::fromLatin1(name), value);
        ASSERT_EQ(LxSubmitTrade(doc, rows, text, detail, nullptr, true, tampered, true), 0)
            << detail.toStdString();
    }
    // The form is marked unmodified, so closeAllForms has no pending changes to handle for it.
    tampered->Modified = false;
    ASSERT_TRUE(dialogs.errors().empty()) << dialogs.log().toStdString();
    EXPECT_TRUE(window->closeAllForms());

    // The checker picks the function's rows with 全选 and reviews them in one window.
    ASSERT_TRUE(login(QStringLiteral("1003"), QStringLiteral("checker1"))) << dialogs.log().toStdString();
    QTableWidget* todo = window->todoTable();
    // Three confirmations plus the hand-made one are waiting. From the current row,
    // selectTodoFunction selects every row of the same function, four in all.
    ASSERT_EQ(todo->rowCount(), 4);
    todo->setCurrentCell(0, 0);
    EXPECT_EQ(window->selectTodoFunction(), 4);
    dialogs.boxes.clear();
    // bulkReview opens the review window for the selected rows without any message box.
    BulkReviewWindow* bulk = window->bulkReview();
    ASSERT_NE(bulk, nullptr) << dialogs.log().toStdString();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().toStdString();
    QTableWidget* items = bulk->itemTable();
    ASSERT_EQ(items->rowCount(), 4);
    // The hand-made one is marked with the difference and cannot be ticked.
    EXPECT_EQ(items->item(3, BulkReviewWindow::kVerifyColumn)->text(), QStringLiteral("内容不一致"));
    EXPECT_EQ(items->item(3, 6)->text(), QStringLiteral("字段【istrue】：窗体显示为“0”，服务器保存为“1”"));
    EXPECT_FALSE(items->item(3, BulkReviewWindow::kTickColumn)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(items->item(3, BulkReviewWindow::kTickColumn)->checkState(), Qt::Unchecked);
    // The three trades confirmed through the form match, and their column 6 shows the result 相符.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(items->item(row, BulkReviewWindow::kVerifyColumn)->text(), QStringLiteral("一致"));
        EXPECT_TRUE(items->item(row, 6)->text().contains(QStringLiteral("对账结果：相符")))
            << items->item(row, 6)->text().toStdString();
    }
    bulk->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bulk));
    // Space unticks the current trade, Ctrl+A ticks all again, Enter opens the current one alone.
    items->setFocus();
    items->setCurrentCell(1, 1);
    // Space unticks row 1, leaving 2 of 3. Ctrl+A ticks 3 again, not 4, because the mismatched row
    // cannot be ticked.
    QTest::keyClick(items, Qt::Key_Space);
    EXPECT_EQ(items->item(1, BulkReviewWindow::kTickColumn)->checkState(), Qt::Unchecked);
    EXPECT_EQ(bulk->model().tickedCount(), 2);
    QTest::keyClick(items, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(bulk->model().tickedCount(), 3);
    const int tabs = window->tabs()->count();
    // Return opens the current trade alone in a new tab: the trade of model item 1.
    QTest::keyClick(items, Qt::Key_Return);
    ASSERT_EQ(window->tabs()->count(), tabs + 1) << dialogs.log().toStdString();
    auto* alone = dynamic_cast<TfrmDockModuleBase*>(window->formAt(window->tabs()->currentIndex()));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->TradeInfo.SerialNo, bulk->model().items()[1].trade().SerialNo);
    settle(alone);
    EXPECT_TRUE(window->closeAllForms());
    bulk->resize(1180, 420);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bulk->grab().save(pngPath(QStringLiteral("bulk-review")), "PNG"));

    // Alt+P passes the ticked trades; the result table follows and the to-do list is empty.
    bulk->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bulk));
    dialogs.boxes.clear();
    // Alt+P is the pass button's mnemonic. The click comes a little later, so results are polled
    // for up to 100 turns of 20 ms.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    // A button's mnemonic clicks it as a mouse would, a moment later.
    for (int turn = 0; turn < 100 && !bulk->showingResults(); ++turn)
        QTest::qWait(20);
    ASSERT_TRUE(bulk->showingResults()) << dialogs.log().toStdString();
    // One confirmation box, giving the count of ticked trades, 3.
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.log().toStdString();
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("您确定要复核通过选中的3笔交易吗？"));
    QTableWidget* results = bulk->resultTable();
    // Each of the three passes and now waits for approval. The progress bar stands at 3, and the
    // refreshed to-do list keeps only the hand-made trade.
    ASSERT_EQ(results->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(results->item(row, 4)->text(), QStringLiteral("成功，交易状态：待审批"));
    EXPECT_EQ(bulk->progressBar()->value(), 3);
    EXPECT_EQ(window->todoTable()->rowCount(), 1) << "the to-do list was refreshed: the tampered one waits";
    QCoreApplication::processEvents();
    EXPECT_TRUE(bulk->grab().save(pngPath(QStringLiteral("bulk-review-results")), "PNG"));
    bulk->close();

    // Without a chosen row the command says what to do.
    ASSERT_TRUE(login(QStringLiteral("1003"), QStringLiteral("approver1"))) << dialogs.log().toStdString();
    // The approver sees the three passed trades. With no row selected, bulkReview returns nullptr
    // and shows exactly one information box.
    ASSERT_EQ(todo->rowCount(), 3);
    todo->clearSelection();
    dialogs.boxes.clear();
    EXPECT_EQ(window->bulkReview(), nullptr);
    EXPECT_EQ(dialogs.log(), QStringLiteral("information: 请先在待办事项中选择需要批量处理的交易！"));
}
