#pragma once
// The report model that printing builds from a form: what the printer (or print preview)
// lays out on paper.

#include "LxRecords.h"

#include <QDateTime>
#include <QStringList>

namespace lxfw {

struct ReportColumn {
    QString header;
    int width = 80;
    bool rightAligned = false;
};

struct ReportModel {
    enum class Kind { SimpleReport, TradeVoucher };
    Kind kind = Kind::SimpleReport;
    QString title;
    QString funcCode;
    int printParam = 0;
    TFormType formType = ftSimple;
    // Label/value pairs printed above the table, in order ("账    号:", "6222...").
    std::vector<TRepVariable> variables;
    std::vector<ReportColumn> columns;
    std::vector<QStringList> rows; // texts as the grid shows them
    QStringList footer;            // one text per column; empty when the grid has no footer
    // Trade vouchers: the trade's identification.
    QString serialNo;
    QString tradeDate;
    // The printing form's VoucherMarker: "1" marks a reprint ("补打").
    QString voucherMarker;
    // Printed at the foot of every page: when the report was made and by whom ("1001 张三").
    QDateTime printedAt;
    QString printedBy;
};

} // namespace lxfw
