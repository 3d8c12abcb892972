// The bulletin edit dialog: new, change and view, its checks, and the content's line breaks.
#include "BulletinSupport.h"

using namespace lxtest;
using namespace lxui;

namespace {

using BulletinEdit = BulletinFixture;

// Baseline record for the change and view tests. Its content holds three lines joined by '^', the
// separator the dialog turns into line breaks and back again, and its number is expected to come
// through a save unchanged.
TBulletinManageInfo sample() {
    return {QStringLiteral("GG00000009"),           QStringLiteral("利率调整公告"),
            QStringLiteral("第一行^第二行^第三行"), QStringLiteral("2015-03-01"),
            QStringLiteral("2015-04-01"),           QStringLiteral("https://www.bank.example/rate")};
}

} // namespace

// The accounting date sits on the last day of a month, so the default end date shows how "a month
// later" lands in a shorter month: from the 31st it must become the 28th.
TEST_F(BulletinEdit, ANewBulletinStartsEmptyOnTheAccountingDateAndEndsAMonthLater) {
    config.AccountingDate = QDateTime(QDate(2015, 1, 31), QTime(0, 0));
    TBulletinManageInfo record = sample();
    // The queued script drives the modal dialog and hands back its modal result.
    // LoadBulletinInfoSetEdit's return value is checked only after the script has run.
    modalScripts.push_back([](Form& form) {
        auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
        EXPECT_EQ(d.caption(), QStringLiteral("公告信息编辑 - 新增"));
        EXPECT_TRUE(d.edtBulletinTitle->text().isEmpty());
        EXPECT_TRUE(d.mmoBulletinContent->text().isEmpty());
        EXPECT_EQ(d.dteIssueDate->date(), QDate(2015, 1, 31));
        EXPECT_EQ(d.dteEndDate->date(), QDate(2015, 2, 28));
        EXPECT_EQ(d.activeControl(), d.edtBulletinTitle);
        EXPECT_EQ(d.btnClose->caption(), QStringLiteral("取消(&C)"));
        EXPECT_EQ(d.FuncName(), QStringLiteral("公告信息维护编辑"));
        d.edtBulletinTitle->typeText(QStringLiteral("  新公告  "));
        // The paste mixes CRLF, a bare LF and a bare CR, and it starts and ends with a break. The
        // expected content has exactly four parts, so each kind of break becomes one '^' and the
        // empty lines at both ends are dropped.
        d.mmoBulletinContent->pasteText(QStringLiteral("\r\n第一行\r\n第二行\n第三行\r第四行\r\n"));
        d.btnSave->click();
        return form.modalResult();
    });
    // 0 means the dialog was confirmed and the record written back. The message log is printed
    // only if that fails.
    ASSERT_EQ(LoadBulletinInfoSetEdit(akNew, record), 0) << log().toStdString();
    // The spaces typed around the title are trimmed before the title reaches the record.
    EXPECT_EQ(record.BulletinTitle, QStringLiteral("新公告"));
    EXPECT_EQ(record.BulletinContent, QStringLiteral("第一行^第二行^第三行^第四行"))
        << "no line break survives";
    EXPECT_EQ(record.IssueDate, QStringLiteral("2015-01-31"));
    EXPECT_EQ(record.EndDate, QStringLiteral("2015-02-28"));
    EXPECT_EQ(record.BulletinNo, QStringLiteral("GG00000009")) << "passes through untouched";
}

TEST_F(BulletinEdit, AChangeShowsTheRecordWithItsLinesAndConfirmsTheEdit) {
    TBulletinManageInfo record = sample();
    modalScripts.push_back([](Form& form) {
        auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
        EXPECT_EQ(d.caption(), QStringLiteral("公告信息编辑 - 修改"));
        // In change mode the stored '^' separators are shown as CRLF breaks, giving a memo of
        // three lines.
        EXPECT_EQ(d.mmoBulletinContent->text(), QStringLiteral("第一行\r\n第二行\r\n第三行"));
        EXPECT_EQ(d.mmoBulletinContent->lines().size(), 3);
        EXPECT_EQ(d.dteIssueDate->date(), QDate(2015, 3, 1));
        // A title of 71 characters cannot be typed; an address with a path can.
        EXPECT_FALSE(d.edtBulletinTitle->userReplaceText(QString(71, QChar(0x516C))));
        // The refused 71-character replacement still leaves 70 characters in the box. Over-long
        // input is cut at the length limit rather than the old title being kept.
        EXPECT_EQ(d.edtBulletinTitle->text().size(), 70);
        EXPECT_TRUE(d.edtBulletinLink->userReplaceText(QStringLiteral("http://bank.example/a-b/c?d=1&e=2")));
        // The link box refuses angle brackets even inside an otherwise acceptable address.
        EXPECT_FALSE(d.edtBulletinLink->userReplaceText(QStringLiteral("http://x/<script>")));
        // Closing cancels the dialog. The link typed above never reaches the record, as the -1 and
        // the unchanged fields below show.
        d.btnClose->click();
        return form.modalResult();
    });
    EXPECT_EQ(LoadBulletinInfoSetEdit(akInput, record), -1) << "cancelled";
    EXPECT_EQ(record.BulletinTitle, QStringLiteral("利率调整公告"));
    EXPECT_EQ(record.BulletinLink, QStringLiteral("https://www.bank.example/rate"));

    // The same link edit, this time ended by onDialog, whose default path confirms the dialog, as
    // the result 0 shows.
    onDialog([](TfrmBulletinInfoSetEdit& d) {
        d.edtBulletinLink->userReplaceText(QStringLiteral("http://bank.example/a-b/c?d=1&e=2"));
    });
    ASSERT_EQ(LoadBulletinInfoSetEdit(akInput, record), 0) << log().toStdString();
    EXPECT_EQ(record.BulletinLink, QStringLiteral("http://bank.example/a-b/c?d=1&e=2"));
    // Content that was never touched comes back with its breaks turned into '^' again, equal to
    // what was loaded.
    EXPECT_EQ(record.BulletinContent, QStringLiteral("第一行^第二行^第三行")) << "round trip";
    EXPECT_EQ(record.EndDate, QStringLiteral("2015-04-01"));
}

