/*
 * Lets a user query bulletins by title and date range, stage additions, changes and deletions in
 * the grid, and hand the staged rows to the dock base for submission. Each staged row carries a
 * mark in the operation column (default "-1" when untouched), and that mark decides what the row
 * becomes in the data file. CheckCondition guards querying, adding and editing. PackRecord and
 * writeRow move one row between the grid and BulletinInfo, which the edit dialog fills or changes.
 * Init either starts empty on today's dates or restores a saved request, depending on the action
 * kind, and Modified tracks unsent local changes.
 */
#include "LxFormBulletinInfoSetList.h"

#include "LxFormBulletinInfoSetEdit.h"

using namespace lxui;

lxui::FormPointer<TfrmBulletinInfoSetList> frmBulletinInfoSetList;

// Module entry point: passes the module info, the action kind and the global form pointer to
// lxfw::loadDockForm and returns its result unchanged.
int LoadBulletinInfoSetList(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmBulletinInfoSetList);
}

namespace {

// Characters the title filter edit rejects while typing; applied in the constructor.
const QString kTextRefused = QStringLiteral("&\"<>[]|-/");
// Format used for display in the grid and for the dates the edit dialog reads and writes.
const QString kRecordDate = QStringLiteral("yyyy-MM-dd");
// Format used in the query request and in the submitted data file.
const QString kRequestDate = QStringLiteral("yyyyMMdd");
// Operation-column marks for staged rows. SaveTradeDataToFile turns 31 into flag "0", 32 into "2"
// and any other marked value into "1".
constexpr int kMarkAdded = 31;
constexpr int kMarkChanged = 32;
constexpr int kMarkDeleted = 33;

// One grid column as lxfw::addColumns consumes it. The width is applied separately, after the
// columns exist.
struct ColumnDef {
    const char* name;
    const char* header;
    const char* field;
    ColumnKind kind;
    int width;
    const char* codeTable;
};

// The columns of the list, in order.
const ColumnDef kColumns[] = {
    {"colOperate", "操作", "", ColumnKind::ImageIndex, 40, ""},
    {"colBulletinNo", "公告编号", "bulletin_no", ColumnKind::Text, 100, ""},
    {"colBulletinTitle", "公告标题", "bulletin_title", ColumnKind::Text, 180, ""},
    {"colBulletinContent", "公告内容", "bulletin_content", ColumnKind::Text, 260, ""},
    {"colIssueDate", "发布日期", "issue_date", ColumnKind::Date, 90, ""},
    {"colEndDate", "失效日期", "end_date", ColumnKind::Date, 90, ""},
    {"colBulletinLink", "公告链接", "bulletin_ie", ColumnKind::Link, 200, ""},
};

} // namespace

