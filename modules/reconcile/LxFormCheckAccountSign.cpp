/*
 * Builds and runs the form that gathers a corporation's accounts into a ticked batch for signing
 * up to, or releasing from, electronic reconciliation. The constructor lays out the corporation
 * and account conditions, the list and its select/invert menu. Init then picks the signing or
 * release layout from the action kind and function code, and refills the modify and review kinds
 * from the saved request. In entry kinds, accounts arrive by query (585010) or one at a time
 * through btnAddClick and AddAccNo (585011). CheckData demands a corporation and a ticked row, and
 * SaveTradeDataToFile writes only the ticked rows, while AppendBodyFields adds the corporation
 * fields held in hidden edits.
 */
#include "LxFormCheckAccountSign.h"

using namespace lxui;

lxui::FormPointer<TfrmCheckAccountSign> frmCheckAccountSign;

// Every entry in the package's function table that names this loader reaches the form through
// here, with frmCheckAccountSign holding the instance.
int LoadCheckAccountSign(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmCheckAccountSign);
}

namespace {
// Characters that the corporation and account edits refuse.
const QString kRefused = QStringLiteral("&\"<>[]|-/");
// The function codes under which the form serves the signing trade in the trade kinds.
const QStringList kSigningCodes = {QStringLiteral("585004V"), QStringLiteral("585104"),
                                   QStringLiteral("585204"),  QStringLiteral("585004E"),
                                   QStringLiteral("585004S"), QStringLiteral("585004U")};
} // namespace

