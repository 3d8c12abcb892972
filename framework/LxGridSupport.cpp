// Grid column settings, export to Excel/CSV and report models for printing.

#include "LxFramework.h"
#include "LxVoucher.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <xlsxwriter.h>

using namespace lxui;

namespace {

// Rebuilt on each call from LxGetConfigPath, so a change of configuration folder is followed. No
// separator is put between folder and file name.
QString columnSettingsFile() {
    return LxGetConfigPath() + QStringLiteral("GridColumns.ini");
}

// Key of one grid in the settings map: form "F1" with grid "grdMain" gives "F1/grdMain".
QString settingsKey(const QString& formKey, const QString& gridName) {
    return formKey + QLatin1Char('/') + gridName;
}

// One line per grid: "FormKey/grid=colA:1:80,colB:0:120" (display order, shown flag, width).
// Read once per settings file and kept: every form that opens consults it.
struct ColumnSettingsCache {
    QString folder; // the configuration folder the settings were read from
    // Maps each grid key to its column list text, as found after the first '=' of its line.
    std::map<QString, QString> settings;
};

// A function-local static, so there is one cache for the process, created on first use and shared
// by reads and writes.
ColumnSettingsCache& columnSettingsCache() {
    static ColumnSettingsCache cache;
    return cache;
}

// Returns the cached map while the configuration folder is the one last read. Otherwise it rereads
// the file for the new folder. A file that cannot be opened leaves an empty map for that folder.
const std::map<QString, QString>& readColumnSettings() {
    ColumnSettingsCache& cache = columnSettingsCache();
    const QString folder = LxGetConfigPath();
    if (cache.folder == folder) return cache.settings;
    // The folder is recorded before the file is opened, so a failed open is not retried until the
    // folder changes or a write succeeds.
    cache.folder = folder;
    cache.settings.clear();
    QFile file(columnSettingsFile());
    if (!file.open(QIODevice::ReadOnly)) return cache.settings;
    // Lines are split on LF, and trimmed() drops a trailing CR. A line with no '=', or starting
    // with '=', is skipped. A value may itself hold '='. A repeated key keeps its last value.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) cache.settings[line.left(eq)] = line.mid(eq + 1);
    }
    return cache.settings;
}

// Writes every entry as key=value in the map's sorted key order. This goes through QSaveFile, so
// the old file is replaced only when commit succeeds.
bool writeColumnSettings(const std::map<QString, QString>& settings) {
    QByteArray bytes;
    for (const auto& [key, value] : settings)
        bytes += (key + QLatin1Char('=') + value).toUtf8() + '\n';
    LxCreateDirectory(LxGetConfigPath());
    QSaveFile file(columnSettingsFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return false;
    // The cache takes the written map only after a successful commit, so a failed write leaves
    // both file and cache as they were.
    columnSettingsCache() = {LxGetConfigPath(), settings};
    return true;
}

// Each column that is found moves to the next position, so the stored order becomes the display
// order. An unknown name is skipped without using a position. For "b:0:120,a:1:0", b goes to 0,
// hidden, width 120. Then a goes to 1, shown, and keeps its width because 0 is not positive. An
// item with no flag leaves visibility unchanged.
void applyColumnSettings(Grid* grid, const QString& value) {
    int position = 0;
    for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        GridColumn* column = grid->column(parts.value(0));
        if (!column) continue; // a column that no longer exists
        grid->moveColumn(column->index(), position++);
        if (parts.size() > 1) column->setVisible(parts[1] == QStringLiteral("1"));
        if (parts.size() > 2 && parts[2].toInt() > 0) column->setWidth(parts[2].toInt());
    }
}

// Writes the text applyColumnSettings reads, covering every column in current order with hidden
// ones included, e.g. "a:1:80,b:0:120".
QString describeColumns(Grid* grid) {
    QStringList items;
    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumn* column = grid->column(i);
        items << QStringLiteral("%1:%2:%3")
                     .arg(column->name())
                     .arg(column->visible() ? 1 : 0)
                     .arg(column->width());
    }
    return items.join(QLatin1Char(','));
}

} // namespace

