/*
 * Edits one corporation's confirmation of an issued account balance as a workflow trade. The
 * constructor lays out month, account, name and balance, then the result combo, the difference and
 * the reason. Init branches on the action kind. A new entry offers the two results and fills from
 * the record copied in CopyPackageRecord. Every other handled kind refills the controls from the
 * saved request XML. Changing the result through followCheckResult opens or closes the difference
 * and reason; CheckData requires a result, and AppendBodyFields writes the request body from the
 * controls and CheckAccountInfo.
 */
#include "LxFormAccBalCheckEdit.h"

using namespace lxui;

// Global form pointer that LoadAccBalanceCheckEdit hands to lxfw::loadDockForm.
lxui::FormPointer<TAccBalCheckEdit> AccBalCheckEdit;

int LoadAccBalanceCheckEdit(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, AccBalCheckEdit);
}

namespace {
// Characters that every text edit on this form refuses to accept.
const QString kRefused = QStringLiteral("&\"<>[]|-/");
}

TAccBalCheckEdit::TAccBalCheckEdit(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("AccBalCheckEdit"), info, kind) {
    setCaption(QStringLiteral("企业账户编辑"));
    // A single entry: no list commands; withdrawal, abort and the flow are offered.
    for (ToolbarItem* item :
         {tbnAdd, tbnEdit, tbnDelete, tbsEdit, tbnQuery, tbsQuery, tbnPrint, tbnDisplay, tbnExport})
        item->setVisible(false);
    for (ToolbarItem* item : {tbnUndo, tbnAbort, tbnFlow, tbsFlow})
        item->setVisible(true);

    // The edit panel fills the client area; the hint panel added later docks below it.
    pnlEdit = add<Panel>(QStringLiteral("pnlEdit"));
    pnlEdit->setAlign(Align::Client);
    // Vertical cursor for the rows: it starts at 16 and each edit advances it by 32, so the rows
    // sit at 16, 48, 80 and so on.
    int top = 16;
    // Places a label 4 pixels below the row's top so it lines up with the 22-pixel edit. It does
    // not advance top, so each label must be added before its edit.
    auto row = [&](const QString& labelName, const QString& caption, Label*& label) {
        label = pnlEdit->add<Label>(labelName);
        label->setCaption(caption);
        label->setBounds(24, top + 4, 64, 16);
    };
    auto textEdit = [&](const QString& name) {
        Edit* edit = pnlEdit->add<Edit>(name);
        edit->setBounds(96, top, 260, 22);
        // Text fields take at most 70 characters.
        edit->setMaxLength(70);
        edit->setRefusedChars(kRefused);
        top += 32;
        return edit;
    };
    auto numberEdit = [&](const QString& name) {
        NumberEdit* edit = pnlEdit->add<NumberEdit>(name);
        edit->setBounds(96, top, 260, 22);
        edit->setMaxLength(16);
        edit->setAllowedChars(QStringLiteral("0123456789,.+-Ee"));
        // The same limits apply to the balance and the difference: up to 16 typed characters,
        // negatives allowed, and a display with thousands separators and two decimals.
        edit->maxValue = 9999999999999.99;
        edit->allowNegative = true;
        edit->displayFormat = QStringLiteral(",0.00");
        top += 32;
        return edit;
    };
    row(QStringLiteral("lblCheckMonth"), QStringLiteral("对账月份:"), lblCheckMonth);
    edtCheckMonth = textEdit(QStringLiteral("edtCheckMonth"));
    row(QStringLiteral("lblAccNo"), QStringLiteral("账    号:"), lblAccNo);
    edtAccNo = textEdit(QStringLiteral("edtAccNo"));
    row(QStringLiteral("lblAccName"), QStringLiteral("户    名:"), lblAccName);
    edtAccName = textEdit(QStringLiteral("edtAccName"));
    row(QStringLiteral("lblBalance"), QStringLiteral("余    额:"), lblBalance);
    edtBalance = numberEdit(QStringLiteral("edtBalance"));
    row(QStringLiteral("lblCheckResult"), QStringLiteral("对账结果:"), lblCheckResult);
    // The combo is built by hand rather than through a helper, so the row cursor is advanced
    // explicitly on the next lines.
    cbbCheckResult = pnlEdit->add<ComboBox>(QStringLiteral("cbbCheckResult"));
    cbbCheckResult->setBounds(96, top, 260, 22);
    top += 32;
    row(QStringLiteral("lblDifference"), QStringLiteral("差    额:"), lblDifference);
    edtDifference = numberEdit(QStringLiteral("edtDifference"));
    row(QStringLiteral("lblDiffReason"), QStringLiteral("不符原因:"), lblDiffReason);
    edtDiffReason = textEdit(QStringLiteral("edtDiffReason"));

    pnlHint = add<Panel>(QStringLiteral("pnlHint"));
    pnlHint->setAlign(Align::Bottom);
    pnlHint->setBounds(0, 0, 0, 24);
    lblHint = pnlHint->add<Label>(QStringLiteral("lblHint"));

    // Only a change of the result marks the entry as changed.
    cbbCheckResult->OnChange = [this](Component* sender) { cbbCheckResultChange(sender); };
}

