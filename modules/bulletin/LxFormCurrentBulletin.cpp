/*
 * Shows, in a modal window, the bulletins in force on the accounting date, kPageSize rows at a
 * time. Showing the form runs Init, which fetches page 1 and derives PageCount from the reply's
 * total. Each pager button calls goToPage with its own mode number; goToPage moves PageNo,
 * refetches through QueryData and then lets SetEnableQuery set the buttons for that mode.
 * QueryData reads the record total back from lblRecordCnt, which Init fills only after its first
 * fetch. Busy is set while a page loads or a link opens, and the click handlers ignore input until
 * it clears.
 */
#include "LxFormCurrentBulletin.h"

#include "LxFormBulletinInfoSetEdit.h"

#include <algorithm>
#include <memory>

using namespace lxui;

// Points at the form only while LoadBulletinInfo is showing it; otherwise it is null.
lxui::FormPointer<TfrmCurrentBulletin> frmCurrentBulletin;

int LoadBulletinInfo() {
    // The unique_ptr owns the form, so it is destroyed when the function returns, whether
    // showModal returned or threw.
    std::unique_ptr<TfrmCurrentBulletin> form;
    int result = 0;
    try {
        form = std::make_unique<TfrmCurrentBulletin>();
        frmCurrentBulletin = form.get();
        form->showModal();
    } catch (const std::exception& e) {
        LxMessageError(QStringLiteral("加载%1窗体出错！").arg(QStringLiteral("控制中心")),
                       QString::fromUtf8(e.what()));
        result = -1;
    }
    // The global is cleared before the owning pointer destroys the form at the end of the
    // function.
    frmCurrentBulletin = nullptr;
    return result;
}

namespace {

struct ColumnDef {
    const char* name;
    const char* header;
    const char* field;
    ColumnKind kind;
    int width;
    const char* codeTable;
};

// Order matters: the constructor takes the member columns by index 0 to 4 from this list.
const ColumnDef kColumns[] = {
    {"colBulletinTitle", "公告标题", "bulletin_title", ColumnKind::Text, 180, ""},
    {"colBulletinContent", "公告内容", "bulletin_content", ColumnKind::Text, 260, ""},
    {"colIssueDate", "发布日期", "issue_date", ColumnKind::Date, 80, ""},
    {"colBulletinLink", "公告链接", "bulletin_ie", ColumnKind::Link, 200, ""},
    {"colEndDate", "到期日期", "end_date", ColumnKind::Date, 80, ""},
};

} // namespace