// Applies the stored layout of this form's grid when there is one. Returns -1 only for a null
// grid, and 0 whether or not a layout was stored.
int LxLoadGridColumnDefaultSet(const QString& formKey, const QString& gridName, Grid* grid) {
    if (!grid) return -1;
    const auto& settings = readColumnSettings();
    if (settings.empty()) return 0; // nothing stored yet: no key to make
    auto it = settings.find(settingsKey(formKey, gridName));
    if (it != settings.end()) applyColumnSettings(grid, it->second);
    return 0;
}

// Offers the grid's columns to the dialog in current order and applies what the user chose. The
// result is then saved as the grid's stored layout. Returns -1 when the grid or the dialogs
// service is missing. Returns 0 when the dialog is cancelled, in which case nothing is changed or
// saved. Otherwise returns the save result.
int LxLoadGridColumnSet(const QString& formKey, const QString& gridName, Grid* grid) {
    if (!grid || !lxfw::Services::dialogs) return -1;
    std::vector<lxfw::ColumnChoice> choices;
    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumn* column = grid->column(i);
        if (column->alwaysHide()) continue; // never offered, never shown
        choices.push_back({column->name(), column->header(), column->visible(), column->width()});
    }
    if (!lxfw::Services::dialogs->chooseColumns(QStringLiteral("显示列设置"), choices)) return 0;
    // Positions count only the columns found, in the order the dialog returned. alwaysHide columns
    // were never offered, so they are not moved here.
    int position = 0;
    for (const auto& choice : choices) {
        GridColumn* column = grid->column(choice.name);
        if (!column) continue;
        grid->moveColumn(column->index(), position++);
        column->setVisible(choice.visible);
        // A width of 0 or less keeps the column's current width.
        if (choice.width > 0) column->setWidth(choice.width);
    }
    return LxSaveGridColumnDefaultSet(formKey, gridName, grid);
}

int LxSaveGridColumnDefaultSet(const QString& formKey, const QString& gridName, Grid* grid) {
    if (!grid) return -1;
    // auto deduces a value type, so this is a copy of the cached map. Replacing one key and
    // rewriting the whole map keeps the entries of every other grid.
    auto settings = readColumnSettings();
    settings[settingsKey(formKey, gridName)] = describeColumns(grid);
    return writeColumnSettings(settings) ? 0 : -1;
}

// Takes a snapshot of every column's name, shown flag and width in current order, or returns an
// empty layout for a null grid. Nothing is written to the settings file.
LxGridColumnLayout LxTakeGridColumnLayout(const Grid* grid) {
    LxGridColumnLayout layout;
    if (!grid) return layout;
    layout.columns.reserve(static_cast<size_t>(grid->columnCount()));
    for (int i = 0; i < grid->columnCount(); ++i) {
        const GridColumn* column = grid->column(i);
        layout.columns.push_back({column->name(), column->visible(), column->width()});
    }
    return layout;
}

// ---- report models ----

lxfw::ReportModel LxBuildReportModel(const QString& title, const TRepVariableList& variables, Grid* grid) {
    // Title, variables, time and user are filled even without a grid. With a grid, only its shown
    // columns are taken, and each row holds the grid's display texts in that column order.
    lxfw::ReportModel report;
    report.title = title;
    report.variables = variables;
    report.printedAt = QDateTime::currentDateTime();
    // printedBy joins the user code and name with a space. It stays empty when gLxSysConfig is
    // null.
    if (gLxSysConfig)
        report.printedBy =
            lxui::trimmed(gLxSysConfig->GetUserCode() + QLatin1Char(' ') + gLxSysConfig->UserName);
    if (!grid) return report;
    const std::vector<GridColumn*> columns = grid->shownColumns();
    for (const GridColumn* column : columns)
        report.columns.push_back(
            {column->header(), column->width(), column->alignment() == Alignment::Right});
    report.rows.reserve(grid->rowCount());
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList texts;
        for (const GridColumn* column : columns)
            texts << grid->displayText(column, row);
        report.rows.push_back(texts);
    }
    // The footer is filled only when some shown column has a footer kind. It then holds one text
    // per shown column, lined up with report.columns. Otherwise it stays empty.
    bool anyFooter = false;
    for (const GridColumn* column : columns)
        anyFooter = anyFooter || column->footerKind() != FooterKind::None;
    if (anyFooter)
        for (const GridColumn* column : columns)
            report.footer << grid->footerText(column);
    return report;
}

