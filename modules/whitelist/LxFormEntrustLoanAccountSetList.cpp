/*
 * A dockable form that lists one account's whitelist rows for a currency (trade 504050), lets the
 * entry kinds edit a row's internal deposit and loan accounts in the edit dialog, and submits the
 * edited rows. The bank's own corporation types the account into edtAccNo, while other
 * corporations pick it in edtAccNo2; AccountControl returns the control in use. The account
 * handlers fill AccountList, which cbbCurrTypeChange searches for the name. QueriedAccNo and
 * QueriedCurrCode, set by QueryData or restoreSavedData, feed CheckData and AppendBodyFields.
 * Edited rows carry a control-flag mark, and SaveTradeDataToFile keeps only the marked rows.
 */
#include "LxFormEntrustLoanAccountSetList.h"

#include "LxFormEntrustLoanAccountSetEdit.h"

#include <LxVoucher.h>

#include <cmath>

using namespace lxui;

lxui::FormPointer<TfrmEntrustLoanAccountSetList> frmEntrustLoanAccountSetList;

int LoadEntrustLoanAccountSetList(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmEntrustLoanAccountSetList);
}

namespace {

// Characters refused in typed account and name fields; kSelectRefused, for the code select, also
// refuses a space but not '|'.
const QString kTextRefused = QStringLiteral("&\"<>[]|-/");
const QString kSelectRefused = QStringLiteral("&\"<>[]-/ ");
// Accounts that hold entrusted loans (position 3 of the account's kinds flag).
const QString kEntrustLoanKinds = QStringLiteral("00100000");
// Default value of the control-flag column; maintained() treats any other value as an edited row.
const QString kUntouched = QStringLiteral("-1");
// Marks held in the control-flag column: SaveTradeDataToFile writes kMarkAdded as operation flag 0
// and kMarkMaintained as 1. This file only reads kMarkAdded; ExecEditClick leaves a row that holds
// it as it is instead of marking it maintained.
constexpr int kMarkAdded = 31;
constexpr int kMarkMaintained = 32;

// Shown columns start visible and Hidden ones start invisible; Never columns are invisible and
// also set to always-hide.
enum class Show { Shown, Hidden, Never };

// One grid column. field is the data field it binds (empty for the control flag) and codeTable the
// table that translates its code (empty for none). mask is the number format, and sum says whether
// the footer totals the column with that mask.
struct ColumnDef {
    const char* name;
    const char* header;
    const char* field;
    ColumnKind kind;
    Show show;
    const char* codeTable;
    int width;
    const char* mask;
    bool sum;
};

// The columns of the list, in order.
const ColumnDef kColumns[] = {
    {"colControlFlag", "操作", "", ColumnKind::ImageIndex, Show::Shown, "", 60, "", false},
    {"colAccNo", "账号", "ACNO", ColumnKind::Text, Show::Shown, "", 150, "", false},
    {"colCurrTypeCode", "币种代码", "CUR_CODE", ColumnKind::Text, Show::Never, "", 80, "", false},
    {"colCurrTypeName", "币种", "CUR_CODE", ColumnKind::Text, Show::Shown, "12", 80, "", false},
    {"colAccName", "户名", "ACNAME", ColumnKind::Text, Show::Shown, "", 200, "", false},
    {"colGatherTypeCode", "归集类型代码", "GATHER_TYPE", ColumnKind::Text, Show::Never, "", 80, "", false},
    {"colGatherTypeName", "归集类型", "GATHER_TYPE", ColumnKind::Text, Show::Shown, "81", 100, "", false},
    {"colConsignFlagCode", "委托贷款标志代码", "CONSIGN_FLAG", ColumnKind::Text, Show::Never, "", 80, "",
     false},
    {"colConsignFlagName", "委托贷款标志", "CONSIGN_FLAG", ColumnKind::Text, Show::Shown, "93", 100, "",
     false},
    {"colCrAccNo", "内部委存账号", "IN_C_ACNO", ColumnKind::Text, Show::Shown, "", 150, "", false},
    {"colCrAccName", "内部委存户名", "IN_C_ACNAME", ColumnKind::Text, Show::Shown, "", 200, "", false},
    {"colDrAccNo", "内部委贷账号", "IN_D_ACNO", ColumnKind::Text, Show::Shown, "", 150, "", false},
    {"colDrAccName", "内部委贷户名", "IN_D_ACNAME", ColumnKind::Text, Show::Shown, "", 200, "", false},
    {"colCrBalance", "内部委存余额", "IN_C_BALANCE", ColumnKind::Number, Show::Hidden, "", 100, ",0.00",
     true},
    {"colCrUseBalance", "内部委存可用余额", "IN_C_USE_BALANCE", ColumnKind::Number, Show::Hidden, "", 100,
     ",0.00", true},
    {"colCrFrezeBalance", "内部委存冻结金额", "IN_C_FREEZE_BAL", ColumnKind::Number, Show::Hidden, "", 100,
     ",0.00", true},
    {"colCrLastBalance", "内部委存上日余额", "IN_C_LAST_BAL", ColumnKind::Number, Show::Hidden, "", 100,
     ",0.00", true},
    {"colCrLastUseBalance", "内部委存上日可用余额", "IN_C_LAST_USEBAL", ColumnKind::Number, Show::Hidden, "",
     100, ",0.00", true},
    {"colDrBalance", "内部委贷余额", "IN_D_BALANCE", ColumnKind::Number, Show::Hidden, "", 100, ",0.00",
     true},
    {"colDrUseBalance", "内部委贷可用余额", "IN_D_USE_BALANCE", ColumnKind::Number, Show::Hidden, "", 100,
     ",0.00", true},
    {"colDrFrezeBalance", "内部委贷冻结金额", "IN_D_FREEZE_BAL", ColumnKind::Number, Show::Hidden, "", 100,
     ",0.00", true},
    {"colDrLastBalance", "内部委贷上日余额", "IN_D_LAST_BAL", ColumnKind::Number, Show::Hidden, "", 100,
     ",0.00", true},
    {"colDrLastUseBalance", "内部委贷上日可用余额", "IN_D_LAST_USEBAL", ColumnKind::Number, Show::Hidden, "",
     100, ",0.00", true},
    {"colSalesRate", "营业税率(%)", "SALES_RAT", ColumnKind::Number, Show::Hidden, "", 100, ",0.000", false},
    {"colSalesExRate", "营业附加税率(%)", "REST_RAT", ColumnKind::Number, Show::Hidden, "", 100, ",0.000",
     false},
    {"colStampRate", "印花税率(%)", "STAMP_RAT", ColumnKind::Number, Show::Hidden, "", 100, ",0.000", false},
    {"colReserved1", "备注1", "RESERVED1", ColumnKind::Number, Show::Hidden, "", 100, ",0.00", true},
    {"colReserved2", "备注2", "RESERVED2", ColumnKind::Number, Show::Hidden, "", 100, ",0.00", true},
    {"colReserved3", "备注3", "RESERVED3", ColumnKind::Number, Show::Hidden, "", 100, ",0.00", true},
    {"colReserved4", "备注4", "RESERVED4", ColumnKind::Text, Show::Hidden, "", 120, "", false},
    {"colReserved5", "备注5", "RESERVED5", ColumnKind::Text, Show::Hidden, "", 150, "", false},
    {"colReserved6", "备注6", "RESERVED6", ColumnKind::Text, Show::Hidden, "", 100, "", false},
};

// The host sends rates as fractions; the list shows percent (0.05 -> 5, without binary residue).
double percent(double fraction) {
    // Scaling by 1e10 and rounding keeps eight decimals of the percent value: 0.000123456789 gives
    // round(1234567.89) = 1234568, and dividing by 1e8 gives 0.01234568.
    return std::round(fraction * 1e10) / 1e8;
}

} // namespace