TfrmBulletinInfoSetList::TfrmBulletinInfoSetList(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmBulletinInfoSetList"), info, kind) {
    setCaption(QStringLiteral("公告信息维护"));
    tbnDelete->setCaption(QStringLiteral("删除(&D)"));
    // Makes these toolbar items visible on this form.
    for (ToolbarItem* item : {tbnUndo, tbnAbort, tbnFlow, tbsFlow, tbnExport})
        item->setVisible(true);

    pnlCondition = add<Panel>(QStringLiteral("pnlCondition"));
    pnlCondition->setAlign(Align::Top);
    pnlCondition->setBounds(0, 0, 900, 66);
    // Every condition label sits on the same baseline (top 24) with width 60; only the left offset
    // differs.
    auto label = [this](const QString& name, const QString& caption, int left) {
        Label* l = pnlCondition->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(left, 24, 60, 16);
        return l;
    };
    auto dateEdit = [this](const QString& name, int left) {
        DateEdit* d = pnlCondition->add<DateEdit>(name);
        d->setBounds(left, 20, 120, 22);
        return d;
    };
    lblBulletinTitle = label(QStringLiteral("lblBulletinTitle"), QStringLiteral("公告标题:"), 12);
    edtBulletinTitle = pnlCondition->add<Edit>(QStringLiteral("edtBulletinTitle"));
    edtBulletinTitle->setBounds(76, 20, 240, 22);
    edtBulletinTitle->setRefusedChars(kTextRefused);
    lblStartDate = label(QStringLiteral("lblStartDate"), QStringLiteral("开始日期:"), 332);
    dteStartDate = dateEdit(QStringLiteral("dteStartDate"), 396);
    lblEndDate = label(QStringLiteral("lblEndDate"), QStringLiteral("结束日期:"), 532);
    dteEndDate = dateEdit(QStringLiteral("dteEndDate"), 596);

    grdList = add<Grid>(QStringLiteral("grdList"));
    grdList->setAlign(Align::Client);
    grdList->rowSelect = true;
    grdList->multiSelect = true;
    grdList->showFooter = true;
    // addColumns returns the columns in kColumns order, so index i pairs each column with its own
    // width.
    const std::vector<GridColumn*> columns = lxfw::addColumns(*grdList, kColumns);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i]->setWidth(kColumns[i].width);
    // Columns are looked up by name, so the member pointers do not depend on the order of
    // kColumns.
    auto column = [this](const char* name) { return grdList->column(QString::fromLatin1(name)); };
    colOperate = column("colOperate");
    // "-1" is the untouched state. marked() compares each cell against this default, so changing
    // it changes what counts as staged.
    colOperate->setDefaultValue(QStringLiteral("-1")).setAlignment(Alignment::Center);
    colBulletinNo = column("colBulletinNo");
    // Hidden from view but kept in every row, because changed and deleted rows send it in the data
    // file.
    colBulletinNo->setAlwaysHide(true);
    colBulletinTitle = column("colBulletinTitle");
    colBulletinTitle->setFooter(FooterKind::Count, QStringLiteral("记录数:"));
    colBulletinContent = column("colBulletinContent");
    colIssueDate = column("colIssueDate");
    colIssueDate->setFormatMask(kRecordDate);
    colEndDate = column("colEndDate");
    colEndDate->setFormatMask(kRecordDate);
    colBulletinLink = column("colBulletinLink");
    // Hands this grid to the base class through ListGrid.
    ListGrid = grdList;

    grdList->OnCellDblClick = [this](Grid* sender, int, int) { grdListDblClick(sender); };
    grdList->OnCellClick = [this](Grid*, int col, int row) { grdListCellClick(col, row); };
}

void TfrmBulletinInfoSetList::FormCreate(Component* sender) {
    TfrmDockModuleBase::FormCreate(sender);
    // The operation column is hidden for akQuery; every other kind shows it.
    colOperate->setAlwaysHide(ActionKind() == akQuery);
}

// ---- initialisation ----

QString TfrmBulletinInfoSetList::Init() {
    // The base initialisation runs first, and its error text aborts the rest.
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    FormKey = QStringLiteral("LxFormBulletinInfoSetListEdit");
    HelpKeyword = QStringLiteral("BulletinInfoSet");
    const QDate today = gLxSysConfig->AccountingDate.date();
    const TActionKind kind = ActionKind();
    // Only these three kinds may change the filter. The dates are enabled and writable for them
    // and disabled and read-only for all others.
    const bool editable = kind == akInput || kind == akQuery || kind == akModify;
    for (DateEdit* date : {dteStartDate, dteEndDate}) {
        date->setEnabled(editable);
        date->setReadOnly(!editable);
    }
    // For other kinds the title edit and grid keep whatever read-only state they already had.
    if (editable) {
        edtBulletinTitle->setReadOnly(false);
        grdList->setReadOnly(false);
    }
    switch (kind) {
    case akInput:
    case akQuery:
        dteStartDate->setDate(today);
        dteEndDate->setDate(today);
        edtBulletinTitle->setFocus();
        break;
    case akModify:
        // Modify and withdraw also retitle the dock site. Like the other workflow steps, they
        // rebuild the form from the saved request rather than querying.
        SetDockSiteCaption(FuncName() + QStringLiteral("修改"));
        error = restoreSavedData();
        if (error.isEmpty()) edtBulletinTitle->setFocus();
        break;
    case akWithdraw:
        SetDockSiteCaption(FuncName() + QStringLiteral("撤回"));
        error = restoreSavedData();
        break;
    case akView:
    case akCheck:
    case akApprove:
    case akSubmit:
        error = restoreSavedData();
        break;
    default:
        break;
    }
    if (!error.isEmpty()) return error;
    // tbnQuery->click() runs the normal query path with today's dates. If that succeeds, QueryData
    // clears Modified itself.
    if (kind == akInput) tbnQuery->click(); // the list opens with today's bulletins
    // Filling or restoring the grid is not a user change, so the form starts unmodified.
    Modified = false;
    return {};
}

