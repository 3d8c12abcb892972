/*
 * Drives TfrmSpine through the base form's standard sequences by clicking toolbar items. Each test
 * then checks what reached the scripted trade channel, the dialog log, the host record and the
 * printer. Replies are scripted on the channel before the click, and dialog answers and inputs are
 * queued in the order the boxes appear. Table-driven tests call TearDown and SetUp for each case,
 * so every case starts with an empty channel, dialog log and host record. processMessages runs
 * after a close so that a closing form is gone before isAlive is checked.
 */
#include "SpineTestSupport.h"

#include <LxDataFile.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace lxtest;

namespace {
void scriptQueryReply(FakeTradeChannel& channel) {
    // Scripts two reply rows. The second carries a code, 99, that the currency combo does not
    // list, and amounts 100.10 and 0.20 make the sum footer 100.30.
    ScriptedReply& reply = channel.succeed(QStringLiteral("900002"));
    reply.rows = {{{"acno", "6222000011"}, {"cur_code", "01"}, {"amount", "100.10"}},
                  {{"acno", "6222000022"}, {"cur_code", "99"}, {"amount", "0.20"}}};
}
} // namespace

TEST_F(SpineTest, QueryFillsTheGridThroughTheWaitWindow) {
    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    scriptQueryReply(channel);
    // The spaces around the account check that it is trimmed before it is sent.
    form->edtAccNo->typeText(QStringLiteral(" 6222 "));
    form->tbnQuery->click();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    const SentRequest* sent = channel.last(QStringLiteral("900002"));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->body, (std::vector<std::pair<QString, QString>>{{"acno", "6222"}}));
    // One wait window opens and closes around the request.
    EXPECT_EQ(dialogs.waitOpen, 1);
    EXPECT_EQ(dialogs.waitClose, 1);
    ASSERT_EQ(form->grdList->rowCount(), 2);
    EXPECT_EQ(form->grdList->cell(form->colAccNo, 0), QStringLiteral("6222000011")) << "ACNO matched to acno";
    EXPECT_EQ(form->grdList->cell(form->colCurrCode, 0), QStringLiteral("01"));
    EXPECT_EQ(form->grdList->cell(form->colCurrName, 0), QStringLiteral("人民币"));
    EXPECT_EQ(form->grdList->cell(form->colCurrName, 1), QStringLiteral("99"))
        << "an unknown code shows as it stands";
    // colSelect has no field name, so both rows take its default "True".
    EXPECT_TRUE(form->grdList->cellBool(form->colSelect, 1)) << "columns without a field take their default";
    EXPECT_EQ(form->grdList->footerText(form->colAmount), QStringLiteral("合计: 100.30"));
    // StrQuery row 2 holds the second reply row.
    EXPECT_EQ(form->StrQuery.GetFieldValue(QStringLiteral("ACNO"), 2), QStringLiteral("6222000022"));
}

TEST_F(SpineTest, QueryFailuresShowTheirHeadlines) {
    // what names the case, arrange scripts the failure, boxes is the whole expected dialog log,
    // and sent says whether any request reached the channel.
    struct Case {
        const char* what;
        std::function<void(SpineTest&)> arrange;
        QStringList boxes;
        bool sent;
    };
    const Case cases[] = {
        {"wait window does not open",
         [](SpineTest& t) { t.dialogs.failWaitOpen = true; },
         {"error: 加载系统等待窗体出错！ | 等待窗体无法显示"},
         false},
        {"server refuses",
         [](SpineTest& t) {
             t.channel.refuse(QStringLiteral("900002"), QStringLiteral("E101"), QStringLiteral("账号不存在"));
         },
         {"error: 交易处理失败！ | 错误代码：E101\r\n错误信息：账号不存在"},
         true},
        {"transport fails",
         [](SpineTest& t) {
             t.channel.failTransport(QStringLiteral("900002"), QStringLiteral("无法连接交易服务器！"),
                                     QStringLiteral("已尝试 1 个服务器"));
         },
         {"error: 无法连接交易服务器！ | 已尝试 1 个服务器"},
         true},
        {"wait window does not close after a failure",
         [](SpineTest& t) {
             t.dialogs.failWaitClose = true;
             t.channel.refuse(QStringLiteral("900002"), QStringLiteral("E101"), QStringLiteral("账号不存在"));
         },
         {"error: 释放系统等待窗体出错！ | 等待窗体无法关闭"},
         true},
        {"reply without a return code",
         [](SpineTest& t) { t.channel.on(QStringLiteral("900002")).rawXml = "<root><head/><body/></root>"; },
         {"error: 交易返回报文无法识别！ | 交易 900002 的返回报文缺少返回码（ret_code）"},
         true},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, because the channel, the dialog flags and the log persist
        // between clicks.
        TearDown();
        SetUp();
        TfrmSpine* form = openSpine(QStringLiteral("900002"));
        c.arrange(*this);
        // Any non-empty account passes CheckCondition, so the failure comes from the channel or
        // the dialogs.
        form->edtAccNo->typeText(QStringLiteral("1"));
        form->tbnQuery->click();
        EXPECT_EQ(dialogs.log(), c.boxes) << c.what;
        EXPECT_EQ(!channel.requests.empty(), c.sent) << c.what;
    }
}