TfrmEntrustLoanAccountSetList::TfrmEntrustLoanAccountSetList(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmEntrustLoanAccountSetList"), info, kind) {
    setCaption(QStringLiteral("内部委存委贷维护"));
    // Undo, abort, flow with its separator, and export are shown; add and delete are hidden, and
    // edit is relabelled as maintenance.
    for (ToolbarItem* item : {tbnUndo, tbnAbort, tbnFlow, tbsFlow, tbnExport})
        item->setVisible(true);
    for (ToolbarItem* item : {tbnAdd, tbnDelete})
        item->setVisible(false);
    tbnEdit->setCaption(QStringLiteral("维护(&M)"));

    pnlCondition = add<Panel>(QStringLiteral("pnlCondition"));
    pnlCondition->setAlign(Align::Top);
    pnlCondition->setBounds(0, 0, 900, 66);
    auto label = [this](const QString& name, const QString& caption, int left) {
        Label* l = pnlCondition->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(left, 24, 60, 16);
        return l;
    };
    lblAccNo = label(QStringLiteral("lblAccNo"), QStringLiteral("账    号:"), 12);
    edtAccNo = pnlCondition->add<ButtonEdit>(QStringLiteral("edtAccNo"));
    edtAccNo->setBounds(76, 20, 200, 22);
    edtAccNo->setRefusedChars(kTextRefused);
    // The find button (Alt+Down) opens the account select dialog, and the accept button
    // (Alt+Enter, or Enter) looks up the typed number; both handlers are bound at the end of the
    // constructor.
    edtAccNo->findButton = {true, true, QStringLiteral("Alt+Down")};
    edtAccNo->acceptButton = {true, true, QStringLiteral("Alt+Enter")};
    edtAccNo->enterAccepts = true;
    // Occupies the same bounds as edtAccNo; FormCreate shows only one of the two, depending on
    // BankSide.
    edtAccNo2 = pnlCondition->add<TLxCodeSelect>(QStringLiteral("edtAccNo2"));
    edtAccNo2->setBounds(76, 20, 200, 22);
    edtAccNo2->setRefusedChars(kSelectRefused);
    edtAccNo2->showCode = true;
    edtAccNo2->separator = QStringLiteral(" - ");
    edtAccNo2->dropDownWidth = 500;
    edtAccNo2->dropDownHeight = 150;
    lblCurrType = label(QStringLiteral("lblCurrType"), QStringLiteral("币    种:"), 292);
    cbbCurrType = pnlCondition->add<ComboBox>(QStringLiteral("cbbCurrType"));
    cbbCurrType->setBounds(356, 20, 110, 22);
    cbbCurrType->dropDownCount = 15;
    lblAccName = label(QStringLiteral("lblAccName"), QStringLiteral("户    名:"), 482);
    edtAccName = pnlCondition->add<Edit>(QStringLiteral("edtAccName"));
    edtAccName->setBounds(546, 20, 300, 22);
    edtAccName->setMaxLength(70);
    edtAccName->setRefusedChars(kTextRefused);

    grdList = add<Grid>(QStringLiteral("grdList"));
    grdList->setAlign(Align::Client);
    grdList->rowSelect = true;
    grdList->showFooter = true;
    grdList->setReadOnly(true);
    // addColumns creates one column per kColumns entry; the loop pairs the returned columns with
    // the definitions by index.
    const std::vector<GridColumn*> columns = lxfw::addColumns(*grdList, kColumns);
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& def = kColumns[i];
        GridColumn* column = columns[i];
        column->setWidth(def.width);
        column->setVisible(def.show == Show::Shown).setAlwaysHide(def.show == Show::Never);
        // Number columns get the definition's mask, a default value of 0 and right alignment.
        if (def.kind == ColumnKind::Number)
            column->setFormatMask(QString::fromLatin1(def.mask))
                .setDefaultValue(QStringLiteral("0"))
                .setAlignment(Alignment::Right);
        // Summed columns are totalled in the footer with the same mask as their cells.
        if (def.sum) column->setFooter(FooterKind::Sum, QString(), QString::fromLatin1(def.mask));
    }
    auto column = [this](const char* name) { return grdList->column(QString::fromLatin1(name)); };
    colControlFlag = column("colControlFlag");
    // The default kUntouched is the value maintained() compares against.
    colControlFlag->setDefaultValue(kUntouched).setAlignment(Alignment::Center);
    colAccNo = column("colAccNo");
    // The account column's footer counts the records.
    colAccNo->setFooter(FooterKind::Count, QStringLiteral("记录数: "));
    colCurrTypeCode = column("colCurrTypeCode");
    colCurrTypeName = column("colCurrTypeName");
    colAccName = column("colAccName");
    colGatherTypeCode = column("colGatherTypeCode");
    colGatherTypeName = column("colGatherTypeName");
    colConsignFlagCode = column("colConsignFlagCode");
    colConsignFlagName = column("colConsignFlagName");
    colCrAccNo = column("colCrAccNo");
    colCrAccName = column("colCrAccName");
    colDrAccNo = column("colDrAccNo");
    colDrAccName = column("colDrAccName");
    colSalesRate = column("colSalesRate");
    colSalesExRate = column("colSalesExRate");
    colStampRate = column("colStampRate");
    ListGrid = grdList;

    BindChange({edtAccNo, edtAccNo2, edtAccName});
    edtAccNo->OnAcceptClick = [this](Component* sender) { edtAccNoButtonClick(sender); };
    edtAccNo->OnFindClick = [this](Component* sender) { edtAccNoAltBtnClick(sender); };
    edtAccNo2->OnExit = [this](Component* sender) { edtAccNo2Exit(sender); };
    cbbCurrType->OnChange = [this](Component* sender) { cbbCurrTypeChange(sender); };
    // A double click on any cell leads to the same maintenance path as the edit button, subject to
    // the checks in grdListDblClick.
    grdList->OnCellDblClick = [this](Grid* sender, int, int) { grdListDblClick(sender); };
    // A reprint from the view: a failure goes to InitError (the command's rule); the click shows it.
    tbnVoucher->OnClick = [this](Component*) {
        ExecVoucherClick();
        if (ActionKind() == akView && !InitError.isEmpty()) {
            LxMessageError(voucherText_, voucherDetail_);
            InitError.clear();
        }
    };
}

