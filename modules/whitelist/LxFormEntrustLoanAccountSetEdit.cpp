/*
 * A modal dialog that edits one whitelist row's internal entrusted-deposit and entrusted-loan
 * account numbers and names; LoadEntrustLoanAccountSetEdit runs it and passes the row in and out
 * through AccountInfo. UnPackRecord fills the controls and marks each side's number as confirmed.
 * Typing a different number raises that side's changed flag until a host look-up (trade 808020) or
 * clearing the field lowers it. CheckData refuses to save while a flag is up, then checks the
 * numbers against each other and the enterprise account. PackRecord copies only the four internal
 * fields back.
 */
#include "LxFormEntrustLoanAccountSetEdit.h"

using namespace lxui;

lxui::FormPointer<TfrmEntrustLoanAccountSetEdit> frmEntrustLoanAccountSetEdit;

// The member pointer names AccountInfo as the form's copy of record; the last string is the error
// text used when the dialog cannot be loaded.
int LoadEntrustLoanAccountSetEdit(TActionKind kind, TEntrustLoanAccountInfo& record) {
    return lxfw::loadModalDialog(QStringLiteral("内部委存委贷账户 - 维护"), kind, record,
                                 &TfrmEntrustLoanAccountSetEdit::AccountInfo, frmEntrustLoanAccountSetEdit,
                                 QStringLiteral("加载内部委存委贷账户编辑窗体出错！"));
}

namespace {
// Refused in every text field through textEdit; the rate fields use an allow-list of digits,
// separators, signs and exponent letters instead.
const QString kRefused = QStringLiteral("&\"<>[]|-/");
const QString kWaitText = QStringLiteral("正在准备交易数据, 请稍候...");
} // namespace

