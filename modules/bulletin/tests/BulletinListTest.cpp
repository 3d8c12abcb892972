// The package entry, the maintenance list per kind, the query, local marks and the batch
// submission with its data file.
#include "BulletinSupport.h"

#include <QDir>
#include <QFile>
#include <iconv.h>

using namespace lxtest;
using namespace lxui;

namespace {

using BulletinPackage = BulletinFixture;
using BulletinList = BulletinFixture;

// Expected first line of every batch data file: the column names, each ended by '|', followed by
// CRLF.
const char kHeaderLine[] =
    "OPER_FLAG|bulletin_No|bulletin_title|bulletin_content|issue_date|bulletin_ie|end_date|"
    "reserved1|reserverd2|reserved3|\r\n";

// GBK bytes read with the C library's converter, not with the table that wrote them.
QString decodeGbk(const QByteArray& bytes) {
    // When the converter cannot be opened or the bytes are not GBK, the function returns a marker
    // text. A bad file then shows up as a readable mismatch in the comparison.
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QStringLiteral("<no GBK converter>");
    // iconv advances non-const pointers through the input, so the bytes are copied into a buffer
    // of their own.
    QByteArray in = bytes;
    // A GBK character takes one or two bytes and becomes at most three UTF-8 bytes. Twice the
    // input size plus slack therefore cannot run out.
    QByteArray out(bytes.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv returns (size_t)-1 for an invalid or truncated sequence or a full output buffer, and
    // each of these gives the marker.
    if (converted == static_cast<size_t>(-1)) return QStringLiteral("<not GBK>");
    // Only the bytes written count, which is the buffer size minus what iconv left unused.
    return QString::fromUtf8(out.constData(), out.size() - static_cast<qsizetype>(outLeft));
}

} // namespace

// ---- the package entry ----

TEST_F(BulletinPackage, FunctionCodesOpenTheirFormInTheirKind) {
    // The package's declared codes end with the list's query code.
    EXPECT_TRUE(QString::fromLatin1(LxPackageComments()).endsWith(QStringLiteral("|N200602")));
    // The queries answer with no bulletins here, just as the printing test gets empty results
    // after issued({}).
    issued({});
    // The bare maker code opens input. The E, U, S and V suffixes pick modify, withdraw, submit
    // and view, the 110 and 120 codes pick check and approve, and 200602 opens query only.
    const std::pair<const char*, TActionKind> cases[] = {
        {"100600", akInput},     {"110600", akCheck},   {"120600", akApprove}, {"100600E", akModify},
        {"100600U", akWithdraw}, {"100600S", akSubmit}, {"100600V", akView},   {"200602", akQuery},
    };
    for (const auto& [code, kind] : cases) {
        TTradeSerialInfo entry = trade(QString::fromLatin1(code), QString());
        // Only the trade kinds get the trade entry as caller data; the others get null.
        auto* list = openList(QString::fromLatin1(code), LxIsTradeKind(kind) ? &entry : nullptr);
        ASSERT_NE(list, nullptr) << code << "\n" << log().toStdString();
        EXPECT_EQ(list->ActionKind(), kind) << code;
        EXPECT_EQ(list->FuncCode(), QString::fromLatin1(code));
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();

    // Exact and case-sensitive: a lower-case suffix, another package's code and the list's own
    // query open nothing.
    for (const char* code : {"100600e", "504051", "N200602"}) {
        // Comparing the docked count before and after shows that nothing opened, even though the
        // result still reports 0.
        const size_t docked = host.docked.size();
        int result = -1;
        openFunction(LoadModule, QString::fromLatin1(code), nullptr, &result);
        EXPECT_EQ(result, 0) << code;
        EXPECT_EQ(host.docked.size(), docked) << code;
    }
}

// 2006001 opens the edit dialog in view mode on the record passed as caller data.
TEST_F(BulletinPackage, TheViewCodeShowsTheCallersBulletinAndNeverChangesIt) {
    TBulletinManageInfo record{
        QStringLiteral("GG00000001"),    QStringLiteral("利率调整公告"),
        QStringLiteral("第一行^第二行"), QStringLiteral("2015-03-16"),
        QStringLiteral("2015-04-16"),    QStringLiteral("https://www.bank.example/rate")};
    const TBulletinManageInfo before = record;
    modalScripts.push_back([](Form& form) {
        auto& d = dynamic_cast<TfrmBulletinInfoSetEdit&>(form);
        EXPECT_EQ(d.caption(), QStringLiteral("公告信息查看"));
        EXPECT_EQ(d.mmoBulletinContent->text(), QStringLiteral("第一行\r\n第二行"));
        EXPECT_FALSE(d.pnlControl->visible());
        d.edtBulletinTitle->typeText(QStringLiteral("改"));
        EXPECT_EQ(d.edtBulletinTitle->text(), QStringLiteral("利率调整公告")) << "read-only";
        form.close();
        return form.modalResult();
    });
    int result = 0;
    // Closing rather than saving gives -1.
    openFunction(LoadModule, QStringLiteral("2006001"), &record, &result);
    EXPECT_EQ(result, -1);
    // Typing into the read-only title changed neither the box nor the record.
    EXPECT_EQ(record.BulletinTitle, before.BulletinTitle);
    EXPECT_EQ(record.BulletinContent, before.BulletinContent);
    EXPECT_TRUE(modalScripts.empty());

    // Without a record the dialog cannot open: one error box appears and the result is -1.
    openFunction(LoadModule, QStringLiteral("2006001"), nullptr, &result);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, Box::Error);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("加载公告信息维护编辑窗体出错！"));
}