// The bank side applies when the session's corporation code equals the configured bank corporation
// code.
bool TfrmEntrustLoanAccountSetList::BankSide() const {
    return gLxSysConfig->GetCorpCode() == gLxSysParam.BankCorpCode;
}

// Both controls derive from Edit, so callers read the account text the same way on either side.
Edit* TfrmEntrustLoanAccountSetList::AccountControl() const {
    return BankSide() ? static_cast<Edit*>(edtAccNo) : static_cast<Edit*>(edtAccNo2);
}

void TfrmEntrustLoanAccountSetList::FormCreate(Component* sender) {
    TfrmDockModuleBase::FormCreate(sender);
    // In the query kind the control-flag column is never shown.
    if (ActionKind() == akQuery) colControlFlag->setAlwaysHide(true);
    edtAccNo->setVisible(BankSide());
    edtAccNo2->setVisible(!BankSide());
}

// ---- initialisation ----

QString TfrmEntrustLoanAccountSetList::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    // The toolbar items each kind hides are those of the base form's table.
    FormKey = ActionKind() == akQuery ? QStringLiteral("LxFormEntrustLoanAccountQuery")
                                      : QStringLiteral("LxFormEntrustLoanAccountSet");
    HelpKeyword = ActionKind() == akQuery ? QStringLiteral("EntrustLoanAccountQuery")
                                          : QStringLiteral("EntrustLoanAccountSet");
    // The currency list is filled before the switch so that selectDefaultCurrency can find the
    // system currency by value.
    for (const auto& [code, text] : LxGetPubCodeList(QStringLiteral("12")))
        cbbCurrType->addItem(text, code);
    switch (ActionKind()) {
    // Fresh entry and query: the account is editable, the corporate accounts are loaded, the
    // system currency is preselected and focus goes to the account.
    case akInput:
    case akQuery:
        unlockAccount();
        loadAccounts();
        selectDefaultCurrency();
        focusAccount();
        break;
    case akModify:
        // A rework restores the saved form first and stops on its error before unlocking the
        // account for change.
        SetDockSiteCaption(FuncName() + QStringLiteral("修改"));
        error = restoreSavedData();
        if (!error.isEmpty()) return error;
        unlockAccount();
        focusAccount();
        break;
    case akView:
        // The view kind also offers the voucher reprint, then shares the review kinds' path. There
        // a restore error does not stop the locking and is returned at the end.
        tbnVoucher->setVisible(true);
        [[fallthrough]];
    case akSubmit:
    case akCheck:
    case akApprove:
        error = restoreSavedData();
        lockAccount();
        break;
    case akWithdraw:
        // Withdrawal differs from the review kinds only in its caption.
        SetDockSiteCaption(FuncName() + QStringLiteral("撤回"));
        error = restoreSavedData();
        lockAccount();
        break;
    default:
        break;
    }
    return error;
}

