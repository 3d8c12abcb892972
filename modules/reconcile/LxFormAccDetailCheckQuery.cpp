/*
 * Queries one account's transaction details for a check month and lists them in a grid with count
 * and sum footers. The condition panel has two overlapping account controls, and bankSide picks
 * one. On the bank side, users type an account and accept or search it. On the corporate side,
 * users pick from a list loaded in Init, either from a server lookup or from LxLoadCorpAccount.
 * Each account path rebuilds AccountList, refills the currency combo and then calls
 * cbbCurrTypeChange to show the account name. The month combo sets the date range, CheckCondition
 * validates it, QueryData fetches the whole month and drops rows outside the dates, and
 * PrintVariables reports the visible conditions.
 */
#include "LxFormAccDetailCheckQuery.h"

using namespace lxui;

// Global form pointer that LoadAccDetailCheckQuery hands to lxfw::loadDockForm.
lxui::FormPointer<TfrmAccDetailCheckQuery> frmAccDetailCheckQuery;

int LoadAccDetailCheckQuery(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmAccDetailCheckQuery);
}

namespace {

// Characters refused by the free-text condition edits.
const QString kTextRefused = QStringLiteral("&\"<>[]|-/");
// The account selector's set differs from the text set: it also refuses a space but accepts '|'.
const QString kSelectRefused = QStringLiteral("&\"<>[]-/ ");

// Shown columns start visible. Hidden columns start invisible. AlwaysHidden columns start
// invisible and are also flagged always-hidden in the constructor loop.
enum class Show { Shown, Hidden, AlwaysHidden };

// One grid column's definition, consumed in table order by lxfw::addColumns and then by the
// styling loop in the constructor.
struct ColumnDef {
    const char* name;
    const char* header;
    // Several entries share a field. A raw code column that is always hidden pairs with a second
    // column that carries a codeTable key, for example CUR_CODE for colCurrCode and colCurrName.
    const char* field;
    ColumnKind kind;
    Show show;
    // The key is empty for plain columns. Key "12" is also the list Init loads into the currency
    // combo.
    const char* codeTable;
    FooterKind footer;
};

// The 51 columns of the transaction list, in order.
const ColumnDef kColumns[] = {
    {"colSerialNo", "流水号", "SERIAL_NO", ColumnKind::Text, Show::AlwaysHidden, "", FooterKind::Count},
    {"colTradeDate", "交易日期", "TR_ACDT", ColumnKind::Date, Show::Shown, "", FooterKind::Count},
    {"colHostSerialNo", "主机流水号", "HOST_SERIAL_NO", ColumnKind::Text, Show::Shown, "", FooterKind::None},
    {"colTradeTime", "交易时间", "TR_TIME", ColumnKind::Time, Show::AlwaysHidden, "", FooterKind::None},
    {"colAccNo", "账号", "ACNO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colCurrCode", "币种代码", "CUR_CODE", ColumnKind::Text, Show::AlwaysHidden, "", FooterKind::None},
    {"colCurrName", "币种", "CUR_CODE", ColumnKind::Text, Show::Hidden, "12", FooterKind::None},
    {"colAccName", "户名", "ACNAME", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colBankNo", "开户行号", "BANK_NO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colBankName", "开户行名", "BANKNAME", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colBatchNo", "批次号", "CERT_BATCHNO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colCertNo", "凭证号", "CERT_NO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colAmount", "交易金额", "AMT", ColumnKind::Number, Show::AlwaysHidden, "", FooterKind::Sum},
    {"colCapitalAmount", "大写金额", "", ColumnKind::Text, Show::AlwaysHidden, "", FooterKind::None},
    {"colRecvAmount", "收入金额", "RCVAMT", ColumnKind::Number, Show::Shown, "", FooterKind::Sum},
    {"colPayAmount", "支出金额", "PAYAMT", ColumnKind::Number, Show::Shown, "", FooterKind::Sum},
    {"colChargeAmount", "手续费", "FEE_AMT", ColumnKind::Number, Show::Hidden, "", FooterKind::Sum},
    {"colBalance", "余额", "BALANCE", ColumnKind::Number, Show::Shown, "", FooterKind::None},
    {"colSummary", "摘要", "POSTSCRIPT", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colPurpose", "用途", "PURPOSE", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colPostScript", "附言", "POSTSCRIPT", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colOppAccNo", "对方账号", "OPP_ACNO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colOppCurrCode", "对方币种代码", "OPP_CUR_CODE", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colOppCurrName", "对方币种", "OPP_CUR_CODE", ColumnKind::Text, Show::Hidden, "12", FooterKind::None},
    {"colOppAccName", "对方户名", "OPP_ACNAME", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colOppBankNo", "对方行号", "OPP_BANKNO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colOppBankName", "对方行名", "OPP_BANKNAME", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colAreaFlagCode", "同城异地代码", "AREA_FLAG", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colAreaFlag", "同城异地", "AREA_FLAG", ColumnKind::Text, Show::Hidden, "10", FooterKind::None},
    {"colBankFlagCode", "跨行标志代码", "BANK_FLAG", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colBankFlag", "跨行标志", "BANK_FLAG", ColumnKind::Text, Show::Hidden, "11", FooterKind::None},
    {"colTradeTypeCode", "交易类别代码", "TR_TYPE", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colTradeType", "交易类别", "TR_TYPE", ColumnKind::Text, Show::Hidden, "34", FooterKind::None},
    {"colTradeOriginCode", "交易来源代码", "TR_FROM", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colTradeOrigin", "交易来源", "TR_FROM", ColumnKind::Text, Show::Hidden, "60", FooterKind::None},
    {"colTradeCode", "交易码", "TR_CODE", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colTradeName", "交易名称", "TR_NAME", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colTradeBankNo", "交易行号", "TR_BANKNO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colTradeBankName", "交易行名", "TR_BANKNAME", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colUserCode", "柜员号", "USER_NO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colTransFlagCode", "发生额标志代码", "TRANS_FLAG", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colTransFlag", "发生额标志", "TRANS_FLAG", ColumnKind::Text, Show::Hidden, "33", FooterKind::None},
    {"colCashRemitFlagCode", "钞汇标志代码", "CSH_DRA_FLAG", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colCashRemitFlag", "钞汇标志", "CSH_DRA_FLAG", ColumnKind::Text, Show::Hidden, "108", FooterKind::None},
    {"colCashFlagCode", "现转标志代码", "CASH_FLAG", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colCashFlag", "现转标志", "CASH_FLAG", ColumnKind::Text, Show::Hidden, "109", FooterKind::None},
    {"colCrDrFlagCode", "借贷标志代码", "CRDR_FLAG", ColumnKind::Text, Show::AlwaysHidden, "",
     FooterKind::None},
    {"colCrDrFlag", "借贷标志", "CRDR_FLAG", ColumnKind::Text, Show::AlwaysHidden, "97", FooterKind::None},
    {"colOldSerialNo", "冲销流水号", "OLD_SERIAL_NO", ColumnKind::Text, Show::Hidden, "", FooterKind::None},
    {"colOldTradeDate", "原交易日期", "OLD_ACDT", ColumnKind::Date, Show::Hidden, "", FooterKind::None},
    {"colAcctBankName", "记账网点", "RESERVED2", ColumnKind::Text, Show::AlwaysHidden, "", FooterKind::None},
};

} // namespace

TfrmAccDetailCheckQuery::TfrmAccDetailCheckQuery(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmAccDetailCheckQuery"), info, kind) {
    setCaption(QStringLiteral("明细对账查询"));
    // The form only queries, so entry, submit and audit commands are hidden, while export is
    // offered.
    for (ToolbarItem* item : {tbnAdd, tbnEdit, tbnDelete, tbsEdit, tbnSubmit, tbnCheck, tbnUnCheck,
                              tbnAuditing, tbnUnAuditing, tbsSubmit})
        item->setVisible(false);
    tbnExport->setVisible(true);

    pnlCondition = add<Panel>(QStringLiteral("pnlCondition"));
    pnlCondition->setAlign(Align::Top);
    // The panel is 104 pixels high, which fits three condition rows at tops 8, 40 and 72.
    pnlCondition->setBounds(0, 0, 900, 104);
    // Labels sit 4 pixels below the row top to line up with the 22-pixel controls. The default
    // width is 64, while the dash labels between range bounds use 12.
    auto label = [this](const QString& name, const QString& caption, int left, int top, int width = 64) {
        Label* l = pnlCondition->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(left, top + 4, width, 16);
        return l;
    };
    auto textEdit = [this](const QString& name, int left, int top, int width) {
        Edit* e = pnlCondition->add<Edit>(name);
        e->setBounds(left, top, width, 22);
        e->setMaxLength(70);
        e->setRefusedChars(kTextRefused);
        return e;
    };
    // Amount bounds have the same length, character and display rules as other amounts, but are
    // only 110 pixels wide.
    auto amountEdit = [this](const QString& name, int left, int top) {
        NumberEdit* e = pnlCondition->add<NumberEdit>(name);
        e->setBounds(left, top, 110, 22);
        e->setMaxLength(16);
        e->setAllowedChars(QStringLiteral("0123456789,.+-Ee"));
        e->maxValue = 9999999999999.99;
        e->displayFormat = QStringLiteral(",0.00");
        return e;
    };
    auto dateEdit = [this](const QString& name, int left, int top) {
        DateEdit* d = pnlCondition->add<DateEdit>(name);
        d->setBounds(left, top, 110, 22);
        d->maxDate = QDate(9999, 11, 30);
        return d;
    };
    // Row 1: account, name, currency, month.
    lblAccNo = label(QStringLiteral("lblAccNo"), QStringLiteral("账    号:"), 8, 8);
    // Both account controls get identical bounds. FormCreate shows exactly one of them, according
    // to bankSide.
    edtAccNo2 = pnlCondition->add<TLxCodeSelect>(QStringLiteral("edtAccNo2"));
    edtAccNo2->setBounds(76, 8, 180, 22);
    edtAccNo2->setRefusedChars(kSelectRefused);
    edtAccNo2->dropDownWidth = 500;
    edtAccNo2->dropDownHeight = 150;
    edtAccNo = pnlCondition->add<ButtonEdit>(QStringLiteral("edtAccNo"));
    edtAccNo->setBounds(76, 8, 180, 22);
    edtAccNo->setMaxLength(70);
    edtAccNo->setRefusedChars(kTextRefused);
    // Alt+Down raises OnFindClick, which is wired to edtAccNoAltBtnClick. Alt+Enter and Enter
    // raise OnAcceptClick, which is wired to edtAccNoButtonClick.
    edtAccNo->findButton = {true, true, QStringLiteral("Alt+Down")};
    edtAccNo->acceptButton = {true, true, QStringLiteral("Alt+Enter")};
    edtAccNo->enterAccepts = true;
    lblAccName = label(QStringLiteral("lblAccName"), QStringLiteral("户    名:"), 268, 8);
    edtAccName = textEdit(QStringLiteral("edtAccName"), 336, 8, 200);
    lblCurrType = label(QStringLiteral("lblCurrType"), QStringLiteral("币    种:"), 548, 8);
    cbbCurrType = pnlCondition->add<ComboBox>(QStringLiteral("cbbCurrType"));
    cbbCurrType->setBounds(616, 8, 100, 22);
    lblCheckMonth = label(QStringLiteral("lblCheckMonth"), QStringLiteral("对账月份:"), 728, 8);
    cbbCheckMonth = pnlCondition->add<ComboBox>(QStringLiteral("cbbCheckMonth"));
    cbbCheckMonth->setBounds(796, 8, 90, 22);
    // Row 2: serial, voucher, date range.
    lblSerialNo = label(QStringLiteral("lblSerialNo"), QStringLiteral("流 水 号:"), 8, 40);
    edtSerialNo = textEdit(QStringLiteral("edtSerialNo"), 76, 40, 180);
    lblCertNo = label(QStringLiteral("lblCertNo"), QStringLiteral("凭 证 号:"), 268, 40);
    edtCertNo = textEdit(QStringLiteral("edtCertNo"), 336, 40, 200);
    lblTradeDate = label(QStringLiteral("lblTradeDate"), QStringLiteral("交易日期:"), 548, 40);
    dteStartDate = dateEdit(QStringLiteral("dteStartDate"), 616, 40);
    lblDateTo = label(QStringLiteral("lblDateTo"), QStringLiteral("-"), 730, 40, 12);
    dteEndDate = dateEdit(QStringLiteral("dteEndDate"), 746, 40);
    // Row 3: amount range, trade type (hidden), counterpart.
    lblAmount = label(QStringLiteral("lblAmount"), QStringLiteral("交易金额:"), 8, 72);
    edtStartAmount = amountEdit(QStringLiteral("edtStartAmount"), 76, 72);
    lblAmountTo = label(QStringLiteral("lblAmountTo"), QStringLiteral("-"), 190, 72, 12);
    edtEndAmount = amountEdit(QStringLiteral("edtEndAmount"), 206, 72);
    lblTradeType = label(QStringLiteral("lblTradeType"), QStringLiteral("交易类别:"), 320, 72);
    cbbTradeType = pnlCondition->add<ComboBox>(QStringLiteral("cbbTradeType"));
    cbbTradeType->setBounds(388, 72, 100, 22);
    // Because the trade type stays hidden, QueryData sends an empty tr_type and PrintVariables
    // leaves it out.
    lblTradeType->setVisible(false);
    cbbTradeType->setVisible(false);
    lblOppAccInfo = label(QStringLiteral("lblOppAccInfo"), QStringLiteral("对方账号/户名:"), 500, 72, 96);
    edtOppAccInfo = textEdit(QStringLiteral("edtOppAccInfo"), 600, 72, 200);

    grdList = add<Grid>(QStringLiteral("grdList"));
    grdList->setAlign(Align::Client);
    grdList->rowSelect = true;
    grdList->showFooter = true;
    // The loop pairs columns[i] with kColumns[i], so it relies on addColumns returning one column
    // per entry in table order.
    const std::vector<GridColumn*> columns = lxfw::addColumns(*grdList, kColumns);
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& def = kColumns[i];
        GridColumn* column = columns[i];
        column->setVisible(def.show == Show::Shown).setAlwaysHide(def.show == Show::AlwaysHidden);
        // Amount columns show two decimals with separators, default to "0" and are 110 pixels
        // wide.
        if (def.kind == ColumnKind::Number)
            column->setFormatMask(QStringLiteral(",0.00")).setDefaultValue(QStringLiteral("0")).setWidth(110);
        // The count footer carries a caption prefix, and the sum footers use the amount format.
        if (def.footer == FooterKind::Count)
            column->setFooter(FooterKind::Count, QStringLiteral("记录数: "));
        else if (def.footer == FooterKind::Sum)
            column->setFooter(FooterKind::Sum, QString(), QStringLiteral(",0.00"));
    }
    ListGrid = grdList;

    // Account, currency and month changes all end in cbbCurrTypeChange or cbbCheckMonthChange,
    // which keep the name and the dates in step.
    edtAccNo2->OnExit = [this](Component* sender) { edtAccNo2Exit(sender); };
    edtAccNo->OnFindClick = [this](Component* sender) { edtAccNoAltBtnClick(sender); };
    edtAccNo->OnAcceptClick = [this](Component* sender) { edtAccNoButtonClick(sender); };
    cbbCurrType->OnChange = [this](Component* sender) { cbbCurrTypeChange(sender); };
    cbbCheckMonth->OnChange = [this](Component* sender) { cbbCheckMonthChange(sender); };
}

// Returns the first day of the selected check month, or a null QDate when the combo's value is not
// four digits, a dash and two digits.
QDate TfrmAccDetailCheckQuery::checkMonthFirstDay() const {
    // The month's value is "yyyy-MM", read by hand: the form reads it as it opens, and a date
    // parser with a format costs more than building the rest of the form.
    const QString value = cbbCheckMonth->value();
    // Any value that is not exactly 7 characters with a dash at index 4 is rejected before any
    // digit is read.
    if (value.size() != 7 || value[4] != QLatin1Char('-')) return {};
    int digits[6];
    // Index 4 is skipped, so at fills digits[0..5] from the four year characters and the two month
    // characters.
    for (int i = 0, at = 0; i < 7; ++i) {
        if (i == 4) continue;
        const char16_t c = value[i].unicode();
        if (c < u'0' || c > u'9') return {};
        digits[at++] = c - u'0';
    }
    // For example, the characters 1,2,3,4 give 1*1000+2*100+3*10+4 = 1234. The month digits 0 and
    // 7 give 7, while 1 and 3 give 13, and QDate rejects 13.
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    return QDate(year, month, 1); // invalid for a month out of range
}

void TfrmAccDetailCheckQuery::cbbCheckMonthChange(Component*) {
    // The trade dates follow the month: by default the whole month is listed.
    const QDate first = checkMonthFirstDay();
    // With no valid month the existing dates are left as they are.
    if (!first.isValid()) return;
    dteStartDate->setDate(first);
    // The last day is one month on minus one day, so QDate handles month lengths: the first of a
    // 30-day month ends on the 30th.
    dteEndDate->setDate(first.addMonths(1).addDays(-1));
}

// True when the configured corporation code equals the bank's own corporation code. This single
// test chooses the account control, the lookup path and the account check in CheckCondition.
bool TfrmAccDetailCheckQuery::bankSide() const {
    return gLxSysConfig->GetCorpCode() == gLxSysParam.BankCorpCode;
}

Edit* TfrmAccDetailCheckQuery::visibleAccountControl() const {
    // Both controls are used through Edit, so the callers read text and set focus without knowing
    // which one is shown.
    return bankSide() ? static_cast<Edit*>(edtAccNo) : static_cast<Edit*>(edtAccNo2);
}

void TfrmAccDetailCheckQuery::FormCreate(Component* sender) {
    // The base FormCreate runs first, then the account control matching bankSide is made visible.
    TfrmDockModuleBase::FormCreate(sender);
    edtAccNo->setVisible(bankSide());
    edtAccNo2->setVisible(!bankSide());
}

QString TfrmAccDetailCheckQuery::Init() {
    QString error = TfrmDockModuleBase::Init();
    // Only query mode continues past this point. Any other kind, or a failing base Init, returns
    // at once.
    if (!error.isEmpty() || ActionKind() != akQuery) return error;
    FormKey = QStringLiteral("LxFormAccDetailQuery");
    HelpKeyword = QStringLiteral("AccDetailQuery");
    // The bank side types an account and gets both buttons. The corporate selector keeps its find
    // button disabled and relies on the loaded list.
    if (bankSide()) {
        edtAccNo->setReadOnly(false);
        edtAccNo->setFindButtonEnabled(true);
        edtAccNo->setAcceptButtonEnabled(true);
    } else {
        edtAccNo2->setReadOnly(false);
        edtAccNo2->setFindButtonEnabled(false);
    }
    for (Control* control : std::initializer_list<Control*>{
             cbbCurrType, cbbTradeType, edtSerialNo, dteStartDate, dteEndDate, edtCertNo, edtStartAmount,
             edtEndAmount, edtOppAccInfo, cbbCheckMonth}) {
        control->setReadOnly(false);
        control->setEnabled(true);
    }
    for (const auto& [code, text] : LxGetPubCodeList(QStringLiteral("12")))
        cbbCurrType->addItem(text, code);
    // "全  部" is added first with an empty value, so it sits at index 0 before the code-list
    // entries.
    cbbTradeType->addItem(QStringLiteral("全  部"), QString());
    for (const auto& [code, text] : LxGetPubCodeList(QStringLiteral("34")))
        cbbTradeType->addItem(text, code);

    if (!bankSide()) {
        // When the currency combo is visible, no currency is passed to the account load; only a
        // hidden combo passes the system currency.
        const QString currency = cbbCurrType->visible() ? QString() : gLxSysParam.CurrCode;
        // A user level other than "0" lists accounts through the server lookup. Level "0" loads
        // them through LxLoadCorpAccount, using the same two limit flags that QueryCorpAccount
        // tests.
        if (gLxSysConfig->UserLevel != QStringLiteral("0")) {
            QString message;
            QString detail;
            // A failed lookup aborts Init, which returns the message and detail joined by CRLF as
            // the error.
            if (QueryCorpAccount(message, detail) < 0) return message + QStringLiteral("\r\n") + detail;
        } else {
            LxLoadCorpAccount(edtAccNo2, QString(), currency, QStringLiteral("01000000"),
                              QStringLiteral("0000001"), {}, {});
        }
        // A single available account is selected at once.
        if (edtAccNo2->Count() == 1) edtAccNo2->SetItemIndex(0);
    }
    // The system currency is preselected by its value.
    cbbCurrType->setItemIndex(cbbCurrType->indexOfValue(gLxSysParam.CurrCode));

    // Trade types: only "all", "1" and "2" are offered.
    std::vector<ComboBox::Item> types;
    for (const auto& item : cbbTradeType->items())
        if (item.value.isEmpty() || item.value == QStringLiteral("1") || item.value == QStringLiteral("2"))
            types.push_back(item);
    cbbTradeType->setItems(types);
    const int typeOne = cbbTradeType->indexOfValue(QStringLiteral("1"));
    // Type "1" is the default when present; otherwise index 0, which is "全  部", is selected.
    cbbTradeType->setItemIndex(typeOne >= 0 ? typeOne : 0);

    const QDate accounting = gLxSysConfig->AccountingDate.date();
    edtStartAmount->setBlank();
    edtEndAmount->setBlank();
    // Offers the five months before the accounting date, most recent first. Each item shows yyyyMM
    // and carries yyyy-MM as its value, which is what checkMonthFirstDay parses. addMonths carries
    // the year, so an accounting month of January lists December of the previous year first.
    for (int i = 1; i <= 5; ++i) {
        const QDate month = accounting.addMonths(-i);
        const QString year = QString::number(month.year());
        const QString number = QString::number(month.month()).rightJustified(2, QLatin1Char('0'));
        cbbCheckMonth->addItem(year + number, year + QLatin1Char('-') + number);
    }
    if (cbbCheckMonth->count() > 0) cbbCheckMonth->setItemIndex(0);
    // Called directly so the date edits hold the selected month's range as the form opens.
    cbbCheckMonthChange(cbbCheckMonth);
    if (visibleAccountControl()->canFocus()) visibleAccountControl()->setFocus();
    return {};
}

// Runs lookup "200018" for the configured corporation, with an empty account and name. The
// currency is empty when the currency combo is visible.
int TfrmAccDetailCheckQuery::QueryCorpAccount(QString& message, QString& detail) {
    const int result = RunLookup(
        QStringLiteral("200018"),
        [this](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"),
                                gLxSysConfig->GetCorpCode());
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), QString());
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acname"), QString());
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("cur_code"),
                                cbbCurrType->visible() ? QString() : gLxSysParam.CurrCode);
        },
        message, detail);
    // On failure the selector keeps its previous items.
    if (result < 0) return result;
    edtAccNo2->Clear();
    // StrQuery rows are numbered from 1.
    for (int row = 1; row <= StrQuery.RowCount(); ++row) {
        // A row is listed only when both limit-flag checks pass. Its account number and name
        // become the selector item.
        if (LxCheckLimitFlag(QStringLiteral("0000001"),
                             StrQuery.GetFieldValue(QStringLiteral("ZPM_KINDSFLAG"), row), 1) &&
            LxCheckLimitFlag(QStringLiteral("01000000"),
                             StrQuery.GetFieldValue(QStringLiteral("limit_type"), row), 0))
            edtAccNo2->AddItem(StrQuery.GetFieldValue(QStringLiteral("acno"), row),
                               StrQuery.GetFieldValue(QStringLiteral("acname"), row));
    }
    edtAccNo2->DeleteInValidChar();
    return 0;
}

void TfrmAccDetailCheckQuery::edtAccNo2Exit(Component* sender) {
    // With nothing chosen in the selector, AccountList and the currency combo are left unchanged.
    if (edtAccNo2->GetItemIndex() < 0) return;
    const QString account = trimmed(edtAccNo2->text());
    // AccountList is rebuilt with one entry per corporate-account row whose number matches, which
    // means one entry per currency the account holds.
    AccountList.clear();
    for (int row = 1; row <= gLxCorpAccount.RowCount(); ++row) {
        auto field = [&](const char* name) {
            return gLxCorpAccount.GetFieldValue(QString::fromLatin1(name), row);
        };
        if (field("acno") != account) continue;
        // With the currency combo hidden, only rows in the system currency count.
        if (!cbbCurrType->visible() && field("cur_code") != gLxSysParam.CurrCode) continue;
        // A level "0" user needs a row in gLxUserAuthAccount that matches corporation, user,
        // account and currency and passes the limit flag. The search stops at the first such row.
        if (gLxSysConfig->UserLevel == QStringLiteral("0")) {
            bool authorised = false;
            for (int auth = 1; auth <= gLxUserAuthAccount.RowCount() && !authorised; ++auth) {
                auto authField = [&](const char* name) {
                    return gLxUserAuthAccount.GetFieldValue(QString::fromLatin1(name), auth);
                };
                authorised = authField("zpm_corp_no") == gLxSysConfig->GetCorpCode() &&
                             authField("user_no") == gLxSysConfig->GetUserCode() &&
                             authField("acno") == field("acno") &&
                             authField("cur_code") == field("cur_code") &&
                             LxCheckLimitFlag(QStringLiteral("01000000"), authField("limit_type"), 0);
            }
            if (!authorised) continue;
        }
        AccountList.push_back({field("acno"), field("cur_code"), field("acname"), QString()});
    }
    // The currency combo is refilled from the matches, then cbbCurrTypeChange shows the name for
    // the chosen currency.
    lxfw::fillCurrencyList(*cbbCurrType, AccountList);
    cbbCurrTypeChange(sender);
}

void TfrmAccDetailCheckQuery::edtAccNoButtonClick(Component* sender) {
    // Busy blocks re-entry while a lookup runs. No branch returns early, so the reset at the end
    // is always reached.
    if (Busy) return;
    Busy = true;
    const QString account = trimmed(edtAccNo->text());
    auto fail = [this](const QString& text, const QString& detail) {
        // A null detail shows an information message, and any other detail shows an error dialog.
        // So the empty-account case uses an information box, while the not-found case passes ""
        // and gets an error box.
        if (detail.isNull())
            LxMessageInformation(text, false);
        else
            LxMessageError(text, detail);
        edtAccNo->setFocus();
    };
    if (account.isEmpty()) {
        fail(QStringLiteral("账号不能为空！"), QString());
    } else {
        TAccountInfoList accounts;
        int found = 0;
        QString message;
        QString detail;
        // The account is looked up by number. The currency is empty while the combo is visible,
        // otherwise it is the system currency.
        if (lxfw::lookupAccountByNumber(account, cbbCurrType->visible() ? QString() : gLxSysParam.CurrCode,
                                        QString(), accounts, found, message, detail) < 0) {
            fail(message, detail);
        } else if (found == 0) {
            fail(QStringLiteral("账户【%1】不存在！").arg(account), QStringLiteral(""));
        } else {
            // On success the found accounts replace AccountList, the currency combo is refilled,
            // the name follows, and focus moves to the next control.
            AccountList = accounts;
            lxfw::fillCurrencyList(*cbbCurrType, AccountList);
            cbbCurrTypeChange(sender);
            LxSetNextTabFocus(edtAccNo);
        }
    }
    Busy = false;
}

void TfrmAccDetailCheckQuery::edtAccNoAltBtnClick(Component* sender) {
    TAccountInfo record;
    record.CurrCode = cbbCurrType->visible() ? QString() : gLxSysParam.CurrCode;
    // The selection dialog fills record. On failure focus returns to the account edit and nothing
    // else changes.
    if (LxLoadAccountSelect(edtAccNo, record, false) < 0) {
        edtAccNo->setFocus();
        return;
    }
    // The picked record becomes the only account, and the currency combo is rebuilt with just its
    // currency, captioned from code list "12".
    AccountList = {record};
    cbbCurrType->clearItems();
    cbbCurrType->addItem(LxGetPubCodeText(QStringLiteral("12"), record.CurrCode), record.CurrCode);
    cbbCurrType->setItemIndex(0);
    cbbCurrTypeChange(sender);
    LxSetNextTabFocus(edtAccNo);
}

void TfrmAccDetailCheckQuery::cbbCurrTypeChange(Component*) {
    // The name is cleared first, so an account and currency pair with no entry leaves it empty.
    // The first matching entry wins.
    edtAccName->setText(QString());
    const QString account = trimmed(visibleAccountControl()->text());
    for (const TAccountInfo& entry : AccountList)
        if (entry.AccNo == account && entry.CurrCode == cbbCurrType->value()) {
            edtAccName->setText(entry.AccName);
            return;
        }
}

bool TfrmAccDetailCheckQuery::CheckCondition() {
    // Checks run in a fixed order: the first failure goes through FailCheck with the control
    // concerned and ends the check.
    if (bankSide() && trimmed(edtAccNo->text()).isEmpty())
        return FailCheck(QStringLiteral("请先选择或输入账号！"), edtAccNo);
    if (!bankSide() && edtAccNo2->GetItemIndex() < 0)
        return FailCheck(QStringLiteral("请先选择账号！"), edtAccNo2);
    if (cbbCurrType->itemIndex() < 0) return FailCheck(QStringLiteral("请先选择币种！"), cbbCurrType);
    if (dteStartDate->isEmpty()) return FailCheck(QStringLiteral("请先选择开始日期！"), dteStartDate);
    if (dteEndDate->isEmpty()) return FailCheck(QStringLiteral("请先选择结束日期！"), dteEndDate);
    // The end date may not pass the current accounting date.
    if (dteEndDate->date() > gLxSysConfig->AccountingDate.date())
        return FailCheck(QStringLiteral("结束日期不能大于当前会计日期！"), dteEndDate);
    if (dteEndDate->date() < dteStartDate->date())
        return FailCheck(QStringLiteral("开始日期不能大于结束日期！"), dteStartDate);
    // The end may be at most three months after the start: a start on the 10th allows an end up to
    // the 10th three months later.
    if (dteEndDate->date() > dteStartDate->date().addMonths(3))
        return FailCheck(QStringLiteral("日期间隔不能大于3个月！"), dteEndDate);
    const double start = edtStartAmount->value();
    const double end = edtEndAmount->value();
    // A zero amount counts as unset, so the order is checked only when both bounds are non-zero.
    // For example, 500 to 0 passes, while 500 to 200 fails.
    if (start != 0 && end != 0 && end < start)
        return FailCheck(QStringLiteral("交易截止金额不能小于起始金额！"), edtEndAmount);
    // A month is required because QueryData builds the requested dates from it, not from the date
    // edits.
    if (cbbCheckMonth->itemIndex() < 0) return FailCheck(QStringLiteral("请先选择月份！"), cbbCheckMonth);
    return true;
}

int TfrmAccDetailCheckQuery::QueryData(QString& message, QString& detail) {
    const int result = RunQuery(
        FuncCode().left(6),
        [this](TLxXMLDoc& doc) {
            const QDate first = checkMonthFirstDay();
            const QDate last = first.addMonths(1).addDays(-1);
            auto amount = [](const NumberEdit* edit) {
                // A blank amount bound is sent as an empty string, not as 0.
                return edit->isBlank() ? QString() : formatAmount(edit->value());
            };
            auto add = [&doc](const char* name, const QString& value) {
                doc.AppendChildNode(QStringLiteral("body"), QString::fromLatin1(name), value);
            };
            add("acno", trimmed(visibleAccountControl()->text()));
            add("cur_code", cbbCurrType->value());
            add("tr_type", cbbTradeType->visible() ? cbbTradeType->value() : QString());
            add("start_date", first.toString(QStringLiteral("yyyyMMdd")));
            add("end_date", last.toString(QStringLiteral("yyyyMMdd")));
            add("serial_no", trimmed(edtSerialNo->text()));
            add("cert_no", trimmed(edtCertNo->text()));
            add("start_amt", amount(edtStartAmount));
            add("end_amt", amount(edtEndAmount));
            add("opp_acno", trimmed(edtOppAccInfo->text()));
        },
        grdList, true, message, detail);
    // The server lists the whole month; only the trade dates of the conditions are shown (and so
    // printed, exported and summed).
    if (result == 0) {
        const QDate start = dteStartDate->date();
        const QDate end = dteEndDate->date();
        const GridColumn* tradeDate = grdList->column(QStringLiteral("colTradeDate"));
        // Both bounds are inclusive: only rows dated before the start or after the end are
        // removed.
        grdList->deleteRowsWhere([&](int row) {
            const QDate date = grdList->cellDate(tradeDate, row);
            return date < start || date > end;
        });
    }
    // When the reply body carries acname, it replaces the displayed account name.
    if (result == 0 && XmlDoc.ChildNodeIsExists(QStringLiteral("body"), QStringLiteral("acname")))
        edtAccName->setText(XmlDoc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("acname")));
    return result;
}