TfrmCheckAccountSign::TfrmCheckAccountSign(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmCheckAccountSign"), info, kind) {
    setCaption(QStringLiteral("对账账户签约解约"));
    // Rows come only from the query and the Add button, so the record add, edit and delete items
    // are hidden; undo, abort, flow and export are shown.
    for (ToolbarItem* item : {tbnAdd, tbnEdit, tbnDelete, tbsEdit})
        item->setVisible(false);
    for (ToolbarItem* item : {tbnUndo, tbnAbort, tbnFlow, tbsFlow, tbnExport})
        item->setVisible(true);

    pnlCondition = add<Panel>(QStringLiteral("pnlCondition"));
    pnlCondition->setAlign(Align::Top);
    pnlCondition->setBounds(0, 0, 800, 72);
    lblCorpName = pnlCondition->add<Label>(QStringLiteral("lblCorpName"));
    lblCorpName->setCaption(QStringLiteral("企    业:"));
    lblCorpName->setBounds(12, 12, 60, 16);
    edtCorpName = pnlCondition->add<ButtonEdit>(QStringLiteral("edtCorpName"));
    edtCorpName->setBounds(76, 8, 300, 22);
    edtCorpName->setRefusedChars(kRefused);
    // The find button, also reached with Alt+Down, opens the corporation picker in
    // edtCorpNameAltBtnClick; Init enables it only for bank-side users in entry kinds.
    edtCorpName->findButton.visible = true;
    edtCorpName->findButton.shortcut = QStringLiteral("Alt+Down");
    edtOrganCode = pnlCondition->add<Edit>(QStringLiteral("edtOrganCode"));
    edtLinkInfo = pnlCondition->add<Edit>(QStringLiteral("edtLinkInfo"));
    edtCurrCode = pnlCondition->add<Edit>(QStringLiteral("edtCurrCode"));
    // Organisation code, link information and currency code ride along in hidden edits;
    // AppendBodyFields sends the first two as org_code and reserved4.
    for (Edit* hidden : {edtOrganCode, edtLinkInfo, edtCurrCode})
        hidden->setVisible(false);
    lblAccNo = pnlCondition->add<Label>(QStringLiteral("lblAccNo"));
    lblAccNo->setCaption(QStringLiteral("账    号:"));
    lblAccNo->setBounds(12, 44, 60, 16);
    edtAccNo = pnlCondition->add<Edit>(QStringLiteral("edtAccNo"));
    edtAccNo->setBounds(76, 40, 300, 22);
    edtAccNo->setMaxLength(35);
    edtAccNo->setRefusedChars(kRefused);
    btnAdd = pnlCondition->add<Button>(QStringLiteral("btnAdd"));
    btnAdd->setCaption(QStringLiteral("添加(&A)"));
    btnAdd->setBounds(388, 39, 80, 24);

    grdList = add<Grid>(QStringLiteral("grdList"));
    grdList->setAlign(Align::Client);
    grdList->rowSelect = true;
    grdList->multiSelect = true;
    grdList->showFooter = true;
    colSelect = grdList->addColumn(QStringLiteral("colSelect"), ColumnKind::CheckBox, QStringLiteral("选择"));
    // The select column defaults to ticked and stays editable; only rows still ticked survive
    // SaveTradeDataToFile.
    colSelect->setDefaultValue(QStringLiteral("True")).setEditable(true).setWidth(50);
    colAccNo = grdList->addColumn(QStringLiteral("colAccNo"), ColumnKind::Text, QStringLiteral("账号"));
    colAccNo->setFieldName(QStringLiteral("ACNO"))
        .setWidth(220)
        .setFooter(FooterKind::Count, QStringLiteral("记录数: "));
    colCurrCode =
        grdList->addColumn(QStringLiteral("colCurrCode"), ColumnKind::Text, QStringLiteral("币种代码"));
    // The currency code is kept only for the data file; colCurrName reads the same CUR_CODE field
    // through field key value "12" and is hidden as well.
    colCurrCode->setFieldName(QStringLiteral("CUR_CODE")).setAlwaysHide(true);
    colCurrName = grdList->addColumn(QStringLiteral("colCurrName"), ColumnKind::Text, QStringLiteral("币种"));
    colCurrName->setFieldName(QStringLiteral("CUR_CODE"))
        .setFieldKeyValue(QStringLiteral("12"))
        .setAlwaysHide(true);
    ListGrid = grdList;

    pnlHint = add<Panel>(QStringLiteral("pnlHint"));
    pnlHint->setAlign(Align::Bottom);
    pnlHint->setBounds(0, 0, 0, 24);
    lblHint = pnlHint->add<Label>(QStringLiteral("lblHint"));
    lblHint->setCaption(
        QStringLiteral("1.按住Ctrl或Shift键连续选择记录之后, 单击选择框可以同时选择多条记录."));
    lblHint->setBounds(8, 4, 600, 16);

    tpmGrid = addComponent<PopupMenu>(QStringLiteral("tpmGrid"));
    tbnSel = tpmGrid->addItem(QStringLiteral("tbnSel"), QStringLiteral("全选"), QStringLiteral("Ctrl+A"));
    tbnUnSel = tpmGrid->addItem(QStringLiteral("tbnUnSel"), QStringLiteral("反选"), QStringLiteral("Ctrl+U"));

    // Changes to the corporation and the hidden edits are bound here; grid ticks and added
    // accounts are reported by hand through CustomOnChange.
    BindChange({edtCorpName, edtOrganCode, edtLinkInfo, edtCurrCode});
    btnAdd->OnClick = [this](Component* sender) { btnAddClick(sender); };
    edtCorpName->OnFindClick = [this](Component* sender) { edtCorpNameAltBtnClick(sender); };
    grdList->OnCellClick = [this](Grid* sender, int column, int row) {
        grdListCellClick(sender, column, row);
    };
    tbnSel->OnClick = [this](Component* sender) { tbnSelClick(sender); };
    tbnUnSel->OnClick = [this](Component* sender) { tbnUnSelClick(sender); };
}

// Input, remove and modify are the kinds in which a batch is being entered. IsBatch gives the same
// answer, and CheckData skips its checks outside these kinds.
bool TfrmCheckAccountSign::IsEntryKind() const {
    return ActionKind() == akInput || ActionKind() == akRemove || ActionKind() == akModify;
}