// The unnamed parameters are ignored. Returns -1 without a printer service, otherwise the
// printer's result. text and detail are locals, so the printer's messages are not passed back.
int LxPrintSimpleReport(const TModuleInfo& info, const TRepVariableList& variables, Grid* grid, int, int,
                        const QString&, const QString&, const QString&) {
    if (!lxfw::Services::printer) return -1;
    lxfw::ReportModel report = LxBuildReportModel(info.FuncName, variables, grid);
    report.funcCode = info.FuncCode;
    report.printParam = info.PrintParam;
    QString text;
    QString detail;
    return lxfw::Services::printer->print(report, text, detail);
}

int LxPrintTradeVoucher(const TTradeSerialInfo& trade, const TRepVariableList& variables, Grid* grid,
                        TFormType formType, QString& text, QString& detail, const QString&) {
    // Cleared first, so on return they hold only messages from this call.
    text.clear();
    detail.clear();
    if (!lxfw::Services::printer) {
        text = QStringLiteral("打印服务未初始化！");
        return -1;
    }
    // The title is the module name of the function code's first six characters, or the trade name
    // when no module name is found. The voucher suffix is then appended to it.
    QString title = LxGetModuleName(trade.FuncCode.left(6));
    if (title.isEmpty()) title = trade.TradeName;
    lxfw::ReportModel report = LxBuildReportModel(title + QStringLiteral("凭证"), variables, grid);
    report.kind = lxfw::ReportModel::Kind::TradeVoucher;
    report.formType = formType;
    report.funcCode = trade.FuncCode;
    report.serialNo = trade.SerialNo;
    report.tradeDate = trade.TradeDate;
    // voucherMarker is set only when voucherGridOwner finds a form for the grid; otherwise it
    // stays empty.
    if (const TfrmModuleBase* form = lxfw::voucherGridOwner(grid)) report.voucherMarker = form->VoucherMarker;
    return lxfw::Services::printer->print(report, text, detail);
}

// ---- export ----