QString TfrmEntrustLoanAccountSetList::restoreSavedData() {
    QString detail;
    // The saved request fills the form; on failure its detail is returned as the Init error.
    if (LxLoadFormDataFromXML(this, TradeInfo.SavedRequest, detail, QString(), true, false) < 0)
        return detail;
    // A rework sends the account and currency again without a query: they come from the trade.
    TLxXMLDoc saved;
    QString error;
    // A request that does not parse leaves QueriedAccNo and QueriedCurrCode as they were and still
    // returns success.
    if (saved.loadXml(TradeInfo.SavedRequest.toUtf8(), error)) {
        QueriedAccNo = saved.GetChildNodeText(QStringLiteral("body"), QStringLiteral("acno"));
        QueriedCurrCode = saved.GetChildNodeText(QStringLiteral("body"), QStringLiteral("cur_code"));
    }
    return {};
}

void TfrmEntrustLoanAccountSetList::unlockAccount() {
    // The bank side gets the typed field with both its buttons; the corporate select has only a
    // find button.
    if (BankSide()) {
        edtAccNo->setReadOnly(false);
        edtAccNo->setFindButtonEnabled(true);
        edtAccNo->setAcceptButtonEnabled(true);
    } else {
        edtAccNo2->setReadOnly(false);
        edtAccNo2->setFindButtonEnabled(true);
    }
    cbbCurrType->setReadOnly(false);
}