QString TfrmBulletinInfoSetList::restoreSavedData() {
    QString detail;
    // A negative loader result returns its detail text as the error, and the footer is left as it
    // was.
    if (LxLoadFormDataFromXML(this, TradeInfo.SavedRequest, detail, QString(), true, false) < 0)
        return detail;
    // Recalculates the record-count footer so it matches the restored rows.
    grdList->calculateFooter();
    return {};
}

// ---- query, printing, export ----

bool TfrmBulletinInfoSetList::CheckCondition() {
    // Both dates must be set and must not be later than the accounting date, and the end must not
    // be earlier than the start. The first rule that fails reports and focuses its control.
    const QDate today = gLxSysConfig->AccountingDate.date();
    if (dteStartDate->isEmpty()) return FailCheck(QStringLiteral("请先选择开始日期！"), dteStartDate);
    if (dteStartDate->date() > today)
        return FailCheck(QStringLiteral("开始日期不能大于当前会计日期！"), dteStartDate);
    if (dteEndDate->isEmpty()) return FailCheck(QStringLiteral("请先选择结束日期！"), dteEndDate);
    if (dteEndDate->date() > today)
        return FailCheck(QStringLiteral("结束日期不能大于当前会计日期！"), dteEndDate);
    if (dteEndDate->date() < dteStartDate->date())
        return FailCheck(QStringLiteral("开始日期不能大于结束日期！"), dteStartDate);
    return true;
}

int TfrmBulletinInfoSetList::QueryData(QString& message, QString& detail) {
    // The title is trimmed before sending. The dates go out as yyyyMMdd.
    const QString title = trimmed(edtBulletinTitle->text());
    const QString begin = dteStartDate->date().toString(kRequestDate);
    const QString end = dteEndDate->date().toString(kRequestDate);
    const int result = RunQuery(
        QStringLiteral("N200602"),
        [&](TLxXMLDoc& doc) {
            doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag"), QStringLiteral("1"));
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("bulletin_title"), title);
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("begin_date"), begin);
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("end_date"), end);
        },
        grdList, true, message, detail);
    // A negative result is passed on; RunQuery has filled message and detail.
    if (result < 0) return result;
    // A fresh query replaces the grid, and with it any staged marks, so nothing is left unsent.
    Modified = false;
    return 0;
}

TRepVariableList TfrmBulletinInfoSetList::PrintVariables() const {
    // Each report variable pairs a condition label's caption with the current text of its control.
    return {{lblBulletinTitle->caption(), edtBulletinTitle->text()},
            {lblStartDate->caption(), dteStartDate->text()},
            {lblEndDate->caption(), dteEndDate->text()}};
}

void TfrmBulletinInfoSetList::ExecExportClick() {
    // With an empty grid the export is refused with a message, and the base export never runs.
    if (grdList->rowCount() == 0) {
        LxMessageInformation(QStringLiteral("没有需要导出的数据，请先进行查询！"), false);
        return;
    }
    TfrmDockModuleBase::ExecExportClick();
}

void TfrmBulletinInfoSetList::grdListCellClick(int column, int row) {
    // Bounds are checked before grdList->column(column) is called. Only a click on the link column
    // with a non-blank link opens anything.
    if (row < 0 || row >= grdList->rowCount() || column < 0 || column >= grdList->columnCount() ||
        grdList->column(column) != colBulletinLink)
        return;
    const QString link = grdList->cell(colBulletinLink, row);
    if (!trimmed(link).isEmpty()) LxOpenLink(link);
}

// ---- local changes ----

