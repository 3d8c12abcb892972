/*
 * Lays a report model out in units of 1/96 inch and paints it page by page on any paged device,
 * and both the PDF writer and the print preview go through paintReport. A ReportLayout is built
 * for each paint. Its constructor measures the fonts, shares the page width among the columns and
 * splits the rows into page ranges. paint then draws one page from those ranges. paintReport
 * scales the painter so layout units map onto the device's logical resolution, and
 * reportOrientation uses the same column-width rule to choose portrait or landscape A4.
 */
#include "LxQtReport.h"

#include "LxQtApplication.h"
#include "LxQtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <algorithm>
#include <cmath>

namespace lxqt {

namespace {

// Layout works in pixels of 1/96 inch, whatever the device's resolution.
constexpr double kUnitsPerInch = 96.0;
// Printable width of portrait A4 with 15 mm margins on both sides, in layout units: 180 mm is
// about 7.09 in, so about 680 units. reportOrientation compares the summed column widths against
// it.
constexpr double kPortraitWidth = 210.0 / 25.4 * kUnitsPerInch - 2 * 15.0 / 25.4 * kUnitsPerInch;

// Starts from the application font so the report keeps its family, and sets the size in pixels,
// which after the painter's scaling means layout units.
QFont reportFont(int pixels, bool bold = false) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Keeps a reference to the report, so the model must outlive the layout; all geometry is in layout
// units with the origin at the top-left of the printable area.
class ReportLayout {
public:
    ReportLayout(const lxfw::ReportModel& report, double width, double height)
        : report_(report), width_(width), height_(height), title_(reportFont(20, true)),
          body_(reportFont(12)), bold_(reportFont(12, true)), small_(reportFont(10)) {
        const QFontMetricsF body(body_);
        // One font height plus 8 units of padding, rounded up: a 15.2-unit font height gives rows
        // of 24.
        rowHeight_ = std::ceil(body.height() + 8);
        pageNumberHeight_ = std::ceil(QFontMetricsF(small_).height() + 10);
        // Column widths in proportion to the grid's, filling the page width.
        double total = 0;
        // Each column counts at least 10 units, so a zero or negative width still gets a share:
        // widths 100 and 0 on a 680-unit page give about 618 and 62.
        for (const auto& column : report_.columns)
            total += std::max(column.width, 10);
        for (const auto& column : report_.columns)
            widths_.push_back(total > 0 ? std::max(column.width, 10) * width_ / total : 0);
        // Must run last, because pagination divides the page by the row and page-number heights
        // measured above.
        paginate();
    }

    int pages() const { return static_cast<int>(pageRows_.size()); }

    // Draws page `page`, which must be below pages(). Only page 0 carries the heading, and every
    // page with columns restarts the table with the header row. The footer row goes on the last
    // page, where paginate left room for it.
    void paint(QPainter& p, int page) const {
        double y = 0;
        if (page == 0) y = paintHeading(p);
        // A half-open range of row indexes, so an empty page has first == last.
        const auto [first, last] = pageRows_[page];
        if (!report_.columns.empty()) {
            y = paintRow(p, y, headers(), bold_, QColor(0xe8, 0xe8, 0xe8), true);
            for (int row = first; row < last; ++row)
                y = paintRow(p, y, report_.rows[row], body_, Qt::white, false);
            if (page == pages() - 1 && hasFooter())
                y = paintRow(p, y, report_.footer, bold_, QColor(0xf4, 0xf4, 0xf4), false);
        }
        p.setFont(small_);
        p.setPen(Qt::black);
        // A band at the bottom of every page; the page count, print date and operator share it,
        // centred, left and right.
        const QRectF foot(0, height_ - pageNumberHeight_, width_, pageNumberHeight_);
        p.drawText(foot, Qt::AlignCenter, QStringLiteral("第 %1 页 共 %2 页").arg(page + 1).arg(pages()));
        if (report_.printedAt.isValid())
            p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("打印日期：%1")
                           .arg(report_.printedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
        if (!report_.printedBy.isEmpty())
            p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("操作员：%1").arg(report_.printedBy));
    }

private:
    // A footer row counts only if at least one of its cells has text; an all-empty footer is
    // neither drawn nor given room.
    bool hasFooter() const {
        return std::any_of(report_.footer.begin(), report_.footer.end(),
                           [](const QString& t) { return !t.isEmpty(); });
    }

    QStringList headers() const {
        QStringList result;
        for (const auto& column : report_.columns)
            result << column.header;
        return result;
    }

    bool voucher() const { return report_.kind == lxfw::ReportModel::Kind::TradeVoucher; }

    // Must match the height paintHeading uses, because paginate reserves it on the first page
    // before anything is drawn. That is the title plus 12, a line for the voucher identification,
    // a line per pair of variables, and then 10 units of spacing, or 4 without variables.
    double headingHeight() const {
        double h = QFontMetricsF(title_).height() + 12;
        if (voucher() && (!report_.serialNo.isEmpty() || !report_.tradeDate.isEmpty())) h += rowHeight_;
        h += variableLines() * rowHeight_;
        return h + (report_.variables.empty() ? 4 : 10);
    }

