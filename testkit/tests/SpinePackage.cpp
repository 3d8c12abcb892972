/*
 * Defines a test-only dock form and a table of twelve function codes that open it normally or open
 * subclasses that fail at a chosen step. SpineLoadModule hands kFunctions to lxfw::dispatchModule,
 * which picks the loader for a code. Each loader passes a FormPointer to lxfw::loadDockForm. The
 * form's overrides give the base class's standard sequences a query request, condition and data
 * checks, a data file of ticked rows, body fields, success text and print variables. failInit,
 * successFormat and the flags in the header let tests steer those sequences.
 */
#include "SpinePackage.h"

using namespace lxui;

// The standard loaders fill this unit-wide pointer; the close test expects it to read false once
// its form is gone.
lxui::FormPointer<TfrmSpine> frmSpine;

// Builds the controls before any Init call. Grid columns are added in the order they are later
// shown, printed and exported: select, account, hidden code, currency name, amount.
TfrmSpine::TfrmSpine(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmSpine"), info, kind) {
    pnlTop = add<Panel>(QStringLiteral("pnlTop"));
    lblAccNo = pnlTop->add<Label>(QStringLiteral("lblAccNo"));
    lblAccNo->setCaption(QStringLiteral("账    号:"));
    edtAccNo = pnlTop->add<Edit>(QStringLiteral("edtAccNo"));
    edtAccNo->setMaxLength(35);
    cbbCurr = pnlTop->add<ComboBox>(QStringLiteral("cbbCurr"));
    dteDate = pnlTop->add<DateEdit>(QStringLiteral("dteDate"));
    chkFlag = pnlTop->add<CheckBox>(QStringLiteral("chkFlag"));
    edtAmount = pnlTop->add<NumberEdit>(QStringLiteral("edtAmount"));
    edtCorp = pnlTop->add<ButtonEdit>(QStringLiteral("edtCorp"));
    cdsAcc = pnlTop->add<TLxCodeSelect>(QStringLiteral("cdsAcc"));
    lstItems = pnlTop->add<ListBox>(QStringLiteral("lstItems"));
    memNote = pnlTop->add<Memo>(QStringLiteral("memNote"));
    grdList = add<Grid>(QStringLiteral("grdList"));
    colSelect = grdList->addColumn(QStringLiteral("colSelect"), ColumnKind::CheckBox, QStringLiteral("选择"));
    // Rows that arrive without a value for this column take "True", so every queried row starts
    // ticked. CheckData and SaveTradeDataToFile read this column to decide which rows count.
    colSelect->setDefaultValue(QStringLiteral("True")).setEditable(true);
    colAccNo = grdList->addColumn(QStringLiteral("colAccNo"), ColumnKind::Text, QStringLiteral("账号"));
    // Count footer: with two rows it reads the caption followed by 2.
    colAccNo->setFieldName(QStringLiteral("ACNO")).setFooter(FooterKind::Count, QStringLiteral("记录数: "));
    colCurrCode =
        grdList->addColumn(QStringLiteral("colCurrCode"), ColumnKind::Text, QStringLiteral("币种代码"));
    // Keeps the raw code in the grid for the data file, but it is never shown, printed, exported
    // or offered in the column settings.
    colCurrCode->setFieldName(QStringLiteral("CUR_CODE")).setAlwaysHide(true);
    colCurrName = grdList->addColumn(QStringLiteral("colCurrName"), ColumnKind::Text, QStringLiteral("币种"));
    // Reads the same CUR_CODE field as colCurrCode but displays it through key value "12". The
    // query test shows 01 displayed as 人民币 and an unknown 99 left as it stands.
    colCurrName->setFieldName(QStringLiteral("CUR_CODE")).setFieldKeyValue(QStringLiteral("12"));
    colAmount = grdList->addColumn(QStringLiteral("colAmount"), ColumnKind::Number, QStringLiteral("金额"));
    colAmount->setFieldName(QStringLiteral("amount")).setFormatMask(QStringLiteral(",0.00"));
    // Sum footer with the cells' mask: rows of 100.10 and 0.20 give 合计: 100.30.
    colAmount->setFooter(FooterKind::Sum, QStringLiteral("合计: "), QStringLiteral(",0.00"));
    // Hands grdList to the base class as ListGrid; this is the grid the tests print, export and
    // configure.
    ListGrid = grdList;
    tbnFlow->setVisible(true);
    tbsFlow->setVisible(true);
    tbnAbort->setVisible(true);
    tbnUndo->setVisible(true);
    tbnExport->setVisible(true);
    // Only these five controls go to BindChange. The submission test types an account and picks a
    // currency to make the form Modified.
    BindChange({edtAccNo, cbbCurr, dteDate, chkFlag, edtAmount});
}