TfrmCurrentBulletin::TfrmCurrentBulletin() : Form(QStringLiteral("frmCurrentBulletin")) {
    setCaption(QStringLiteral("最新公告信息"));
    setBounds(0, 0, 723, 393);
    fixedBorder = true;

    pnlPageCtrl = add<Panel>(QStringLiteral("pnlPageCtrl"));
    pnlPageCtrl->setAlign(Align::Top);
    pnlPageCtrl->setBounds(0, 0, 723, 34);
    // Running x offset. Each button adds 52 and each label its width, laying the pager out left to
    // right: Home at 8, Previous at 60, the first count label at 112.
    int left = 8;
    auto button = [this, &left](const QString& name, const QString& caption, const QString& hint) {
        Button* b = pnlPageCtrl->add<Button>(name);
        b->setCaption(caption);
        b->setHint(hint);
        b->setBounds(left, 5, 48, 24);
        // Every pager button starts disabled until SetEnableQuery runs after the first fetch.
        b->setEnabled(false);
        left += 52;
        return b;
    };
    auto label = [this, &left](const QString& name, const QString& caption, int width) {
        Label* l = pnlPageCtrl->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(left, 9, width, 16);
        left += width;
        return l;
    };
    btnHome = button(QStringLiteral("btnHome"), QStringLiteral("首页"), QStringLiteral("第一页"));
    btnBefore = button(QStringLiteral("btnBefore"), QStringLiteral("上一页"), QStringLiteral("上一页"));
    lblStartCnt = label(QStringLiteral("lblStartCnt"), QStringLiteral("1 - "), 40);
    lblEndCnt = label(QStringLiteral("lblEndCnt"), QStringLiteral("100"), 30);
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("第"), 16);
    lblPageInfo = label(QStringLiteral("lblPageInfo"), QStringLiteral("1/1"), 40);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("页"), 20);
    btnNext = button(QStringLiteral("btnNext"), QStringLiteral("下一页"), QStringLiteral("下一页"));
    btnEnd = button(QStringLiteral("btnEnd"), QStringLiteral("末页"), QStringLiteral("最后一页"));
    left += 8;
    lblNo = label(QStringLiteral("lblNo"), QStringLiteral("第"), 16);
    edtPageNo = pnlPageCtrl->add<Edit>(QStringLiteral("edtPageNo"));
    // The page edit uses the current offset and advances it by hand (42), because it is not built
    // by either helper.
    edtPageNo->setBounds(left, 6, 40, 22);
    edtPageNo->setText(QStringLiteral("0"));
    // Digits only and at most four characters, so the later toInt cannot overflow an int.
    edtPageNo->setAllowedChars(QStringLiteral("0123456789"));
    edtPageNo->setMaxLength(4);
    left += 42;
    lblPage = label(QStringLiteral("lblPage"), QStringLiteral("页"), 18);
    btnQueryGo = button(QStringLiteral("btnQueryGo"), QStringLiteral("转到"), QStringLiteral("转到该页"));
    lbl1 = label(QStringLiteral("lbl1"), QStringLiteral("共"), 16);
    lblRecordCnt = label(QStringLiteral("lblRecordCnt"), QStringLiteral("0"), 30);
    Label1 = label(QStringLiteral("Label1"), QStringLiteral(" 条记录  "), 60);

    grdList = add<Grid>(QStringLiteral("grdList"));
    grdList->setAlign(Align::Client);
    grdList->rowSelect = true;
    grdList->multiSelect = false;
    grdList->showFooter = false;
    grdList->setReadOnly(true);
    const std::vector<GridColumn*> columns = lxfw::addColumns(*grdList, kColumns);
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i]->setWidth(kColumns[i].width);
    // Indexes follow kColumns, because addColumns returns the columns in that order.
    colBulletinTitle = columns[0];
    colBulletinContent = columns[1];
    colIssueDate = columns[2];
    colIssueDate->setFormatMask(QStringLiteral("yyyy-MM-dd"));
    colBulletinLink = columns[3];
    colEndDate = columns[4];
    // Hidden, but PackRecord still reads the end date from this column.
    colEndDate->setFormatMask(QStringLiteral("yyyy-MM-dd")).setAlwaysHide(true);

    OnShow = [this](Form*) { FormShow(); };
    btnHome->OnClick = [this](Component* sender) { btnHomeClick(sender); };
    btnBefore->OnClick = [this](Component* sender) { btnBeforeClick(sender); };
    btnNext->OnClick = [this](Component* sender) { btnNextClick(sender); };
    btnEnd->OnClick = [this](Component* sender) { btnEndClick(sender); };
    btnQueryGo->OnClick = [this](Component* sender) { btnQueryGoClick(sender); };
    grdList->OnCellDblClick = [this](Grid* sender, int, int) { grdListDblClick(sender); };
    grdList->OnCellClick = [this](Grid*, int column, int row) { grdListCellClick(column, row); };
}

void TfrmCurrentBulletin::FormShow() {
    QString error;
    // Init reports failure through its error text. On failure the range labels are left as they
    // were.
    Init(error);
    if (!error.isEmpty()) {
        LxMessageError(QStringLiteral("初始化公告信息窗体出错！"), error);
        return;
    }
    // The range labels are rewritten after Init, because the first QueryData ran before
    // lblRecordCnt held the total.
    lblStartCnt->setCaption(QStringLiteral("1 - "));
    lblEndCnt->setCaption(QString::number(kPageSize));
}