namespace {

// A field containing a comma, quote, CR or LF is wrapped in quotes, with inner quotes doubled:
// a"b,c becomes "a""b,c". Other fields pass unchanged.
QString csvField(const QString& value) {
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A cell that a spreadsheet would read as a formula is written as text.
QString spreadsheetSafe(const QString& value) {
    // A leading '=', '+', '-' or '@' gets an apostrophe in front unless parseNumber accepts the
    // whole text. So "-12.5" stays as it is, but "=SUM(A1)" becomes "'=SUM(A1)". Empty text passes
    // unchanged.
    if (!value.isEmpty() && QStringLiteral("=+-@").contains(value[0]) && !parseNumber(value))
        return QLatin1Char('\'') + value;
    return value;
}

// Uses the same report model as printing, so the CSV holds the shown columns and their display
// texts. It writes a header line, one line per row, and a footer line when present, each ending in
// CRLF. Only row cells go through spreadsheetSafe; header and footer are only quoted.
int exportCsv(Grid* grid, const QString& fileName, QString& detail) {
    const auto report = LxBuildReportModel(QString(), {}, grid);
    QString text;
    QStringList headers;
    for (const auto& column : report.columns)
        headers << csvField(column.header);
    text += headers.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const QStringList& row : report.rows) {
        QStringList fields;
        for (const QString& value : row)
            fields << csvField(spreadsheetSafe(value));
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    if (!report.footer.isEmpty()) {
        QStringList fields;
        for (const QString& value : report.footer)
            fields << csvField(value);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // QSaveFile replaces fileName only on commit, so a failed export leaves any existing file as
    // it was. detail gets the file's error text.
    QSaveFile file(fileName);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8(); // BOM: spreadsheets then read UTF-8
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        detail = QStringLiteral("无法写入文件 %1：%2").arg(fileName, file.errorString());
        return -1;
    }
    return 0;
}

// The spreadsheet number format of a grid mask: ",0.00" → "#,##0.00", "0.000" → "0.000".
std::string spreadsheetNumberFormat(const QString& mask) {
    // A comma anywhere turns on grouping. After the first dot, only '0' and '#' are kept, in
    // order. So "0.0#" gives "0.0#", "##.##" gives "0.##", and "0." gives "0".
    const qsizetype dot = mask.indexOf(QLatin1Char('.'));
    std::string format = mask.contains(QLatin1Char(',')) ? "#,##0" : "0";
    if (dot >= 0) {
        std::string decimals;
        for (qsizetype i = dot + 1; i < mask.size(); ++i)
            if (mask[i] == '0' || mask[i] == '#') decimals += mask[i].toLatin1();
        if (!decimals.empty()) format += "." + decimals;
    }
    return format;
}

// Columns as wide as their header and the longest of the first rows (a CJK character counts twice).
double spreadsheetWidth(Grid* grid, const GridColumn* column) {
    auto textWidth = [](const QString& text) {
        int width = 0;
        for (QChar c : text)
            width += c.unicode() >= 0x2E80 ? 2 : 1;
        return width;
    };
    int widest = textWidth(column->header());
    // At most the first 1000 rows are measured, which limits the cost on large grids.
    const int sampled = std::min(grid->rowCount(), 1000);
    for (int row = 0; row < sampled; ++row)
        widest = std::max(widest, textWidth(grid->displayText(column, row)));
    // Width is the widest text plus 2, held between 8 and 60. A header of 6 with a longest cell of
    // 12 gives 14. A 3-character header alone gives 8.
    return std::clamp(widest + 2, 8, 60);
}

// Numbers are numeric cells in the grid's display format and dates are dates, so sums and
// sorting work in the spreadsheet; a bold header row stays in view.
int exportXlsx(Grid* grid, const QString& fileName, QString& detail) {
    // The workbook is written to fileName.part and renamed only after a successful close, so a
    // failed export never leaves a partial file under the target name.
    const QString temporary = fileName + QStringLiteral(".part");
    // Gives the path in the local 8-bit file-system encoding that the C library's file name takes.
    const QByteArray path = QFile::encodeName(temporary);
    lxw_workbook* workbook = workbook_new(path.constData());
    if (!workbook) {
        detail = QStringLiteral("无法创建文件 %1").arg(fileName);
        return -1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    const std::vector<GridColumn*> columns = grid->shownColumns();
    // formats[c] stays null for text columns, which are written without a number format.
    std::vector<lxw_format*> formats(columns.size(), nullptr);
    for (size_t c = 0; c < columns.size(); ++c) {
        const GridColumn* column = columns[c];
        const auto col = static_cast<lxw_col_t>(c);
        // Row 0 is the bold header row; data starts at row 1.
        worksheet_write_string(sheet, 0, col, column->header().toUtf8().constData(), bold);
        if (column->kind() == ColumnKind::Number || column->kind() == ColumnKind::Date) {
            formats[c] = workbook_add_format(workbook);
            format_set_num_format(formats[c], column->kind() == ColumnKind::Date
                                                  ? "yyyy-mm-dd"
                                                  : spreadsheetNumberFormat(column->formatMask()).c_str());
        }
        worksheet_set_column(sheet, col, col, spreadsheetWidth(grid, column), nullptr);
    }
    // Freezes the rows above row 1, so the header stays in view while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);
    // The sheet row is the grid row + 1. After the loop it is the first row below the data, where
    // the footer goes.
    lxw_row_t line = 1;
    for (int row = 0; row < grid->rowCount(); ++row, ++line) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const GridColumn* column = columns[c];
            const auto col = static_cast<lxw_col_t>(c);
            // Typed cells use the raw cell value, not the display text, and the cell format does
            // the display. When the raw value does not parse, or the column is text, the display
            // text is written as a string. An empty text leaves the cell blank.
            const QString raw = grid->cell(column, row);
            if (column->kind() == ColumnKind::Number) {
                if (const auto value = parseNumber(raw)) {
                    worksheet_write_number(sheet, line, col, *value, formats[c]);
                    continue;
                }
            } else if (column->kind() == ColumnKind::Date) {
                if (const QDate date = parseDate(raw); date.isValid()) {
                    // Dates carry no time, so each is written as midnight.
                    lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, line, col, &when, formats[c]);
                    continue;
                }
            }
            const QString text = grid->displayText(column, row);
            if (!text.isEmpty()) worksheet_write_string(sheet, line, col, text.toUtf8().constData(), nullptr);
        }
    }
    bool anyFooter = false;
    for (const GridColumn* column : columns)
        anyFooter = anyFooter || column->footerKind() != FooterKind::None;
    // The footer row is written in bold at `line` only when some shown column has a footer kind.
    for (size_t c = 0; anyFooter && c < columns.size(); ++c)
        worksheet_write_string(sheet, line, static_cast<lxw_col_t>(c),
                               grid->footerText(columns[c]).toUtf8().constData(), bold);
    // workbook_close writes the file and frees the workbook, sheet and formats, so none of them
    // may be used afterwards.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        QFile::remove(temporary);
        detail = QStringLiteral("写入文件 %1 出错：%2").arg(fileName, QString::fromUtf8(lxw_strerror(error)));
        return -1;
    }
    // The existing target is removed first because QFile::rename does not overwrite an existing
    // file.
    QFile::remove(fileName);
    if (!QFile::rename(temporary, fileName)) {
        QFile::remove(temporary);
        detail = QStringLiteral("无法写入文件 %1").arg(fileName);
        return -1;
    }
    return 0;
}

} // namespace

