// A reply document from a server: parsed, its rows read, filled into a grid with a code table,
// footers summed, and the form-data restore run on it as a saved request.
#include <LxForm.h>
#include <LxFramework.h>
#include <LxGrid.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {
// The form is built once. Its grid's field names tie the columns to fields of the reply. The count
// and sum footers give footerText something to compute.
struct Sample : lxui::Form {
    Sample() : lxui::Form(QStringLiteral("frmFuzz")) {
        edit = add<lxui::Edit>(QStringLiteral("edtAccNo"));
        amount = add<lxui::NumberEdit>(QStringLiteral("edtAmount"));
        grid = add<lxui::Grid>(QStringLiteral("grdList"));
        grid->addColumn(QStringLiteral("colAccNo"), lxui::ColumnKind::Text, QStringLiteral("账号"))
            ->setFieldName(QStringLiteral("acno"))
            .setFooter(lxui::FooterKind::Count, QStringLiteral("记录数:"));
        grid->addColumn(QStringLiteral("colAmount"), lxui::ColumnKind::Number, QStringLiteral("金额"))
            ->setFieldName(QStringLiteral("amount "))
            .setFormatMask(QStringLiteral(",0.00"))
            .setFooter(lxui::FooterKind::Sum, QString(), QStringLiteral(",0.00"));
        grid->addColumn(QStringLiteral("colDate"), lxui::ColumnKind::Date, QStringLiteral("日期"))
            ->setFieldName(QStringLiteral("tr_acdt"));
        // The currency column names code table "12", which the static initializer fills with one
        // entry before the form is built.
        grid->addColumn(QStringLiteral("colCurr"), lxui::ColumnKind::Text, QStringLiteral("币种"))
            ->setFieldName(QStringLiteral("cur_code"))
            .setFieldKeyValue(QStringLiteral("12"));
    }
    lxui::Edit* edit;
    lxui::NumberEdit* amount;
    lxui::Grid* grid;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The code table and the form are created on the first input only, and the same form then
    // serves every later input.
    static Sample* form = [] {
        lxfw::Session::instance().codeTables[QStringLiteral("12")] = {
            {QStringLiteral("01"), QStringLiteral("人民币")}};
        return new Sample;
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TLxXMLDoc doc;
    QString error;
    if (doc.loadXml(bytes, error)) {
        TLxStrQuery rows;
        rows.assign(doc);
        // Query rows are counted from 1, while the grid rows below are counted from 0. Both loops
        // stop at 50 rows, which keeps each input quick.
        for (int row = 1; row <= rows.RowCount() && row < 50; ++row)
            (void)rows.GetFieldValue(QStringLiteral("ACNO"), row);
        lxfw::fillGrid(*form->grid, rows);
        for (int column = 0; column < form->grid->columnCount(); ++column)
            (void)form->grid->footerText(form->grid->column(column));
        // `whole` is reused for every row. rowUtf8 refills it each time, and the program traps if
        // any entry differs from the cell read on its own.
        std::vector<std::string_view> whole;
        for (int row = 0; row < form->grid->rowCount() && row < 50; ++row) {
            (void)form->grid->displayText(form->grid->column(1), row);
            // A whole row reads as its cells one by one.
            form->grid->rowUtf8(row, whole);
            for (int column = 0; column < form->grid->columnCount(); ++column)
                if (whole[column] != form->grid->cellUtf8(form->grid->column(column), row)) __builtin_trap();
        }
    }
    QString detail;
    // The restore runs on every input, even ones loadXml refused, so malformed text also reaches
    // it. The amount edit is then read in whatever state the restore left it.
    LxLoadFormDataFromXML(form, QString::fromUtf8(bytes), detail);
    (void)form->amount->isNumber();
    (void)form->amount->displayText();
    return 0;
}
