/*
 * Lists one account's term-deposit records by sub-account book and hands a selected record to the
 * adjustment or cancellation form. The constructor builds a condition panel and a grid whose
 * columns come from kColumns; Init chooses the form key by kind and, on the bank side, enables the
 * account find button, or on the corporate side preloads the corporation's accounts. Leaving the
 * account field reloads its books, CheckCondition validates the account by side, and QueryData
 * sends trade 504006 with the conditions. The adjustment and cancellation buttons open functions
 * 5040032 and 5040031 and drop the handed-over row, while PackRecord copies the selected row's key
 * fields into SubAccRecord. LxLoadSubAccBookList, defined here, is also used by the append form.
 */
#include "LxFormLogAccTimeApartmentAccList.h"

using namespace lxui;

lxui::FormPointer<TfrmLogAccTimeApartmentAccList> frmLogAccTimeApartmentAccList;

int LoadLogAccTimeApartmentAccList(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmLogAccTimeApartmentAccList);
}

// Wraps LxLoadUserAccountBook for the bank side: an exception clears the select when one is given,
// shows an error and returns -1; otherwise the look-up's own result is returned.
int LxLoadSubAccBookList(TLxCodeSelect* select, const QString& account, const QString& currency) {
    try {
        return LxLoadUserAccountBook(select, account, currency);
    } catch (const std::exception& e) {
        if (select) select->Clear();
        LxMessageError(QStringLiteral("查询子账簿信息出错！"), QString::fromUtf8(e.what()));
        return -1;
    }
}