// ---- the list per kind ----

TEST_F(BulletinList, ToolbarsDatesAndCaptionsFollowTheKind) {
    issued({});
    struct Case {
        const char* code;
        QStringList shown; // the visible commands, in toolbar order
        bool datesEnabled;
        QString caption;
    };
    // The output commands end every kind's toolbar in the same order.
    const QStringList output = {"tbnPrint", "tbnDisplay", "tbnExport", "tbnHelp", "tbnClose"};
    const Case cases[] = {
        {"100600", QStringList{"tbnAdd", "tbnEdit", "tbnDelete", "tbnSubmit", "tbnQuery"} + output, true, {}},
        {"100600V", QStringList{"tbnFlow"} + output, false, {}},
        {"110600", QStringList{"tbnCheck", "tbnUnCheck", "tbnFlow"} + output, false, {}},
        {"120600", QStringList{"tbnAuditing", "tbnUnAuditing", "tbnFlow"} + output, false, {}},
        {"200602", QStringList{"tbnQuery"} + output, true, {}},
        {"100600E",
         QStringList{"tbnAdd", "tbnEdit", "tbnDelete", "tbnSubmit", "tbnAbort", "tbnFlow", "tbnQuery"} +
             output,
         true, QStringLiteral("公告信息维护修改")},
        {"100600S", QStringList{"tbnSubmit", "tbnAbort", "tbnFlow"} + output, false, {}},
        {"100600U", QStringList{"tbnUndo", "tbnAbort", "tbnFlow"} + output, false,
         QStringLiteral("公告信息维护撤回")},
    };
    for (const Case& c : cases) {
        TTradeSerialInfo entry = trade(QString::fromLatin1(c.code), QString());
        auto* list = openList(QString::fromLatin1(c.code), &entry);
        ASSERT_NE(list, nullptr) << c.code;
        QStringList shown;
        for (ToolbarItem* item : list->tbrMain->items())
            if (item->visible() && !item->name().startsWith(QStringLiteral("tbs"))) shown << item->name();
        EXPECT_EQ(shown, c.shown) << c.code;
        EXPECT_EQ(list->dteStartDate->enabled(), c.datesEnabled) << c.code;
        // Only the modify and withdraw kinds give the host a caption; the other kinds leave it
        // unset.
        EXPECT_EQ(host.captions.count(list) ? host.captions[list] : QString(), c.caption) << c.code;
        // The operation column is hidden only in the query kind.
        EXPECT_EQ(list->colOperate->alwaysHide(), list->ActionKind() == akQuery) << c.code;
        EXPECT_EQ(list->tbnDelete->caption(), QStringLiteral("删除(&D)"));
        EXPECT_EQ(list->FormKey, QStringLiteral("LxFormBulletinInfoSetListEdit"));
        // Opening the list never sets Modified, whatever the kind.
        EXPECT_FALSE(list->Modified) << c.code;
    }
    // Reviewers are offered the abort command only when the bank allows it.
    gLxSysParam.ReviewerAbort = 1;
    // With ReviewerAbort set, the check kind shows the abort command as well.
    TTradeSerialInfo entry = trade(QStringLiteral("110600"), QString());
    EXPECT_TRUE(openList(QStringLiteral("110600"), &entry)->tbnAbort->visible());
}