void TfrmEntrustLoanAccountSetList::lockAccount() {
    // Both account controls lose their buttons whatever the side; only edtAccNo is made read-only,
    // and the currency list keeps its current state.
    edtAccNo->setReadOnly(true);
    edtAccNo->setFindButtonEnabled(false);
    edtAccNo->setAcceptButtonEnabled(false);
    edtAccNo2->setFindButtonEnabled(false);
}

void TfrmEntrustLoanAccountSetList::loadAccounts() {
    // The bank side types account numbers, so nothing is loaded.
    if (BankSide()) return;
    // With the currency list visible, no currency filter is passed; with it hidden, only accounts
    // in the system currency are loaded. The query kind also passes an empty corporation code.
    const QString currency = cbbCurrType->visible() ? QString() : gLxSysParam.CurrCode;
    const QString corp = ActionKind() == akQuery ? QString() : gLxSysConfig->GetCorpCode();
    LxLoadCorpAccount(edtAccNo2, corp, currency, QString(), kEntrustLoanKinds, QString(), QString());
}

void TfrmEntrustLoanAccountSetList::selectDefaultCurrency() {
    cbbCurrType->setItemIndex(cbbCurrType->indexOfValue(gLxSysParam.CurrCode));
}

void TfrmEntrustLoanAccountSetList::focusAccount() {
    if (AccountControl()->canFocus()) AccountControl()->setFocus();
}

// ---- accounts ----

void TfrmEntrustLoanAccountSetList::edtAccNoButtonClick(Component* sender) {
    // Busy turns a repeated accept into a no-op while a look-up runs; every exit below clears it.
    if (Busy) return;
    Busy = true;
    const QString account = trimmed(edtAccNo->text());
    // Each failure shows its message, as an error or as information, and returns focus to the
    // typed field.
    auto fail = [this](const QString& text, const QString& detail, bool error) {
        if (error)
            LxMessageError(text, detail);
        else
            LxMessageInformation(text, false);
        edtAccNo->setFocus();
    };
    if (account.isEmpty()) {
        fail(QStringLiteral("账号不能为空！"), QString(), false);
        Busy = false;
        return;
    }
    bool ok = false;
    try {
        QString message;
        QString detail;
        TAccountInfoList accounts;
        int found = 0;
        // Uses the same currency rule as loadAccounts; found counts the matches and accounts
        // receives the returned entries.
        if (lxfw::lookupAccountByNumber(account, cbbCurrType->visible() ? QString() : gLxSysParam.CurrCode,
                                        kEntrustLoanKinds, accounts, found, message, detail) < 0) {
            fail(message, detail, true);
        } else if (found == 0) {
            fail(QStringLiteral("账户【%1】不存在！").arg(account), QString(), true);
        } else {
            AccountList = accounts;
            ok = true;
        }
    } catch (const std::exception& e) {
        fail(QStringLiteral("查询账户信息出错！"), QString::fromUtf8(e.what()), true);
    }
    // A look-up that succeeded but returned no entries gets its own informational message.
    // Otherwise the currency list is rebuilt from AccountList and cbbCurrTypeChange fills the name
    // before focus moves on.
    if (ok && AccountList.empty()) {
        fail(QStringLiteral("账户【%1】未签约%2！")
                 .arg(account, LxGetPubCodeText(QStringLiteral("78"), QStringLiteral("03"))),
             QString(), false);
    } else if (ok) {
        lxfw::fillCurrencyList(*cbbCurrType, AccountList);
        cbbCurrTypeChange(sender);
        LxSetNextTabFocus(edtAccNo);
    }
    Busy = false;
}

void TfrmEntrustLoanAccountSetList::edtAccNoAltBtnClick(Component* sender) {
    TAccountInfo record;
    record.CurrCode = cbbCurrType->visible() ? QString() : gLxSysParam.CurrCode;
    record.Mask = QStringLiteral("001000000");
    // On cancel or failure, focus returns to the field and nothing else changes.
    if (LxLoadAccountSelect(edtAccNo, record, false) < 0) {
        edtAccNo->setFocus();
        return;
    }
    // The chosen account becomes the only candidate, and the currency list is cut to its currency,
    // so cbbCurrTypeChange finds its name.
    AccountList = {{record.AccNo, record.CurrCode, record.AccName, QString()}};
    cbbCurrType->clearItems();
    cbbCurrType->addItem(LxGetPubCodeText(QStringLiteral("12"), record.CurrCode), record.CurrCode);
    cbbCurrType->setItemIndex(0);
    cbbCurrTypeChange(sender);
    LxSetNextTabFocus(edtAccNo);
}