TfrmEntrustLoanAccountSetEdit::TfrmEntrustLoanAccountSetEdit(const TModuleInfo& info, TActionKind kind)
    : TfrmModalModuleBase(QStringLiteral("frmEntrustLoanAccountSetEdit"), info, kind) {
    setCaption(QStringLiteral("企业白名单编辑"));
    setBounds(0, 0, 696, 506);
    pnlEdit = add<Panel>(QStringLiteral("pnlEdit"));
    pnlEdit->setAlign(Align::Client);

    // Running y-position of the next row. textEdit, rateEdit and hostButton move it down 34 pixels
    // and rule moves it 18, while label and currencyList leave it unchanged. A label therefore
    // sits 4 pixels below its field's row, and a currency list shares its row with the host button
    // created after it. Example: the account row starts at 20 and the name row at 54.
    int top = 20;
    auto label = [this, &top](const QString& name, const QString& caption) {
        Label* l = pnlEdit->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(40, top + 4, 110, 16);
        return l;
    };
    auto textEdit = [this, &top](const QString& name, int maxLength) {
        Edit* e = pnlEdit->add<Edit>(name);
        e->setBounds(156, top, 300, 22);
        e->setMaxLength(maxLength);
        e->setRefusedChars(kRefused);
        top += 34;
        return e;
    };
    auto rateEdit = [this, &top](const QString& name) {
        NumberEdit* e = pnlEdit->add<NumberEdit>(name);
        e->setBounds(156, top, 140, 22);
        e->setAllowedChars(QStringLiteral("0123456789,.+-Ee"));
        // Values up to 99.99 are accepted and shown with a percent format; the list form hands the
        // rates over already converted to percent.
        e->maxValue = 99.99;
        e->displayFormat = QStringLiteral(",0.00%");
        top += 34;
        return e;
    };
    auto currencyList = [this, &top](const QString& name) {
        ComboBox* c = pnlEdit->add<ComboBox>(name);
        c->setBounds(156, top, 140, 22);
        c->dropDownCount = 15;
        return c;
    };
    // Placed one pixel above the row and hidden; only Init in the entry kind shows it.
    auto hostButton = [this, &top](const QString& name) {
        Button* b = pnlEdit->add<Button>(name);
        b->setCaption(QStringLiteral("主机查询(&Q)"));
        b->setHint(QStringLiteral("主机查询"));
        b->setBounds(310, top - 1, 100, 24);
        b->setVisible(false);
        top += 34;
        return b;
    };
    // A 2-pixel-high group box drawn across the panel as a separator between sections.
    auto rule = [this, &top](const QString& name) {
        GroupBox* p = pnlEdit->add<GroupBox>(name);
        p->setBounds(20, top + 4, 640, 2);
        top += 18;
        return p;
    };

    lblAccNo = label(QStringLiteral("lblAccNo"), QStringLiteral("账    号:"));
    edtAccNo = textEdit(QStringLiteral("edtAccNo"), 35);
    lblAccName = label(QStringLiteral("lblAccName"), QStringLiteral("户    名:"));
    edtAccName = textEdit(QStringLiteral("edtAccName"), 70);
    lblSalesRate = label(QStringLiteral("lblSalesRate"), QStringLiteral("营业税率:"));
    edtSalesRate = rateEdit(QStringLiteral("edtSalesRate"));
    lblSalesExRate = label(QStringLiteral("lblSalesExRate"), QStringLiteral("营业附加税率:"));
    edtSalesExRate = rateEdit(QStringLiteral("edtSalesExRate"));
    lblStampRate = label(QStringLiteral("lblStampRate"), QStringLiteral("印花税率:"));
    edtStampRate = rateEdit(QStringLiteral("edtStampRate"));
    bvlCr = rule(QStringLiteral("bvlCr"));
    lblCrAccNo = label(QStringLiteral("lblCrAccNo"), QStringLiteral("内部委存账号:"));
    edtCrAccNo = textEdit(QStringLiteral("edtCrAccNo"), 35);
    lblCrCurrType = label(QStringLiteral("lblCrCurrType"), QStringLiteral("内部委存币种:"));
    cbbCrCurrType = currencyList(QStringLiteral("cbbCrCurrType"));
    btnCrHostQuery = hostButton(QStringLiteral("btnCrHostQuery"));
    lblCrAccName = label(QStringLiteral("lblCrAccName"), QStringLiteral("内部委存户名:"));
    edtCrAccName = textEdit(QStringLiteral("edtCrAccName"), 70);
    bvlDr = rule(QStringLiteral("bvlDr"));
    lblDrAccNo = label(QStringLiteral("lblDrAccNo"), QStringLiteral("内部委贷账号:"));
    edtDrAccNo = textEdit(QStringLiteral("edtDrAccNo"), 35);
    lblDrCurrType = label(QStringLiteral("lblDrCurrType"), QStringLiteral("内部委贷币种:"));
    cbbDrCurrType = currencyList(QStringLiteral("cbbDrCurrType"));
    btnDrHostQuery = hostButton(QStringLiteral("btnDrHostQuery"));
    lblDrAccName = label(QStringLiteral("lblDrAccName"), QStringLiteral("内部委贷户名:"));
    edtDrAccName = textEdit(QStringLiteral("edtDrAccName"), 70);

    btnSave = AddOkButton(QStringLiteral("btnSave"), QStringLiteral("确定(&O)"));
    setTabOrder({edtAccNo, edtAccName, edtSalesRate, edtSalesExRate, edtStampRate, edtCrAccNo, cbbCrCurrType,
                 btnCrHostQuery, edtCrAccName, edtDrAccNo, cbbDrCurrType, btnDrHostQuery, edtDrAccName,
                 btnSave, btnClose});

    btnSave->OnClick = [this](Component* sender) { btnSaveClick(sender); };
    btnCrHostQuery->OnClick = [this](Component* sender) { btnCrHostQueryClick(sender); };
    btnDrHostQuery->OnClick = [this](Component* sender) { btnDrHostQueryClick(sender); };
    edtCrAccNo->OnChange = [this](Component* sender) { edtCrAccNoChange(sender); };
    edtDrAccNo->OnChange = [this](Component* sender) { edtDrAccNoChange(sender); };
    edtCrAccNo->OnExit = [this](Component* sender) { edtCrAccNoExit(sender); };
    edtDrAccNo->OnExit = [this](Component* sender) { edtDrAccNoExit(sender); };
}