TEST_F(BulletinList, TheMakerOpensOnTodaysBulletinsAndQueriesTheRange) {
    auto* list = makerList();
    ASSERT_NE(list, nullptr);
    // Both dates default to the accounting date, and the opening query runs at once.
    EXPECT_EQ(list->dteStartDate->date(), QDate(2015, 3, 16));
    EXPECT_EQ(list->dteEndDate->date(), QDate(2015, 3, 16));
    const SentRequest* sent = channel.last(QStringLiteral("N200602"));
    ASSERT_NE(sent, nullptr);
    // The query asks for its answer as a file (file_flag 1). It sends exactly the title and the
    // two dates, with dates written as yyyyMMdd.
    EXPECT_EQ(sent->head.at(QStringLiteral("file_flag")), QStringLiteral("1"));
    EXPECT_EQ(sent->fieldNames(), (QStringList{"bulletin_title", "begin_date", "end_date"}));
    EXPECT_EQ(sent->field(QStringLiteral("begin_date")), QStringLiteral("20150316"));
    // Queried rows carry -1, meaning no local change.
    EXPECT_EQ(marks(list), (QStringList{"-1", "-1", "-1"}));
    // Issue dates are shown in the grid with dashes.
    EXPECT_EQ(list->grdList->displayText(list->colIssueDate, 0), QStringLiteral("2015-03-16"));
    // The footer under the title column counts the rows.
    EXPECT_EQ(list->grdList->footerText(list->colBulletinTitle), QStringLiteral("记录数:3"));

    // The condition boxes change no data.
    list->edtBulletinTitle->typeText(QStringLiteral(" 公告 "));
    // Editing the condition boxes does not set Modified. The typed title is trimmed when it is
    // sent.
    list->dteStartDate->userSetDate(QDate(2015, 1, 1));
    EXPECT_FALSE(list->Modified);
    list->tbnQuery->click();
    sent = channel.last(QStringLiteral("N200602"));
    EXPECT_EQ(sent->field(QStringLiteral("bulletin_title")), QStringLiteral("公告"));
    EXPECT_EQ(sent->field(QStringLiteral("begin_date")), QStringLiteral("20150101"));
    EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
}

// Each case fails one condition and passes the earlier ones. A failure shows one information box,
// focuses the failing box and sends nothing. The last case passes and sends exactly one query.
TEST_F(BulletinList, ConditionsAreCheckedInOrder) {
    auto* list = makerList();
    ASSERT_NE(list, nullptr);
    const QDate today(2015, 3, 16);
    struct Case {
        QDate start;
        QDate end;
        QString message; // empty: the query is sent
        const char* focus;
    };
    const Case cases[] = {
        {QDate(), QDate(), QStringLiteral("请先选择开始日期！"), "dteStartDate"},
        {today.addDays(1), QDate(), QStringLiteral("开始日期不能大于当前会计日期！"), "dteStartDate"},
        {today, QDate(), QStringLiteral("请先选择结束日期！"), "dteEndDate"},
        {today, today.addDays(1), QStringLiteral("结束日期不能大于当前会计日期！"), "dteEndDate"},
        {today, today.addDays(-1), QStringLiteral("开始日期不能大于结束日期！"), "dteStartDate"},
        {today, today, {}, ""},
    };
    for (const Case& c : cases) {
        // setDate is used here instead of userSetDate.
        list->dteStartDate->setDate(c.start);
        list->dteEndDate->setDate(c.end);
        dialogs.clear();
        // The count is taken before the click, so each case checks only what this click sent.
        const size_t sent = channel.sent(QStringLiteral("N200602")).size();
        list->tbnQuery->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.boxes.empty()) << log().toStdString();
            EXPECT_EQ(channel.sent(QStringLiteral("N200602")).size(), sent + 1);
            continue;
        }
        EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: ") + c.message});
        // A start date after the end date puts focus back on the start date.
        EXPECT_EQ(list->activeControl()->name(), QString::fromLatin1(c.focus)) << c.message.toStdString();
        EXPECT_EQ(channel.sent(QStringLiteral("N200602")).size(), sent);
    }
    // Adding checks the conditions first.
    list->dteStartDate->clear();
    // Adding runs the same condition checks first and refuses before any dialog opens.
    dialogs.clear();
    list->tbnAdd->click();
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: 请先选择开始日期！")});
}

// ---- local marks ----