namespace {

// Same refused sets as the append form: text edits refuse '|', code selects refuse the blank
// instead.
const QString kTextRefused = QStringLiteral("&\"<>[]|-/");
const QString kSelectRefused = QStringLiteral("&\"<>[]-/ ");

// The constructor maps Shown to visible, Hidden to invisible, and AlwaysHidden to invisible with
// setAlwaysHide set as well.
enum class Show { Shown, Hidden, AlwaysHidden };

// One grid column: name, header, reply field, kind, visibility, code table (empty for none) and
// width. Several columns share one reply field, one without a code table and one with, as CUR_CODE
// does for colCurrCode and colCurrName.
struct ColumnDef {
    const char* name;
    const char* header;
    const char* field;
    ColumnKind kind;
    Show show;
    const char* codeTable;
    int width; // 0: the grid's default
};

// The 41 columns of the list, in order. Three reply field names end with a blank.
const ColumnDef kColumns[] = {
    {"colAccNo", "账号", "ACNO", ColumnKind::Text, Show::Hidden, "", 200},
    {"colCurrCode", "币种代码", "CUR_CODE", ColumnKind::Text, Show::AlwaysHidden, "", 0},
    {"colCurrName", "币种", "CUR_CODE", ColumnKind::Text, Show::Hidden, "12", 100},
    {"colAccName", "户名", "ACNAME", ColumnKind::Text, Show::Hidden, "", 200},
    {"colAsAccno", "账簿号", "as_acno", ColumnKind::Text, Show::Shown, "", 100},
    {"colAsAccname", "账簿名称", "as_acname", ColumnKind::Text, Show::Shown, "", 120},
    {"colacctno", "定期账号", "acctno", ColumnKind::Text, Show::Shown, "", 200},
    {"colsubacct", "款项代码", "subacct", ColumnKind::Text, Show::Shown, "", 150},
    {"colFlag", "是否开通网银", "flag", ColumnKind::Text, Show::AlwaysHidden, "", 0},
    {"colAcctName", "定期币种代码", "ccy", ColumnKind::Text, Show::AlwaysHidden, "", 0},
    {"colAccy", "定期币种", "ccy", ColumnKind::Text, Show::Shown, "12", 100},
    {"colProductCode", "产品代码", "prdcode1", ColumnKind::Text, Show::Hidden, "", 0},
    {"colProductName", "产品名称", "prdcode1", ColumnKind::Text, Show::Shown, "246", 150},
    {"colHostCustNo", "客户号", "customid", ColumnKind::Text, Show::Hidden, "", 0},
    {"colHostCustName", "客户名称", "customname", ColumnKind::Text, Show::Shown, "", 0},
    {"colTermName", "存期", "term1", ColumnKind::Text, Show::Shown, "", 100},
    {"colTermTypeCode", "存期类型代码", "termtype", ColumnKind::Text, Show::Hidden, "", 0},
    {"colTermCode", "存期类型", "termtype", ColumnKind::Text, Show::Shown, "137", 0},
    {"coltrandate", "交易日期", "trandate", ColumnKind::Date, Show::Shown, "", 0},
    {"colcrflagCode", "钞汇标志代码", "crflag", ColumnKind::Text, Show::Hidden, "", 0},
    {"colcrflag", "钞汇标志", "crflag", ColumnKind::Text, Show::Hidden, "", 0},
    {"colRateDate", "起息日期", "strdate", ColumnKind::Date, Show::Shown, "", 0},
    {"colExpireDate", "到期日期", "duedate", ColumnKind::Date, Show::Shown, "", 0},
    {"colRate", "利率(%)", "intrate", ColumnKind::Number, Show::Shown, "", 100},
    {"colfloatintflgCode", "浮动标志代码", "floatintflg", ColumnKind::Text, Show::Hidden, "", 0},
    {"colfloatintflg", "浮动标志", "floatintflg", ColumnKind::Text, Show::Hidden, "", 0},
    {"colfltrate", "浮动利率(%)", "fltrate", ColumnKind::Number, Show::Shown, "", 100},
    {"colAmt", "账户余额", "amt", ColumnKind::Number, Show::Shown, "", 120},
    {"colBalance", "控制余额", "BALANCE", ColumnKind::Number, Show::Hidden, "", 120},
    {"colpermitlvlCode", "通兑标志代码", "permitlvl ", ColumnKind::Text, Show::Hidden, "", 0},
    {"colpermitlvlName", "通兑标志", "permitlvl ", ColumnKind::Text, Show::Hidden, "", 0},
    {"colAdvwthnum", "支取次数", "advwthnum", ColumnKind::Text, Show::Hidden, "", 0},
    {"colStrbal", "开户金额", "strbal ", ColumnKind::Number, Show::Hidden, "", 120},
    {"colTotpayint", "累计通知金额", "totpayint ", ColumnKind::Number, Show::Hidden, "", 120},
    {"colOpenDate", "开户日期", "OPENDATE", ColumnKind::Date, Show::Shown, "", 0},
    {"colCanceldate", "销户日期", "canceldate", ColumnKind::Date, Show::Hidden, "", 0},
    {"colAcctstat", "账户状态", "acctstat", ColumnKind::Text, Show::Hidden, "", 0},
    {"colFlag1Code", "有无存单标志代码", "Flag1", ColumnKind::Text, Show::Hidden, "", 0},
    {"colFlag1Name", "有无存单标志", "Flag1", ColumnKind::Text, Show::Hidden, "", 0},
    {"colAutoRollCode", "转存类型代码", "rollflg", ColumnKind::Text, Show::Hidden, "", 0},
    {"colAutoRollName", "转存类型", "rollflg", ColumnKind::Text, Show::Shown, "141", 150},
};

// Columns whose amounts the footer sums.
const char* const kSummed[] = {"colAmt", "colBalance", "colStrbal", "colTotpayint"};
// Dates the reply may leave empty: an empty cell then.
const char* const kOptionalDates[] = {"colRateDate", "colExpireDate", "colOpenDate"};

} // namespace