void TfrmCurrentBulletin::Init(QString& error) {
    error.clear();
    PageNo = 1;
    QString message;
    QString detail;
    if (QueryData(message, detail) < 0) {
        error = message;
        return;
    }
    edtPageNo->setText(QString::number(PageNo));
    // Without a total no page count can be known: the opening fails instead of paging blindly.
    const QString totalText = XmlDoc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("total"));
    bool numeric = false;
    const int total = totalText.trimmed().toInt(&numeric);
    if (!numeric || total < 0) {
        error = QStringLiteral("应答中的公告总数【%1】无效！").arg(totalText);
        return;
    }
    // Ceiling division: a total of 41 gives (41 + 19) / 20 = 3 pages, and a total of 0 gives 0
    // pages.
    PageCount = (total + kPageSize - 1) / kPageSize;
    // Mode 0 disables Home and Previous. Next, End and Go are enabled only when page 1 is not the
    // last page.
    SetEnableQuery(0);
    lblRecordCnt->setCaption(QString::number(total));
    lblPageInfo->setCaption(QStringLiteral("%1/%2").arg(PageNo).arg(PageCount));
}

int TfrmCurrentBulletin::QueryData(QString& message, QString& detail) {
    // The first line to fetch: page 3 gives (3 - 1) * 20 + 1 = 41.
    const QString fromLine = QString::number((PageNo - 1) * kPageSize + 1);
    const QString day = gLxSysConfig->AccountingDate.date().toString(QStringLiteral("yyyyMMdd"));
    const int result = lxfw::runQuery(
        XmlDoc, StrQuery, this, QStringLiteral("200600"),
        [&](TLxXMLDoc& doc) {
            doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("from_line"), fromLine);
            doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("count"),
                                    QString::number(kPageSize));
            // Title and start date are sent empty, and the end date is the accounting date in
            // yyyyMMdd.
            doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag"), QStringLiteral("2"));
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("bulletin_title"), QString());
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("begin_date"), QString());
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("end_date"), day);
        },
        grdList, false, message, detail);
    if (result < 0) return result;
    // An empty page sets PageNo to 0, and the branch below then shows the range 0 - 0.
    if (grdList->rowCount() == 0) PageNo = 0;
    if (PageNo == 0) {
        // An empty page (the bulletins changed since the opening) shows no range.
        lblStartCnt->setCaption(QStringLiteral("0 - "));
        lblEndCnt->setCaption(QStringLiteral("0"));
        return 0;
    }
    lblStartCnt->setCaption(QString::number((PageNo - 1) * kPageSize + 1) + QStringLiteral(" - "));
    // The total comes from the label set by Init. Before that, the caption still reads "0".
    const int total = lblRecordCnt->caption().toInt();
    const int last = PageNo * kPageSize;
    // The last row shown is capped at the total: on page 3 of 41 rows, 60 is not below 41, so the
    // label shows 41.
    lblEndCnt->setCaption(last < total ? QString::number(last) : lblRecordCnt->caption());
    return 0;
}

void TfrmCurrentBulletin::SetEnableQuery(int pageButtonMode) {
    // On the last page, Next, End and Go are disabled in modes 0, 1 and 3/5. For modes 0 and 1 the
    // page edit is disabled as well.
    const bool onLast = PageNo == PageCount;
    auto setPair = [](Button* first, Button* second, bool enabled) {
        first->setEnabled(enabled);
        second->setEnabled(enabled);
    };
    switch (pageButtonMode) {
    case 0:
    case 1:
        setPair(btnHome, btnBefore, false);
        setPair(btnNext, btnEnd, !onLast);
        btnQueryGo->setEnabled(!onLast);
        if (onLast) edtPageNo->setEnabled(false);
        break;
    case 2:
        // After Previous there is always a later page, so Next and End are enabled regardless;
        // Home and Previous only off page 1.
        setPair(btnHome, btnBefore, PageNo != 1);
        setPair(btnNext, btnEnd, true);
        btnQueryGo->setEnabled(true);
        break;
    case 3:
    case 5:
        setPair(btnHome, btnBefore, PageNo != 1);
        setPair(btnNext, btnEnd, !onLast);
        btnQueryGo->setEnabled(true);
        break;
    case 4:
        // After End, only Home, Previous and Go stay enabled.
        setPair(btnHome, btnBefore, true);
        setPair(btnNext, btnEnd, false);
        btnQueryGo->setEnabled(true);
        break;
    default:
        break;
    }
}