TEST_F(BulletinList, AddChangeAndDeleteMarkRowsAndOnlyThemSetModified) {
    // Marks are -1 for queried rows, 31 for added, 32 for changed and 33 for deleted. Any mark
    // sets Modified.
    auto* list = makerList();
    ASSERT_NE(list, nullptr);

    add(list, QStringLiteral("新公告"), QStringLiteral("第一行\r\n第二行"),
        QStringLiteral("www.bank.example/new"));
    // The added row goes last and is selected. Its number stays empty, its content is stored
    // joined with '^', and its issue date defaults to the accounting date.
    EXPECT_EQ(titles(list).last(), QStringLiteral("新公告"));
    EXPECT_EQ(marks(list), (QStringList{"-1", "-1", "-1", "31"}));
    EXPECT_EQ(list->grdList->selectedRow(), 3);
    EXPECT_TRUE(list->grdList->cell(list->colBulletinNo, 3).isEmpty());
    EXPECT_EQ(list->grdList->cell(list->colBulletinContent, 3), QStringLiteral("第一行^第二行"));
    EXPECT_EQ(list->grdList->cell(list->colIssueDate, 3), QStringLiteral("2015-03-16"));
    EXPECT_EQ(list->grdList->footerText(list->colBulletinTitle), QStringLiteral("记录数:4"));
    EXPECT_TRUE(list->Modified);

    // A title that any row has, marked or not, is refused.
    remove(list, 1);
    // Deleting a queried row keeps it in the grid with mark 33, so its title still counts for the
    // duplicate check.
    EXPECT_EQ(marks(list), (QStringList{"-1", "33", "-1", "31"}));
    // The first title belongs to the row just marked deleted and the second to the added row. Both
    // are refused, and the row count stays 4.
    for (const QString& title : {QStringLiteral("系统升级通知"), QStringLiteral("新公告")}) {
        dialogs.clear();
        add(list, title, QStringLiteral("内容"));
        EXPECT_EQ(dialogs.texts(Box::Information),
                  QStringList{QStringLiteral("已存在公告标题为【%1】的公告信息！").arg(title)});
        EXPECT_EQ(list->grdList->rowCount(), 4);
    }

    // Changing: an added row stays added, a deleted row becomes changed, a queried one changed.
    change(list, 3, QStringLiteral("改过"));
    // After the changes, the added row keeps 31, the deleted row becomes 32 and the queried row
    // becomes 32. The row's number and issue date are kept.
    change(list, 1, QStringLiteral("恢复并修改"));
    change(list, 0, QStringLiteral("新内容"));
    EXPECT_EQ(marks(list), (QStringList{"32", "32", "-1", "31"}));
    EXPECT_EQ(list->grdList->cell(list->colBulletinNo, 0), QStringLiteral("GG00000003")) << "kept";
    EXPECT_EQ(list->grdList->cell(list->colBulletinContent, 0), QStringLiteral("新内容"));
    EXPECT_EQ(list->grdList->cell(list->colIssueDate, 0), QStringLiteral("2015-03-16"));

    // Deleting asks with No as the default; No changes nothing; an added row disappears.
    list->grdList->setSelectedRow(3);
    // No is the answer here, so the delete confirmation changes nothing.
    dialogs.clear();
    dialogs.answers = {lxfw::IdNo};
    list->tbnDelete->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("您确定要删除当前记录吗？"));
    EXPECT_EQ(list->grdList->rowCount(), 4);
    // Confirmed, the delete removes the added row from the grid entirely, since it exists only
    // locally; three titles remain.
    remove(list, 3);
    EXPECT_EQ(titles(list), (QStringList{"利率调整公告", "系统升级通知", "客户服务邮箱"}));

    // Nothing selected.
    list->grdList->setSelectedRow(-1);
    // With nothing selected, edit and delete each show an information box and do nothing else.
    dialogs.clear();
    list->tbnEdit->click();
    list->tbnDelete->click();
    EXPECT_EQ(dialogs.texts(Box::Information),
              (QStringList{"请先选择需要修改的记录！", "请先选择需要删除的记录！"}));

    // A cancelled dialog changes nothing; a new query drops every mark.
    list->grdList->setSelectedRow(2);
    // onDialog with false cancels the dialog, so row 2 keeps -1 and the other marks stay as they
    // were.
    onDialog([](TfrmBulletinInfoSetEdit& d) { d.mmoBulletinContent->userReplaceText(QStringLiteral("x")); },
             false);
    list->tbnEdit->click();
    EXPECT_EQ(marks(list), (QStringList{"32", "32", "-1"}));
    // A fresh query replaces the rows, drops every mark and clears Modified.
    list->tbnQuery->click();
    EXPECT_EQ(marks(list), (QStringList{"-1", "-1", "-1"}));
    EXPECT_FALSE(list->Modified);
}

