// What a bulk review shows of a trade and which to-do trades it takes together.
#include "SpineTestSupport.h"

#include <LxBulkReview.h>
#include <LxTestkit.h>

using namespace lxtest;

namespace {

// Uses the shared environment unchanged.
class BulkReviewTest : public LxTestEnvironment {};

// Builds a to-do entry with only the serial number, function code, status and name filled in; the
// checks below depend on these fields.
TTradeSerialInfo waiting(const char* funcCode, const char* status, const char* serial = "20260511000001") {
    TTradeSerialInfo trade;
    trade.SerialNo = QString::fromLatin1(serial);
    trade.FuncCode = QString::fromLatin1(funcCode);
    trade.JnlStat = QString::fromLatin1(status);
    trade.TradeName = QStringLiteral("测试批量交易");
    return trade;
}

} // namespace

TEST_F(BulkReviewTest, TheSummaryIsReadFromTheStoredBodyAndDataFile) {
    loginAs(false);
    addCodes(QStringLiteral("12"), {{QStringLiteral("01"), QStringLiteral("人民币")}});
    // "#12" looks values up in code table 12, and "0=…|1=…" maps values to texts. Names starting
    // with "@" read the data file: "@lines" counts its data lines, and other names list a column's
    // values. The 888001 row belongs to another trade, so it is left out of the 8 results.
    const lxfw::SummaryField fields[] = {
        {"999001", "账号", "acno", nullptr},        {"999001", "币种", "cur", "#12"},
        {"999001", "未知币种", "other_cur", "#12"}, {"999001", "结果", "istrue", "0=相符|1=不符"},
        {"999001", "空", "missing", nullptr},       {"999001", "笔数", "@lines", nullptr},
        {"999001", "账号列表", "@acno", nullptr},   {"999001", "操作", "@OPER_FLAG", "0=新增|1=删除"},
        {"888001", "别的交易", "acno", nullptr},
    };
    TTradeSerialInfo trade;
    trade.TradeCode = QStringLiteral("999001");
    trade.StoredKnown = true;
    trade.StoredBody = {{QStringLiteral("acno"), QStringLiteral("6222")},
                        {QStringLiteral("cur"), QStringLiteral("01")},
                        {QStringLiteral("other_cur"), QStringLiteral("99")},
                        {QStringLiteral("istrue"), QStringLiteral("1")},
                        {QStringLiteral("acno"), QStringLiteral("second value is not read")}};
    // Column names are matched without regard to case; values are listed once, in file order.
    trade.StoredFile = QStringLiteral("OPER_FLAG|ACNO|\n0|6222|\n1|6333|\n0|6222|\n");
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("账号"), QStringLiteral("6222")},
        {QStringLiteral("币种"), QStringLiteral("人民币")},
        {QStringLiteral("未知币种"), QStringLiteral("99")},
        {QStringLiteral("结果"), QStringLiteral("不符")},
        {QStringLiteral("空"), QString()},
        {QStringLiteral("笔数"), QStringLiteral("3")},
        {QStringLiteral("账号列表"), QStringLiteral("6222、6333")},
        {QStringLiteral("操作"), QStringLiteral("新增、删除")}};
    EXPECT_EQ(lxfw::summarizeTrade(fields, std::size(fields), trade), expected);

    // Without the trade's details the saved request is what the server stored.
    TTradeSerialInfo saved;
    saved.TradeCode = QStringLiteral("999001");
    saved.SavedRequest = QStringLiteral("<root><head/><body><acno>7777</acno></body>"
                                        "<datafile name=\"a.dat\">ACNO|\n7777|\n</datafile></root>");
    // The saved request's body and <datafile> take the place of the stored body and file: one data
    // line gives a count of 1 and an account list of 7777.
    const auto fromSaved = lxfw::summarizeTrade(fields, std::size(fields), saved);
    ASSERT_EQ(fromSaved.size(), expected.size());
    EXPECT_EQ(fromSaved[0].second, QStringLiteral("7777"));
    EXPECT_EQ(fromSaved[5].second, QStringLiteral("1"));
    EXPECT_EQ(fromSaved[6].second, QStringLiteral("7777"));

    // A long batch names its first ten accounts and counts them all.
    QString file = QStringLiteral("OPER_FLAG|ACNO|\n");
    // 12 accounts appear twice each, so there are 24 lines. The list names the first ten distinct
    // accounts and then the count of all twelve.
    for (int i = 1; i <= 12; ++i)
        file += QStringLiteral("0|%1|\n0|%1|\n").arg(i);
    trade.StoredFile = file;
    const auto longBatch = lxfw::summarizeTrade(fields, std::size(fields), trade);
    EXPECT_EQ(longBatch[5].second, QStringLiteral("24"));
    EXPECT_EQ(longBatch[6].second, QStringLiteral("1、2、3、4、5、6、7、8、9、10 等12个"));
}