// Each case fails exactly one check while passing every earlier one, so the order of the cases is
// the order of the checks. That order is title, issue date given, issue date not past the
// accounting date, link or content present, then end date after issue date.
TEST_F(BulletinEdit, TheChecksStopAtTheFirstFailureAndFocusItsBox) {
    // The third case refuses an issue date one day after this one as later than the accounting
    // date, so this must be the fixture's accounting date.
    const QDate today(2015, 3, 16);
    struct Case {
        QString title;
        QString link;
        QString content;
        QDate issue;
        QDate end;
        QString message; // empty: accepted
        const char* focus;
    };
    // Blank means blank after trimming: a title of spaces, a link of spaces and content of spaces
    // and a CRLF all count as empty. An end date equal to the issue date and a missing end date
    // get the same message. A link without a scheme and with no content is accepted.
    const Case cases[] = {
        {QStringLiteral("   "),
         {},
         QStringLiteral("内容"),
         today,
         today.addDays(1),
         QStringLiteral("公告标题不能为空！"),
         "edtBulletinTitle"},
        {QStringLiteral("标题"),
         {},
         QStringLiteral("内容"),
         QDate(),
         today,
         QStringLiteral("请先选择发布日期！"),
         "dteIssueDate"},
        {QStringLiteral("标题"),
         {},
         QStringLiteral("内容"),
         today.addDays(1),
         today.addDays(9),
         QStringLiteral("发布日期不能大于当前会计日期！"),
         "dteIssueDate"},
        {QStringLiteral("标题"), QStringLiteral("  "), QStringLiteral(" \r\n "), today, today.addDays(1),
         QStringLiteral("公告链接和公告内容不能同时为空！"), "edtBulletinLink"},
        {QStringLiteral("标题"),
         {},
         QStringLiteral("内容"),
         today,
         today,
         QStringLiteral("失效日期必须大于发布日期！"),
         "dteEndDate"},
        {QStringLiteral("标题"),
         {},
         QStringLiteral("内容"),
         today,
         QDate(),
         QStringLiteral("失效日期必须大于发布日期！"),
         "dteEndDate"},
        {QStringLiteral("标题"), QStringLiteral("bank.example"), {}, today, today.addDays(1), {}, ""},
        {QStringLiteral("标题"), {}, QStringLiteral("内容"), today, today.addDays(1), {}, ""},
    };
    for (const Case& c : cases) {
        // Boxes from the previous case are dropped so each case sees only its own.
        dialogs.clear();
        TBulletinManageInfo record;
        // Capturing the case by reference holds because the script runs inside
        // LoadBulletinInfoSetEdit, within the same iteration.
        modalScripts.push_back([&c](Form& form) {
            auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
            d.edtBulletinTitle->userReplaceText(c.title);
            d.edtBulletinLink->userReplaceText(c.link);
            d.mmoBulletinContent->userReplaceText(c.content);
            d.dteIssueDate->userSetDate(c.issue);
            d.dteEndDate->userSetDate(c.end);
            d.btnSave->click();
            if (c.message.isEmpty()) return form.modalResult();
            // A failed check leaves the dialog open with focus on the failing box, so the script
            // must close the dialog itself.
            EXPECT_EQ(d.modalResult(), mrNone) << "stays open";
            EXPECT_EQ(d.activeControl()->name(), QString::fromLatin1(c.focus));
            d.btnClose->click();
            return form.modalResult();
        });
        const int result = LoadBulletinInfoSetEdit(akNew, record);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, 0) << c.title.toStdString();
            EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
        } else {
            EXPECT_EQ(result, -1);
            // Exactly one information box appears, carrying the failing check's message; the later
            // checks are never reached.
            EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: ") + c.message});
        }
    }
}

TEST_F(BulletinEdit, TheViewHasNoButtonsAndAnUnreadableDateIsReported) {
    TBulletinManageInfo record = sample();
    modalScripts.push_back([](Form& form) {
        auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
        EXPECT_FALSE(d.pnlControl->visible());
        // Hiding the button panel takes its height off the form's height.
        EXPECT_EQ(d.bounds().height, 400 - d.pnlControl->bounds().height);
        EXPECT_FALSE(d.btnSave->showing());
        EXPECT_EQ(d.edtBulletinLink->text(), QStringLiteral("https://www.bank.example/rate"));
        EXPECT_TRUE(d.mmoBulletinContent->readOnly());
        form.close();
        return form.modalResult();
    });
    EXPECT_EQ(LoadBulletinInfoSetEdit(akView, record), -1);

    // An issue date without separators cannot be read back into the date box.
    record.IssueDate = QStringLiteral("20150301");
    modalScripts.push_back([](Form& form) {
        auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
        // The title is filled before the date is read, so it is already shown when the reading
        // fails.
        EXPECT_EQ(d.edtBulletinTitle->text(), QStringLiteral("利率调整公告")) << "filled so far";
        form.close();
        return form.modalResult();
    });
    EXPECT_EQ(LoadBulletinInfoSetEdit(akView, record), -1);
    // One box reports the failed read, with the unreadable value in its detail. The dialog still
    // opens, and it returns -1 when closed.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("取记录数据出错！"));
    EXPECT_TRUE(dialogs.boxes[0].detail.contains(QStringLiteral("20150301")));
}