// Sets signing_ and the form and help keys. The release layout shrinks the condition panel to
// height 39 and hides the account row, leaving only the corporation. Passing true touches only the
// flag and the keys, so the account row stays as the constructor built it.
void TfrmCheckAccountSign::useLayout(bool signing) {
    signing_ = signing;
    FormKey = signing ? QStringLiteral("LxFormCheckAccountSign") : QStringLiteral("LxFormCheckAccountUnSign");
    HelpKeyword = signing ? QStringLiteral("CheckAccountSign") : QStringLiteral("CheckAccountUnSign");
    if (!signing) {
        const Rect& r = pnlCondition->bounds();
        pnlCondition->setBounds(r.left, r.top, r.width, 39);
        for (Control* control : std::initializer_list<Control*>{lblAccNo, edtAccNo, btnAdd})
            control->setVisible(false);
    }
}

QString TfrmCheckAccountSign::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    // The user counts as bank side when the logged-in corporation code equals the bank's
    // corporation code; this decides who may pick the corporation.
    const bool bankSide = gLxSysConfig->GetCorpCode() == gLxSysParam.BankCorpCode;
    // Loads the form from the trade's saved request XML. A negative load result becomes its detail
    // text, and an empty string means success.
    auto refill = [this]() -> QString {
        QString detail;
        return LxLoadFormDataFromXML(this, TradeInfo.SavedRequest, detail, QString(), true, false) < 0
                   ? detail
                   : QString();
    };
    // Used by the kinds that only show a saved batch: corporation picking stops and the
    // select/invert menu is dropped.
    auto reviewOnly = [this] {
        edtCorpName->setFindButtonEnabled(false);
        grdList->setPopupMenu(nullptr);
    };
    switch (ActionKind()) {
    case akInput:
        useLayout(true);
        edtAccNo->setReadOnly(false);
        tbnQuery->setVisible(false);
        break;
    case akRemove:
        useLayout(false);
        break;
    case akModify:
        // Modify under 585004E reworks a signing batch, so it gets the signing layout with an
        // editable account; any other modify code, such as 585005E, gets the release layout.
        if (FuncCode() == QStringLiteral("585004E")) {
            tbnQuery->setVisible(false);
            useLayout(true);
            edtAccNo->setReadOnly(false);
        } else {
            useLayout(false);
        }
        SetDockSiteCaption(FuncName() + QStringLiteral("修改"));
        error = refill();
        break;
    case akView:
        // The review kinds choose their layout by list membership. For example, 585104 (check)
        // opens the signing layout, while 585105 is not listed and opens the release layout.
        useLayout(kSigningCodes.contains(FuncCode()));
        SetDockSiteCaption(FuncName() + QStringLiteral("详情"));
        error = refill();
        reviewOnly();
        break;
    case akCheck:
    case akApprove:
        useLayout(kSigningCodes.contains(FuncCode()));
        error = refill();
        reviewOnly();
        break;
    case akSubmit:
        useLayout(kSigningCodes.contains(FuncCode()));
        SetDockSiteCaption(FuncName() + QStringLiteral("提交"));
        error = refill();
        reviewOnly();
        break;
    case akWithdraw:
        useLayout(kSigningCodes.contains(FuncCode()));
        SetDockSiteCaption(FuncName() + QStringLiteral("撤回"));
        error = refill();
        reviewOnly();
        break;
    default:
        break;
    }
    // A failed refill ends Init with its detail before any of the entry setup below runs.
    if (!error.isEmpty()) return error;
    // Accounts are added only where the signing batch is entered.
    btnAdd->setEnabled(signing_ && (ActionKind() == akInput || ActionKind() == akModify));
    if (IsEntryKind()) {
        edtCorpName->setFindButtonEnabled(bankSide);
        grdList->setPopupMenu(tpmGrid);
        grdList->setReadOnly(false);
        // Modify keeps the corporation that refill restored. Other entry kinds start with an empty
        // organisation code on the bank side, and with the logged-in corporation's code,
        // organisation and name on the corporate side.
        if (ActionKind() != akModify) {
            if (bankSide) {
                edtOrganCode->setText(QString());
            } else {
                edtOrganCode->setText(gLxSysConfig->GetOrganCode());
                edtCorpName->setData(gLxSysConfig->GetCorpCode());
                edtCorpName->setText(gLxSysConfig->CorpName);
            }
        }
        if (edtCorpName->canFocus()) edtCorpName->setFocus();
    }
    return {};
}