TRepVariableList TfrmAccDetailCheckQuery::PrintVariables() const {
    TRepVariableList list;
    // Each condition is reported as its label's caption with a value, and only while its control
    // is visible.
    auto pair = [&list](const Control* control, const Label* label, const QString& value) {
        if (control->visible()) list.push_back({label->caption(), value});
    };
    const Edit* account = visibleAccountControl();
    pair(account, lblAccNo, account->text());
    pair(cbbCurrType, lblCurrType, cbbCurrType->text());
    pair(edtAccName, lblAccName, edtAccName->text());
    pair(cbbTradeType, lblTradeType, cbbTradeType->text());
    pair(edtSerialNo, lblSerialNo, edtSerialNo->text());
    pair(dteStartDate, lblTradeDate,
         QStringLiteral("%1 %2 %3").arg(dteStartDate->text(), lblDateTo->caption(), dteEndDate->text()));
    pair(edtCertNo, lblCertNo, edtCertNo->text());
    pair(edtStartAmount, lblAmount,
         QStringLiteral("%1 %2 %3")
             .arg(edtStartAmount->displayText(), lblAmountTo->caption(), edtEndAmount->displayText()));
    // The check month is always reported, whether or not its combo is visible.
    list.push_back({lblCheckMonth->caption(), cbbCheckMonth->text()});
    return list;
}
