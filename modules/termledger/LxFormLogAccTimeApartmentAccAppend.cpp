/*
 * Adjusts or cancels the sub-account book of one term-deposit record handed over by the list, and
 * shows such a trade again for review. The constructor lays the fields out top to bottom and
 * refuses to build an entry form without caller data. For entry kinds Init loads the record, which
 * CopyPackageRecord copies and UnPackRecord writes into the controls; for review kinds it restores
 * the controls from the trade's saved request. For an adjustment the new-book select is filled
 * from the account, leaving it sets the new book name, CheckData requires both, and
 * AppendBodyFields writes the request body, whose flag tells adjustment from cancellation.
 */
#include "LxFormLogAccTimeApartmentAccAppend.h"

#include "LxFormLogAccTimeApartmentAccList.h"

using namespace lxui;

lxui::FormPointer<TfrmLogAccTimeApartmentAccAppend> frmLogAccTimeApartmentAccAppend;

int LoadLogAccTimeApartmentAccAppend(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmLogAccTimeApartmentAccAppend);
}

namespace {
// Characters the text fields refuse. The select's set below leaves out '|', which its " | "
// separator contains, and adds the blank.
const QString kTextRefused = QStringLiteral("&\"<>[]|-/");
const QString kSelectRefused = QStringLiteral("&\"<>[]-/ ");

// The two entry kinds work on a record handed over by the list; the review kinds (akCheck,
// akApprove) instead rebuild the fields from the trade's saved request in Init.
bool isEntry(TActionKind kind) {
    return kind == akInput || kind == akRemove;
}
} // namespace

TfrmLogAccTimeApartmentAccAppend::TfrmLogAccTimeApartmentAccAppend(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmLogAccTimeApartmentAccAppend"), info, kind) {
    // An adjustment or cancellation is made on a record the list hands over; without one there
    // is nothing to work on.
    if (isEntry(kind) && !info.CallerData) throw std::invalid_argument("没有传入需要维护的定期账户记录");
    setCaption(QStringLiteral("多级账簿定期信息维护"));
    setBounds(0, 0, 733, 428);
    for (ToolbarItem* item : {tbnAdd, tbnEdit, tbnDelete, tbsEdit, tbnQuery, tbsQuery, tbnPrint, tbnDisplay})
        item->setVisible(false);

    pnlEdit = add<Panel>(QStringLiteral("pnlEdit"));
    pnlEdit->setAlign(Align::Client);
    // Running y position of the next row. textEdit and currencyList advance it by 32 and label
    // does not, so each label is made before its field: lblAccNo gets y 28, edtAccNo y 24, and top
    // then moves to 56.
    int top = 24;
    auto label = [&](const QString& name, const QString& caption) {
        Label* l = pnlEdit->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(48, top + 4, 64, 16);
        return l;
    };
    auto textEdit = [&](const QString& name, int maxLength) {
        Edit* e = pnlEdit->add<Edit>(name);
        e->setBounds(120, top, 300, 22);
        e->setMaxLength(maxLength);
        e->setRefusedChars(kTextRefused);
        top += 32;
        return e;
    };
    auto currencyList = [&](const QString& name) {
        ComboBox* c = pnlEdit->add<ComboBox>(name);
        c->setBounds(120, top, 160, 22);
        top += 32;
        return c;
    };
    lblAccNo = label(QStringLiteral("lblAccNo"), QStringLiteral("账    号:"));
    edtAccNo = textEdit(QStringLiteral("edtAccNo"), 35);
    lblCurrType = label(QStringLiteral("lblCurrType"), QStringLiteral("币    种:"));
    cbbCurrType = currencyList(QStringLiteral("cbbCurrType"));
    lblTimeAcc = label(QStringLiteral("lblTimeAcc"), QStringLiteral("定期账号:"));
    edtTimeAcc = textEdit(QStringLiteral("edtTimeAcc"), 35);
    lblTimeCurr = label(QStringLiteral("lblTimeCurr"), QStringLiteral("定期币种:"));
    cbbTimeCurr = currencyList(QStringLiteral("cbbTimeCurr"));
    lblSumCode = label(QStringLiteral("lblSumCode"), QStringLiteral("款项代码:"));
    edtSumCode = textEdit(QStringLiteral("edtSumCode"), 70);
    // The rule between the account block and the book block.
    grbRule = pnlEdit->add<GroupBox>(QStringLiteral("grbRule"));
    grbRule->setBounds(24, top + 4, 660, 2);
    // The rule takes a 22-pixel step, not 32: after five rows from 24, top is 184, the rule is
    // drawn at 188 and the book rows start at 206.
    top += 22;
    lblAccBookCode = label(QStringLiteral("lblAccBookCode"), QStringLiteral("账 簿 号:"));
    edtAccBookCode = textEdit(QStringLiteral("edtAccBookCode"), 70);
    lblAccBookName = label(QStringLiteral("lblAccBookName"), QStringLiteral("账簿名称:"));
    edtAccBookName = textEdit(QStringLiteral("edtAccBookName"), 70);
    lblNewAsAccNo = label(QStringLiteral("lblNewAsAccNo"), QStringLiteral("新账簿号:"));
    // The new book is a code select rather than an Edit, so it is placed by hand and top is
    // advanced afterwards the way textEdit would.
    edtNewAsAccNo = pnlEdit->add<TLxCodeSelect>(QStringLiteral("edtNewAsAccNo"));
    edtNewAsAccNo->setBounds(120, top, 300, 22);
    edtNewAsAccNo->setRefusedChars(kSelectRefused);
    edtNewAsAccNo->separator = QStringLiteral(" | ");
    edtNewAsAccNo->findButton = {true, true, QStringLiteral("Alt+Down")};
    edtNewAsAccNo->dropDownWidth = 500;
    edtNewAsAccNo->dropDownHeight = 150;
    top += 32;
    lblNewAsAccName = label(QStringLiteral("lblNewAsAccName"), QStringLiteral("新账簿名:"));
    edtNewAsAccName = textEdit(QStringLiteral("edtNewAsAccName"), 70);

    BindChange({edtSumCode, edtAccBookCode});
    // Leaving the select copies its value into the new book name; CheckData relies on this by
    // moving focus away before checking.
    edtNewAsAccNo->OnExit = [this](Component* sender) { edtNewAsAccNoExit(sender); };
}

