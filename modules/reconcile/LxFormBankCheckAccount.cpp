/*
 * Builds the balance reconciliation form, which runs in one of two modes chosen by the action
 * kind. The constructor builds an account selector, a month combo and the balance grid, and
 * FormCreate hides columns by mode. In the initiate mode a row's link opens a follow-up function,
 * and in the other mode the result columns are shown instead. Init loads the corporate accounts
 * and the recent months. Then CheckCondition must pass before QueryData sends the account and
 * month to the server and fills the grid. PackRecord copies the selected row and the current
 * conditions into CheckAccountInfo.
 */
#include "LxFormBankCheckAccount.h"

using namespace lxui;

lxui::FormPointer<TfrmBankCheckAccount> frmBankCheckAccount;

int LoadBankCheckAccount(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmBankCheckAccount);
}

namespace {
// Characters the account selector refuses as input, including the space and the hyphen.
const QString kRefused = QStringLiteral("&\"<>[]-/ ");
}

TfrmBankCheckAccount::TfrmBankCheckAccount(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmBankCheckAccount"), info, kind) {
    setCaption(QStringLiteral("余额对账发起"));
    // A query list: no entry commands, export offered.
    for (ToolbarItem* item : {tbnAdd, tbnEdit, tbnDelete, tbsEdit, tbnSubmit, tbnCheck, tbnUnCheck,
                              tbnAuditing, tbnUnAuditing, tbsSubmit})
        item->setVisible(false);
    // Export is the one toolbar command turned on here. The loop above hides the entry, submit and
    // check commands.
    tbnExport->setVisible(true);

    pnlCondition = add<Panel>(QStringLiteral("pnlCondition"));
    pnlCondition->setAlign(Align::Top);
    pnlCondition->setBounds(0, 0, 800, 40);
    lblAccNo = pnlCondition->add<Label>(QStringLiteral("lblAccNo"));
    lblAccNo->setCaption(QStringLiteral("账    号:"));
    lblAccNo->setBounds(12, 12, 60, 16);
    edtAccNo = pnlCondition->add<TLxCodeSelect>(QStringLiteral("edtAccNo"));
    edtAccNo->setBounds(76, 8, 220, 22);
    edtAccNo->setRefusedChars(kRefused);
    edtAccNo->separator = QStringLiteral(" - ");
    lblCheckMonth = pnlCondition->add<Label>(QStringLiteral("lblCheckMonth"));
    lblCheckMonth->setCaption(QStringLiteral("对账月份:"));
    lblCheckMonth->setBounds(316, 12, 60, 16);
    cbbCheckMonth = pnlCondition->add<ComboBox>(QStringLiteral("cbbCheckMonth"));
    cbbCheckMonth->setBounds(380, 8, 120, 22);

    grdList = add<Grid>(QStringLiteral("grdList"));
    grdList->setAlign(Align::Client);
    grdList->rowSelect = true;
    grdList->showFooter = true;
    colAccNo = grdList->addColumn(QStringLiteral("colAccNo"), ColumnKind::Text, QStringLiteral("账号"));
    colAccNo->setFieldName(QStringLiteral("ACNO"))
        .setWidth(180)
        .setFooter(FooterKind::Count, QStringLiteral("记录数:"));
    // Two balances of one account differ only by currency: it is always shown.
    colCurrName = grdList->addColumn(QStringLiteral("colCurrName"), ColumnKind::Text, QStringLiteral("币种"));
    // The currency is displayed through key value set "12". The hidden colCurrcode binds the same
    // field so PackRecord can read the currency from the row.
    colCurrName->setFieldName(QStringLiteral("coinkind"))
        .setFieldKeyValue(QStringLiteral("12"))
        .setAlignment(Alignment::Center)
        .setWidth(80);
    colCheckMonth =
        grdList->addColumn(QStringLiteral("colCheckMonth"), ColumnKind::Text, QStringLiteral("对账月份"));
    colCheckMonth->setFieldName(QStringLiteral("month")).setAlignment(Alignment::Center);
    colBalance = grdList->addColumn(QStringLiteral("colBalance"), ColumnKind::Number, QStringLiteral("余额"));
    colBalance->setFieldName(QStringLiteral("balance"))
        .setDefaultValue(QStringLiteral("0"))
        .setFormatMask(QStringLiteral(",0.00"))
        .setWidth(140);
    colOperate = grdList->addColumn(QStringLiteral("colOperate"), ColumnKind::Link, QStringLiteral("操作"));
    // No field name is set, so every row shows this link markup as its default text. Its href is
    // just a blank.
    colOperate->setDefaultValue(QStringLiteral("         <a href=\" \">回  签</a>"))
        .setAlignment(Alignment::Center);
    colCheckResult =
        grdList->addColumn(QStringLiteral("colCheckResult"), ColumnKind::Text, QStringLiteral("对账情况"));
    colCheckResult->setFieldName(QStringLiteral("istrue"))
        .setFieldKeyValue(QStringLiteral("660"))
        .setAlignment(Alignment::Center);
    colDifference =
        grdList->addColumn(QStringLiteral("colDifference"), ColumnKind::Number, QStringLiteral("差额"));
    colDifference->setFieldName(QStringLiteral("diffvalue"))
        .setDefaultValue(QStringLiteral("0"))
        .setFormatMask(QStringLiteral(",0.00"));
    colReason = grdList->addColumn(QStringLiteral("colReason"), ColumnKind::Text, QStringLiteral("原因"));
    colReason->setFieldName(QStringLiteral("cause")).setWidth(200);
    colHandleInfo =
        grdList->addColumn(QStringLiteral("colHandleInfo"), ColumnKind::Text, QStringLiteral("是否处理"));
    colHandleInfo->setFieldName(QStringLiteral("processed"))
        .setFieldKeyValue(QStringLiteral("59"))
        .setAlignment(Alignment::Center);
    colCurrcode = grdList->addColumn(QStringLiteral("colCurrcode"), ColumnKind::Text, QStringLiteral("币种"));
    colCurrcode->setFieldName(QStringLiteral("coinkind")).setAlwaysHide(true);
    // Clicks are ignored unless the form is in initiate mode and the clicked column is the operate
    // link.
    grdList->OnCellClick = [this](Grid*, int column, int) {
        if (ActionKind() == akInitiate && column == colOperate->index()) colOperateClick(grdList);
    };
    ListGrid = grdList;
}