void TAccBalCheckEdit::CopyPackageRecord(const void* data) {
    // Only a new entry takes the packaged record; data must then point to a TCheckAccountInfo.
    // Every other kind ignores data and refills from the saved request instead.
    if (ActionKind() == akNew) CheckAccountInfo = *static_cast<const TCheckAccountInfo*>(data);
}

QString TAccBalCheckEdit::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    HelpKeyword = QStringLiteral("CorpAccountBalanceCheck");
    // Opens only the three fields the corporation answers. Month, account, name and balance are
    // not touched here.
    auto makeEntryWritable = [this] {
        for (Control* control : std::initializer_list<Control*>{cbbCheckResult, edtDifference, edtDiffReason})
            control->setReadOnly(false);
    };
    // Loads the controls from TradeInfo.SavedRequest. A negative result returns the detail text as
    // Init's error.
    auto refill = [this]() -> QString {
        QString detail;
        if (LxLoadFormDataFromXML(this, TradeInfo.SavedRequest, detail, QString(), true, false) < 0)
            return detail;
        // The form does not show the currency: a review builds the entry with the stored one (a
        // rework sends none, the server keeps the trade's).
        TLxXMLDoc saved;
        QString unreadable;
        if (ActionKind() != akModify && saved.loadXml(TradeInfo.SavedRequest.toUtf8(), unreadable))
            CheckAccountInfo.CurrCode =
                saved.GetChildNodeText(QStringLiteral("body"), QStringLiteral("coinkind"));
        return {};
    };
    // Each kind except akNew refills from the saved request. View, modify, submit and withdraw
    // also retitle the dock site, while check and approve keep the caption.
    switch (ActionKind()) {
    case akNew:
        makeEntryWritable();
        if (LoadPackageRecord() < 0) break; // the result list stays empty: the entry cannot be submitted
        // The item values "0" and "1" are what AppendBodyFields sends as istrue.
        cbbCheckResult->addItem(QStringLiteral("相符"), QStringLiteral("0"));
        cbbCheckResult->addItem(QStringLiteral("不符"), QStringLiteral("1"));
        if (cbbCheckResult->canFocus()) cbbCheckResult->setFocus();
        break;
    case akView:
        SetDockSiteCaption(FuncName() + QStringLiteral("详情"));
        error = refill();
        break;
    case akCheck:
    case akApprove:
        error = refill();
        break;
    case akModify:
        SetDockSiteCaption(FuncName() + QStringLiteral("修改"));
        error = refill();
        if (error.isEmpty()) {
            makeEntryWritable();
            followCheckResult(); // a refilled "相符" keeps difference and reason closed
            if (cbbCheckResult->canFocus()) cbbCheckResult->setFocus();
        }
        break;
    case akSubmit:
        SetDockSiteCaption(FuncName() + QStringLiteral("提交"));
        error = refill();
        break;
    case akWithdraw:
        SetDockSiteCaption(FuncName() + QStringLiteral("撤回"));
        error = refill();
        break;
    default:
        break;
    }
    // Kinds outside the switch return the empty error from the base Init.
    return error;
}

// Copies the packaged record into the month, account, name and balance controls; it always reports
// success with 0.
int TAccBalCheckEdit::UnPackRecord() {
    edtAccNo->setText(CheckAccountInfo.AccNo);
    edtAccName->setText(CheckAccountInfo.AccName);
    edtCheckMonth->setText(CheckAccountInfo.CheckMonth);
    edtBalance->setValue(CheckAccountInfo.Balance);
    return 0;
}

void TAccBalCheckEdit::followCheckResult() {
    // Agreement needs a selected item whose text is "相符". With nothing selected, the difference
    // and reason stay enabled.
    const bool agrees = cbbCheckResult->itemIndex() >= 0 && cbbCheckResult->text() == QStringLiteral("相符");
    edtDifference->setEnabled(!agrees);
    edtDiffReason->setEnabled(!agrees);
    if (agrees) {
        // Clearing the fields means an agreeing entry is sent with a zero difference and an empty
        // reason.
        edtDifference->setValue(0);
        edtDiffReason->setText(QString());
    }
}

void TAccBalCheckEdit::cbbCheckResultChange(Component* sender) {
    // In view, review, submit and withdraw modes a change of the combo neither toggles the fields
    // nor counts as an edit.
    if (ActionKind() != akNew && ActionKind() != akModify) return;
    followCheckResult();
    CustomOnChange(sender);
}

bool TAccBalCheckEdit::CheckData() {
    // Kinds that cannot enter data pass validation without checks.
    if (!IsEntryKind()) return true;
    if (cbbCheckResult->itemIndex() < 0)
        return FailCheck(QStringLiteral("请先选择对账结果！"), cbbCheckResult);
    return true;
}

void TAccBalCheckEdit::AppendBodyFields(TLxXMLDoc& doc) {
    // The texts travel as they stand in the controls.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("account"), edtAccNo->text());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("month"), edtCheckMonth->text());
    // The item value of the chosen result is sent, not its text.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("istrue"), cbbCheckResult->value());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("diffvalue"),
                        formatAmount(edtDifference->value()));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("Cause"), edtDiffReason->text());
    // The currency comes from CheckAccountInfo, because no control on the form holds it.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("coinkind"), CheckAccountInfo.CurrCode);
}