void TfrmEntrustLoanAccountSetList::edtAccNo2Exit(Component* sender) {
    // Runs only in the query kind and only with an item selected; otherwise AccountList keeps its
    // contents.
    if (ActionKind() != akQuery || edtAccNo2->GetItemIndex() < 0) return;
    const QString account = trimmed(edtAccNo2->text());
    AccountList.clear();
    // gLxCorpAccount rows are numbered from 1. A row becomes a candidate when its number matches,
    // its currency is the system one if the currency list is hidden, and its kinds flag passes the
    // entrusted-loan check.
    for (int row = 1; row <= gLxCorpAccount.RowCount(); ++row) {
        auto field = [row](const char* name) {
            return gLxCorpAccount.GetFieldValue(QString::fromLatin1(name), row);
        };
        if (field("acno") != account) continue;
        if (!cbbCurrType->visible() && field("cur_code") != gLxSysParam.CurrCode) continue;
        if (!LxCheckLimitFlag(kEntrustLoanKinds, field("zpm_kindsflag"), 0)) continue;
        AccountList.push_back({field("acno"), field("cur_code"), field("acname"), QString()});
    }
    lxfw::fillCurrencyList(*cbbCurrType, AccountList);
    cbbCurrTypeChange(sender);
}

void TfrmEntrustLoanAccountSetList::cbbCurrTypeChange(Component* sender) {
    const TActionKind kind = ActionKind();
    // Only the kinds in which the user picks the account look up the name; the review kinds keep
    // the name restored from the saved form. The name is cleared first, so when nothing matches it
    // stays empty.
    if (kind == akInput || kind == akQuery || kind == akModify) {
        edtAccName->setText(QString());
        const QString account = trimmed(AccountControl()->text());
        for (const TAccountInfo& entry : AccountList)
            if (entry.AccNo == account && entry.CurrCode == cbbCurrType->value()) {
                edtAccName->setText(entry.AccName);
                break;
            }
    }
    // CustomOnChange runs in every kind.
    CustomOnChange(sender);
}

// ---- query, printing ----

bool TfrmEntrustLoanAccountSetList::CheckCondition() {
    // The bank side needs typed text and the corporate side a selected item; both need a currency.
    if (BankSide() && trimmed(edtAccNo->text()).isEmpty())
        return FailCheck(QStringLiteral("请先选择或输入账号！"), edtAccNo);
    if (!BankSide() && edtAccNo2->GetItemIndex() < 0)
        return FailCheck(QStringLiteral("请先选择账号！"), edtAccNo2);
    if (cbbCurrType->itemIndex() < 0) return FailCheck(QStringLiteral("请先选择币种！"), cbbCurrType);
    return true;
}

int TfrmEntrustLoanAccountSetList::QueryData(QString& message, QString& detail) {
    const QString account = trimmed(AccountControl()->text());
    const QString currency = cbbCurrType->value();
    // RunQuery sends 504050 with the account and currency and fills grdList; the reply's body is
    // then read from XmlDoc.
    const int result = RunQuery(
        QStringLiteral("504050"),
        [&](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), account);
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("cur_code"), currency);
        },
        grdList, true, message, detail);
    if (result < 0) return result;
    // The account name is taken from the reply only when present; otherwise the name already shown
    // stays.
    if (XmlDoc.ChildNodeIsExists(QStringLiteral("body"), QStringLiteral("acname")))
        edtAccName->setText(XmlDoc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("acname")));
    // Rates are converted to percent in place, once per query. A gather type code of V gets a
    // fixed name instead of its code-table text.
    for (int row = 0; row < grdList->rowCount(); ++row) {
        for (GridColumn* rate : {colSalesRate, colSalesExRate, colStampRate})
            grdList->setCellNumber(rate, row, percent(grdList->cellNumber(rate, row)));
        if (grdList->cell(colGatherTypeCode, row) == QStringLiteral("V"))
            grdList->setCell(colGatherTypeName, row, QStringLiteral("最高级账户"));
    }
    // These become the account and currency the submission sends, and the baseline that CheckData
    // compares against.
    QueriedAccNo = account;
    QueriedCurrCode = currency;
    Modified = false;
    return 0;
}

TRepVariableList TfrmEntrustLoanAccountSetList::PrintVariables() const {
    return {{lblAccNo->caption(), AccountControl()->text()},
            {lblCurrType->caption(), cbbCurrType->text()},
            {lblAccName->caption(), edtAccName->text()}};
}

// ---- maintenance ----

bool TfrmEntrustLoanAccountSetList::maintained(int row) const {
    return grdList->cell(colControlFlag, row) != colControlFlag->defaultValue();
}