// The format follows the extension. ".xlsx" in any case gives Excel ("data.XLSX"), and anything
// else gives CSV ("data.txt"). On failure, text gets a general message and detail keeps the
// exporter's reason.
int LxExportGridToNamedFile(Grid* grid, const QString& fileName, QString& text, QString& detail) {
    text.clear();
    detail.clear();
    if (!grid) {
        text = QStringLiteral("导出数据出错！");
        detail = QStringLiteral("没有要导出的表格");
        return -1;
    }
    const bool excel = fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    if ((excel ? exportXlsx(grid, fileName, detail) : exportCsv(grid, fileName, detail)) < 0) {
        text = QStringLiteral("导出数据出错！");
        return -1;
    }
    return 0;
}

// Asks the dialogs service for a file name, offering Excel first. Returns 0 without a dialogs
// service or when no file is chosen. The trailing parameters are unused. On success, the host
// service, when present, shows a status message naming the file.
int LxExportDataGridToFile(Grid* grid, QString& text, QString& detail, const QString&, const QString&, bool,
                           bool, void*) {
    text.clear();
    detail.clear();
    if (!lxfw::Services::dialogs) return 0;
    const QString fileName =
        lxfw::Services::dialogs->saveFileName(QStringLiteral("导出数据"), QStringLiteral("导出数据.xlsx"),
                                              QStringLiteral("Excel 文件 (*.xlsx);;CSV 文件 (*.csv)"));
    if (fileName.isEmpty()) return 0;
    const int result = LxExportGridToNamedFile(grid, fileName, text, detail);
    if (result == 0 && lxfw::Services::host)
        lxfw::Services::host->showStatusMessage(QStringLiteral("数据已导出到 %1").arg(fileName));
    return result;
}