TEST_F(SpineTest, AWaitWindowThatDoesNotCloseAfterSuccessShowsNothing) {
    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    scriptQueryReply(channel);
    // After a successful query, a wait window that fails to close is not reported and the grid
    // still fills.
    dialogs.failWaitClose = true;
    form->edtAccNo->typeText(QStringLiteral("1"));
    form->tbnQuery->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(form->grdList->rowCount(), 2);
}

TEST_F(SpineTest, AFailedConditionShowsItsMessageAndFocusesTheField) {
    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    // With no account typed, CheckCondition fails before any request is built.
    form->tbnQuery->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请输入账号！"});
    EXPECT_EQ(form->activeControl(), form->edtAccNo);
    EXPECT_TRUE(channel.requests.empty());
}

TEST_F(SpineTest, BatchSubmissionSendsTheTickedRowsAsAGbkDataFile) {
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    fillTwoRows(form);
    // Values follow column order: select, account, code, name, amount. The expected file holds
    // only 6222000011 and this account, so only those grid rows count as ticked.
    form->grdList->appendRowUtf8({"True", "中文账号", "01", "人民币", "1"});
    form->edtAccNo->typeText(QStringLiteral("6222"));
    form->cbbCurr->userSelect(1);
    ASSERT_TRUE(form->Modified);
    // Status 1 appears as 待复核 in the success box.
    channel.succeed(QStringLiteral("900001"), QStringLiteral("20150316000001"), QStringLiteral("1"));
    // One Yes answers the submit confirmation.
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();

    EXPECT_EQ(dialogs.log(),
              (QStringList{"question: 您确定要提交该交易吗？",
                           "information: 测试提交成功！\r\n\r\n流水号：20150316000001，交易状态：待复核"}));
    const SentRequest* sent = channel.last(QStringLiteral("900001"));
    ASSERT_NE(sent, nullptr);
    // The head flags a data file, and the body's file_name is the request's req_no plus ".dat".
    EXPECT_EQ(sent->head.at(QStringLiteral("file_flag")), QStringLiteral("1"));
    EXPECT_EQ(sent->fieldNames(), (QStringList{"acno", "cur_code", "file_name"}));
    EXPECT_EQ(sent->field(QStringLiteral("file_name")),
              sent->head.at(QStringLiteral("req_no")) + QStringLiteral(".dat"));
    EXPECT_EQ(sent->dataFileName, sent->field(QStringLiteral("file_name")));
    // A header line, then one line per ticked row. Each field is followed by "|", each line ends
    // with CRLF, and only ACNO and CUR_CODE are written.
    QByteArray expected = "ACNO|CUR_CODE|\r\n6222000011|01|\r\n";
    QByteArray chinese;
    // The Chinese account is written in GBK, not UTF-8.
    ASSERT_TRUE(lxfw::toGbk(QStringLiteral("中文账号"), chinese));
    EXPECT_EQ(chinese, QByteArray("\xD6\xD0\xCE\xC4\xD5\xCB\xBA\xC5"));
    expected += chinese + "|01|\r\n";
    EXPECT_EQ(sent->dataFile, expected);
    EXPECT_FALSE(sent->formData.isEmpty()) << "the form's data travels with the submission";
    EXPECT_FALSE(form->Modified);
    EXPECT_TRUE(isAlive(form)) << "an entry form stays open for the next batch";
}

TEST_F(SpineTest, AValueThatWouldBreakTheDataFileStopsTheSubmission) {
    struct Case {
        QString value;
        QString reason;
    };
    // Each value would break the "|"-separated GBK file: a separator, a line break, or a character
    // GBK cannot encode. The reason names row 1 and the field.
    const Case cases[] = {
        {QStringLiteral("62|22"), QStringLiteral("第1行字段ACNO的值含有分隔符“|”")},
        {QStringLiteral("62\r\n22"), QStringLiteral("第1行字段ACNO的值含有换行符")},
        {QStringLiteral("62\U0001F600"),
         QStringLiteral("第1行字段ACNO的值含有GBK编码不能表示的字符“\U0001F600”")},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        TfrmSpine* form = openSpine(QStringLiteral("900001"));
        form->grdList->appendRowUtf8({"True", "", "01", "", ""});
        form->grdList->setCell(form->colAccNo, 0, c.value);
        dialogs.answers = {lxfw::IdYes};
        form->tbnSubmit->click();
        // The second box, after the confirmation question, is the file error; value(1) yields an
        // empty string if no second box exists.
        EXPECT_EQ(dialogs.log().value(1),
                  QStringLiteral("error: 生成交易数据文件出错！ | 生成交易数据文件出错！\r\n错误原因：") +
                      c.reason);
        EXPECT_TRUE(channel.requests.empty());
        // No .dat file may be left in the temp path after a failed write.
        EXPECT_TRUE(QDir(LxGetTempPath()).entryList({QStringLiteral("*.dat")}).isEmpty())
            << "no half-written file";
    }
}