void TfrmEntrustLoanAccountSetList::grdListDblClick(Component*) {
    // Only the kinds that edit respond, and only when a row is selected.
    if ((ActionKind() == akInput || ActionKind() == akModify) && grdList->rowCount() > 0 &&
        grdList->selectedRow() >= 0)
        ExecEditClick();
}

int TfrmEntrustLoanAccountSetList::PackRecord() {
    // The record is reset and then filled from the selected row; the rates are the percent values
    // that QueryData wrote.
    const int row = grdList->selectedRow();
    EditRecord = TEntrustLoanAccountInfo{};
    EditRecord.AccNo = grdList->cell(colAccNo, row);
    EditRecord.CurrTypeCode = grdList->cell(colCurrTypeCode, row);
    EditRecord.CurrTypeName = grdList->cell(colCurrTypeName, row);
    EditRecord.AccName = grdList->cell(colAccName, row);
    EditRecord.CrAccNo = grdList->cell(colCrAccNo, row);
    EditRecord.CrAccName = grdList->cell(colCrAccName, row);
    EditRecord.DrAccNo = grdList->cell(colDrAccNo, row);
    EditRecord.DrAccName = grdList->cell(colDrAccName, row);
    EditRecord.SalesRate = grdList->cellNumber(colSalesRate, row);
    EditRecord.SalesExRate = grdList->cellNumber(colSalesExRate, row);
    EditRecord.StampRate = grdList->cellNumber(colStampRate, row);
    return 0;
}

void TfrmEntrustLoanAccountSetList::ExecEditClick() {
    TfrmDockModuleBase::ExecEditClick();
    // The base click runs first; the account conditions must then hold before any row is edited.
    if (!CheckCondition()) return;
    const int selected = grdList->selectedRow();
    if (grdList->rowCount() == 0 || selected < 0) {
        LxMessageInformation(QStringLiteral("请先选择需要维护的记录！"), false);
        return;
    }
    // Storing the package record must succeed before the dialog opens. The dialog edits EditRecord
    // in place, and a negative return leaves the row as it was.
    if (StorePackageRecord() < 0) return;
    if (LoadEntrustLoanAccountSetEdit(akInput, EditRecord) < 0) return;
    // Another row with the same account and the same two internal numbers refuses the edit.
    // Example: with rows A/B/C and A/D/E, editing the second row to B and C is refused and nothing
    // changes.
    for (int row = 0; row < grdList->rowCount(); ++row) {
        if (row == selected) continue;
        if (grdList->cell(colAccNo, row) == EditRecord.AccNo &&
            grdList->cell(colCrAccNo, row) == EditRecord.CrAccNo &&
            grdList->cell(colDrAccNo, row) == EditRecord.DrAccNo) {
            LxMessageInformation(
                QStringLiteral("账号%1下已存在内部委存账号为【%2】，内部委贷账号为【%3】的记录！")
                    .arg(EditRecord.AccNo, EditRecord.CrAccNo, EditRecord.DrAccNo),
                false);
            return;
        }
    }
    // A row already marked as added keeps that mark; any other row becomes maintained. Only the
    // four internal fields are copied back.
    if (grdList->cellInt(colControlFlag, selected) != kMarkAdded)
        grdList->setCell(colControlFlag, selected, QString::number(kMarkMaintained));
    grdList->setCell(colCrAccNo, selected, EditRecord.CrAccNo);
    grdList->setCell(colCrAccName, selected, EditRecord.CrAccName);
    grdList->setCell(colDrAccNo, selected, EditRecord.DrAccNo);
    grdList->setCell(colDrAccName, selected, EditRecord.DrAccName);
    grdList->calculateFooter();
    Modified = true;
}

// ---- submission ----

bool TfrmEntrustLoanAccountSetList::CheckData() {
    // Outside the entry kinds (IsEntryKind) nothing is checked.
    if (!IsEntryKind()) return true;
    if (!CheckCondition()) return false;
    // A changed account, a changed currency (only when the list is visible) or any maintained row
    // allows submission; re-querying the same account with no row edited is refused.
    bool changed = trimmed(AccountControl()->text()) != QueriedAccNo ||
                   (cbbCurrType->visible() && cbbCurrType->value() != QueriedCurrCode);
    for (int row = 0; row < grdList->rowCount() && !changed; ++row)
        changed = maintained(row);
    if (!changed) return FailCheck(QStringLiteral("数据未发生变化，无需提交！"), nullptr);
    return true;
}

int TfrmEntrustLoanAccountSetList::SaveTradeDataToFile(QString& fileName, QString& errorText) {
    // The counts are stored in members for AppendBodyFields.
    return SaveTradeDataToFile(fieldCount_, recordCount_, fileName, errorText);
}

