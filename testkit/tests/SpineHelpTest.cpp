/*
 * Tests the help lookup and the help button. The fixture writes one page into a temporary folder
 * and points LX_HELP_DIR at that folder for the length of each test. One test opens the function
 * and its two step codes and checks that each one shows that same page. The other tests check the
 * message for a function with no page, and that codes which would leave the folder give no page
 * file.
 */
#include "SpineTestSupport.h"

#include <LxHelp.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace lxtest;

namespace {

const char kPage[] = "<h1>测试</h1><p>录入测试交易后提交复核。</p>";

// The spine package with a help folder of its own holding the page of "900001".
class SpineHelpTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        // The temporary folder can fail to be created, and without it there is nowhere to write
        // the page.
        ASSERT_TRUE(pages.isValid());
        QFile page(pages.filePath(QStringLiteral("900001.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(kPage);
        page.close();
        // Set only after the page is written, so any lookup finds it. TearDown unsets it so later
        // tests don't see a folder that is about to be deleted.
        qputenv("LX_HELP_DIR", QFile::encodeName(pages.path()));
    }
    void TearDown() override {
        qunsetenv("LX_HELP_DIR");
        SpineTest::TearDown();
    }
    QTemporaryDir pages;
};

} // namespace

TEST_F(SpineHelpTest, HelpShowsTheFunctionsPageAndItsStepsShareIt) {
    // Each code is seven characters or shorter, so code[6] is nonzero only for "900001E" and
    // "900001V". Only those step codes get the saved trade; "900001" opens with nullptr.
    for (const char* code : {"900001", "900001E", "900001V"}) {
        // Cleared on each pass so the size check counts only the help shown by this form.
        dialogs.shownHelp.clear();
        TTradeSerialInfo saved = trade(); // the steps open a trade of the to-do list
        TfrmSpine* form = openSpine(QString::fromLatin1(code), code[6] ? &saved : nullptr);
        ASSERT_NE(form, nullptr) << code;
        form->tbnHelp->click();
        ASSERT_EQ(dialogs.shownHelp.size(), 1u) << code;
        EXPECT_EQ(dialogs.shownHelp[0].first, QStringLiteral("帮助 - 测试"));
        EXPECT_EQ(dialogs.shownHelp[0].second, QString::fromUtf8(kPage));
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join(QLatin1Char('\n')).toStdString();
        form->close();
    }
}

TEST_F(SpineHelpTest, AFunctionWithoutAPageSaysSo) {
    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    ASSERT_NE(form, nullptr);
    form->tbnHelp->click();
    EXPECT_TRUE(dialogs.shownHelp.empty());
    // No 900002.html exists in the folder, so an information box appears instead of the help
    // window.
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: 【测试】（900002）暂无帮助页面。")});
}

TEST_F(SpineHelpTest, OnlyLettersAndDigitsMakeAPageName) {
    // Codes come from the server's function list: none reaches outside the help folder.
    QFile outside(QFileInfo(pages.path()).dir().filePath(QStringLiteral("lxhelp-outside.html")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // A valid code still resolves, which shows that the empty results below come from rejecting
    // the code and not from a missing folder.
    EXPECT_FALSE(LxHelpPageFile(QStringLiteral("900001")).isEmpty());
    for (const QString& code : {QStringLiteral("../lxhelp-outside"), QStringLiteral("900001/."),
                                QStringLiteral("/etc/passwd"), QStringLiteral("9000 1"), QString()})
        EXPECT_TRUE(LxHelpPageFile(code).isEmpty()) << code.toStdString();
    // A rejected code gives -1 and opens no help window.
    EXPECT_EQ(LxShowHelp(QStringLiteral("../lxhelp-outside"), QString()), -1);
    EXPECT_TRUE(dialogs.shownHelp.empty());
    // This file is outside the temporary folder, so it must be removed here by hand.
    outside.remove();
}