bool TfrmBulletinInfoSetList::marked(int row) const {
    // True for any row whose mark differs from the column default, so rows marked for deletion
    // count as staged too.
    return grdList->cell(colOperate, row) != colOperate->defaultValue();
}

void TfrmBulletinInfoSetList::writeRow(int row, const TBulletinManageInfo& info) {
    // The operation cell is left alone; each caller sets the mark itself.
    grdList->setCell(colBulletinNo, row, info.BulletinNo);
    grdList->setCell(colBulletinTitle, row, info.BulletinTitle);
    grdList->setCell(colBulletinContent, row, info.BulletinContent);
    grdList->setCell(colIssueDate, row, info.IssueDate);
    grdList->setCell(colEndDate, row, info.EndDate);
    grdList->setCell(colBulletinLink, row, info.BulletinLink);
}

int TfrmBulletinInfoSetList::PackRecord() {
    // Copies the selected row into BulletinInfo for the edit dialog. It returns 0 unconditionally.
    const int row = grdList->selectedRow();
    BulletinInfo.BulletinNo = grdList->cell(colBulletinNo, row);
    BulletinInfo.BulletinTitle = grdList->cell(colBulletinTitle, row);
    BulletinInfo.BulletinContent = grdList->cell(colBulletinContent, row);
    // Queried rows hold the server's "yyyyMMdd"; the dialog reads "yyyy-MM-dd".
    BulletinInfo.IssueDate = grdList->cellDate(colIssueDate, row).toString(kRecordDate);
    BulletinInfo.EndDate = grdList->cellDate(colEndDate, row).toString(kRecordDate);
    BulletinInfo.BulletinLink = grdList->cell(colBulletinLink, row);
    return 0;
}

void TfrmBulletinInfoSetList::ExecAddClick() {
    // The base handler runs first. Adding then also requires valid dates, even though it sends no
    // query.
    TfrmDockModuleBase::ExecAddClick();
    if (!CheckCondition()) return;
    BulletinInfo = TBulletinManageInfo{};
    // The dialog starts from a blank record. A negative result leaves the grid untouched.
    if (LoadBulletinInfoSetEdit(akNew, BulletinInfo) < 0) return;
    for (int row = 0; row < grdList->rowCount(); ++row) {
        // Titles must be unique across every row in the grid, including rows marked for deletion,
        // compared exactly as stored.
        if (grdList->cell(colBulletinTitle, row) == BulletinInfo.BulletinTitle) {
            LxMessageInformation(
                QStringLiteral("已存在公告标题为【%1】的公告信息！").arg(BulletinInfo.BulletinTitle), false);
            return;
        }
    }
    const int row = grdList->addRow();
    grdList->setCell(colOperate, row, QString::number(kMarkAdded));
    // A new row has no server number yet, so its number cell is written empty.
    BulletinInfo.BulletinNo.clear();
    writeRow(row, BulletinInfo);
    // Selects the new row so that the next edit or delete acts on it.
    grdList->setSelectedRow(row);
    grdList->calculateFooter();
    Modified = true;
}

void TfrmBulletinInfoSetList::ExecEditClick() {
    TfrmDockModuleBase::ExecEditClick();
    if (!CheckCondition()) return;
    const int selected = grdList->selectedRow();
    if (grdList->rowCount() == 0 || selected < 0) {
        LxMessageInformation(QStringLiteral("请先选择需要修改的记录！"), false);
        return;
    }
    // A negative result from StorePackageRecord stops before the dialog opens.
    if (StorePackageRecord() < 0) return;
    // The dialog edits BulletinInfo in place. A negative result leaves the row and its mark
    // unchanged.
    if (LoadBulletinInfoSetEdit(akInput, BulletinInfo) < 0) return;
    // An added row stays added; a row marked for deletion becomes a changed one.
    if (grdList->cellInt(colOperate, selected) != kMarkAdded)
        grdList->setCell(colOperate, selected, QString::number(kMarkChanged));
    writeRow(selected, BulletinInfo);
    grdList->calculateFooter();
    Modified = true;
}