TEST_F(BulletinList, AddedThenDeletedLeavesNothingToSubmitButClosingStillAsks) {
    // Adding and deleting the same row leaves no mark, yet Modified stays set. Submit finds
    // nothing to send and puts focus in the title box, while closing still asks whether to submit.
    // Answering No lets the form close.
    auto* list = makerList();
    ASSERT_NE(list, nullptr);
    add(list, QStringLiteral("临时公告"), QStringLiteral("内容"));
    remove(list, 3);
    EXPECT_EQ(marks(list), (QStringList{"-1", "-1", "-1"}));
    dialogs.clear();
    list->tbnSubmit->click();
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: 没有需要提交的数据！")});
    EXPECT_EQ(list->activeControl(), list->edtBulletinTitle);
    EXPECT_TRUE(channel.sent(QStringLiteral("100600")).empty());

    dialogs.clear();
    dialogs.answers = {lxfw::IdNo};
    EXPECT_TRUE(list->close());
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("questionEx: 数据已经改变，是否提交？")});
}

// ---- submission ----

TEST_F(BulletinList, TheBatchFileCarriesTheMarkedRowsAndOnlyTheyStay) {
    // These edits give one row of each mark and leave row 1 unmarked.
    auto* list = makerList();
    ASSERT_NE(list, nullptr);
    change(list, 0, QStringLiteral("调整后的内容\r\n第二行"));
    remove(list, 2);
    add(list, QStringLiteral("新公告"), QString(), QStringLiteral("https://www.bank.example/a-b/c?x=1&y=2"));
    // The success answer is set up first, and the refusal marked once answers only the first
    // attempt. The second attempt then gets the success.
    channel.succeed(QStringLiteral("100600"), QStringLiteral("20150316000007"), QStringLiteral("1"));
    // The failed first attempt keeps every mark and Modified.
    channel.refuse(QStringLiteral("100600"), QStringLiteral("1005"), QStringLiteral("公告标题重复")).once =
        true;
    // The failed attempt shows one error box. The unmarked queried row has already left the grid,
    // while the marks and Modified remain.
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    EXPECT_EQ(dialogs.texts(Box::Error).size(), 1) << log().toStdString();
    EXPECT_EQ(marks(list), (QStringList{"32", "33", "31"})) << "only the batch is left";
    EXPECT_TRUE(list->Modified);

    const SentRequest* sent = channel.last(QStringLiteral("100600"));
    ASSERT_NE(sent, nullptr);
    // The request carries only the file name, made from the request number plus .dat; the rows
    // travel in the data file.
    EXPECT_EQ(sent->head.at(QStringLiteral("file_flag")), QStringLiteral("1"));
    EXPECT_EQ(sent->fieldNames(), QStringList{QStringLiteral("file_name")});
    EXPECT_EQ(sent->field(QStringLiteral("file_name")),
              sent->head.at(QStringLiteral("req_no")) + QStringLiteral(".dat"));
    // Each file row holds the operation flag, number, title, content, issue date, link, end date
    // and three empty reserved fields. The flags differ from the marks: 2 stands for changed (32),
    // 1 for deleted (33) and 0 for added (31). The added row has an empty number and an end date
    // one month after its issue date, and the content breaks appear as '^'.
    EXPECT_EQ(decodeGbk(sent->dataFile),
              QString::fromUtf8(kHeaderLine) +
                  QStringLiteral(
                      "2|GG00000003|利率调整公告|调整后的内容^第二行|20150316|https://www.bank.example/rate|"
                      "20150416||||\r\n"
                      "1|GG00000001|客户服务邮箱||20150301|mailto:service@bank.example|20150601||||\r\n"
                      "0||新公告||20150316|https://www.bank.example/a-b/c?x=1&y=2|20150416||||\r\n"));

    // The second attempt succeeds: the success box, and the list is queried afresh.
    dialogs.clear();
    // On the second attempt the confirmation comes first, then the success box with the serial
    // number and status. A new query then clears the marks and Modified.
    dialogs.answers = {lxfw::IdYes};
    const size_t queries = channel.sent(QStringLiteral("N200602")).size();
    list->tbnSubmit->click();
    EXPECT_EQ(
        dialogs.log(),
        (QStringList{"question: 您确定要提交该交易吗？",
                     "information: 公告信息维护提交成功！\r\n\r\n流水号：20150316000007，交易状态：待复核"}));
    EXPECT_EQ(channel.sent(QStringLiteral("N200602")).size(), queries + 1);
    EXPECT_EQ(marks(list), (QStringList{"-1", "-1", "-1"}));
    EXPECT_FALSE(list->Modified);
}

