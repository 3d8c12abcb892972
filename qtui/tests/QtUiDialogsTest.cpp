/*
 * Exercises the Qt dialogs behind the framework's dialog service: message boxes, the error box
 * with its details, the wait window, file filters and file choosers, the row chooser and the help
 * viewer. Modal dialogs are answered from a zero-delay timer set up before the blocking call. The
 * timer fires inside the dialog's own loop, waits for the modal widget and acts on it by object
 * name. Tests that change process-wide state put the old values back at the end: the environment,
 * the link opener and the dialog service.
 */
#include "QtUiTestSupport.h"

#include "LxQtDialogs.h"

#include <LxFramework.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

using namespace lxqt;

using QtUiDialogs = QtUiTest;

namespace {

// Presses a button of the next message box once it is up and returns what the box showed.
struct BoxAnswer {
    // What the box showed: its title, its text as shownText gives it, and the object name of its
    // default button.
    QString caption, text, defaultButton;
};
// seen must outlive the box; callers keep it on their stack, which works because the call that
// shows the box blocks until the box is answered.
void pressWhenUp(const char* button, BoxAnswer* seen) {
    QTimer::singleShot(0, [button, seen] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        // dynamic_cast yields null for a modal widget that is not a MessageDialog, which fails the
        // assertion.
        auto* box = dynamic_cast<MessageDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen->caption = box->windowTitle();
        seen->text = box->shownText();
        // If several buttons reported being the default, the last one found would be recorded.
        for (auto* b : box->findChildren<QPushButton*>())
            if (b->isDefault()) seen->defaultButton = b->objectName();
        // A name with no matching button, such as "none", makes the helper press Escape instead.
        auto* target = box->findChild<QPushButton*>(QString::fromLatin1(button));
        if (target)
            target->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
}

} // namespace

TEST_F(QtUiDialogs, MessageBoxesShowTheTextExactlyWithChineseCaptionsAndAnswer) {
    QtDialogs dialogs;
    BoxAnswer seen;
    // The text holds markup and a CR LF; the box is expected to keep the markup as written and
    // turn CR LF into a single LF.
    const QString text = QStringLiteral("账号<b>6222</b> 不存在！\r\n请重新输入。");
    pressWhenUp("btnOk", &seen);
    dialogs.information(text, false);
    EXPECT_EQ(seen.caption, QStringLiteral("提示"));
    EXPECT_EQ(seen.text, QStringLiteral("账号<b>6222</b> 不存在！\n请重新输入。"));

    struct Case {
        const char* what;
        bool withCancel;
        bool defaultNo;
        const char* press; // null: Escape
        int answer;
        const char* defaultButton;
    };
    // Escape answers No when there is no Cancel button and Cancel when there is one; in every case
    // the default button follows defaultNo.
    const Case cases[] = {
        {"yes", false, false, "btnYes", lxfw::IdYes, "btnYes"},
        {"no, no as default", false, true, "btnNo", lxfw::IdNo, "btnNo"},
        {"escape on yes/no is no", false, false, nullptr, lxfw::IdNo, "btnYes"},
        {"cancel", true, false, "btnCancel", lxfw::IdCancel, "btnYes"},
        {"escape with cancel is cancel", true, true, nullptr, lxfw::IdCancel, "btnNo"},
    };
    for (const Case& c : cases) {
        // Clear what the previous case saw, so a box that never came up cannot pass on stale
        // values.
        seen = {};
        pressWhenUp(c.press ? c.press : "none", &seen);
        const int answer = c.withCancel ? dialogs.questionEx(QStringLiteral("确定提交吗？"), c.defaultNo)
                                        : dialogs.question(QStringLiteral("确定提交吗？"), c.defaultNo);
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(seen.caption, QStringLiteral("询问")) << c.what;
        EXPECT_EQ(seen.defaultButton, QString::fromLatin1(c.defaultButton)) << c.what;
    }
}

TEST_F(QtUiDialogs, AnErrorKeepsItsDetailBehindTheDetailsButton) {
    // Constructed directly and never shown, so its parts can be inspected without an event loop.
    MessageDialog box(MessageDialog::Kind::Error, QStringLiteral("查询失败！"),
                      QStringLiteral("连接服务器超时\r\n127.0.0.1:9001"), false, nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("错误"));
    EXPECT_EQ(box.shownText(), QStringLiteral("查询失败！"));
    // The detail is kept apart from the message, with its CR LF turned into LF.
    EXPECT_EQ(box.shownDetail(), QStringLiteral("连接服务器超时\n127.0.0.1:9001"));
    EXPECT_FALSE(box.detailShown());
    // The detail starts hidden, and clicking btnDetails shows it.
    box.findChild<QPushButton*>(QStringLiteral("btnDetails"))->click();
    EXPECT_TRUE(box.detailShown());

    // An empty detail gives no btnDetails button at all.
    MessageDialog plain(MessageDialog::Kind::Error, QStringLiteral("失败"), QString(), false, nullptr);
    EXPECT_EQ(plain.findChild<QPushButton*>(QStringLiteral("btnDetails")), nullptr) << "no detail, no button";
}

TEST_F(QtUiDialogs, TheWaitWindowOpensAndCloses) {
    QtDialogs dialogs;
    QString detail;
    // Opening returns 0 and leaves a visible window reachable through waitWindow.
    EXPECT_EQ(dialogs.openWaitWindow(nullptr, QStringLiteral("正在查询，请稍候..."), detail), 0);
    ASSERT_NE(dialogs.waitWindow(), nullptr);
    EXPECT_TRUE(dialogs.waitWindow()->isVisible());
    EXPECT_EQ(dialogs.openWaitWindow(nullptr, QStringLiteral("正在打印..."), detail), 0)
        << "a second open updates";
    // Closing returns 0 and waitWindow goes back to null.
    EXPECT_EQ(dialogs.closeWaitWindow(detail), 0);
    EXPECT_EQ(dialogs.waitWindow(), nullptr);
    EXPECT_EQ(dialogs.closeWaitWindow(detail), 0) << "closing twice is harmless";
}

TEST_F(QtUiDialogs, FileFiltersTakeQtsForm) {
    // Each caption|patterns pair becomes "caption (patterns)", with the semicolons in the patterns
    // turned into spaces and pairs joined by ";;". A filter already in Qt's form passes unchanged,
    // and an empty one stays empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Excel文件(*.xls)|*.xls"), QStringLiteral("Excel文件 (*.xls)")},
        {QStringLiteral("文本文件|*.txt;*.dat|所有文件|*.*"),
         QStringLiteral("文本文件 (*.txt *.dat);;所有文件 (*.*)")},
        {QStringLiteral("PDF (*.pdf)"), QStringLiteral("PDF (*.pdf)")},
        {QString(), QString()},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(qtFileFilter(given), expected) << given.toStdString();
}

TEST_F(QtUiDialogs, TheRowChooserFiltersAndReturnsTheOriginalRow) {
    const std::vector<QStringList> rows = {
        {QStringLiteral("0001"), QStringLiteral("甲公司")},
        {QStringLiteral("0002"), QStringLiteral("乙公司")},
        {QStringLiteral("0003"), QStringLiteral("丙集团")},
    };
    RowChooserDialog dialog(QStringLiteral("选择单位"),
                            {QStringLiteral("单位代码"), QStringLiteral("单位名称")}, rows, nullptr);
    // With no filter the first row is chosen.
    EXPECT_EQ(dialog.chosenRow(), 0);
    dialog.setFilter(QStringLiteral("集团"));
    // Only the third row matches, and chosenRow reports 2, its index in rows, although it is the
    // only row shown.
    EXPECT_EQ(dialog.chosenRow(), 2);
    dialog.setFilter(QStringLiteral("不存在"));
    // When nothing matches, no row is chosen and the result is -1.
    EXPECT_EQ(dialog.chosenRow(), -1);
    dialog.setFilter(QString());
    // With all rows back, a row picked in the table is returned as is.
    dialog.table()->selectRow(1);
    EXPECT_EQ(dialog.chosenRow(), 1);
}

TEST_F(QtUiDialogs, FileDialogsSpeakChineseStartInDocumentsAndRememberTheLastFolder) {
    // Without Qt's Chinese catalogue there is nothing to check, so the test is skipped.
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's translations are not installed";
    EXPECT_TRUE(installChineseTranslations());
    // A Qt string that comes back translated shows that the catalogue is loaded.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));

    QTemporaryDir home;
    // Keep the old values; qgetenv gives a null QByteArray for a variable that is not set, which
    // the restore at the end relies on.
    const QByteArray oldHome = qgetenv("HOME"), oldXdg = qgetenv("XDG_CONFIG_HOME"),
                     oldConfig = qgetenv("LX_CONFIG_DIR");
    // Point HOME and both config folders into the temporary folder, so the start folder and the
    // remembered folder come from here and not from the user's real settings.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("LX_CONFIG_DIR", QFile::encodeName(home.filePath(QStringLiteral("lxclient/"))));
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    QDir(home.path()).mkpath(QStringLiteral("Exports"));
    QtDialogs dialogs;
    // Answers the next save dialog with file and returns the folder the dialog started in; started
    // is written inside the dialog's loop, before saveFileName returns.
    auto choose = [&](const QString& file) {
        QString started;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitFor(
                [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            started = dialog->directory().absolutePath();
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        });
        const QString chosen =
            dialogs.saveFileName(QStringLiteral("导出数据"), QStringLiteral("导出数据.xlsx"),
                                 QStringLiteral("Excel 文件 (*.xlsx)"));
        EXPECT_EQ(chosen, file);
        return started;
    };
    // First save: nothing is remembered yet, so the chooser starts in Documents under HOME.
    EXPECT_EQ(choose(home.filePath(QStringLiteral("Exports/a.xlsx"))),
              home.filePath(QStringLiteral("Documents")));
    // After a file was chosen in Exports, the next chooser starts there.
    EXPECT_EQ(choose(home.filePath(QStringLiteral("Exports/b.xlsx"))),
              home.filePath(QStringLiteral("Exports")))
        << "the last folder is remembered";
    qputenv("HOME", oldHome);
    oldXdg.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldXdg);
    oldConfig.isNull() ? qunsetenv("LX_CONFIG_DIR") : qputenv("LX_CONFIG_DIR", oldConfig);
}

