#pragma once
// Printing of report models (simple reports and trade vouchers): a print preview from which the
// person prints or saves a PDF, and a PDF writer without any dialog.

#include "LxQtUi_export.h"

#include "LxServices.h"

#include <QPageLayout>

class QPagedPaintDevice;

namespace lxqt {

// The orientation that fits the report's columns (landscape when they are wider than a
// portrait A4 page).
LXQTUI_EXPORT QPageLayout::Orientation reportOrientation(const lxfw::ReportModel& report);

// Lays the report out on the pages of `device` (a printer or a PDF writer): title, the trade's
// identification on vouchers, the label/value lines, the table of columns and rows with its
// header repeated on each page, the footer row, and "第 n 页 共 m 页" on every page.
// Returns the number of pages, 0 when the device cannot be painted on.
LXQTUI_EXPORT int paintReport(const lxfw::ReportModel& report, QPagedPaintDevice* device);

// Writes the report as a PDF file (A4, orientation by reportOrientation). On failure returns
// false and fills `error`.
LXQTUI_EXPORT bool renderReportToPdf(const lxfw::ReportModel& report, const QString& path,
                                     QString* error = nullptr, int* pages = nullptr);

class LXQTUI_EXPORT QtReportPrinter : public lxfw::ReportPrinter {
public:
    // Opens the print preview; the person prints or saves as PDF from there.
    int print(const lxfw::ReportModel& report, QString& text, QString& detail) override;
};

} // namespace lxqt