// Only the entry kind (akInput) gets past the base Init. The other kinds keep the constructor's
// caption, hidden look-up buttons and empty currency lists, and no record is loaded here.
QString TfrmEntrustLoanAccountSetEdit::Init() {
    const QString error = TfrmModalModuleBase::Init();
    if (!error.isEmpty() || ActionKind() != akInput) return error;
    setCaption(QStringLiteral("内部委存委贷账户 - 维护"));
    HelpKeyword = QStringLiteral("EntrustLoanAccountSet");
    // The two number fields are made editable only on this path.
    edtCrAccNo->setReadOnly(false);
    edtDrAccNo->setReadOnly(false);
    // Offered in the entry: without the look-ups no new internal account could ever be saved.
    btnCrHostQuery->setVisible(true);
    btnDrHostQuery->setVisible(true);
    // Both currency lists get every entry of code table 12, with the text as caption and the code
    // as value; UnPackRecord and the look-ups select and read entries by these values.
    for (ComboBox* list : {cbbCrCurrType, cbbDrCurrType})
        for (const auto& [code, text] : LxGetPubCodeList(QStringLiteral("12")))
            list->addItem(text, code);
    // Focus goes to the deposit number only when loading the record returned 0.
    if (LoadPackageRecord() == 0 && edtCrAccNo->canFocus()) edtCrAccNo->setFocus();
    return {};
}

// The confirmed numbers are set before the number fields get their text, so that if setting the
// text runs the change handlers, the comparison finds the numbers equal and the changed flags stay
// false.
int TfrmEntrustLoanAccountSetEdit::UnPackRecord() {
    // Trimmed, so that a number delivered with blanks around it does not count as changed.
    CrAccConfirmed = trimmed(AccountInfo.CrAccNo);
    DrAccConfirmed = trimmed(AccountInfo.DrAccNo);
    edtAccNo->setText(AccountInfo.AccNo);
    edtAccName->setText(AccountInfo.AccName);
    edtSalesRate->setValue(AccountInfo.SalesRate);
    edtSalesExRate->setValue(AccountInfo.SalesExRate);
    edtStampRate->setValue(AccountInfo.StampRate);
    edtCrAccNo->setText(AccountInfo.CrAccNo);
    // Both currency lists are selected by the value "01", not from the record.
    cbbCrCurrType->setItemIndex(cbbCrCurrType->indexOfValue(QStringLiteral("01")));
    edtCrAccName->setText(AccountInfo.CrAccName);
    edtDrAccNo->setText(AccountInfo.DrAccNo);
    cbbDrCurrType->setItemIndex(cbbDrCurrType->indexOfValue(QStringLiteral("01")));
    edtDrAccName->setText(AccountInfo.DrAccName);
    return 0;
}

// Only the internal numbers and names go back, trimmed; the account, account name and rates in
// AccountInfo keep the values they arrived with.
int TfrmEntrustLoanAccountSetEdit::PackRecord() {
    AccountInfo.CrAccNo = trimmed(edtCrAccNo->text());
    AccountInfo.CrAccName = trimmed(edtCrAccName->text());
    AccountInfo.DrAccNo = trimmed(edtDrAccNo->text());
    AccountInfo.DrAccName = trimmed(edtDrAccName->text());
    return 0;
}

void TfrmEntrustLoanAccountSetEdit::edtCrAccNoChange(Component* sender) {
    // Because the flag compares against the confirmed number, typing the confirmed value back
    // clears it: with 6222 confirmed, typing 62221 raises the flag and deleting the 1 lowers it
    // again.
    CrAccChanged = trimmed(edtCrAccNo->text()) != CrAccConfirmed;
    CustomOnChange(sender);
}