TEST_F(QtUiDialogs, TheHelpViewerShowsThePageAloneAndHandsLinksToTheLinkOpener) {
    // Boxes are recorded instead of shown (a refused link says so in one).
    struct Dialogs : QtDialogs {
        QStringList informations;
        void information(const QString& text, bool) override { informations << text; }
    } dialogs;
    // Route the framework's dialog service to the recording subclass; the saved one is put back at
    // the end.
    lxfw::Dialogs* saved = lxfw::Services::dialogs;
    lxfw::Services::dialogs = &dialogs;
    std::vector<QUrl> opened;
    lxqt::setLinkOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // A picture on the disk: a page must not be able to pull it (or anything else) in.
    const QString picture = outputPath(QStringLiteral("help-resource.png"));
    // A 4 by 4 picture on disk; the check below fails if any reference in the page yields a
    // picture of that size.
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    // The page refers to the picture both as a file URL and as a bare path, adds an http image,
    // and ends with a script.
    const QString page = QStringLiteral("<h1>对账签约</h1><p>说明<img src=\"file://%1\"><img src=\"%1\">"
                                        "<img src=\"http://127.0.0.1:9/x.png\"></p>"
                                        "<script>document.write('x')</script>")
                             .arg(picture);

    dialogs.showHelp(QStringLiteral("帮助 - 对账签约"), page);
    HelpViewer* viewer = dialogs.helpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("帮助 - 对账签约"));
    EXPECT_TRUE(viewer->browser()->toPlainText().startsWith(QStringLiteral("对账签约\n说明")));
    viewer->grab(); // lays the page out, images included
    // For each reference, the document's resource must not be the 4 by 4 picture; a missing
    // resource gives an empty QImage, whose size differs.
    QTextDocument* document = viewer->browser()->document();
    for (const QString& source :
         {QStringLiteral("file://") + picture, picture, QStringLiteral("http://127.0.0.1:9/x.png")}) {
        const QVariant loaded = document->resource(QTextDocument::ImageResource, QUrl(source));
        EXPECT_NE(loaded.value<QImage>().size(), QSize(4, 4)) << source.toStdString();
    }

    // A second page reuses the window.
    dialogs.showHelp(QStringLiteral("帮助 - 余额对账"), QStringLiteral("<p>余额</p>"));
    // The second page reuses the same viewer and gives it the new title.
    EXPECT_EQ(dialogs.helpViewer(), viewer);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("帮助 - 余额对账"));

    // Of the three clicks, only the web link reaches the opener. The file link is refused with one
    // information box, and the in-page anchor gets neither.
    Q_EMIT viewer->browser()->anchorClicked(QUrl(QStringLiteral("https://bank.example/help")));
    Q_EMIT viewer->browser()->anchorClicked(QUrl(QStringLiteral("file:///usr/bin/xterm")));
    Q_EMIT viewer->browser()->anchorClicked(QUrl(QStringLiteral("#steps")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://bank.example/help"));
    EXPECT_EQ(
        dialogs.informations,
        QStringList{QStringLiteral("无法打开链接【file:///usr/bin/xterm】，请确保路径或Internet地址正确！")});

    // Close the viewer and restore the opener and the dialog service, because both point at
    // objects that die with this test.
    viewer->close();
    lxqt::setLinkOpener(nullptr);
    lxfw::Services::dialogs = saved;
}