TEST_F(BulletinList, AReworkSendsTheReturnedEntryAndCloses) {
    // The maker's first submission, as the server keeps it.
    auto* list = makerList();
    // The channel keeps the XML of this first submission, and that XML becomes the content of the
    // modify kind's trade entry.
    ASSERT_NE(list, nullptr);
    change(list, 1, QStringLiteral("第一次"));
    channel.succeed(QStringLiteral("100600"));
    dialogs.answers = {lxfw::IdYes};
    list->tbnSubmit->click();
    const QString saved = QString::fromUtf8(channel.last(QStringLiteral("100600"))->xml);

    TTradeSerialInfo entry = trade(QStringLiteral("100600E"), saved);
    // The rework list is rebuilt from the saved request and holds only the changed row, with mark
    // 32.
    auto* rework = openList(QStringLiteral("100600E"), &entry);
    ASSERT_NE(rework, nullptr) << log().toStdString();
    EXPECT_EQ(titles(rework), QStringList{QStringLiteral("系统升级通知")});
    EXPECT_EQ(marks(rework), QStringList{QStringLiteral("32")});
    change(rework, 0, QStringLiteral("第二次"));
    dialogs.clear();
    dialogs.answers = {lxfw::IdYes};
    rework->tbnSubmit->click();
    const SentRequest* sent = channel.last(QStringLiteral("100600"));
    // The rework submission adds the original trade's serial number, accounting date and flow
    // number ahead of the file name.
    EXPECT_EQ(sent->fieldNames(), (QStringList{"org_serial_no", "org_tr_acdt", "flowno", "file_name"}));
    EXPECT_EQ(sent->field(QStringLiteral("org_serial_no")), QStringLiteral("S9"));
    EXPECT_TRUE(decodeGbk(sent->dataFile).contains(QStringLiteral("2|GG00000002|系统升级通知|第二次|")));
    // The rework form closes only after queued events run, and it asks the host to refresh the
    // to-do list once.
    processMessages();
    EXPECT_FALSE(isAlive(rework)) << log().toStdString();
    EXPECT_EQ(host.todoRefreshes.size(), 1u);
}

TEST_F(BulletinList, PrintingExportingAndLinksOfTheList) {
    auto* list = makerList();
    ASSERT_NE(list, nullptr);
    list->edtBulletinTitle->typeText(QStringLiteral("公告"));
    list->tbnPrint->click();
    // The report carries three condition variables: the title condition first and a date, shown
    // with dashes, third.
    ASSERT_EQ(printer.reports.size(), 1u) << log().toStdString();
    EXPECT_EQ(printer.reports[0].title, QStringLiteral("公告信息维护表"));
    ASSERT_EQ(printer.reports[0].variables.size(), 3u);
    EXPECT_EQ(printer.reports[0].variables[0].Name, QStringLiteral("公告标题:"));
    EXPECT_EQ(printer.reports[0].variables[0].Value, QStringLiteral("公告"));
    EXPECT_EQ(printer.reports[0].variables[2].Value, QStringLiteral("2015-03-16"));

    // A click on the link column opens the clicked row's link; other columns do nothing.
    const int linkColumn = list->colBulletinLink->index();
    // Only the link column reacts, and only on a row that has a link. Row 2's link opens, while
    // the click on row 1's empty link and the click on the title column do nothing.
    list->grdList->userClickCell(linkColumn, 2);
    list->grdList->userClickCell(linkColumn, 1); // empty link
    list->grdList->userClickCell(list->colBulletinTitle->index(), 0);
    EXPECT_EQ(dialogs.openedLinks, QStringList{QStringLiteral("mailto:service@bank.example")});

    // After a query that returns nothing, print and export each refuse with an information box.
    issued({});
    list->tbnQuery->click();
    dialogs.clear();
    list->tbnPrint->click();
    list->tbnExport->click();
    EXPECT_EQ(dialogs.texts(Box::Information),
              (QStringList{"没有记录需要打印，请先进行查询！", "没有需要导出的数据，请先进行查询！"}));
}