void TfrmCheckAccountSign::edtCorpNameAltBtnClick(Component*) {
    QString code, name, organCode, extra1, extra2;
    // A negative picker result leaves the current corporation untouched. Otherwise the code goes
    // to the edit's data, which corpCode() reads, and the name goes to its text.
    if (LxLoadCorprationSelect(code, name, organCode, extra1, extra2, false) < 0) return;
    edtOrganCode->setText(organCode);
    edtCorpName->setData(code);
    edtCorpName->setText(name);
}

void TfrmCheckAccountSign::btnAddClick(Component*) {
    // Busy blocks re-entry while the look-up runs; it is cleared on every path below.
    if (Busy) return;
    Busy = true;
    const QString account = trimmed(edtAccNo->text());
    bool duplicate = false;
    // Rows are compared with the trimmed account text, stopping at the first match. The checks
    // below then run in a fixed order (corporation, empty account, duplicate), so a missing
    // corporation is reported first.
    for (int row = 0; row < grdList->rowCount() && !duplicate; ++row)
        duplicate = grdList->cell(colAccNo, row) == account;
    if (corpCode().isEmpty()) {
        LxMessageInformation(QStringLiteral("请先选择企业"), false);
    } else if (account.isEmpty()) {
        LxMessageInformation(QStringLiteral("请先输入账号"), false);
    } else if (duplicate) {
        LxMessageInformation(QStringLiteral("账号%1已经在列表中存在！").arg(edtAccNo->text()), false);
    } else {
        QString message;
        QString detail;
        // The account edit is cleared only after a successful look-up, so a failure leaves the
        // typed number in place.
        if (AddAccNo(message, detail) < 0)
            LxMessageError(message, detail);
        else
            edtAccNo->setText(QString());
    }
    Busy = false;
}

// Sends trade 585011 with the corporation code and the trimmed account. It returns -1 with message
// and detail set if the header or the trade fails. On success it appends a ticked row holding the
// account and the cur_code read from the doc's body, reports the change and returns 0.
int TfrmCheckAccountSign::AddAccNo(QString& message, QString& detail) {
    message.clear();
    detail.clear();
    TLxXMLDoc doc;
    TLxStrQuery rows;
    if (LxInitXMLHead(doc, detail) < 0) {
        message = QStringLiteral("初始化报文头出错！");
        return -1;
    }
    const QString account = trimmed(edtAccNo->text());
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("585011"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"), corpCode());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), account);
    if (LxSubmitTrade(doc, rows, message, detail, nullptr, true, nullptr, false) < 0) return -1;
    const int row = grdList->addRow();
    grdList->setCellBool(colSelect, row, true);
    grdList->setCell(colAccNo, row, account);
    grdList->setCell(colCurrCode, row,
                     doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("cur_code")));
    CustomOnChange(btnAdd); // an added account is an unsent change
    return 0;
}

// Bank users of level "1" and corporate users of level "0" are refused before the corporation is
// checked, so the permission message wins over the missing-corporation one.
bool TfrmCheckAccountSign::CheckCondition() {
    const bool bankSide = gLxSysConfig->GetCorpCode() == gLxSysParam.BankCorpCode;
    if (bankSide && gLxSysConfig->UserLevel == QStringLiteral("1"))
        return FailCheck(QStringLiteral("银行特权柜员无此操作权限！"), nullptr);
    if (!bankSide && gLxSysConfig->UserLevel == QStringLiteral("0"))
        return FailCheck(QStringLiteral("企业普通用户无此操作权限！"), nullptr);
    if (corpCode().isEmpty()) return FailCheck(QStringLiteral("请先选择企业！"), edtCorpName);
    return true;
}

// Fills grdList from trade 585010, keyed only by the corporation code.
int TfrmCheckAccountSign::QueryData(QString& message, QString& detail) {
    return RunQuery(
        QStringLiteral("585010"),
        [this](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"), corpCode());
        },
        grdList, false, message, detail);
}