    // Two variables to a line, rounded up: 5 variables take 3 lines, and none take 0.
    int variableLines() const { return static_cast<int>((report_.variables.size() + 1) / 2); }

    double paintHeading(QPainter& p) const {
        p.setPen(Qt::black);
        p.setFont(title_);
        const double titleHeight = QFontMetricsF(title_).height();
        p.drawText(QRectF(0, 0, width_, titleHeight), Qt::AlignCenter, report_.title);
        double y = titleHeight + 12;
        p.setFont(body_);
        // A voucher printed again says so beside its title.
        if (voucher() && report_.voucherMarker == QLatin1String("1"))
            p.drawText(QRectF(0, 0, width_, titleHeight), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("补打"));
        if (voucher() && (!report_.serialNo.isEmpty() || !report_.tradeDate.isEmpty())) {
            const QRectF line(0, y, width_, rowHeight_);
            if (!report_.serialNo.isEmpty())
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("交易流水号: %1").arg(report_.serialNo));
            if (!report_.tradeDate.isEmpty())
                p.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("交易日期: %1").arg(report_.tradeDate));
            y += rowHeight_;
        }
        // Label/value pairs, two to a line; vouchers draw them as a ruled table.
        const QFontMetricsF metrics(body_);
        double labelWidth = 0;
        for (const auto& variable : report_.variables)
            labelWidth = std::max(labelWidth, metrics.horizontalAdvance(variable.Name));
        // The label column is as wide as the widest name plus 8, but never more than a quarter of
        // the page; longer names are elided.
        labelWidth = std::min(labelWidth + 8, width_ / 4);
        const double half = width_ / 2;
        const double top = y;
        for (size_t i = 0; i < report_.variables.size(); ++i) {
            const double x = (i % 2) * half;
            const double lineY = top + static_cast<double>(i / 2) * rowHeight_;
            const auto& variable = report_.variables[i];
            p.drawText(QRectF(x + 4, lineY, labelWidth, rowHeight_), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(variable.Name, Qt::ElideRight, labelWidth));
            // The value fills the rest of its half, less the 4-unit lead and 4 units of gap.
            const double valueWidth = half - labelWidth - 8;
            p.drawText(QRectF(x + 4 + labelWidth, lineY, valueWidth, rowHeight_),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(variable.Value, Qt::ElideRight, valueWidth));
        }
        // Advances past every line, including a half-empty last one when the count is odd.
        y = top + variableLines() * rowHeight_;
        if (voucher() && !report_.variables.empty()) {
            p.setPen(QPen(Qt::black, 0.8));
            // variableLines()+1 horizontal rules close the top and bottom of every line, and the
            // five vertical rules frame each half and split its label from its value.
            for (int line = 0; line <= variableLines(); ++line)
                p.drawLine(QPointF(0, top + line * rowHeight_), QPointF(width_, top + line * rowHeight_));
            for (double x : {0.0, labelWidth + 2, half, half + labelWidth + 2, width_})
                p.drawLine(QPointF(x, top), QPointF(x, y));
        }
        return y + (report_.variables.empty() ? 4 : 10);
    }

    // Draws one row across all columns starting at y and returns the y below it. Missing texts,
    // from a list shorter than the columns, leave blank cells. Text is elided to the cell less 4
    // units on each side. Header cells are centred, others follow their column's alignment.
    double paintRow(QPainter& p, double y, const QStringList& texts, const QFont& font, const QColor& fill,
                    bool header) const {
        p.setFont(font);
        const QFontMetricsF metrics(font);
        double x = 0;
        for (size_t c = 0; c < widths_.size(); ++c) {
            const QRectF cell(x, y, widths_[c], rowHeight_);
            p.fillRect(cell, fill);
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), 0.6));
            p.drawRect(cell);
            p.setPen(Qt::black);
            const QString text =
                static_cast<qsizetype>(c) < texts.size() ? texts[static_cast<qsizetype>(c)] : QString();
            Qt::Alignment alignment = Qt::AlignVCenter;
            alignment |= header ? Qt::AlignHCenter
                                : (report_.columns[c].rightAligned ? Qt::AlignRight : Qt::AlignLeft);
            const QRectF inner = cell.adjusted(4, 0, -4, 0);
            p.drawText(inner, static_cast<int>(alignment),
                       metrics.elidedText(text, Qt::ElideRight, inner.width()));
            x += widths_[c];
        }
        return y + rowHeight_;
    }

    // Splits the rows into [first, last) ranges, one per page. The first page starts below the
    // heading, later ones at the top, and each page gives one row height to the repeated header.
    // Paging stops once all rows are placed and, when there is a footer, the last page has a spare
    // row for it; otherwise a further page, possibly with no rows, carries the footer. Example:
    // usable 1000, heading 200, row 24 gives room 776, so 32 rows fit on page one.
    void paginate() {
        const int rowCount = static_cast<int>(report_.rows.size());
        if (report_.columns.empty()) { // a voucher without a table: the heading alone
            pageRows_.push_back({0, 0});
            return;
        }
        const bool footer = hasFooter();
        const double usable = height_ - pageNumberHeight_;
        double top = headingHeight();
        int next = 0;
        // Every pass after the first has top 0 and so at least one fitting row, so next advances
        // or the footer gets its row, and the loop ends.
        while (true) {
            const double room = usable - top - rowHeight_; // below the header row
            int fits = std::max(0, static_cast<int>(std::floor(room / rowHeight_)));
            if (fits == 0 && top == 0) fits = 1; // a tiny page still shows a row
            const int last = std::min(rowCount, next + fits);
            pageRows_.push_back({next, last});
            const int used = last - next;
            next = last;
            if (next >= rowCount && (!footer || fits - used >= 1)) break;
            top = 0;
        }
    }

    const lxfw::ReportModel& report_;
    double width_;
    double height_;
    QFont title_, body_, bold_, small_;
    double rowHeight_ = 20;
    double pageNumberHeight_ = 16;
    std::vector<double> widths_;
    std::vector<std::pair<int, int>> pageRows_;
};

} // namespace