TEST_F(BulkReviewTest, OnlyTradesWaitingForTheSameReviewGoTogether) {
    struct Case {
        std::vector<TTradeSerialInfo> trades;
        QString why;
    };
    // An empty selection is refused. Trades that all wait for review (status 1), or a lone trade
    // waiting for approval (status 2), pass with an empty reason. Mixing the two statuses is
    // refused.
    const Case cases[] = {
        {{}, QStringLiteral("请先在待办事项中选择需要批量处理的交易！")},
        {{waiting("919001", "1"), waiting("919001", "1", "20260511000002")}, QString()},
        {{waiting("929001", "2")}, QString()},
        {{waiting("919001", "1"), waiting("929001", "2")},
         QStringLiteral("所选交易有的待复核、有的待审批，请只选择等待同一环节的交易！")},
        // The maker's own steps on waiting or returned trades are no review.
        {{waiting("919001", "1"), waiting("999001U", "1", "20260511000009")},
         QStringLiteral("交易【20260511000009】（测试批量交易）不是待复核或待审批的交易，不能批量处理！")},
        {{waiting("999001E", "3")},
         QStringLiteral("交易【20260511000001】（测试批量交易）不是待复核或待审批的交易，不能批量处理！")},
    };
    // An empty result means the selection may be processed in bulk.
    for (const Case& c : cases)
        EXPECT_EQ(lxfw::TLxBulkReview::checkSelection(c.trades), c.why);
}

// The verification runs the review form's own check on a form that is loaded, never docked and
// released again; whatever stops it is the trade's problem, never a box.
TEST_F(SpineTest, ATradeIsVerifiedByItsReviewFormWithoutShowingIt) {
    // The form shows account 6222000011 while the tampered saved body holds 6222000099, and that
    // mismatch is the reported problem.
    const QString shows6222000011 =
        QStringLiteral("<formdata kind=\"1\"><c n=\"edtAccNo\" k=\"edit\" t=\"6222000011\"/></formdata>");
    using State = lxfw::TradeVerification::State;
    struct Case {
        const char* what;
        const char* funcCode;
        const char* status;
        bool detailsRefused;
        QString saved;
        State state;
        QString problem;
    };
    const Case cases[] = {
        {"verified", "910001", "1", false, emptyEntry(), State::Verified, QString()},
        {"tampered", "910001", "1", false,
         QStringLiteral(
             "<root><head/><body><acno>6222000099</acno><cur_code/><file_name>1.dat</file_name></body>") +
             shows6222000011 + QStringLiteral("<datafile name=\"1.dat\">ACNO|CUR_CODE|\n</datafile></root>"),
         State::Tampered, QStringLiteral("字段【acno】：窗体显示为“6222000011”，服务器保存为“6222000099”")},
        {"the form cannot start", "900004", "1", false, emptyEntry(), State::Failed,
         QStringLiteral("启动查询失败")},
        {"no package serves it", "990001", "1", false, emptyEntry(), State::Failed,
         QStringLiteral("没有可以打开功能【990001】的功能包！")},
        {"the form is the checker's, the trade waits for approval", "910001", "2", false, emptyEntry(),
         State::Failed, QStringLiteral("交易【20150316000009】不在复核或审批环节！")},
        {"the details cannot be read", "910001", "1", true, emptyEntry(), State::Failed,
         QStringLiteral("交易处理失败！\n错误代码：3001\r\n错误信息：交易不存在")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh services, so scripted replies, boxes and docked forms from
        // one case cannot affect the next.
        TearDown();
        SetUp();
        // A refusal of 000011 makes the details unreadable; otherwise 000011 answers with the
        // case's saved request and revision 7.
        if (c.detailsRefused)
            channel.refuse(QStringLiteral("000011"), QStringLiteral("3001"), QStringLiteral("交易不存在"));
        else
            channel.on(QStringLiteral("000011")).body = {{QStringLiteral("saved_request"), c.saved},
                                                         {QStringLiteral("revision"), QStringLiteral("7")}};
        TTradeSerialInfo todo = trade(QString());
        todo.FuncCode = QString::fromLatin1(c.funcCode);
        todo.JnlStat = QString::fromLatin1(c.status);
        // The number of forms before the run is remembered so that, after messages are processed,
        // the loaded form can be shown to be gone.
        const size_t forms = lxui::Application::instance().forms().size();
        const lxfw::TradeVerification result = lxfw::verifyTrade(todo);
        EXPECT_EQ(result.state, c.state);
        EXPECT_EQ(result.problem, c.problem);
        if (!c.detailsRefused) {
            // The revision comes from the scripted 000011 reply, so the result carries the
            // revision that was checked.
            EXPECT_EQ(result.trade.Revision, QStringLiteral("7")) << "the revision verified";
        }
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
        EXPECT_TRUE(host.docked.empty());
        processMessages();
        EXPECT_EQ(lxui::Application::instance().forms().size(), forms) << "the form was released";
    }
}