TfrmLogAccTimeApartmentAccList::TfrmLogAccTimeApartmentAccList(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmLogAccTimeApartmentAccList"), info, kind) {
    setCaption(QStringLiteral("多级账簿定期信息维护"));
    // These buttons are hidden for every kind; Init hides more for a query.
    for (ToolbarItem* item :
         {tbnAdd, tbnEdit, tbsEdit, tbnSubmit, tbnCheck, tbnUnCheck, tbnAuditing, tbnUnAuditing})
        item->setVisible(false);
    tbnExport->setVisible(true);
    // Delete is relabelled as cancellation and tbnDraw is added for adjustment; both lead to
    // handOverSelectedRow.
    tbnDelete->setCaption(QStringLiteral("注销(&D)"));
    tbnDraw = tbrMain->insertItem(tbsEdit, QStringLiteral("tbnDraw"), QStringLiteral("调整(&R)"));
    tbnDraw->imageIndex = 23;
    tbnDraw->OnClick = [this](Component* sender) { tbnDrawClick(sender); };

    pnlCondition = add<Panel>(QStringLiteral("pnlCondition"));
    pnlCondition->setAlign(Align::Top);
    // Height 66 holds two rows of 22-high fields at y 8 and 38.
    pnlCondition->setBounds(0, 0, 900, 66);
    // The helpers place controls at explicit positions; each label sits 4 below its row's top.
    auto label = [this](const QString& name, const QString& caption, int left, int top) {
        Label* l = pnlCondition->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(left, top + 4, 64, 16);
        return l;
    };
    auto codeSelect = [this](const QString& name, int left, int top, int dropWidth) {
        TLxCodeSelect* select = pnlCondition->add<TLxCodeSelect>(name);
        select->setBounds(left, top, 220, 22);
        select->setRefusedChars(kSelectRefused);
        select->separator = QStringLiteral(" | ");
        select->dropDownWidth = dropWidth;
        select->dropDownHeight = 150;
        return select;
    };
    auto textEdit = [this](const QString& name, int left, int top, int maxLength) {
        Edit* e = pnlCondition->add<Edit>(name);
        e->setBounds(left, top, 260, 22);
        e->setMaxLength(maxLength);
        e->setRefusedChars(kTextRefused);
        return e;
    };
    lblAccNo = label(QStringLiteral("lblAccNo"), QStringLiteral("账    号:"), 12, 8);
    // The account drop-down is 500 wide; the book one below is 350.
    edtAccNo = codeSelect(QStringLiteral("edtAccNo"), 80, 8, 500);
    edtAccNo->findButton = {true, true, QStringLiteral("Alt+Down")};
    lblAccName = label(QStringLiteral("lblAccName"), QStringLiteral("户    名:"), 316, 8);
    edtAccName = textEdit(QStringLiteral("edtAccName"), 384, 8, 35);
    lblAccBookCode = label(QStringLiteral("lblAccBookCode"), QStringLiteral("账 簿 号:"), 12, 38);
    edtAccBookCode = codeSelect(QStringLiteral("edtAccBookCode"), 80, 38, 350);
    lblAccBookName = label(QStringLiteral("lblAccBookName"), QStringLiteral("账簿名称:"), 316, 38);
    edtAccBookName = textEdit(QStringLiteral("edtAccBookName"), 384, 38, 70);

    grdList = add<Grid>(QStringLiteral("grdList"));
    grdList->setAlign(Align::Client);
    grdList->rowSelect = true;
    grdList->showFooter = true;
    // The loop assumes addColumns returns one column per kColumns entry in the same order, since
    // it indexes both by i.
    const std::vector<GridColumn*> columns = lxfw::addColumns(*grdList, kColumns);
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& def = kColumns[i];
        GridColumn* column = columns[i];
        column->setVisible(def.show == Show::Shown).setAlwaysHide(def.show == Show::AlwaysHidden);
        // A zero width keeps the grid default; date columns are centred.
        if (def.width > 0) column->setWidth(def.width);
        if (def.kind == ColumnKind::Date) column->setAlignment(Alignment::Center);
    }
    grdList->column(QStringLiteral("colTermName"))->setAlignment(Alignment::Center);
    // The four amount columns show thousands separators with two decimals and sum in the footer
    // with the same mask; three of them start hidden, and only colAmt is right aligned.
    for (const char* name : kSummed)
        grdList->column(QString::fromLatin1(name))
            ->setFormatMask(QStringLiteral(",0.00"))
            .setFooter(FooterKind::Sum, QString(), QStringLiteral(",0.00"));
    grdList->column(QStringLiteral("colAmt"))->setAlignment(Alignment::Right);
    for (const char* name : kOptionalDates)
        grdList->column(QString::fromLatin1(name))->setHideWhenEmpty(true);
    // Cached pointers for PackRecord; colAsAccno also carries the record count in the footer.
    colAccNo = grdList->column(QStringLiteral("colAccNo"));
    colCurrCode = grdList->column(QStringLiteral("colCurrCode"));
    colAsAccno = grdList->column(QStringLiteral("colAsAccno"));
    colAsAccno->setFooter(FooterKind::Count, QStringLiteral("记录数:"));
    colAsAccname = grdList->column(QStringLiteral("colAsAccname"));
    colacctno = grdList->column(QStringLiteral("colacctno"));
    colsubacct = grdList->column(QStringLiteral("colsubacct"));
    colAcctName = grdList->column(QStringLiteral("colAcctName"));
    colAmt = grdList->column(QStringLiteral("colAmt"));
    ListGrid = grdList;

    edtAccNo->OnExit = [this](Component* sender) { edtAccNoExit(sender); };
    edtAccNo->OnFindClick = [this](Component* sender) { edtAccNoAltBtnClick(sender); };
    edtAccBookCode->OnExit = [this](Component* sender) { edtAccBookCodeExit(sender); };
}