// Uses the same at-least-10 rule as the layout. Landscape is chosen only when the columns exceed
// the portrait width by more than 15 % (about 782 units): 790 gives landscape, 770 portrait.
QPageLayout::Orientation reportOrientation(const lxfw::ReportModel& report) {
    double total = 0;
    for (const auto& column : report.columns)
        total += std::max(column.width, 10);
    return total > kPortraitWidth * 1.15 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// Returns 0 without painting when device is null or the painter cannot begin on it. The painter is
// scaled by logical DPI / 96 on each axis, so the layout's page is the device size divided by the
// same factors: at 300 dpi, 2126 device pixels become about 680 units.
int paintReport(const lxfw::ReportModel& report, QPagedPaintDevice* device) {
    QPainter painter;
    if (!device || !painter.begin(device)) return 0;
    const double scale = device->logicalDpiX() / kUnitsPerInch;
    painter.scale(scale, device->logicalDpiY() / kUnitsPerInch);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ReportLayout layout(report, device->width() / scale,
                              device->height() / (device->logicalDpiY() / kUnitsPerInch));
    for (int page = 0; page < layout.pages(); ++page) {
        // A new page goes between pages, never before the first, since the device starts with one.
        if (page > 0) device->newPage();
        layout.paint(painter, page);
    }
    painter.end();
    return layout.pages();
}

// Sets up A4 with 15 mm margins at 300 dpi, so paintReport sees only the printable area. A page
// count of 0, which paintReport returns when it cannot paint, is reported as failure. `pages` is
// filled even on failure.
bool renderReportToPdf(const lxfw::ReportModel& report, const QString& path, QString* error, int* pages) {
    QPdfWriter writer(path);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Lx cash-management client"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), reportOrientation(report),
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    const int count = paintReport(report, &writer);
    if (pages) *pages = count;
    if (count == 0) {
        if (error) *error = QStringLiteral("无法写入文件 %1").arg(path);
        return false;
    }
    return true;
}

// Without a QApplication (no GUI), returns -1 with the message in text and detail. Otherwise it
// runs the modal preview and returns 0 whatever the person does there. The preview repaints
// through paintReport on the printer it passes in whenever it needs pages.
int QtReportPrinter::print(const lxfw::ReportModel& report, QString& text, QString& detail) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        text = QStringLiteral("打印失败");
        detail = QStringLiteral("没有图形界面，无法打开打印预览");
        return -1;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), reportOrientation(report),
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QPrintPreviewDialog preview(&printer, dialogParent());
    preview.setWindowTitle(report.title.isEmpty() ? QStringLiteral("打印预览")
                                                  : QStringLiteral("打印预览 - %1").arg(report.title));
    preview.resize(900, 700);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&report](QPrinter* target) { paintReport(report, target); });
    // The preview's own toolbar, when found, gets an extra save-as-PDF action. The lambdas capture
    // report and preview by reference, and both live until preview.exec() returns at the end of
    // this function.
    if (auto* toolbar = preview.findChild<QToolBar*>()) {
        toolbar->addSeparator();
        QAction* pdf = toolbar->addAction(QStringLiteral("保存为PDF"));
        QObject::connect(pdf, &QAction::triggered, &preview, [&report, &preview] {
            const QString suggested =
                (report.title.isEmpty() ? QStringLiteral("报表") : report.title) + ".pdf";
            const QString path = QFileDialog::getSaveFileName(&preview, QStringLiteral("保存为PDF"),
                                                              suggested, QStringLiteral("PDF 文件 (*.pdf)"));
            // A cancelled file dialog gives an empty path, and nothing is written.
            if (path.isEmpty()) return;
            QString error;
            if (!renderReportToPdf(report, path, &error))
                MessageDialog(MessageDialog::Kind::Error, QStringLiteral("保存PDF文件失败。"), error, false,
                              &preview)
                    .exec();
        });
    }
    preview.exec();
    return 0;
}

} // namespace lxqt