// Runs the base Init first and returns its error before doing anything of its own. failInit then
// yields a fixed message, so a loader can test a failing Init.
QString TfrmSpine::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    if (failInit) return QStringLiteral("启动查询失败");
    FormKey = QStringLiteral("LxFormSpine");
    // Entry kinds and the query unlock the editable controls and the grid. Other kinds keep the
    // state the base gave them, which the view test expects to be read-only.
    if (IsEntryKind() || ActionKind() == akQuery)
        for (Control* c :
             std::initializer_list<Control*>{edtAccNo, cbbCurr, dteDate, chkFlag, edtAmount, grdList})
            c->setReadOnly(false);
    // Each currency's code is stored as the item value, so userSelect(1) gives value 14.
    cbbCurr->addItem(QStringLiteral("人民币"), QStringLiteral("01"));
    cbbCurr->addItem(QStringLiteral("美元"), QStringLiteral("14"));
    // Trade kinds refill the form from the saved request. A negative result ends Init, and detail
    // becomes the error.
    if (LxIsTradeKind(ActionKind())) {
        QString detail;
        if (LxLoadFormDataFromXML(this, TradeInfo.SavedRequest, detail, QString(), true, false) < 0)
            return detail;
    }
    return {};
}

bool TfrmSpine::CheckCondition() {
    // Only the account is required, and whitespace alone counts as empty. FailCheck shows the
    // message and focuses edtAccNo.
    if (trimmed(edtAccNo->text()).isEmpty()) return FailCheck(QStringLiteral("请输入账号！"), edtAccNo);
    return true;
}

int TfrmSpine::QueryData(QString& message, QString& detail) {
    // Sends 900002 with the trimmed account as acno, e.g. " 6222 " goes out as "6222". RunQuery
    // fills grdList from the reply, and message and detail carry any failure back.
    return RunQuery(
        QStringLiteral("900002"),
        [this](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), trimmed(edtAccNo->text()));
        },
        grdList, false, message, detail);
}

bool TfrmSpine::CheckData() {
    // Non-entry kinds pass at once. An entry passes as soon as any row has colSelect ticked;
    // otherwise the message is shown and the grid is focused.
    if (!IsEntryKind()) return true;
    for (int row = 0; row < grdList->rowCount(); ++row)
        if (grdList->cellBool(colSelect, row)) return true;
    return FailCheck(QStringLiteral("请先选择账号！"), grdList);
}

int TfrmSpine::SaveTradeDataToFile(QString& fileName, QString& errorText) {
    // Collects the ticked rows first so the callback can map file row i to grid row ticked[i]. For
    // example, ticks on grid rows 0 and 2 become file rows 0 and 1, each with ACNO and the hidden
    // CUR_CODE.
    std::vector<int> ticked;
    for (int row = 0; row < grdList->rowCount(); ++row)
        if (grdList->cellBool(colSelect, row)) ticked.push_back(row);
    return WriteTradeDataFile(
        fileName, errorText, {QStringLiteral("ACNO"), QStringLiteral("CUR_CODE")},
        static_cast<int>(ticked.size()), [&](int i) {
            return QStringList{grdList->cell(colAccNo, ticked[i]), grdList->cell(colCurrCode, ticked[i])};
        });
}

QString TfrmSpine::SubmitSuccessText(const QString& serialNo, const QString& status) const {
    // Without successFormat the base text is used. Otherwise %1 takes FuncName() and %2 the serial
    // number; status is ignored.
    if (successFormat.isEmpty()) return TfrmDockModuleBase::SubmitSuccessText(serialNo, status);
    return successFormat.arg(FuncName(), serialNo);
}