void TfrmEntrustLoanAccountSetEdit::edtDrAccNoChange(Component* sender) {
    DrAccChanged = trimmed(edtDrAccNo->text()) != DrAccConfirmed;
    CustomOnChange(sender);
}

void TfrmEntrustLoanAccountSetEdit::edtCrAccNoExit(Component*) {
    // Leaving a number field empty also clears its name and the pending flag, so an emptied side
    // needs no look-up before saving.
    if (!trimmed(edtCrAccNo->text()).isEmpty()) return;
    edtCrAccName->setText(QString());
    CrAccChanged = false;
}

void TfrmEntrustLoanAccountSetEdit::edtDrAccNoExit(Component*) {
    if (!trimmed(edtDrAccNo->text()).isEmpty()) return;
    edtDrAccName->setText(QString());
    DrAccChanged = false;
}

// Preconditions of the deposit-side look-up: a number is entered and a currency is selected.
bool TfrmEntrustLoanAccountSetEdit::CheckCondition() {
    if (trimmed(edtCrAccNo->text()).isEmpty())
        return FailCheck(QStringLiteral("请先输入内部委存账号！"), edtCrAccNo);
    if (cbbCrCurrType->itemIndex() < 0)
        return FailCheck(QStringLiteral("请先选择内部委存币种！"), cbbCrCurrType);
    return true;
}

bool TfrmEntrustLoanAccountSetEdit::CheckCondition1() {
    if (trimmed(edtDrAccNo->text()).isEmpty())
        return FailCheck(QStringLiteral("请先输入内部委贷账号！"), edtDrAccNo);
    if (cbbDrCurrType->itemIndex() < 0)
        return FailCheck(QStringLiteral("请先选择内部委贷币种！"), cbbDrCurrType);
    return true;
}

int TfrmEntrustLoanAccountSetEdit::QueryHostData(const QString& accNo, const QString& currCode,
                                                 QString& accName, QString& text, QString& detail) {
    // The outputs are cleared first. text carries the message and detail the extra information;
    // accName is set only on success.
    text.clear();
    detail.clear();
    // The wait window opens before any trade; if opening fails, nothing is sent and there is
    // nothing to free.
    if (LxMessageProcessInit(this, kWaitText, detail, true, false, 0, 0, false) < 0) {
        text = QStringLiteral("加载系统等待窗体出错！");
        return -1;
    }
    int result = -1;
    try {
        TLxXMLDoc doc;
        TLxStrQuery rows;
        if (LxInitXMLHead(doc, detail) < 0) {
            text = QStringLiteral("初始化报文头出错！");
        } else {
            // The request carries tr_code 808020 in the head and acno and cur_code in the body;
            // after a zero return, acname is read from the body of the same document.
            doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"),
                                    QStringLiteral("808020"));
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("acno"), accNo);
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("cur_code"), currCode);
            if (LxSubmitTrade(doc, rows, text, detail, nullptr, true, nullptr, true) == 0) {
                accName = doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("acname"));
                result = 0;
            }
        }
    } catch (const std::exception& e) {
        // Any std::exception from building or submitting the request becomes -1, with its what()
        // text as detail.
        text = QStringLiteral("查询主机业务列表出错！");
        detail = QString::fromUtf8(e.what());
        result = -1;
    }
    QString freeDetail;
    // The wait window is freed on every path once it has opened; a failure here replaces text and
    // detail but leaves result unchanged.
    if (LxMessageProcessFree(freeDetail) < 0) {
        text = QStringLiteral("释放系统等待窗体出错！");
        detail = freeDetail;
    }
    return result;
}