void TfrmLogAccTimeApartmentAccAppend::CopyPackageRecord(const void* data) {
    // Only entry kinds read the pointer; review kinds ignore it, matching the constructor, which
    // requires caller data only for entry kinds.
    if (isEntry(ActionKind())) SubAccInfo = *static_cast<const TLogAccTimeApartmentSubAccInfo*>(data);
}

QString TfrmLogAccTimeApartmentAccAppend::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    HelpKeyword = QStringLiteral("LogAccTimeApartmentAccAppend");
    // Both currency lists get the same items: a leading 全部 entry with an empty code, then every
    // entry of code table 12, so choosing the first item sends an empty currency code.
    for (ComboBox* list : {cbbCurrType, cbbTimeCurr}) {
        list->clearItems();
        list->addItem(QStringLiteral("全  部"), QString());
        for (const auto& [code, text] : LxGetPubCodeList(QStringLiteral("12")))
            list->addItem(text, code);
    }
    // Review kinds: the controls are filled from the request saved with the trade; a negative load
    // result returns the detail text as Init's error.
    auto restore = [this]() -> QString {
        QString detail;
        if (LxLoadFormDataFromXML(this, TradeInfo.SavedRequest, detail, QString(), true, false) < 0)
            return detail;
        // A cancellation names no new book: its fields have nothing to show.
        if (trimmed(edtNewAsAccNo->text()).isEmpty()) showNewBook(false);
        return {};
    };
    switch (ActionKind()) {
    case akInput:
        SetDockSiteCaption(QStringLiteral("多级账簿定期信息维护 - 调整"));
        edtNewAsAccNo->setReadOnly(false);
        edtNewAsAccName->setReadOnly(false);
        // loadNewBookList reads the account and currency fields, so it runs only after the record
        // has been loaded into them; a failed load skips both the list and the focus.
        if (LoadPackageRecord() < 0) break;
        loadNewBookList();
        if (edtAccNo->canFocus()) edtAccNo->setFocus();
        break;
    case akRemove:
        SetDockSiteCaption(QStringLiteral("多级账簿定期信息维护 - 注销"));
        // A cancellation never offers the new-book fields, so they are hidden before the record is
        // loaded.
        showNewBook(false);
        if (LoadPackageRecord() < 0) break;
        if (edtAccNo->canFocus()) edtAccNo->setFocus();
        break;
    case akCheck:
    case akApprove:
        error = restore();
        break;
    default:
        break;
    }
    // A failed LoadPackageRecord does not show up here: for entry kinds this is the base Init's
    // empty result, and only restore can put text into it.
    return error;
}

void TfrmLogAccTimeApartmentAccAppend::showNewBook(bool shown) {
    for (Control* control :
         std::initializer_list<Control*>{lblNewAsAccNo, edtNewAsAccNo, lblNewAsAccName, edtNewAsAccName})
        control->setVisible(shown);
}