TEST_F(SpineTest, AFormStatesItsOwnSuccessTextAndTheSequenceStaysTheSame) {
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    // %1 becomes the function's name (测试 here) and %2 the serial number.
    form->successFormat = QStringLiteral("%1交易提交成功！\r\n交易流水号：%2");
    fillTwoRows(form);
    form->edtAccNo->typeText(QStringLiteral("6222"));
    channel.succeed(QStringLiteral("900001"), QStringLiteral("20150316000002"), QStringLiteral("1"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log(), (QStringList{"question: 您确定要提交该交易吗？",
                                          "information: 测试交易提交成功！\r\n交易流水号：20150316000002"}));
    // The box flagged with emphasis is the success message.
    EXPECT_TRUE(dialogs.boxes.back().emphasis) << "shown as a success message";
    EXPECT_FALSE(form->Modified);
    EXPECT_FALSE(form->Busy);
}

TEST_F(SpineTest, ARefusedSubmissionKeepsTheEntryAndItsChanges) {
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    fillTwoRows(form);
    form->edtAccNo->typeText(QStringLiteral("6222"));
    // A refusal keeps Modified, the typed account and both grid rows.
    channel.refuse(QStringLiteral("900001"), QStringLiteral("E200"), QStringLiteral("余额不足"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log().last(),
              QStringLiteral("error: 交易处理失败！ | 错误代码：E200\r\n错误信息：余额不足"));
    EXPECT_TRUE(form->Modified);
    EXPECT_EQ(form->edtAccNo->text(), QStringLiteral("6222"));
    EXPECT_EQ(form->grdList->rowCount(), 2);
}

TEST_F(SpineTest, ClosingAnEditedEntryAsksWhetherToSubmit) {
    // answer replies to the close question. ticked decides whether CheckData passes. closes and
    // boxes are the expected outcome, and refused makes the server refuse a Yes.
    struct Case {
        const char* what;
        int answer;
        bool ticked; // CheckData passes
        bool closes;
        QStringList boxes;
        bool refused = false;
    };
    const Case cases[] = {
        {"no drops the changes", lxfw::IdNo, true, true, {"questionEx: 数据已经改变，是否提交？"}},
        {"cancel keeps the form", lxfw::IdCancel, true, false, {"questionEx: 数据已经改变，是否提交？"}},
        {"yes with a failing check keeps the form",
         lxfw::IdYes,
         false,
         false,
         {"questionEx: 数据已经改变，是否提交？", "information: 请先选择账号！"}},
        {"yes submits and closes",
         lxfw::IdYes,
         true,
         true,
         {"questionEx: 数据已经改变，是否提交？",
          "information: 测试提交成功！\r\n\r\n流水号：20150101000001，交易状态：待复核"}},
        {"yes with the server refusing keeps the form",
         lxfw::IdYes,
         true,
         false,
         {"questionEx: 数据已经改变，是否提交？",
          "error: 交易处理失败！ | 错误代码：E200\r\n错误信息：余额不足"},
         true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        TfrmSpine* form = openSpine(QStringLiteral("900001"));
        form->grdList->appendRowUtf8({c.ticked ? "True" : "False", "6222000011", "01", "", ""});
        // Typing makes the form Modified, so closing asks the question.
        form->edtAccNo->typeText(QStringLiteral("1"));
        if (c.refused)
            channel.refuse(QStringLiteral("900001"), QStringLiteral("E200"), QStringLiteral("余额不足"));
        else
            channel.succeed(QStringLiteral("900001"));
        dialogs.answers = {c.answer};
        // The click reports true in every case; whether the form actually closed shows only after
        // processMessages.
        EXPECT_EQ(form->tbnClose->click(), true);
        processMessages();
        EXPECT_EQ(isAlive(form), !c.closes) << c.what;
        EXPECT_EQ(dialogs.log(), c.boxes) << c.what;
        // A request goes out only for Yes with a ticked row, because an unticked row fails
        // CheckData first.
        EXPECT_EQ(channel.requests.size(), c.answer == lxfw::IdYes && c.ticked ? 1u : 0u) << c.what;
    }
}

TEST_F(SpineTest, TradeKindsSubmitKeepTheToDoListCurrentAndClose) {
    // code is the function opened, keepsTodo sets keepsTodoCurrent, sentCode is the request
    // expected on the channel, and fields is its body in order.
    struct Case {
        const char* code;
        bool keepsTodo;
        const char* sentCode; // the request that goes out
        QStringList fields;
    };
    // 900001E resends 900001 with org_serial_no, org_tr_acdt and flowno ahead of the entry's own
    // fields. 900001S sends the workflow command 000020 instead.
    const Case cases[] = {
        {"900001E",
         true,
         "900001",
         {"org_serial_no", "org_tr_acdt", "flowno", "acno", "cur_code", "file_name"}},
        {"900001S", true, "000020", {"serial_no", "tr_acdt", "flowno", "action", "opinion", "revision"}},
        {"900001E",
         false,
         "900001",
         {"org_serial_no", "org_tr_acdt", "flowno", "acno", "cur_code", "file_name"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        TTradeSerialInfo info = trade();
        // The rework's head must carry this revision.
        info.Revision = QStringLiteral("5");
        TfrmSpine* form = openSpine(QString::fromLatin1(c.code), &info);
        ASSERT_NE(form, nullptr) << c.code;
        form->keepsTodoCurrent = c.keepsTodo;
        form->grdList->appendRowUtf8({"True", "6222000011", "01", "", ""});
        channel.succeed(QString::fromLatin1(c.sentCode), info.SerialNo, QStringLiteral("1"));
        dialogs.answers = {lxfw::IdYes};
        form->tbnSubmit->click();
        const SentRequest* sent = channel.last(QString::fromLatin1(c.sentCode));
        ASSERT_NE(sent, nullptr) << c.code;
        EXPECT_EQ(sent->fieldNames(), c.fields) << c.code;
        if (QString::fromLatin1(c.code).endsWith(QLatin1Char('E'))) { // a rework names the version reworked
            EXPECT_EQ(sent->head.at(QStringLiteral("revision")), QStringLiteral("5")) << c.code;
        }
        EXPECT_EQ(
            dialogs.log().last(),
            QStringLiteral("information: 测试提交成功！\r\n\r\n流水号：20150316000009，交易状态：待复核"));
        // Only a form with keepsTodoCurrent asks the host to refresh the to-do list, and the
        // refresh names the trade's serial number.
        ASSERT_EQ(host.todoRefreshes.size(), c.keepsTodo ? 1u : 0u) << c.code;
        if (c.keepsTodo) {
            EXPECT_EQ(host.todoRefreshes[0].SerialNo, info.SerialNo);
        }
        processMessages();
        EXPECT_FALSE(isAlive(form)) << c.code << ": a trade kind closes after its submission";
    }
}

TEST_F(SpineTest, ACompletedTradeOffersItsVoucher) {
    // status is the returned trade status, needsVoucher is set on the session's front function,
    // answer replies to the voucher question, box is the last expected box, and vouchers is the
    // expected number of ExecVoucherClick calls.
    struct Case {
        const char* status;
        bool needsVoucher;
        int answer;
        QString box;
        int vouchers;
    };
    const QString done = QStringLiteral(
        "question: 测试提交成功，是否打印凭证？\r\n\r\n流水号：20150316000001，交易状态：交易成功");
    // With offersVoucher set, only status 9 with needVoucher on asks about a voucher, and only Yes
    // then calls ExecVoucherClick. Status 1, or needVoucher off, gives the plain success box.
    const Case cases[] = {
        {"9", true, lxfw::IdYes, done, 1},
        {"9", true, lxfw::IdNo, done, 0},
        {"1", true, lxfw::IdYes,
         QStringLiteral("information: 测试提交成功！\r\n\r\n流水号：20150316000001，交易状态：待复核"), 0},
        {"9", false, lxfw::IdYes,
         QStringLiteral("information: 测试提交成功！\r\n\r\n流水号：20150316000001，交易状态：交易成功"), 0},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // needVoucher is a session setting, so it is changed before the form opens.
        lxfw::Session::instance().functions.front().needVoucher = c.needsVoucher;
        TfrmSpine* form = openSpine(QStringLiteral("900001"));
        form->offersVoucher = true;
        fillTwoRows(form);
        channel.succeed(QStringLiteral("900001"), QStringLiteral("20150316000001"),
                        QString::fromLatin1(c.status));
        // The first answer is for the confirmation, the second for the voucher question.
        dialogs.answers = {lxfw::IdYes, c.answer};
        form->tbnSubmit->click();
        EXPECT_EQ(dialogs.log().last(), c.box) << c.status << c.needsVoucher;
        EXPECT_EQ(form->voucherClicks, c.vouchers) << c.status << c.needsVoucher;
    }
}

TEST_F(SpineTest, ASubmissionWhoseWaitWindowFailsSendsNothing) {
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    fillTwoRows(form);
    form->edtAccNo->typeText(QStringLiteral("6222"));
    // A wait window that cannot open sends nothing and leaves the form Modified.
    dialogs.failWaitOpen = true;
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log().last(), QStringLiteral("error: 加载系统等待窗体出错！ | 等待窗体无法显示"));
    EXPECT_TRUE(channel.requests.empty());
    EXPECT_TRUE(form->Modified);

    // After a trade that went through, a wait window that does not close changes nothing.
    dialogs.clear();
    dialogs.failWaitOpen = false;
    dialogs.failWaitClose = true;
    channel.succeed(QStringLiteral("900001"), QStringLiteral("20150316000001"), QStringLiteral("1"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    EXPECT_EQ(dialogs.log(),
              (QStringList{"question: 您确定要提交该交易吗？",
                           "information: 测试提交成功！\r\n\r\n流水号：20150316000001，交易状态：待复核"}));
    // Exactly one 900001 request went out across both clicks.
    EXPECT_EQ(channel.sent(QStringLiteral("900001")).size(), 1u);
    EXPECT_FALSE(form->Modified);
}

TEST_F(SpineTest, ABusyFormRefusesToCloseSilently) {
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    form->edtAccNo->typeText(QStringLiteral("1"));
    // A busy form refuses the close with no box, even though it is Modified.
    form->Busy = true;
    EXPECT_FALSE(form->close());
    processMessages();
    EXPECT_TRUE(isAlive(form));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SpineTest, AnUneditedFormClosesWithoutAQuestion) {
    // An untouched form closes without a question, and frmSpine is cleared.
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    form->tbnClose->click();
    processMessages();
    EXPECT_FALSE(isAlive(form));
    EXPECT_FALSE(frmSpine) << "the unit's pointer is cleared with its form";
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(SpineTest, PrintingNeedsRowsAndPrintsWhatTheGridShows) {
    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    // With an empty grid the print command shows a message and produces no report.
    form->tbnPrint->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 没有记录需要打印，请先进行查询！"});
    EXPECT_TRUE(printer.reports.empty());

    fillTwoRows(form);
    // The trailing space shows that print variables use the untrimmed text.
    form->edtAccNo->typeText(QStringLiteral("6222 "));
    form->tbnPrint->click();
    ASSERT_EQ(printer.reports.size(), 1u);
    const lxfw::ReportModel& report = printer.reports[0];
    EXPECT_EQ(report.title, QStringLiteral("测试报表"));
    EXPECT_EQ(report.funcCode, QStringLiteral("900002"));
    ASSERT_EQ(report.variables.size(), 1u);
    EXPECT_EQ(report.variables[0].Name, QStringLiteral("账    号:"));
    EXPECT_EQ(report.variables[0].Value, QStringLiteral("6222 "));
    QStringList headers;
    for (const auto& column : report.columns)
        headers << column.header;
    EXPECT_EQ(headers, (QStringList{"选择", "账号", "币种", "金额"}))
        << "always-hidden columns are not printed";
    // The select column prints a check mark for True, the name column shows the currency name, and
    // the amount uses the mask.
    EXPECT_EQ(report.rows[0], (QStringList{"√", "6222000011", "人民币", "100.10"}));
    // Footer cells follow the printed columns, empty where a column has no footer: a count of 2
    // and a sum of 100.30.
    EXPECT_EQ(report.footer, (QStringList{"", "记录数: 2", "", "合计: 100.30"}));
    EXPECT_EQ(report.printedBy, QStringLiteral("maker1")) << "every page names the operator";
    // printedAt must lie within a minute of now.
    EXPECT_LE(report.printedAt.secsTo(QDateTime::currentDateTime()), 60);
}

TEST_F(SpineTest, ExportWritesTheShownColumnsOrReportsItsFailure) {
    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    fillTwoRows(form);
    // A value starting with "=" and holding a comma checks how export writes such cells.
    form->grdList->setCell(form->colAccNo, 1, QStringLiteral("=cmd,x"));
    const QString csv = configDir.path() + QStringLiteral("/out.csv");
    // One file name per click, in order: a writable CSV, a path in a folder that does not exist,
    // and an xlsx file.
    dialogs.fileNames = {csv, QStringLiteral("/nonexistent-folder/out.csv"),
                         configDir.path() + QStringLiteral("/out.xlsx")};
    form->tbnExport->click();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "a byte-order mark tells spreadsheets the text is UTF-8";
    // The shown columns only, without the hidden code. The account is quoted for its comma and
    // prefixed with an apostrophe, the second row's select cell is empty, and the footer is the
    // last line.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("选择,账号,币种,金额\r\n√,6222000011,人民币,100.10\r\n,\"'=cmd,x\",美元,0."
                             "20\r\n,记录数: 2,,合计: 100.30\r\n"));
    EXPECT_EQ(host.statusMessages, std::vector<QString>{QStringLiteral("数据已导出到 ") + csv})
        << "the status bar says where the file went";
    // The unwritable path gives one error box and no status message.
    form->tbnExport->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("导出数据出错！"));
    EXPECT_EQ(host.statusMessages.size(), 1u) << "a failed export says nothing there";
    // The xlsx export writes a non-empty file and adds no box.
    form->tbnExport->click();
    EXPECT_GT(QFileInfo(configDir.path() + QStringLiteral("/out.xlsx")).size(), 0);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// Sets a value in every control kind, submits, then opens a view built from the sent XML to check
// that each value comes back.
TEST_F(SpineTest, FormDataOfASubmissionRefillsEveryControlKind) {
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    form->edtAccNo->typeText(QStringLiteral("6222 0001"));
    form->cbbCurr->userSelect(1);
    form->dteDate->userSetDate(QDate(2015, 2, 28));
    form->chkFlag->setChecked(true);
    form->edtAmount->setText(QStringLiteral("1234.5"));
    form->edtCorp->setText(QStringLiteral("华北机械"));
    form->edtCorp->setData(QStringLiteral("1001"));
    form->cdsAcc->AddItem(QStringLiteral("6222000011"), QStringLiteral("基本户"));
    form->cdsAcc->SetItemIndex(0);
    form->lstItems->addItem(QStringLiteral("第一项"));
    form->lstItems->addItem(QStringLiteral("第二项"));
    form->lstItems->setItemChecked(1, true);
    form->memNote->setText(QStringLiteral("第一行\r\n第二行 <&>\""));
    fillTwoRows(form);
    channel.succeed(QStringLiteral("900001"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnSubmit->click();
    ASSERT_EQ(channel.requests.size(), 1u);

    // The sent XML becomes the saved request from which the view refills.
    TTradeSerialInfo info = trade(QString::fromUtf8(channel.requests[0].xml));
    TfrmSpine* view = openSpine(QStringLiteral("900001V"), &info);
    ASSERT_NE(view, form);
    EXPECT_EQ(view->edtAccNo->text(), QStringLiteral("6222 0001"));
    EXPECT_EQ(view->cbbCurr->value(), QStringLiteral("14"));
    // Init adds the two currencies, and the refill must not add them again.
    EXPECT_EQ(view->cbbCurr->count(), 2);
    EXPECT_EQ(view->dteDate->date(), QDate(2015, 2, 28));
    EXPECT_TRUE(view->chkFlag->checked());
    EXPECT_EQ(view->edtAmount->value(), 1234.5);
    EXPECT_EQ(view->edtCorp->data(), QStringLiteral("1001"));
    EXPECT_EQ(view->cdsAcc->GetValue(), QStringLiteral("基本户"));
    EXPECT_TRUE(view->lstItems->itemChecked(1));
    EXPECT_EQ(view->memNote->text(), QStringLiteral("第一行\r\n第二行 <&>\""));
    ASSERT_EQ(view->grdList->rowCount(), 2);
    // Row 1 as filled by fillTwoRows: unticked, code 14.
    EXPECT_FALSE(view->grdList->cellBool(view->colSelect, 1));
    EXPECT_EQ(view->grdList->cell(view->colCurrCode, 1), QStringLiteral("14"));
    EXPECT_EQ(view->grdList->footerText(view->colAmount), QStringLiteral("合计: 100.30"));
    EXPECT_FALSE(view->Modified) << "refilling is not an edit";
    EXPECT_TRUE(view->edtAccNo->readOnly()) << "the view leaves the controls read-only";
}

TEST_F(SpineTest, WorkflowCommandsActOnTheTradeAndClose) {
    TTradeSerialInfo info = trade();
    info.TradeName = QStringLiteral("测试");
    // The checker's function is named after its step; the message names the trade once.
    auto* form = dynamic_cast<TfrmSpine*>(
        openFunction(SpineLoadModule, QStringLiteral("910001"), &info, nullptr, QStringLiteral("测试复核")));
    ASSERT_NE(form, nullptr);
    channel.succeed(QStringLiteral("000020"), info.SerialNo, QStringLiteral("1"));
    dialogs.answers = {lxfw::IdYes};
    // The input answers the prompt for the return reason and travels as opinion.
    dialogs.inputs = {QStringLiteral("账号有误")};
    form->tbnUnCheck->click();
    const SentRequest* sent = channel.last(QStringLiteral("000020"));
    ASSERT_NE(sent, nullptr);
    // The body order is fixed; revision 3 comes from the trade record.
    EXPECT_EQ(sent->body, (std::vector<std::pair<QString, QString>>{{"serial_no", "20150316000009"},
                                                                    {"tr_acdt", "20150316"},
                                                                    {"flowno", "F0009"},
                                                                    {"action", "uncheck"},
                                                                    {"opinion", "账号有误"},
                                                                    {"revision", "3"}}));
    EXPECT_EQ(
        dialogs.log(),
        (QStringList{"question: 您确定要复核退回该交易吗？",
                     "information: 测试复核退回成功！\r\n\r\n流水号：20150316000009，交易状态：待复核"}));
    EXPECT_EQ(host.todoRefreshes.size(), 1u);
    processMessages();
    EXPECT_FALSE(isAlive(form));
}

TEST_F(SpineTest, AReturnNeedsItsReasonAndAnApprovalCarriesAnOptionalOpinion) {
    TTradeSerialInfo info = trade();
    TfrmSpine* form = openSpine(QStringLiteral("910001"), &info);
    dialogs.answers = {lxfw::IdYes};
    // A whitespace-only reason counts as none: nothing is sent and the form stays open.
    dialogs.inputs = {QStringLiteral("   ")};
    form->tbnUnCheck->click();
    EXPECT_EQ(channel.last(QStringLiteral("000020")), nullptr) << "nothing is sent without a reason";
    EXPECT_EQ(dialogs.log().last(), QStringLiteral("information: 退回时必须填写退回原因！"));
    EXPECT_TRUE(isAlive(form));

    channel.succeed(QStringLiteral("000020"), info.SerialNo, QStringLiteral("2"));
    dialogs.answers = {lxfw::IdYes};
    dialogs.inputs = {QStringLiteral("同意")};
    form->tbnCheck->click();
    const SentRequest* sent = channel.last(QStringLiteral("000020"));
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->field(QStringLiteral("opinion")), QStringLiteral("同意"));
}

TEST_F(SpineTest, ARefusedWorkflowCommandKeepsTheFormOpen) {
    TTradeSerialInfo info = trade();
    TfrmSpine* form = openSpine(QStringLiteral("910001"), &info);
    // A refused command leaves the form open and requests no to-do refresh.
    channel.refuse(QStringLiteral("000020"), QStringLiteral("2003"),
                   QStringLiteral("不能复核自己录入的交易"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnCheck->click();
    processMessages();
    EXPECT_TRUE(isAlive(form));
    EXPECT_EQ(dialogs.log().last(),
              QStringLiteral("error: 交易处理失败！ | 错误代码：2003\r\n错误信息：不能复核自己录入的交易"));
    EXPECT_TRUE(host.todoRefreshes.empty());
}

// What a reviewer sees is what takes effect: the entry the refilled form builds (with the code of
// its submission) is held against the stored body and data file; the first difference is named,
// and only the abort and the flow history remain.
TEST_F(SpineTest, AReviewedEntryThatDiffersFromWhatWasStoredCannotBeActedOn) {
    // Form data that puts 6222000011 in edtAccNo; paired with a body naming another account, it
    // yields an acno mismatch.
    const QString shows6222000011 =
        QStringLiteral("<formdata kind=\"1\"><c n=\"edtAccNo\" k=\"edit\" t=\"6222000011\"/></formdata>");
    struct Case {
        const char* what;
        QString saved;
        QString detail;
    };
    // Four mismatches: a body field that differs, a body field the form never sends, a data file
    // row the grid lacks, and a missing data file.
    const Case cases[] = {
        {"the snapshot shows another account than the body",
         QStringLiteral(
             "<root><head/><body><acno>6222000099</acno><cur_code/><file_name>1.dat</file_name></body>") +
             shows6222000011 + QStringLiteral("<datafile name=\"1.dat\">ACNO|CUR_CODE|\n</datafile></root>"),
         QStringLiteral("字段【acno】：窗体显示为“6222000011”，服务器保存为“6222000099”")},
        {"a field the form never sends",
         QStringLiteral(
             "<root><head/><body><acno/><cur_code/><file_name>1.dat</file_name><amount>9</amount></body>"
             "<formdata kind=\"1\"/><datafile name=\"1.dat\">ACNO|CUR_CODE|\n</datafile></root>"),
         QStringLiteral("字段【amount】：窗体显示为（无），服务器保存为“9”")},
        {"a data file row the grid does not show",
         QStringLiteral(
             "<root><head/><body><acno/><cur_code/><file_name>1.dat</file_name></body><formdata kind=\"1\"/>"
             "<datafile name=\"1.dat\">ACNO|CUR_CODE|\n6222000099|01|\n</datafile></root>"),
         QStringLiteral("数据文件第1行：窗体显示为（无），服务器保存为“6222000099|01|”")},
        {"no data file at all",
         QStringLiteral("<root><head/><body><acno/><cur_code/><file_name>1.dat</file_name></body><formdata "
                        "kind=\"1\"/></root>"),
         QStringLiteral("数据文件标题行：窗体显示为“ACNO|CUR_CODE|”，服务器保存为（无）")},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // With ReviewerAbort set to 1, the abort item is expected to stay enabled despite the
        // mismatch.
        gLxSysParam.ReviewerAbort = 1;
        TTradeSerialInfo info = trade(c.saved);
        TfrmSpine* form = openSpine(QStringLiteral("910001"), &info);
        ASSERT_NE(form, nullptr) << c.what;
        EXPECT_EQ(dialogs.log(),
                  QStringList{QStringLiteral("error: 交易内容与服务器保存的不一致，不能处理该交易！ | ") +
                              c.detail})
            << c.what;
        // ReviewMismatch holds the same text as the box detail.
        EXPECT_EQ(form->ReviewMismatch(), c.detail) << c.what;
        for (lxui::ToolbarItem* item : {form->tbnCheck, form->tbnUnCheck})
            EXPECT_FALSE(item->enabled()) << c.what << " " << item->name().toStdString();
        EXPECT_TRUE(form->tbnAbort->enabled()) << c.what << ": the reviewer may still abort it";
        // Even a command reached another way acts on nothing.
        dialogs.clear();
        // Calling the command directly shows exactly one box and sends nothing.
        form->ExecCheckClick();
        EXPECT_EQ(dialogs.log().size(), 1) << c.what;
        EXPECT_TRUE(channel.sent(QStringLiteral("000020")).empty()) << c.what;
    }
}

TEST_F(SpineTest, AnEntryThatMatchesItsStoredRequestOpensWithoutABox) {
    // The stored body from the trade's details is preferred to the saved request's.
    TTradeSerialInfo info =
        trade(QStringLiteral("<root><head/><body/><formdata kind=\"1\">"
                             "<c n=\"edtAccNo\" k=\"edit\" t=\" 6222000011 \"/></formdata></root>"));
    info.StoredKnown = true;
    info.StoredBody = {{QStringLiteral("acno"), QStringLiteral("6222000011")},
                       {QStringLiteral("cur_code"), QString()},
                       {QStringLiteral("file_name"), QStringLiteral("2015031600001.dat")}};
    // A header line with no rows matches a grid that has no rows.
    info.StoredFile = QStringLiteral("ACNO|CUR_CODE|\n");
    TfrmSpine* form = openSpine(QStringLiteral("920001"), &info);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
    EXPECT_TRUE(form->ReviewMismatch().isEmpty());
    EXPECT_TRUE(form->tbnAuditing->enabled());
    EXPECT_FALSE(form->Modified);
}

TEST_F(SpineTest, AnActionOnATradeChangedSinceItWasOpenedRefreshesTheToDoList) {
    TTradeSerialInfo info = trade();
    TfrmSpine* form = openSpine(QStringLiteral("910001"), &info);
    // Error 3004 both shows the refusal and asks the host to refresh the to-do list. The check
    // item is then disabled while the form stays open.
    channel.refuse(QStringLiteral("000020"), QStringLiteral("3004"),
                   QStringLiteral("交易【20150316000009】已被他人处理或修改，请刷新待办事项后重新打开！"));
    dialogs.answers = {lxfw::IdYes};
    form->tbnCheck->click();
    processMessages();
    EXPECT_TRUE(isAlive(form));
    EXPECT_EQ(channel.last(QStringLiteral("000020"))->field(QStringLiteral("revision")), QStringLiteral("3"));
    EXPECT_EQ(dialogs.log().last(),
              QStringLiteral("error: 交易处理失败！ | 错误代码：3004\r\n错误信息：交易【"
                             "20150316000009】已被他人处理或修改，请刷新待办事项后重新打开！"));
    ASSERT_EQ(host.todoRefreshes.size(), 1u);
    EXPECT_FALSE(form->tbnCheck->enabled()) << "the form shows an old version";
}

TEST_F(SpineTest, ColumnSettingsAreStoredPerFormAndNeverShowAlwaysHiddenColumns) {
    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    // The settings dialog offers the four showable columns. Reversing them gives amount, name,
    // account, select; index 0 is colAmount, and index 2 is colAccNo, which is hidden.
    dialogs.columnScript = [](std::vector<lxfw::ColumnChoice>& columns) {
        QStringList offered;
        for (const auto& c : columns)
            offered << c.name;
        EXPECT_EQ(offered, (QStringList{"colSelect", "colAccNo", "colCurrName", "colAmount"}));
        std::reverse(columns.begin(), columns.end());
        columns[0].width = 150;     // colAmount first and wider
        columns[2].visible = false; // colAccNo hidden
        return true;
    };
    form->tbnDisplay->click();
    // Reopening the same function reads the stored settings back.
    TfrmSpine* again = openSpine(QStringLiteral("900002"));
    QStringList shown;
    for (auto* column : again->grdList->shownColumns())
        shown << column->name();
    EXPECT_EQ(shown, (QStringList{"colAmount", "colCurrName", "colSelect"}));
    EXPECT_EQ(again->colAmount->width(), 150);
    EXPECT_FALSE(again->colCurrCode->shown());
}

TEST_F(SpineTest, AColumnWidthDraggedInTheGridIsKeptWhenTheFormCloses) {
    const QString settings = LxGetConfigPath() + QStringLiteral("GridColumns.ini");
    // Closing with untouched columns must not create the settings file.
    openSpine(QStringLiteral("900002"))->tbnClose->click();
    processMessages();
    EXPECT_FALSE(QFileInfo::exists(settings)) << "columns left as they were are not stored";

    TfrmSpine* form = openSpine(QStringLiteral("900002"));
    // The width set here must be restored when the function is reopened.
    form->colAccNo->setWidth(222); // what the grid view does when the person drags the border
    form->tbnClose->click();
    processMessages();
    TfrmSpine* again = openSpine(QStringLiteral("900002"));
    EXPECT_EQ(again->colAccNo->width(), 222);
    EXPECT_TRUE(again->colAccNo->shown());
}

TEST_F(SpineTest, OpeningAnotherFunctionPassesTheRecordAndReleasesIt) {
    struct Opener : TfrmSpine {
        using TfrmSpine::TfrmSpine;
        TTradeSerialInfo record;
        void* CallerRecord() override { return &record; }
        int open(const QString& code) { return OpenFunction(code); }
    };
    TModuleInfo info;
    info.FuncCode = QStringLiteral("900002");
    // Built by hand, with RunCreate and show, so that OpenFunction runs from a live query form.
    auto* opener = new Opener(info, akQuery);
    opener->RunCreate();
    opener->show();
    opener->record = trade();
    // OpenFunction returns 0, the host loads 910001, and the opened form's TradeInfo carries the
    // caller's record.
    EXPECT_EQ(opener->open(QStringLiteral("910001")), 0);
    EXPECT_EQ(host.loadedCodes, std::vector<QString>{QStringLiteral("910001")});
    ASSERT_TRUE(frmSpine);
    EXPECT_EQ(frmSpine->TradeInfo.SerialNo, QStringLiteral("20150316000009"));
}

TEST_F(SpineTest, ARecordThatCannotBePackedOpensNothing) {
    struct Opener : TfrmSpine {
        using TfrmSpine::TfrmSpine;
        TTradeSerialInfo record;
        void* CallerRecord() override { return &record; }
        // PackRecord throws, so OpenFunction returns -1, loads nothing and shows the exception
        // text under the error headline.
        int PackRecord() override { throw std::runtime_error("没有选中的记录"); }
        int open(const QString& code) { return OpenFunction(code); }
    };
    TModuleInfo info;
    info.FuncCode = QStringLiteral("900002");
    auto* opener = new Opener(info, akQuery);
    opener->RunCreate();
    opener->show();
    EXPECT_EQ(opener->open(QStringLiteral("910001")), -1);
    EXPECT_TRUE(host.loadedCodes.empty());
    EXPECT_EQ(dialogs.log(), QStringList{"error: 设置当前记录数据出错！ | 没有选中的记录"});
}