// Bank side means the configured corporation code equals the bank's own; Init, edtAccNoExit and
// CheckCondition branch on it.
bool TfrmLogAccTimeApartmentAccList::bankSide() const {
    return gLxSysConfig->GetCorpCode() == gLxSysParam.BankCorpCode;
}

QString TfrmLogAccTimeApartmentAccList::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    switch (ActionKind()) {
    case akInput:
        // The form key differs by kind; the query kind also hides the adjustment and cancellation
        // buttons and their separator.
        FormKey = QStringLiteral("LxFormLogAccTimeApartmentAccListEdit");
        SetDockSiteCaption(QStringLiteral("多级账簿定期信息维护"));
        break;
    case akQuery:
        FormKey = QStringLiteral("LxFormLogAccTimeApartmentAccList");
        SetDockSiteCaption(QStringLiteral("多级账簿定期信息查询"));
        for (ToolbarItem* item : {tbnDraw, tbnDelete, tbsEdit})
            item->setVisible(false);
        break;
    default:
        break;
    }
    HelpKeyword = QStringLiteral("LogAccTimeApartmentAccList");
    // The book fields are open from the start: a bank-side user who types the account picks the
    // book without the find button.
    for (Control* control :
         std::initializer_list<Control*>{edtAccNo, edtAccName, edtAccBookCode, edtAccBookName})
        control->setReadOnly(false);
    // Only the bank side gets the find button; the corporate side instead preloads its own
    // accounts into the select with the system currency.
    if (bankSide()) {
        edtAccNo->setFindButtonEnabled(true);
    } else {
        edtAccNo->setFindButtonEnabled(false);
        LxLoadCorpAccount(edtAccNo, gLxSysConfig->GetCorpCode(), gLxSysParam.CurrCode, QString(),
                          QStringLiteral("01000"), QString(), QString());
    }
    if (edtAccNo->canFocus()) edtAccNo->setFocus();
    return {};
}

void TfrmLogAccTimeApartmentAccList::edtAccNoExit(Component*) {
    // Any change of account clears the book select and name first, so a book from the previous
    // account does not stay selected.
    edtAccBookCode->Clear();
    edtAccBookName->setText(QString());
    const QString account = trimmed(edtAccNo->text());
    // Bank side loads books through the catching wrapper; the corporate side also copies the
    // picked account's value into the name field and calls LxLoadUserAccountBook directly, so its
    // errors are not caught here.
    if (bankSide()) {
        LxLoadSubAccBookList(edtAccBookCode, account, gLxSysParam.CurrCode);
    } else {
        edtAccBookCode->setReadOnly(false);
        edtAccName->setText(edtAccNo->GetValue());
        LxLoadUserAccountBook(edtAccBookCode, account, gLxSysParam.CurrCode);
    }
}

void TfrmLogAccTimeApartmentAccList::edtAccNoAltBtnClick(Component* sender) {
    TAccountInfo record;
    record.Mask = QStringLiteral("010000000");
    // A negative pick result returns focus to the account field and leaves name and books
    // unchanged.
    if (LxLoadAccountSelect(edtAccNo, record, false) < 0) {
        edtAccNo->setFocus();
        return;
    }
    // The find button is enabled only on the bank side, where edtAccNoExit leaves the name alone,
    // so the name taken from the picked record stays.
    edtAccName->setText(record.AccName);
    edtAccBookCode->setReadOnly(false);
    edtAccNoExit(sender);
}

void TfrmLogAccTimeApartmentAccList::edtAccBookCodeExit(Component*) {
    edtAccBookName->setText(edtAccBookCode->GetValue());
}

bool TfrmLogAccTimeApartmentAccList::CheckCondition() {
    // Bank side needs only typed account text; the corporate side needs an item of its preloaded
    // list, so a negative selected index fails.
    if (bankSide()) {
        if (trimmed(edtAccNo->text()).isEmpty()) return FailCheck(QStringLiteral("账号不能为空！"), edtAccNo);
    } else if (edtAccNo->GetItemIndex() < 0) {
        return FailCheck(QStringLiteral("请先选择账号！"), edtAccNo);
    }
    return true;
}