// Writes the record's seven fields into the controls, setting each currency list by looking its
// code up among the item values; it always returns 0.
int TfrmLogAccTimeApartmentAccAppend::UnPackRecord() {
    edtAccNo->setText(SubAccInfo.AccNo);
    cbbCurrType->setItemIndex(cbbCurrType->indexOfValue(SubAccInfo.AccCurrCode));
    edtTimeAcc->setText(SubAccInfo.TimeAccNo);
    cbbTimeCurr->setItemIndex(cbbTimeCurr->indexOfValue(SubAccInfo.TimeCurrCode));
    edtSumCode->setText(SubAccInfo.SumCode);
    edtAccBookCode->setText(SubAccInfo.AccBookCode);
    edtAccBookName->setText(SubAccInfo.AccBookName);
    return 0;
}

void TfrmLogAccTimeApartmentAccAppend::loadNewBookList() {
    const QString account = trimmed(edtAccNo->text());
    // Bank side: the books come through LxLoadSubAccBookList with the system currency, which
    // reports look-up errors itself; the corporate path below calls the look-ups directly.
    if (gLxSysConfig->GetCorpCode() == gLxSysParam.BankCorpCode) {
        LxLoadSubAccBookList(edtNewAsAccNo, account, gLxSysParam.CurrCode);
        return;
    }
    // The book look-up empties the list first: the accounts put there before are never offered
    // as books, even when the look-up fails.
    LxLoadCorpAccount(edtNewAsAccNo, gLxSysConfig->GetCorpCode(), gLxSysParam.CurrCode, QString(),
                      QStringLiteral("01000"), QString(), QString());
    // Unlike the bank side, the corporate side filters books by the currency chosen in
    // cbbCurrType, which is empty when 全部 is selected.
    LxLoadUserAccountBook(edtNewAsAccNo, account, cbbCurrType->value());
}

void TfrmLogAccTimeApartmentAccAppend::edtNewAsAccNoExit(Component*) {
    edtNewAsAccName->setText(edtNewAsAccNo->GetValue());
}

bool TfrmLogAccTimeApartmentAccAppend::CheckData() {
    // Only an adjustment has fields to check; cancellation and the review kinds pass.
    if (ActionKind() != akInput) return true;
    // Leaving the book field fills the book name before it is checked.
    edtNewAsAccName->setFocus();
    // The book is checked by its selected item index, not its text: a negative index fails before
    // the name is looked at.
    if (edtNewAsAccNo->GetItemIndex() < 0)
        return FailCheck(QStringLiteral("账簿号不能为空！"), edtNewAsAccNo);
    if (trimmed(edtNewAsAccName->text()).isEmpty())
        return FailCheck(QStringLiteral("账簿名不能为空！"), edtNewAsAccName);
    return true;
}

void TfrmLogAccTimeApartmentAccAppend::AppendBodyFields(TLxXMLDoc& doc) {
    auto field = [&doc](const char* name, const QString& value) {
        doc.AppendChildNode(QStringLiteral("body"), QString::fromLatin1(name), value);
    };
    // Text fields are trimmed; combo values are sent as their stored codes.
    field("acno", trimmed(edtAccNo->text()));
    field("cur_code", cbbCurrType->value());
    field("acctno", trimmed(edtTimeAcc->text()));
    field("ccy", cbbTimeCurr->value());
    field("subacct", trimmed(edtSumCode->text()));
    field("old_as_acno", trimmed(edtAccBookCode->text()));
    field("old_as_acname", trimmed(edtAccBookName->text()));
    // Only an adjustment sends the new book; flag is 1 for it and 2 for every other kind.
    if (ActionKind() == akInput) {
        field("new_as_acno", trimmed(edtNewAsAccNo->text()));
        field("new_as_acname", trimmed(edtNewAsAccName->text()));
    }
    field("flag", ActionKind() == akInput ? QStringLiteral("1") : QStringLiteral("2"));
}

QString TfrmLogAccTimeApartmentAccAppend::SubmitSuccessText(const QString& serialNo, const QString&) const {
    // The status argument is ignored; the text names the function and the serial number returned
    // by the submit.
    return QStringLiteral("%1交易提交成功！\r\n交易流水号：%2").arg(FuncName(), serialNo);
}

void TfrmLogAccTimeApartmentAccAppend::FormCloseQuery(Component*, bool& canClose) {
    // Unsent input is dropped without a question; only a running operation keeps the form.
    canClose = !Busy;
}