void TfrmBulletinInfoSetList::ExecDeleteClick() {
    TfrmDockModuleBase::ExecDeleteClick();
    // Unlike add and edit, delete does not require valid dates.
    const int selected = grdList->selectedRow();
    if (grdList->rowCount() == 0 || selected < 0) {
        LxMessageInformation(QStringLiteral("请先选择需要删除的记录！"), false);
        return;
    }
    // Anything other than lxfw::IdYes from the question box cancels the delete.
    if (LxMessageQuestion(QStringLiteral("您确定要删除当前记录吗？"), 256) != lxfw::IdYes) return;
    // A row added in this session never reached the server, so it is removed outright. Any other
    // row is kept and marked 33 so the deletion is sent.
    if (grdList->cellInt(colOperate, selected) == kMarkAdded)
        grdList->deleteRow(selected);
    else
        grdList->setCell(colOperate, selected, QString::number(kMarkDeleted));
    // Keeps the record-count footer in step after a removal or re-mark.
    grdList->calculateFooter();
    Modified = true;
}

void TfrmBulletinInfoSetList::grdListDblClick(Component*) {
    // Only input and modify open the editor on a double click. It goes through the edit button, so
    // ExecEditClick and its checks run.
    if ((ActionKind() == akInput || ActionKind() == akModify) && grdList->rowCount() > 0 &&
        grdList->selectedRow() >= 0)
        tbnEdit->click();
}

// ---- submission ----

bool TfrmBulletinInfoSetList::CheckData() {
    // Non-entry kinds pass without checking rows. Entry kinds need at least one staged row.
    if (!IsEntryKind()) return true;
    for (int row = 0; row < grdList->rowCount(); ++row)
        if (marked(row)) return true;
    return FailCheck(QStringLiteral("没有需要提交的数据！"), edtBulletinTitle);
}

int TfrmBulletinInfoSetList::SaveTradeDataToFile(QString& fileName, QString& errorText) {
    // Column names of the data file. The values below follow this order, with the link before the
    // end date, unlike the grid.
    static const QStringList kHeader = {QStringLiteral("OPER_FLAG"),      QStringLiteral("bulletin_No"),
                                        QStringLiteral("bulletin_title"), QStringLiteral("bulletin_content"),
                                        QStringLiteral("issue_date"),     QStringLiteral("bulletin_ie"),
                                        QStringLiteral("end_date"),       QStringLiteral("reserved1"),
                                        QStringLiteral("reserverd2"),     QStringLiteral("reserved3")};
    // Staged row indexes are collected first, so the callback's index 0..n-1 maps onto grid rows.
    std::vector<int> rows;
    for (int row = 0; row < grdList->rowCount(); ++row)
        if (marked(row)) rows.push_back(row);
    const int result = WriteTradeDataFile(
        fileName, errorText, kHeader, static_cast<int>(rows.size()), [this, &rows](int index) {
            const int row = rows[static_cast<size_t>(index)];
            const int mark = grdList->cellInt(colOperate, row);
            // Flag mapping: 31 gives "0", 32 gives "2", and every other marked value (33) gives
            // "1".
            const QString flag = mark == kMarkAdded     ? QStringLiteral("0")
                                 : mark == kMarkChanged ? QStringLiteral("2")
                                                        : QStringLiteral("1");
            return QStringList{flag,
                               grdList->cell(colBulletinNo, row),
                               grdList->cell(colBulletinTitle, row),
                               grdList->cell(colBulletinContent, row),
                               grdList->cellDate(colIssueDate, row).toString(kRequestDate),
                               grdList->cell(colBulletinLink, row),
                               grdList->cellDate(colEndDate, row).toString(kRequestDate),
                               QString(),
                               QString(),
                               QString()};
        });
    // On failure the grid keeps every row and mark, so the batch can be sent again.
    if (result < 0) return result;
    // Only the batch stays in the list (a query brings the other rows back).
    grdList->deleteRowsWhere([this](int row) { return !marked(row); });
    grdList->calculateFooter();
    return 0;
}

void TfrmBulletinInfoSetList::AfterSubmitSuccess() {
    // Input returns to a fresh query of the current range. Every other kind closes the form once
    // submitted.
    if (ActionKind() == akInput)
        tbnQuery->click();
    else
        ExecCloseClick();
}