int TfrmLogAccTimeApartmentAccList::QueryData(QString& message, QString& detail) {
    // Trade 504006 carries the trimmed account, name, book number and book name, plus the system
    // currency rather than any field's value; RunQuery gets grdList with this body.
    const int result = RunQuery(
        QStringLiteral("504006"),
        [this](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), trimmed(edtAccNo->text()));
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("cur_code"), gLxSysParam.CurrCode);
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acname"),
                                trimmed(edtAccName->text()));
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("as_acno"),
                                trimmed(edtAccBookCode->text()));
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("as_acname"),
                                trimmed(edtAccBookName->text()));
        },
        grdList, true, message, detail);
    // On failure nothing is logged and the selection and footer are not touched here.
    if (result < 0) return result;
    LxWriteLog(ltInfo, QStringLiteral("查询多级账簿定期账户信息成功"), QString());
    // The first row is selected so a hand-over has a row to take, and the footer is recalculated
    // for the new rows.
    if (grdList->rowCount() > 0) grdList->setSelectedRow(0);
    grdList->calculateFooter();
    return 0;
}

int TfrmLogAccTimeApartmentAccList::PackRecord() {
    const int row = grdList->selectedRow();
    // A selection outside the grid throws instead of packing values from no row.
    if (row < 0 || row >= grdList->rowCount()) throw std::out_of_range("没有选中的记录");
    // The currency codes come from the never-shown columns.
    SubAccRecord.AccNo = grdList->cell(colAccNo, row);
    SubAccRecord.AccCurrCode = grdList->cell(colCurrCode, row);
    SubAccRecord.TimeAccNo = grdList->cell(colacctno, row);
    // colAcctName holds the raw ccy code despite its header; colAccy shows the same field with
    // table 12.
    SubAccRecord.TimeCurrCode = grdList->cell(colAcctName, row);
    SubAccRecord.SumCode = grdList->cell(colsubacct, row);
    SubAccRecord.AccBookCode = grdList->cell(colAsAccno, row);
    SubAccRecord.AccBookName = grdList->cell(colAsAccname, row);
    return 0;
}

void TfrmLogAccTimeApartmentAccList::handOverSelectedRow(const QString& funcCode,
                                                         const QString& noRowMessage) {
    const int row = grdList->selectedRow();
    if (grdList->rowCount() == 0 || row < 0) {
        LxMessageInformation(noRowMessage, false);
        return;
    }
    // If the function fails to open, the row stays in the grid.
    if (OpenFunction(funcCode) < 0) return;
    // The record now belongs to the opened form, whatever it does with it; the next query shows
    // the server's state.
    grdList->deleteRow(row);
    // The first remaining row is selected and the footer's count and sums are recomputed without
    // the handed-over row: with three rows of amounts 100, 200 and 300, handing over the second
    // leaves a count of 2 and a colAmt sum of 400.
    if (grdList->rowCount() > 0) grdList->setSelectedRow(0);
    grdList->calculateFooter();
}

void TfrmLogAccTimeApartmentAccList::tbnDrawClick(Component*) {
    // Busy stays set for the whole hand-over, so a click while it runs returns at once.
    if (Busy) return;
    Busy = true;
    handOverSelectedRow(QStringLiteral("5040032"), QStringLiteral("请先选择需要调整的记录！"));
    Busy = false;
}

void TfrmLogAccTimeApartmentAccList::ExecDeleteClick() {
    // The base delete handling runs first, then the selected row goes to the cancellation
    // function; unlike tbnDrawClick this path sets no Busy guard.
    TfrmDockModuleBase::ExecDeleteClick();
    handOverSelectedRow(QStringLiteral("5040031"), QStringLiteral("请先选择需要销户的记录！"));
}

TRepVariableList TfrmLogAccTimeApartmentAccList::PrintVariables() const {
    // Report variables pair each condition label's caption with its field's text, untrimmed.
    return {{lblAccNo->caption(), edtAccNo->text()},
            {lblAccName->caption(), edtAccName->text()},
            {lblAccBookCode->caption(), edtAccBookCode->text()},
            {lblAccBookName->caption(), edtAccBookName->text()}};
}