void TfrmCurrentBulletin::goToPage(int page, int pageButtonMode) {
    // Set for the whole fetch so the click handlers ignore clicks meanwhile.
    Busy = true;
    const int shown = PageNo;
    // Clamped to at least 1: Previous on page 1, or End with zero pages, fetches page 1.
    PageNo = std::max(1, page);
    // The page edit is updated before the fetch and put back if the fetch fails.
    edtPageNo->setText(QString::number(PageNo));
    QString message;
    QString detail;
    if (QueryData(message, detail) < 0) {
        // The grid still shows the page before: so do the page number and the box.
        PageNo = shown;
        edtPageNo->setText(QString::number(PageNo));
        LxMessageError(message, detail);
    } else {
        // Success is logged, then the buttons and the page label follow the new page.
        LxWriteLog(ltInfo, QStringLiteral("查询公告信息成功！"), QString());
        SetEnableQuery(pageButtonMode);
        lblPageInfo->setCaption(QStringLiteral("%1/%2").arg(PageNo).arg(PageCount));
    }
    Busy = false;
}

void TfrmCurrentBulletin::btnHomeClick(Component*) {
    // Each pager handler does nothing while a fetch or a link open is in progress.
    if (!Busy) goToPage(1, 1);
}

void TfrmCurrentBulletin::btnBeforeClick(Component*) {
    if (!Busy) goToPage(PageNo - 1, 2);
}

void TfrmCurrentBulletin::btnNextClick(Component*) {
    if (!Busy) goToPage(PageNo + 1, 3);
}

void TfrmCurrentBulletin::btnEndClick(Component*) {
    if (!Busy) goToPage(PageCount, 4);
}

void TfrmCurrentBulletin::btnQueryGoClick(Component*) {
    if (Busy) return;
    bool numeric = false;
    // A non-numeric entry or 0 becomes page 1. Asking for the current page sends nothing.
    int page = trimmed(edtPageNo->text()).toInt(&numeric);
    if (!numeric || page == 0) {
        edtPageNo->setText(QStringLiteral("1"));
        page = 1;
    }
    if (page == PageNo) return;
    // Pages past the end are clamped: 9 with 3 pages fetches page 3 and shows 3 in the edit.
    if (page > PageCount) {
        page = PageCount;
        edtPageNo->setText(QString::number(PageCount));
    }
    goToPage(page, 5);
}

int TfrmCurrentBulletin::PackRecord() {
    const int row = grdList->selectedRow();
    // The record is reset first, so BulletinNo stays empty because this grid has no number column.
    BulletinInfo = TBulletinManageInfo{};
    BulletinInfo.BulletinTitle = grdList->cell(colBulletinTitle, row);
    BulletinInfo.BulletinContent = grdList->cell(colBulletinContent, row);
    BulletinInfo.BulletinLink = grdList->cell(colBulletinLink, row);
    // Dates are reformatted to yyyy-MM-dd for the dialog.
    BulletinInfo.IssueDate = grdList->cellDate(colIssueDate, row).toString(QStringLiteral("yyyy-MM-dd"));
    BulletinInfo.EndDate = grdList->cellDate(colEndDate, row).toString(QStringLiteral("yyyy-MM-dd"));
    return 0;
}

void TfrmCurrentBulletin::grdListDblClick(Component*) {
    if (grdList->rowCount() == 0 || grdList->selectedRow() < 0) {
        LxMessageInformation(QStringLiteral("请先选择需要修改的记录！"), false);
        return;
    }
    // An exception while reading the row is reported, and the dialog is not opened.
    try {
        if (PackRecord() < 0) return;
    } catch (const std::exception& e) {
        LxMessageError(QStringLiteral("设置当前记录数据出错！"), QString::fromUtf8(e.what()));
        return;
    }
    // akView opens the edit dialog for viewing; its result is ignored.
    LoadBulletinInfoSetEdit(akView, BulletinInfo);
}

void TfrmCurrentBulletin::grdListCellClick(int column, int row) {
    // Clicks are ignored while Busy or outside the grid's bounds; only the link column with a
    // non-blank link goes on.
    if (Busy || row < 0 || row >= grdList->rowCount() || column < 0 || column >= grdList->columnCount())
        return;
    if (grdList->column(column) != colBulletinLink) return;
    const QString link = grdList->cell(colBulletinLink, row);
    if (trimmed(link).isEmpty()) return;
    // Busy is held while the link opens, so pager buttons and further link clicks are ignored
    // until LxOpenLink returns.
    Busy = true;
    LxOpenLink(link);
    Busy = false;
}