void TfrmEntrustLoanAccountSetEdit::hostQuery(bool creditSide) {
    // Busy stops a second look-up from starting while one is running, e.g. on a repeated click.
    if (Busy) return;
    Busy = true;
    Edit* number = creditSide ? edtCrAccNo : edtDrAccNo;
    ComboBox* currency = creditSide ? cbbCrCurrType : cbbDrCurrType;
    // The side's own conditions run first; if they fail, the look-up is skipped.
    if (creditSide ? CheckCondition() : CheckCondition1()) {
        const QString accNo = trimmed(number->text());
        QString name;
        QString text;
        QString detail;
        // currency->value() is the code of the selected entry, taken from code table 12.
        if (QueryHostData(accNo, currency->value(), name, text, detail) < 0) {
            LxMessageError(text, detail);
        } else {
            (creditSide ? edtCrAccName : edtDrAccName)->setText(name);
            (creditSide ? CrAccConfirmed : DrAccConfirmed) = accNo;
            (creditSide ? CrAccChanged : DrAccChanged) = false;
            // On success the returned name is shown, the trimmed number becomes the confirmed one
            // and the flag drops; focus then moves to the other side's number field.
            Edit* next = creditSide ? edtDrAccNo : edtCrAccNo;
            if (next->canFocus()) next->setFocus();
        }
    }
    Busy = false;
}

void TfrmEntrustLoanAccountSetEdit::btnCrHostQueryClick(Component*) {
    hostQuery(true);
}

void TfrmEntrustLoanAccountSetEdit::btnDrHostQueryClick(Component*) {
    hostQuery(false);
}

bool TfrmEntrustLoanAccountSetEdit::CheckData() {
    // Leaving the field that has the focus runs its leave handler first.
    if (edtDrAccName->canFocus()) edtDrAccName->setFocus();
    const QString account = trimmed(edtAccNo->text());
    const QString crAccNo = trimmed(edtCrAccNo->text());
    const QString drAccNo = trimmed(edtDrAccNo->text());
    // Pending changes are checked before the emptiness rules, so a changed number must be looked
    // up even when every later rule would pass.
    if (CrAccChanged)
        return FailCheck(QStringLiteral("由于内部委存账号改变，请主机查询内部委存户名！"), btnCrHostQuery);
    if (DrAccChanged)
        return FailCheck(QStringLiteral("由于内部委贷账号改变，请主机查询内部委贷户名！"), btnDrHostQuery);
    // With no deposit number the row is valid only if the loan number is empty too; both empty is
    // accepted.
    if (crAccNo.isEmpty()) {
        if (!drAccNo.isEmpty())
            return FailCheck(QStringLiteral("由于内部委存账号为空，所以内部委贷账号必须为空！"), edtDrAccNo);
        return true;
    }
    // With a deposit number, it must differ from the account and have a name, and it must be
    // paired with a loan number that differs from both and has a name. Example: account A, deposit
    // B and loan B is refused at the loan-equals-deposit check.
    if (crAccNo == account)
        return FailCheck(QStringLiteral("内部委存账号不能与账号相同，请重新输入！"), edtCrAccNo);
    if (trimmed(edtCrAccName->text()).isEmpty())
        return FailCheck(QStringLiteral("内部委存户名不能为空！，请重新输入"), edtCrAccName);
    if (drAccNo.isEmpty()) return FailCheck(QStringLiteral("内部委贷账号不能为空！，请重新输入"), edtDrAccNo);
    if (drAccNo == account)
        return FailCheck(QStringLiteral("内部委贷账号不能与账号相同，请重新输入！"), edtDrAccNo);
    if (drAccNo == crAccNo)
        return FailCheck(QStringLiteral("内部委贷账号不能与内部委存账号相同，请重新输入！"), edtDrAccNo);
    if (trimmed(edtDrAccName->text()).isEmpty())
        return FailCheck(QStringLiteral("内部委贷户名不能为空！，请重新输入"), edtDrAccName);
    return true;
}

void TfrmEntrustLoanAccountSetEdit::btnSaveClick(Component*) {
    // Only the entry kind is validated; other kinds go straight to storing the record.
    if (ActionKind() == akInput && !CheckData()) return;
    // If storing fails, the dialog stays open; otherwise Modified is cleared before the dialog
    // closes with OK.
    if (StorePackageRecord() < 0) return;
    Modified = false;
    CloseWithOk();
}