int TfrmEntrustLoanAccountSetList::SaveTradeDataToFile(int& fieldCount, int& recordCount, QString& fileName,
                                                       QString& detail) {
    static const QStringList kHeader = {QStringLiteral("OPER_FLAG"),   QStringLiteral("ACNO"),
                                        QStringLiteral("ACNAME"),      QStringLiteral("IN_C_ACNO"),
                                        QStringLiteral("IN_C_ACNAME"), QStringLiteral("IN_D_ACNO"),
                                        QStringLiteral("IN_D_ACNAME")};
    // Seven fields, in header order.
    fieldCount = static_cast<int>(kHeader.size());
    // recordCount stays 0 unless the write succeeds. The loop below deletes from the last row back
    // so the rows still to be visited keep their indices: of rows 0 to 3 with 1 and 3 maintained,
    // row 2 and then row 0 are removed.
    recordCount = 0;
    // Only the maintained rows travel; the others leave the list for good (a query brings them back).
    for (int row = grdList->rowCount() - 1; row >= 0; --row)
        if (!maintained(row)) grdList->deleteRow(row);
    grdList->calculateFooter();
    const int result = WriteTradeDataFile(fileName, detail, kHeader, grdList->rowCount(), [this](int row) {
        // Operation flag: kMarkAdded writes 0, kMarkMaintained writes 1, and any other mark writes
        // an empty field.
        const int mark = grdList->cellInt(colControlFlag, row);
        const QString flag = mark == kMarkAdded        ? QStringLiteral("0")
                             : mark == kMarkMaintained ? QStringLiteral("1")
                                                       : QString();
        return QStringList{flag,
                           grdList->cell(colAccNo, row),
                           grdList->cell(colAccName, row),
                           grdList->cell(colCrAccNo, row),
                           grdList->cell(colCrAccName, row),
                           grdList->cell(colDrAccNo, row),
                           grdList->cell(colDrAccName, row)};
    });
    if (result == 0) recordCount = grdList->rowCount();
    return result;
}

void TfrmEntrustLoanAccountSetList::AppendBodyFields(TLxXMLDoc& doc) {
    // The queried account and currency are sent rather than the controls' current text, together
    // with the counts from the last file written.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), QueriedAccNo);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("cur_code"), QueriedCurrCode);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("record_num"), QString::number(recordCount_));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("field_num"), QString::number(fieldCount_));
}

void TfrmEntrustLoanAccountSetList::AfterSubmitSuccess() {
    // The entry kind re-queries; every other kind closes the form.
    if (ActionKind() == akInput)
        tbnQuery->click(); // the list as it stands now, untouched rows included
    else
        ExecCloseClick();
}

// ---- vouchers ----

void TfrmEntrustLoanAccountSetList::ExecVoucherClick() {
    TfrmDockModuleBase::ExecVoucherClick();
    voucherText_.clear();
    voucherDetail_.clear();
    int result = -1;
    try {
        // Vouchers are printed under 504051, whatever the form's own function code.
        TradeInfo.FuncCode = QStringLiteral("504051");
        // In the view kind the stored trade information is used with VoucherMarker set; otherwise
        // the serial number and date come from the head of XmlDoc.
        if (ActionKind() == akView) {
            VoucherMarker = QStringLiteral("1");
        } else {
            TradeInfo.SerialNo = XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no"));
            TradeInfo.TradeDate = XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("tr_acdt"));
        }
        const TRepVariableList variables = {{QStringLiteral("AccNo"), AccountControl()->text()},
                                            {QStringLiteral("CurrName"), cbbCurrType->text()},
                                            {QStringLiteral("AccName"), edtAccName->text()}};
        // Only maintained rows of grdList go into the voucher grid.
        lxfw::VoucherGrid voucher(*this, *grdList, [this](int row) { return maintained(row); });
        result = LxPrintTradeVoucher(TradeInfo, variables, voucher.grid(), ftVoucher, voucherText_,
                                     voucherDetail_, QString());
    } catch (const std::exception& e) {
        voucherText_ = QStringLiteral("打印%1凭证出错！").arg(LxGetModuleName(QStringLiteral("504051")));
        voucherDetail_ = QString::fromUtf8(e.what());
        result = -1;
    }
    // On failure the view kind keeps the text and detail in InitError for the toolbar click to
    // show; other kinds show them at once.
    if (result >= 0) return;
    if (ActionKind() == akView)
        InitError = voucherText_ + QStringLiteral("\r\n") + voucherDetail_;
    else
        LxMessageError(voucherText_, voucherDetail_);
}