void TfrmBankCheckAccount::FormCreate(Component* sender) {
    TfrmDockModuleBase::FormCreate(sender);
    // Initiate mode hides the month and result columns and keeps the link. Every other mode hides
    // only the link column.
    if (ActionKind() == akInitiate) {
        for (GridColumn* column : {colCheckMonth, colCheckResult, colDifference, colReason, colHandleInfo})
            column->setAlwaysHide(true);
    } else {
        colOperate->setAlwaysHide(true);
    }
}

QString TfrmBankCheckAccount::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    const bool initiate = ActionKind() == akInitiate;
    // The form key and help keyword are both chosen by mode, so each mode keeps its own settings
    // and help topic.
    FormKey = initiate ? QStringLiteral("LxFormBankCheckAccountQuery")
                       : QStringLiteral("LxFormBankCheckAccountResultQuery");
    HelpKeyword =
        initiate ? QStringLiteral("BankCheckAccountQuery") : QStringLiteral("BankCheckAccountResultQuery");
    edtAccNo->setReadOnly(false);
    cbbCheckMonth->setReadOnly(false);
    if (initiate) grdList->setReadOnly(false); // its links can be clicked
    // Accounts are loaded only when the configured corporation differs from the bank's own
    // corporation. A failed load aborts Init and returns message and detail joined by CRLF. A lone
    // account is selected automatically.
    if (gLxSysConfig->GetCorpCode() != gLxSysParam.BankCorpCode) {
        QString message;
        QString detail;
        if (QueryCorpAccount(message, detail) < 0) return message + QStringLiteral("\r\n") + detail;
        if (edtAccNo->Count() == 1) edtAccNo->SetItemIndex(0);
    }
    const QDate accounting = gLxSysConfig->AccountingDate.date();
    // Lists the five months before the accounting month, newest first, and never the current
    // month. With accounting in January the first item is December of the previous year, since
    // addMonths carries the year. Text and value are the same yyyyMM string.
    for (int i = 1; i <= 5; ++i) {
        const QString month = accounting.addMonths(-i).toString(QStringLiteral("yyyyMM"));
        cbbCheckMonth->addItem(month, month);
    }
    if (cbbCheckMonth->count() > 0) cbbCheckMonth->setItemIndex(0);
    if (edtAccNo->canFocus()) edtAccNo->setFocus();
    return {};
}

int TfrmBankCheckAccount::QueryCorpAccount(QString& message, QString& detail) {
    // Sends the corporation code as zpm_corp_no. A negative result is passed back unchanged before
    // the selector is touched.
    const int result = RunLookup(
        QStringLiteral("585010"),
        [](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"),
                                gLxSysConfig->GetCorpCode());
        },
        message, detail);
    if (result < 0) return result;
    // Clearing first stops repeated calls from stacking duplicate accounts. Each row's acno
    // becomes an item with an empty value, and StrQuery rows are read from 1 to RowCount.
    edtAccNo->Clear();
    for (int row = 1; row <= StrQuery.RowCount(); ++row)
        edtAccNo->AddItem(StrQuery.GetFieldValue(QStringLiteral("acno"), row), QString());
    edtAccNo->DeleteInValidChar();
    return 0;
}

bool TfrmBankCheckAccount::CheckCondition() {
    // The account is checked before the month, so only the first missing choice is reported and
    // focused.
    if (edtAccNo->GetItemIndex() < 0) return FailCheck(QStringLiteral("请先选择账号！"), edtAccNo);
    if (cbbCheckMonth->itemIndex() < 0) return FailCheck(QStringLiteral("请先选择月份！"), cbbCheckMonth);
    return true;
}

int TfrmBankCheckAccount::QueryData(QString& message, QString& detail) {
    return RunQuery(
        FuncCode().left(6),
        [this](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("account"), edtAccNo->GetCode());
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("month"), cbbCheckMonth->value());
        },
        grdList, true, message, detail);
}

int TfrmBankCheckAccount::PackRecord() {
    const int row = grdList->selectedRow();
    // With no selected row this throws instead of returning a status. Success always returns 0.
    if (row < 0) throw std::runtime_error("没有选中的记录");
    // Account and month come from the conditions, currency and balance from the row.
    CheckAccountInfo.AccNo = edtAccNo->GetCode();
    CheckAccountInfo.CurrCode = grdList->cell(colCurrcode, row);
    CheckAccountInfo.AccName = edtAccNo->GetValue();
    // The month comes from the combo text, which Init makes identical to its yyyyMM value.
    CheckAccountInfo.CheckMonth = cbbCheckMonth->text();
    CheckAccountInfo.Balance = grdList->cellNumber(colBalance, row);
    return 0;
}

void TfrmBankCheckAccount::colOperateClick(Component*) {
    // Opens function 585007 and passes it nothing directly.
    OpenFunction(QStringLiteral("585007"));
}

TRepVariableList TfrmBankCheckAccount::PrintVariables() const {
    // Each printed pair is a condition label's caption with the control's current text.
    return {{lblAccNo->caption(), edtAccNo->text()}, {lblCheckMonth->caption(), cbbCheckMonth->text()}};
}