void TfrmSpine::AppendBodyFields(TLxXMLDoc& doc) {
    // The trimmed account goes first, then the combo's value as cur_code. The tests expect
    // file_name after these two.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), trimmed(edtAccNo->text()));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("cur_code"), cbbCurr->value());
}

TRepVariableList TfrmSpine::PrintVariables() const {
    // The one print variable keeps the edit's text untrimmed, so "6222 " prints with its trailing
    // space.
    return {{lblAccNo->caption(), edtAccNo->text()}};
}

namespace {

struct FailingForm : TfrmSpine {
    FailingForm(const TModuleInfo& info, TActionKind kind) : TfrmSpine(info, kind) {
        // The throw happens after TfrmSpine's constructor has finished; this is function 900003.
        throw std::runtime_error("窗体资源缺失");
    }
};

int LoadSpine(const TModuleInfo& info, TActionKind kind) {
    // Loads into the shared frmSpine, whereas the failing loaders below use local pointers.
    return lxfw::loadDockForm(info, kind, frmSpine);
}

int LoadFailing(const TModuleInfo& info, TActionKind kind) {
    lxui::FormPointer<FailingForm> unit;
    return lxfw::loadDockForm(info, kind, unit);
}

// Init throws once the form is shown and docked.
int LoadInitThrowing(const TModuleInfo& info, TActionKind kind) {
    struct InitThrowing : TfrmSpine {
        using TfrmSpine::TfrmSpine;
        QString Init() override {
            // Calls the real Init, discards its result and then throws, so Init throws even when
            // the base succeeded.
            TfrmSpine::Init();
            throw std::runtime_error("代码表缺失");
        }
    };
    lxui::FormPointer<InitThrowing> unit;
    return lxfw::loadDockForm(info, kind, unit);
}

// The package record cannot be read: the account is filled before the failure.
int LoadUnpackThrowing(const TModuleInfo& info, TActionKind kind) {
    struct UnpackThrowing : TfrmSpine {
        using TfrmSpine::TfrmSpine;
        QString Init() override {
            QString error = TfrmSpine::Init();
            // The package record is read only when the base Init succeeded.
            if (error.isEmpty()) LoadPackageRecord();
            return error;
        }
        int UnPackRecord() override {
            // Writes an account into the edit before throwing, so the form holds partial data at
            // the failure.
            edtAccNo->setText(QStringLiteral("6222000011"));
            throw std::runtime_error("记录格式不符");
        }
    };
    lxui::FormPointer<UnpackThrowing> unit;
    return lxfw::loadDockForm(info, kind, unit);
}

int LoadInitFailing(const TModuleInfo& info, TActionKind kind) {
    // The same form, told to fail in Init.
    struct InitFailing : TfrmSpine {
        // Sets failInit after construction and before the loader runs Init.
        InitFailing(const TModuleInfo& i, TActionKind k) : TfrmSpine(i, k) { failInit = true; }
    };
    lxui::FormPointer<InitFailing> unit;
    return lxfw::loadDockForm(info, kind, unit);
}

// Each entry gives a function code, action kind and loader. Eight codes share LoadSpine under
// different kinds, and 900003 to 900006 each fail at a different step.
const lxfw::FunctionEntry kFunctions[] = {
    {"900001", akInput, LoadSpine},        {"910001", akCheck, LoadSpine},
    {"920001", akApprove, LoadSpine},      {"900001E", akModify, LoadSpine},
    {"900001U", akWithdraw, LoadSpine},    {"900001S", akSubmit, LoadSpine},
    {"900001V", akView, LoadSpine},        {"900002", akQuery, LoadSpine},
    {"900003", akInput, LoadFailing},      {"900004", akCheck, LoadInitFailing},
    {"900005", akInput, LoadInitThrowing}, {"900006", akNew, LoadUnpackThrowing},
};

} // namespace

int SpineLoadModule(TModuleInfo* info, bool* flag) {
    // Dispatch goes by this table alone; std::size gives its twelve entries.
    return lxfw::dispatchModule(info, flag, kFunctions, std::size(kFunctions));
}