void TfrmCheckAccountSign::grdListCellClick(Component* sender, int column, int row) {
    // A click counts as a change only in an entry kind, on the select column, within the existing
    // rows; header or out-of-range coordinates such as -1 are ignored.
    if (IsEntryKind() && column == colSelect->index() && row >= 0 && row < grdList->rowCount())
        CustomOnChange(sender);
}

void TfrmCheckAccountSign::tbnSelClick(Component* sender) {
    if (Busy) return;
    Busy = true;
    // Each row is ticked and reported as a change; on an empty grid nothing is reported.
    for (int row = 0; row < grdList->rowCount(); ++row) {
        grdList->setCellBool(colSelect, row, true);
        CustomOnChange(sender);
    }
    Busy = false;
}

void TfrmCheckAccountSign::tbnUnSelClick(Component* sender) {
    if (Busy) return;
    Busy = true;
    for (int row = 0; row < grdList->rowCount(); ++row) {
        // Inverts each row's tick; for example, ticks [on, off, on] become [off, on, off].
        grdList->setCellBool(colSelect, row, !grdList->cellBool(colSelect, row));
        CustomOnChange(sender);
    }
    Busy = false;
}

bool TfrmCheckAccountSign::CheckData() {
    if (!IsEntryKind()) return true;
    if (corpCode().isEmpty()) return FailCheck(QStringLiteral("请先选择企业！"), edtCorpName);
    for (int row = 0; row < grdList->rowCount(); ++row)
        if (grdList->cellBool(colSelect, row)) return true;
    // Signing is worked out the same way Init chooses the layout: input and 585004E modify sign,
    // while remove and other modify codes release.
    const bool signing =
        ActionKind() == akInput || (ActionKind() == akModify && FuncCode() == QStringLiteral("585004E"));
    return FailCheck(signing ? QStringLiteral("请先选择需要签约的账号！")
                             : QStringLiteral("请先选择需要解约的账号！"),
                     grdList);
}

// Deletes rows from the last one down, so the indexes of rows still to be visited stay valid after
// each delete. For example, ticks [on, off, on] delete row 1 and write two rows of ACNO and
// CUR_CODE, taken from the account and hidden currency columns.
int TfrmCheckAccountSign::SaveTradeDataToFile(QString& fileName, QString& errorText) {
    // Only the ticked rows travel, and only they stay in the list.
    for (int row = grdList->rowCount() - 1; row >= 0; --row)
        if (!grdList->cellBool(colSelect, row)) grdList->deleteRow(row);
    return WriteTradeDataFile(
        fileName, errorText, {QStringLiteral("ACNO"), QStringLiteral("CUR_CODE")}, grdList->rowCount(),
        [this](int row) {
            return QStringList{grdList->cell(colAccNo, row), grdList->cell(colCurrCode, row)};
        });
}

// The organisation code and link information are trimmed; the corporation code is the edit's data,
// not its displayed name.
void TfrmCheckAccountSign::AppendBodyFields(TLxXMLDoc& doc) {
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("org_code"), trimmed(edtOrganCode->text()));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"), corpCode());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("reserved4"), trimmed(edtLinkInfo->text()));
}

void TfrmCheckAccountSign::AfterSubmitSuccess() {
    // Input and remove stay open with an emptied list; every other kind closes the form after a
    // successful submit.
    if (ActionKind() == akInput || ActionKind() == akRemove)
        grdList->clearRows(); // ready for the next batch
    else
        ExecCloseClick();
}

QString TfrmCheckAccountSign::PrintTitle() const {
    // Codes whose first six characters are 585004 (585004, 585004E/U/S/V), plus 585104 and 585204,
    // print the signing title; the 585005 family prints the release title.
    const bool signing = FuncCode().left(6) == QStringLiteral("585004") ||
                         FuncCode() == QStringLiteral("585104") || FuncCode() == QStringLiteral("585204");
    return signing ? QStringLiteral("企业账户电子对账签约表") : QStringLiteral("企业账户电子对账解约表");
}

TRepVariableList TfrmCheckAccountSign::PrintVariables() const {
    // The report gets a single variable: the corporation label's caption paired with the
    // corporation name.
    return {{lblCorpName->caption(), edtCorpName->text()}};
}
