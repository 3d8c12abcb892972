// What a bulk review shows of a trade and which to-do trades it takes together.
#include <LxBulkReview.h>
#include <LxTestkit.h>

using namespace lxtest;

namespace {

class BulkReviewTest : public LxTestEnvironment {};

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
    const auto fromSaved = lxfw::summarizeTrade(fields, std::size(fields), saved);
    ASSERT_EQ(fromSaved.size(), expected.size());
    EXPECT_EQ(fromSaved[0].second, QStringLiteral("7777"));
    EXPECT_EQ(fromSaved[5].second, QStringLiteral("1"));
    EXPECT_EQ(fromSaved[6].second, QStringLiteral("7777"));
}

TEST_F(BulkReviewTest, OnlyTradesWaitingForTheSameReviewGoTogether) {
    struct Case {
        std::vector<TTradeSerialInfo> trades;
        QString why;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(lxfw::TLxBulkReview::checkSelection(c.trades), c.why);
}
