/*
 * Tests the PDF report renderer end to end. voucher() builds a trade-voucher ReportModel with a
 * fixed heading, five variables, four columns, a chosen number of rows and a four-cell footer.
 * Each test passes it to renderReportToPdf and checks the returned flag, the page count, the error
 * text or the file written; reportOrientation is checked on its own against the column set.
 */
#include "QtUiTestSupport.h"

#include "LxQtReport.h"

#include <QFile>
#include <QFileInfo>

using namespace lxqt;

using QtUiReport = QtUiTest;

namespace {

// Row i gets a 16-character account: for i = 7 it is "62220000" followed by "00000007". Every row
// shares one amount and one date, so reports differ only in row count.
lxfw::ReportModel voucher(int rows) {
    lxfw::ReportModel report;
    report.kind = lxfw::ReportModel::Kind::TradeVoucher;
    report.title = QStringLiteral("余额对账回签凭证");
    report.serialNo = QStringLiteral("2024010500012");
    report.tradeDate = QStringLiteral("2024-01-05");
    report.variables = {{QStringLiteral("账    号:"), QStringLiteral("6222000011112222")},
                        {QStringLiteral("户    名:"), QStringLiteral("某某科技有限公司")},
                        {QStringLiteral("对账月份:"), QStringLiteral("2023-12")},
                        {QStringLiteral("对账结果:"), QStringLiteral("相符")},
                        {QStringLiteral("币    种:"), QStringLiteral("人民币")}};
    report.columns = {{QStringLiteral("序号"), 50, false},
                      {QStringLiteral("账号"), 160, false},
                      {QStringLiteral("金额"), 120, true},
                      {QStringLiteral("日期"), 100, false}};
    for (int i = 0; i < rows; ++i)
        report.rows.push_back({QString::number(i + 1),
                               QStringLiteral("62220000%1").arg(i, 8, 10, QLatin1Char('0')),
                               QStringLiteral("1,234.50"), QStringLiteral("2023-12-31")});
    // Four footer cells, matching the four columns; the record count follows rows, so voucher(200)
    // shows 记录数: 200.
    report.footer = {QString(), QStringLiteral("记录数: %1").arg(rows), QStringLiteral("合计: 9,999.00"),
                     QString()};
    report.printedAt = QDateTime(QDate(2024, 1, 5), QTime(9, 30));
    report.printedBy = QStringLiteral("maker1 张三");
    return report;
}

} // namespace

TEST_F(QtUiReport, ASmallReportBecomesAOnePagePdf) {
    const QString path = outputPath(QStringLiteral("QtUiVoucher.pdf"));
    // The file is removed first so that one left by an earlier run cannot pass the size and header
    // checks.
    QFile::remove(path);
    QString error;
    int pages = 0;
    ASSERT_TRUE(renderReportToPdf(voucher(5), path, &error, &pages)) << error.toStdString();
    EXPECT_EQ(pages, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GT(file.size(), 1000);
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

TEST_F(QtUiReport, LongReportsRunOverPagesAndWideOnesTurnLandscape) {
    int pages = 0;
    ASSERT_TRUE(
        renderReportToPdf(voucher(200), outputPath(QStringLiteral("QtUiLongReport.pdf")), nullptr, &pages));
    EXPECT_GT(pages, 3);
    int pagesWithoutFooter = 0;
    lxfw::ReportModel plain = voucher(200);
    // Same 200 rows, but with no footer and as a SimpleReport; the test only requires that it need
    // no more pages than the voucher.
    plain.footer.clear();
    plain.kind = lxfw::ReportModel::Kind::SimpleReport;
    ASSERT_TRUE(renderReportToPdf(plain, outputPath(QStringLiteral("QtUiPlainReport.pdf")), nullptr,
                                  &pagesWithoutFooter));
    EXPECT_LE(pagesWithoutFooter, pages);

    lxfw::ReportModel wide = voucher(1);
    // The four voucher columns total 50+160+120+100 = 430 and stay portrait. Eight more 120-wide
    // columns bring the total to 1390, which must turn the page to landscape.
    EXPECT_EQ(reportOrientation(wide), QPageLayout::Portrait);
    for (int i = 0; i < 8; ++i)
        wide.columns.push_back({QStringLiteral("列%1").arg(i), 120, false});
    EXPECT_EQ(reportOrientation(wide), QPageLayout::Landscape);

    lxfw::ReportModel headingOnly = voucher(0);
    headingOnly.columns.clear();
    headingOnly.footer.clear();
    // pages is reused and overwritten here. Zero rows, no columns and no footer must still give
    // one page holding the heading.
    ASSERT_TRUE(
        renderReportToPdf(headingOnly, outputPath(QStringLiteral("QtUiHeadingOnly.pdf")), nullptr, &pages));
    EXPECT_EQ(pages, 1);
}

TEST_F(QtUiReport, AnUnwritablePathIsReported) {
    QString error;
    // The page-count argument is omitted; only the false result and a non-empty message are
    // checked.
    EXPECT_FALSE(renderReportToPdf(voucher(1), QStringLiteral("/nonexistent-dir/x.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}
