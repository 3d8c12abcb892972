/*
 * Base forms for the module windows and a dispatcher that opens a module by function code.
 * TfrmBase runs Init when the form shows and, if Init returns an error, reports it from a 100 ms
 * timer. TfrmModuleBase adds the module info, copies the caller's record, checks number edits and
 * tracks unsaved changes in Modified. TfrmDockModuleBase builds a fixed toolbar, hides items by
 * action kind, sends entries and workflow actions, and for review kinds rebuilds the maker's
 * request to compare it with what the server stored. TfrmModalModuleBase gives a bottom panel with
 * Cancel and an optional OK button.
 */
#include "LxBaseForms.h"

#include "LxBulkReview.h"
#include "LxDataFile.h"
#include "LxHelp.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <pugixml.hpp>

using namespace lxui;

namespace {
// Text of the wait form that runQuery and SubmitData open; it is kept as UTF-8 bytes and converted
// with fromUtf8 at each use.
const char kWaitText[] = "正在准备交易数据, 请稍候...";
// Message shown whenever reviewMismatch_ is set: by VerifyReviewedEntry, SubmitData and
// RunWorkflowCommand, each with the mismatch text as detail.
const char kReviewMismatchText[] = "交易内容与服务器保存的不一致，不能处理该交易！";
// The server's answer to an action on a trade that changed since it was opened.
const char kStaleTradeCode[] = "3004";
} // namespace

// ---- TfrmBase ----

TfrmBase::TfrmBase(const QString& name) : Form(name) {
    // The timer delays the error report: FormShow only enables it, so the message appears about
    // 100 ms after the show handler has returned.
    tmrClose = addComponent<Timer>(QStringLiteral("tmrClose"));
    tmrClose->setInterval(100);
    // Both handlers capture this, so they run on the form long after construction, each time the
    // timer fires or the form shows.
    tmrClose->OnTimer = [this](Component* sender) { tmrCloseTimer(sender); };
    OnShow = [this](Form* sender) { FormShow(sender); };
}

// The base FormCreate does nothing, so this only has an effect where FormCreate is overridden.
void TfrmBase::RunCreate() {
    FormCreate(this);
}

void TfrmBase::FormCreate(Component*) {}

// Only stores the scheme number; nothing in this code applies it to controls.
void TfrmBase::ChangeSkinScheme(int scheme) {
    SkinScheme = scheme;
}

// An empty result means success; any other text is the error that FormShow keeps in InitError.
// Subclasses call this first and return its error unchanged.
QString TfrmBase::Init() {
    MakeDataControlsReadOnly();
    return {};
}

// Components that are not controls give a null asControl and are skipped. Every data-kind control
// ends read-only; a subclass that needs one editable must enable it after this call.
void TfrmBase::MakeDataControlsReadOnly() {
    for (const auto& component : components()) {
        if (Control* control = component->asControl(); control && control->isDataKind())
            control->setReadOnly(true);
    }
}

// A non-empty Init result is stored and the close timer started; an empty result leaves InitError
// as it was.
void TfrmBase::FormShow(Component*) {
    const QString error = Init();
    if (!error.isEmpty()) {
        InitError = error;
        tmrClose->setEnabled(true);
    }
}

// Disabled first so the error is reported once per start of the timer. The base form stays open;
// TfrmModuleBase's version also closes it.
void TfrmBase::tmrCloseTimer(Component*) {
    tmrClose->setEnabled(false);
    if (!InitError.isEmpty()) LxMessageError(QStringLiteral("初始化窗体出错！"), InitError);
}

// ---- TfrmModuleBase ----

TfrmModuleBase::TfrmModuleBase(const QString& name, const TModuleInfo& info, TActionKind kind)
    : TfrmBase(name), moduleInfo_(info), actionKind_(kind) {
    moduleInfo_.CallerData = nullptr; // the caller's record is copied, never kept
    // The caption comes from the passed info's FuncName.
    setCaption(info.FuncName);
}

// A null record is ignored. For trade kinds the pointer must address a TTradeSerialInfo, copied
// whole into TradeInfo; other kinds go to CopyPackageRecord, which does nothing here.
void TfrmModuleBase::CopyCallerData(const void* data) {
    if (!data) return;
    if (LxIsTradeKind(actionKind_))
        TradeInfo = *static_cast<const TTradeSerialInfo*>(data);
    else
        CopyPackageRecord(data);
}

void TfrmModuleBase::CopyPackageRecord(const void*) {}

// Any negative UnPackRecord result becomes -1, any other result 0. Exceptions derived from
// std::exception are shown and give -1; other exceptions pass through.
int TfrmModuleBase::LoadPackageRecord() {
    try {
        return UnPackRecord() < 0 ? -1 : 0;
    } catch (const std::exception& e) {
        LxMessageError(QStringLiteral("取记录数据出错！"), QString::fromUtf8(e.what()));
        return -1;
    }
}

// Same scheme as LoadPackageRecord; OpenFunction calls it before opening another function so a
// failure stops the open.
int TfrmModuleBase::StorePackageRecord() {
    try {
        return PackRecord() < 0 ? -1 : 0;
    } catch (const std::exception& e) {
        LxMessageError(QStringLiteral("设置当前记录数据出错！"), QString::fromUtf8(e.what()));
        return -1;
    }
}

namespace {
// The caption of the label in front of a control on its row ("交易金额:" -> "交易金额").
QString fieldCaption(const Control* control) {
    // Ends as the qualifying label nearest to the control on its left.
    const Label* best = nullptr;
    // Strips blanks, ASCII colons, full-width colons and hyphens; a label reading " - " becomes
    // empty and is skipped below.
    auto plain = [](QString text) {
        text.remove(QLatin1Char(' ')).remove(QLatin1Char(':')).remove(QChar(0xFF1A)).remove(QLatin1Char('-'));
        return text;
    };
    // Only labels that share the control's parent count; a control without a parent falls back to
    // its own name.
    if (const Container* parent = control->parent()) {
        for (Control* sibling : parent->children()) {
            auto* label = dynamic_cast<Label*>(sibling);
            // Link labels and labels made only of the stripped characters are never used as
            // captions.
            if (!label || dynamic_cast<LinkLabel*>(label) || plain(label->caption()).isEmpty()) continue;
            const Rect& l = label->bounds();
            const Rect& c = control->bounds();
            // Same row means tops within 8 units and a label starting left of the control.
            // Example: control at top 14, left 100; a label at top 10, left 20 qualifies, one at
            // top 24 is 10 apart and is skipped.
            if (std::abs(l.top - c.top) > 8 || l.left >= c.left) continue;
            // Of two qualifying labels at left 20 and left 60, the one at 60 wins, being closer to
            // the control.
            if (!best || l.left > best->bounds().left) best = label;
        }
    }
    // Without a qualifying label the message names the control by its name.
    return best ? plain(best->caption()) : control->name();
}
} // namespace

// A null scope checks the whole form. Read-only, hidden and disabled edits are skipped; the first
// failing edit, in components() order, ends the check with a message and focus on it. Returns true
// only when every checked edit passes.
bool TfrmModuleBase::CheckNumberEdits(Container* scope) {
    for (const auto& component : components()) {
        auto* edit = dynamic_cast<NumberEdit*>(component.get());
        if (!edit || edit->readOnly() || !edit->showing() || !edit->effectivelyEnabled()) continue;
        // True when scope is any ancestor of the control, not only its direct parent.
        auto inside = [scope](const Control* control) {
            for (const Container* parent = control->parent(); parent; parent = parent->parent())
                if (parent == scope) return true;
            return false;
        };
        if (scope && !inside(edit)) continue;
        // Message reads "<caption>不是有效的数字！", with the caption from fieldCaption.
        if (!edit->isNumber())
            return FailCheck(QStringLiteral("%1不是有效的数字！").arg(fieldCaption(edit)), edit);
        // The maximum is shown in the edit's own displayFormat.
        if (!edit->withinMaximum())
            return FailCheck(QStringLiteral("%1不能大于%2！")
                                 .arg(fieldCaption(edit), formatFloat(edit->displayFormat, edit->maxValue)),
                             edit);
    }
    return true;
}

// Clears every guard before closing: the timer so no late error report fires, Modified and Busy
// and OnCloseQuery so nothing vetoes the close; then the form is released whether or not it was
// shown.
void TfrmModuleBase::AbandonLoad() {
    tmrClose->setEnabled(false);
    Modified = false;
    Busy = false;
    OnCloseQuery = nullptr;
    if (isShown()) close();
    release();
}

// Any bound control change marks the form modified; for entry kinds FormCloseQuery then asks
// whether to submit on close.
void TfrmModuleBase::CustomOnChange(Component*) {
    Modified = true;
}

// Each matched control's handler is replaced, not chained. Controls of other types are skipped
// without notice; check boxes report through OnClick.
void TfrmModuleBase::BindChange(std::initializer_list<Control*> controls) {
    auto handler = [this](Component* sender) { CustomOnChange(sender); };
    for (Control* control : controls) {
        if (auto* edit = dynamic_cast<Edit*>(control))
            edit->OnChange = handler;
        else if (auto* combo = dynamic_cast<ComboBox*>(control))
            combo->OnChange = handler;
        else if (auto* date = dynamic_cast<DateEdit*>(control))
            date->OnChange = handler;
        else if (auto* check = dynamic_cast<CheckBox*>(control))
            check->OnClick = handler;
    }
}

// Cleared after Init has run, so values Init puts into bound controls do not count as user
// changes.
void TfrmModuleBase::FormShow(Component* sender) {
    TfrmBase::FormShow(sender);
    Modified = false;
}

// Unlike the base version, this one also clears Modified and Busy so the close query lets the
// close through, then closes the form.
void TfrmModuleBase::tmrCloseTimer(Component*) {
    tmrClose->setEnabled(false);
    if (InitError.isEmpty()) return;
    LxMessageError(QStringLiteral("初始化%1窗体出错！").arg(FuncName()), InitError);
    Modified = false;
    Busy = false;
    close();
}

// ---- TfrmDockModuleBase ----

namespace {
// A toolbar command's click handler. The command is a template argument, so the handler holds
// only the form pointer and fits in the std::function without an allocation of its own (every
// form builds two dozen of them as it opens).
template <void (TfrmDockModuleBase::*Command)()> NotifyEvent command(TfrmDockModuleBase* form) {
    return [form](Component*) { (form->*Command)(); };
}
} // namespace

TfrmDockModuleBase::TfrmDockModuleBase(const QString& name, const TModuleInfo& info, TActionKind kind)
    : TfrmModuleBase(name, info, kind) {
    // Closing a docked module form frees it.
    defaultCloseAction = CloseAction::Free;
    // A docked module form holds dozens of components, its toolbar alone 26: room made once.
    reserveComponents(64);
    // Items are added in the order below; separators split edit, submit and review, workflow,
    // query and output groups, and Init then hides items by action kind.
    tbrMain = add<Toolbar>(QStringLiteral("tbrMain"));
    tbrMain->reserveItems(32);
    tbrMain->setAlign(Align::Top);
    // Texts as literals: every form builds this toolbar, so no conversions on the way.
    auto item = [this](const QString& itemName, const QString& caption, const QString& shortcut,
                       NotifyEvent handler) {
        ToolbarItem* it = tbrMain->addItem(itemName, caption, shortcut);
        it->OnClick = std::move(handler);
        return it;
    };
    tbnAdd = item(QStringLiteral("tbnAdd"), QStringLiteral("新增"), QStringLiteral(""),
                  command<&TfrmDockModuleBase::ExecAddClick>(this));
    tbnEdit = item(QStringLiteral("tbnEdit"), QStringLiteral("修改"), QStringLiteral(""),
                   command<&TfrmDockModuleBase::ExecEditClick>(this));
    tbnDelete = item(QStringLiteral("tbnDelete"), QStringLiteral("删除"), QStringLiteral(""),
                     command<&TfrmDockModuleBase::ExecDeleteClick>(this));
    tbsEdit = tbrMain->addSeparator(QStringLiteral("tbsEdit"));
    tbnSubmit = item(QStringLiteral("tbnSubmit"), QStringLiteral("提交"), QStringLiteral("F8"),
                     command<&TfrmDockModuleBase::ExecSubmitClick>(this));
    tbnCheck = item(QStringLiteral("tbnCheck"), QStringLiteral("复核通过"), QStringLiteral(""),
                    command<&TfrmDockModuleBase::ExecCheckClick>(this));
    tbnUnCheck = item(QStringLiteral("tbnUnCheck"), QStringLiteral("复核退回"), QStringLiteral(""),
                      command<&TfrmDockModuleBase::ExecUnCheckClick>(this));
    tbnAuditing = item(QStringLiteral("tbnAuditing"), QStringLiteral("审批通过"), QStringLiteral(""),
                       command<&TfrmDockModuleBase::ExecAuditingClick>(this));
    tbnUnAuditing = item(QStringLiteral("tbnUnAuditing"), QStringLiteral("审批退回"), QStringLiteral(""),
                         command<&TfrmDockModuleBase::ExecUnAuditingClick>(this));
    tbsSubmit = tbrMain->addSeparator(QStringLiteral("tbsSubmit"));
    tbnUndo = item(QStringLiteral("tbnUndo"), QStringLiteral("撤回"), QStringLiteral(""),
                   command<&TfrmDockModuleBase::ExecUndoClick>(this));
    tbnAbort = item(QStringLiteral("tbnAbort"), QStringLiteral("作废"), QStringLiteral(""),
                    command<&TfrmDockModuleBase::ExecAbortClick>(this));
    tbnFlow = item(QStringLiteral("tbnFlow"), QStringLiteral("流程"), QStringLiteral(""),
                   command<&TfrmDockModuleBase::ExecFlowClick>(this));
    tbsFlow = tbrMain->addSeparator(QStringLiteral("tbsFlow"));
    tbnQuery = item(QStringLiteral("tbnQuery"), QStringLiteral("查询"), QStringLiteral("F5"),
                    command<&TfrmDockModuleBase::ExecQueryClick>(this));
    tbsQuery = tbrMain->addSeparator(QStringLiteral("tbsQuery"));
    tbnPrint = item(QStringLiteral("tbnPrint"), QStringLiteral("打印"), QStringLiteral("Ctrl+P"),
                    command<&TfrmDockModuleBase::ExecPrintClick>(this));
    tbnDisplay = item(QStringLiteral("tbnDisplay"), QStringLiteral("显示列"), QStringLiteral(""),
                      command<&TfrmDockModuleBase::ExecDisplayClick>(this));
    tbnExport = item(QStringLiteral("tbnExport"), QStringLiteral("导出"), QStringLiteral(""),
                     command<&TfrmDockModuleBase::ExecExportClick>(this));
    tbnImport = item(QStringLiteral("tbnImport"), QStringLiteral("导入"), QStringLiteral(""),
                     command<&TfrmDockModuleBase::ExecImportClick>(this));
    tbnVoucher = item(QStringLiteral("tbnVoucher"), QStringLiteral("凭证"), QStringLiteral(""),
                      command<&TfrmDockModuleBase::ExecVoucherClick>(this));
    tbnHelp = item(QStringLiteral("tbnHelp"), QStringLiteral("帮助"), QStringLiteral("F1"),
                   command<&TfrmDockModuleBase::ExecHelpClick>(this));
    tbnClose = item(QStringLiteral("tbnClose"), QStringLiteral("关闭"), QStringLiteral(""),
                    command<&TfrmDockModuleBase::ExecCloseClick>(this));
    // Design-time visibility of the base layout.
    for (ToolbarItem* hidden : {tbnUndo, tbnAbort, tbnFlow, tbsFlow, tbnExport, tbnImport, tbnVoucher})
        hidden->setVisible(false);
    // The close query blocks while Busy and asks about unsubmitted changes for entry kinds.
    OnCloseQuery = [this](Form* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    // Column widths the person dragged are kept with the column settings.
    OnClose = [this](Form*, CloseAction&) {
        // Saves only when there is a grid, FormShow captured a non-empty layout, and the current
        // layout differs from it; an empty captured layout never saves.
        if (ListGrid && !listGridLayout_.columns.empty() &&
            LxTakeGridColumnLayout(ListGrid) != listGridLayout_)
            LxSaveGridColumnDefaultSet(FormKey, ListGrid->name(), ListGrid);
    };
}

// A base error is returned with the toolbar untouched. The cases below only hide items and never
// show one, so an item keeps its constructor visibility unless a case hides it.
QString TfrmDockModuleBase::Init() {
    QString error = TfrmModuleBase::Init();
    if (!error.isEmpty()) return error;
    const std::initializer_list<ToolbarItem*> editGroup = {tbnAdd, tbnEdit, tbnDelete, tbsEdit};
    const std::initializer_list<ToolbarItem*> reviewGroup = {tbnCheck, tbnUnCheck, tbnAuditing,
                                                             tbnUnAuditing};
    auto hide = [](std::initializer_list<ToolbarItem*> items) {
        for (ToolbarItem* item : items)
            item->setVisible(false);
    };
    // The abort command of reviewers: only where the layout shows it, and only when offered.
    auto reviewerAbort = [this] {
        // Because the constructor hides tbnAbort, it can stay visible here only where a subclass
        // showed it before Init, and only when ReviewerAbort is 1.
        tbnAbort->setVisible(tbnAbort->visible() && gLxSysParam.ReviewerAbort == 1);
    };
    // Entry kinds keep the edit group; akCheck keeps the check pair and akApprove the approval
    // pair; akQuery keeps query; akModify keeps editing and submit; akSubmit keeps submit;
    // akWithdraw keeps undo. akInitiate and akResult change nothing.
    switch (ActionKind()) {
    case akNew:
    case akInput:
    case akRemove:
        hide({tbnUndo, tbnAbort, tbnFlow, tbsFlow});
        hide(reviewGroup);
        break;
    case akView:
        hide(editGroup);
        hide(reviewGroup);
        hide({tbnSubmit, tbnUndo, tbnAbort, tbsSubmit, tbnQuery, tbsQuery});
        break;
    case akCheck:
        hide(editGroup);
        hide({tbnSubmit, tbnUndo, tbnAuditing, tbnUnAuditing, tbnQuery, tbsQuery});
        reviewerAbort();
        break;
    case akApprove:
        hide(editGroup);
        hide({tbnSubmit, tbnUndo, tbnCheck, tbnUnCheck, tbnQuery, tbsQuery});
        reviewerAbort();
        break;
    case akQuery:
        hide(editGroup);
        hide(reviewGroup);
        hide({tbnSubmit, tbnUndo, tbnAbort, tbsSubmit, tbnFlow, tbsFlow});
        break;
    case akModify:
        hide({tbnUndo});
        hide(reviewGroup);
        break;
    case akSubmit:
        hide(editGroup);
        hide(reviewGroup);
        hide({tbnUndo, tbnQuery, tbsQuery});
        break;
    case akWithdraw:
        hide(editGroup);
        hide(reviewGroup);
        hide({tbnSubmit, tbnQuery, tbsQuery});
        break;
    case akInitiate:
    case akResult:
        break;
    }
    return {};
}

// Without an installed host the caption is only stored.
void TfrmDockModuleBase::SetDockSiteCaption(const QString& caption) {
    dockCaption_ = caption;
    if (lxfw::Services::host) lxfw::Services::host->dockCaptionChanged(*this, caption);
}

// Init runs inside the base FormShow, so InitError is final by the next line.
void TfrmDockModuleBase::FormShow(Component* sender) {
    TfrmModuleBase::FormShow(sender);
    // A failed start-up offers no command until the close timer has reported and closed.
    if (!InitError.isEmpty())
        for (ToolbarItem* item : tbrMain->items())
            item->setEnabled(false);
    // Review kinds compare the form's entry with the stored trade before any command is used; a
    // failed start-up skips the comparison.
    const TActionKind kind = ActionKind();
    if (InitError.isEmpty() &&
        (kind == akView || kind == akCheck || kind == akApprove || kind == akSubmit || kind == akWithdraw))
        VerifyReviewedEntry();
    // Saved defaults are loaded first, then the resulting layout is captured as the baseline
    // OnClose compares against.
    if (ListGrid) LxLoadGridColumnDefaultSet(FormKey, ListGrid->name(), ListGrid);
    listGridLayout_ = LxTakeGridColumnLayout(ListGrid);
}

// Entry kinds are new, input, remove and modify; FormCloseQuery asks about changes only for these.
bool TfrmDockModuleBase::IsEntryKind() const {
    const TActionKind kind = ActionKind();
    return kind == akNew || kind == akInput || kind == akRemove || kind == akModify;
}

// ---- standard commands ----

void TfrmDockModuleBase::ChangeDockControl() {}
// Like ChangeDockControl above, these defaults do nothing; subclasses override the commands they
// offer.
void TfrmDockModuleBase::ReSendFormData() {}
void TfrmDockModuleBase::ExecAddClick() {}
void TfrmDockModuleBase::ExecEditClick() {}
void TfrmDockModuleBase::ExecDeleteClick() {}
void TfrmDockModuleBase::ExecImportClick() {}
void TfrmDockModuleBase::ExecVoucherClick() {}

// Help is looked up by the function's code and name.
void TfrmDockModuleBase::ExecHelpClick() {
    LxShowHelp(FuncCode(), FuncName());
}

// close() goes through OnCloseQuery, so Busy or unsubmitted changes can stop it.
void TfrmDockModuleBase::ExecCloseClick() {
    close();
}

// Validation stops the query before anything is sent. The base QueryData returns 0, so without an
// override nothing is queried or shown.
void TfrmDockModuleBase::ExecQueryClick() {
    if (!CheckNumberEdits() || !CheckCondition()) return;
    QString message;
    QString detail;
    if (QueryData(message, detail) < 0) LxMessageError(message, detail);
}

// Clears both outputs and reports success.
int TfrmDockModuleBase::QueryData(QString& message, QString& detail) {
    message.clear();
    detail.clear();
    return 0;
}

// Uses the form's XmlDoc and StrQuery; waitOwnedByForm makes this form own the wait form,
// otherwise runQuery uses the main form.
int TfrmDockModuleBase::RunQuery(const QString& trCode, const std::function<void(TLxXMLDoc&)>& appendFields,
                                 Grid* grid, bool recordTrade, QString& message, QString& detail,
                                 bool waitOwnedByForm) {
    return lxfw::runQuery(XmlDoc, StrQuery, waitOwnedByForm ? this : nullptr, trCode, appendFields, grid,
                          recordTrade, message, detail);
}

// Order: open the wait form, init the XML head, set tr_code, let appendFields add fields, submit
// into the grid, then free the wait form. If the wait form cannot open, -1 returns at once and
// nothing is freed.
int lxfw::runQuery(TLxXMLDoc& doc, TLxStrQuery& query, Form* waitOwner, const QString& trCode,
                   const std::function<void(TLxXMLDoc&)>& appendFields, Grid* grid, bool recordTrade,
                   QString& message, QString& detail) {
    message.clear();
    detail.clear();
    const bool ownedByForm = waitOwner != nullptr;
    Form* owner = ownedByForm ? waitOwner : Application::instance().mainForm;
    if (LxMessageProcessInit(owner, QString::fromUtf8(kWaitText), detail, ownedByForm, false, 0, 0, false) <
        0) {
        message = QStringLiteral("加载系统等待窗体出错！");
        return -1;
    }
    int result = -1;
    if (LxInitXMLHead(doc, detail) < 0) {
        message = QStringLiteral("初始化报文头出错！");
    } else {
        // appendFields runs after this, so it sees the head with tr_code set and may add to it.
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), trCode);
        if (appendFields) appendFields(doc);
        result = LxSubmitTrade(doc, query, message, detail, grid, true, nullptr, recordTrade);
    }
    // A failure to free the wait form replaces message and detail but leaves the submission's
    // result as the return value.
    QString freeDetail;
    if (LxMessageProcessFree(freeDetail) < 0) {
        message = QStringLiteral("释放系统等待窗体出错！");
        detail = freeDetail;
    }
    return result;
}

// Like runQuery without a wait form or grid and with recordTrade false, on the form's XmlDoc and
// StrQuery.
int TfrmDockModuleBase::RunLookup(const QString& trCode, const std::function<void(TLxXMLDoc&)>& appendFields,
                                  QString& message, QString& detail) {
    message.clear();
    detail.clear();
    if (LxInitXMLHead(XmlDoc, detail) < 0) {
        message = QStringLiteral("初始化报文头出错！");
        return -1;
    }
    XmlDoc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), trCode);
    if (appendFields) appendFields(XmlDoc);
    return LxSubmitTrade(XmlDoc, StrQuery, message, detail, nullptr, true, nullptr, false);
}

// The base version only appends ".dat" and writes nothing; batch forms override it to write their
// data file.
int TfrmDockModuleBase::SaveTradeDataToFile(QString& fileName, QString& errorText) {
    fileName += QStringLiteral(".dat");
    errorText.clear();
    return 0;
}

// fileName gains ".dat", so req_no "R1" becomes "R1.dat". Rows are fetched by index 0 to
// rowCount-1 and writing stops at the first failing row; the error then gets the common prefix and
// -1 is returned.
int TfrmDockModuleBase::WriteTradeDataFile(QString& fileName, QString& errorText, const QStringList& header,
                                           int rowCount, const std::function<QStringList(int)>& rowValues) {
    errorText.clear();
    fileName += QStringLiteral(".dat");
    const QString prefix = QStringLiteral("生成交易数据文件出错！\r\n错误原因：");
    // Messages are processed while the rows are written: the form must not close meanwhile.
    const bool wasBusy = Busy;
    // Busy keeps FormCloseQuery from closing the form during processMessages; the earlier value is
    // restored, not false, so a caller's Busy survives.
    Busy = true;
    TLxTradeDataFile file(header);
    QString error;
    bool ok = true;
    // Processing messages after each row keeps the window responsive during long files.
    for (int row = 0; row < rowCount && ok; ++row) {
        ok = file.AddRow(rowValues(row), error);
        Application::instance().processMessages();
    }
    Busy = wasBusy;
    // While VerifyReviewedEntry has set rebuiltFile_, the bytes go to its buffer and nothing is
    // written to disk.
    if (ok && rebuiltFile_)
        *rebuiltFile_ = file.bytes();
    else if (ok)
        ok = file.SaveToFile(LxGetTempPath() + fileName, error);
    if (!ok) {
        errorText = prefix + error;
        return -1;
    }
    return 0;
}

// Same flow as WriteTradeDataFile, with values as views: the vector is cleared and refilled for
// each row, so the views must point at data that stays alive until AddRowUtf8 returns.
int TfrmDockModuleBase::WriteTradeDataFileUtf8(
    QString& fileName, QString& errorText, const QStringList& header, int rowCount,
    const std::function<void(int, std::vector<std::string_view>&)>& rowValues) {
    errorText.clear();
    fileName += QStringLiteral(".dat");
    const QString prefix = QStringLiteral("生成交易数据文件出错！\r\n错误原因：");
    const bool wasBusy = Busy;
    Busy = true;
    TLxTradeDataFile file(header);
    QString error;
    bool ok = true;
    // The file is told the row count before any row is added.
    file.ExpectRows(rowCount);
    std::vector<std::string_view> values;
    for (int row = 0; row < rowCount && ok; ++row) {
        values.clear();
        rowValues(row, values);
        ok = file.AddRowUtf8(values, error);
        Application::instance().processMessages();
    }
    Busy = wasBusy;
    if (ok && rebuiltFile_)
        *rebuiltFile_ = file.bytes();
    else if (ok)
        ok = file.SaveToFile(LxGetTempPath() + fileName, error);
    if (!ok) {
        errorText = prefix + error;
        return -1;
    }
    return 0;
}

// Builds the whole entry request into doc without sending it: SubmitData sends the result and
// VerifyReviewedEntry only compares it. fileName is cleared so it stays empty for non-batch forms.
int TfrmDockModuleBase::BuildEntryRequest(TLxXMLDoc& doc, QString& fileName, QString& message,
                                          QString& detail) {
    fileName.clear();
    if (LxInitXMLHead(doc, detail) < 0) {
        message = QStringLiteral("初始化报文头出错！");
        return -1;
    }
    if (IsBatch()) {
        // The data file is named after the head's req_no; SaveTradeDataToFile adds ".dat".
        fileName = doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("req_no"));
        QString errorText;
        if (SaveTradeDataToFile(fileName, errorText) < 0) {
            message = QStringLiteral("生成交易数据文件出错！");
            detail = errorText;
            return -1;
        }
    }
    // Set after head init, which would otherwise reset it.
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), TradeCode());
    // The original trade's fields go into the body before AppendBodyFields, so they lead the body,
    // and firstDifference compares fields by position.
    if (ActionKind() == akModify) {
        // The version reworked travels in the head: it is not content, so reviews do not compare it.
        if (!TradeInfo.Revision.isEmpty())
            doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("revision"), TradeInfo.Revision);
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("org_serial_no"), TradeInfo.SerialNo);
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("org_tr_acdt"), TradeInfo.TradeDate);
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("flowno"), TradeInfo.FlowNo);
    }
    AppendBodyFields(doc);
    // The batch flag and file name come after the subclass fields and so end the body.
    if (IsBatch()) {
        doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("file_flag"), QStringLiteral("1"));
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("file_name"), fileName);
    }
    return 0;
}

// The wait form is owned by the main form. akSubmit resends the stored trade from TradeInfo; every
// other kind builds and sends a fresh entry request. The wait form is always freed, and a failure
// to free replaces message and detail.
int TfrmDockModuleBase::SubmitData(QString& message, QString& detail) {
    message.clear();
    detail.clear();
    if (LxMessageProcessInit(Application::instance().mainForm, QString::fromUtf8(kWaitText), detail) < 0) {
        message = QStringLiteral("加载系统等待窗体出错！");
        return -1;
    }
    int result = -1;
    if (ActionKind() == akSubmit) {
        // A known mismatch blocks the submit with result still -1.
        if (!reviewMismatch_.isEmpty()) {
            message = QString::fromUtf8(kReviewMismatchText);
            detail = reviewMismatch_;
        } else {
            result = LxSubmitTrade(XmlDoc, TradeInfo, akSubmit, QString(), message, detail);
            // A refusal is checked for the stale-trade code, which disables the review commands.
            if (result < 0) AfterRefusedAction(XmlDoc);
        }
    } else {
        QString fileName;
        if (BuildEntryRequest(XmlDoc, fileName, message, detail) == 0)
            result = LxSubmitTrade(XmlDoc, StrQuery, message, detail, nullptr, true, this, true);
    }
    QString freeDetail;
    if (LxMessageProcessFree(freeDetail) < 0) {
        message = QStringLiteral("释放系统等待窗体出错！");
        detail = freeDetail;
    }
    return result;
}

// Serial number and status come from the reply now in XmlDoc.
void TfrmDockModuleBase::ShowSubmitSuccess() {
    const QString serialNo = XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no"));
    const QString status = XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat"));
    // A voucher is offered only when the form offers vouchers, the status is "9" and
    // LxIsNeedPrintVoucher agrees; Yes calls ExecVoucherClick, which does nothing unless
    // overridden.
    if (OffersVoucher() && status == QStringLiteral("9") && LxIsNeedPrintVoucher(FuncCode())) {
        const QString question = QStringLiteral("%1提交成功，是否打印凭证？\r\n\r\n流水号：%2，交易状态：%3")
                                     .arg(FuncName(), serialNo, LxGetTradeStatName(status));
        if (LxMessageQuestion(question, 0) == lxfw::IdYes) ExecVoucherClick();
        return;
    }
    LxMessageInformation(SubmitSuccessText(serialNo, status), true);
}

// Example: FuncName "付款", serial "001" and a status name give "付款提交成功！" followed by the serial
// number and status name.
QString TfrmDockModuleBase::SubmitSuccessText(const QString& serialNo, const QString& status) const {
    return QStringLiteral("%1提交成功！\r\n\r\n流水号：%2，交易状态：%3")
        .arg(FuncName(), serialNo, LxGetTradeStatName(status));
}

// A failed submit shows the error and leaves the form as it was. On success Busy is cleared before
// AfterSubmitSuccess, so a close from there is not vetoed; SubmissionDone has already cleared
// Modified.
void TfrmDockModuleBase::ExecSubmitClick() {
    if (!CheckNumberEdits() || !CheckData()) return;
    if (LxMessageQuestion(QStringLiteral("您确定要提交该交易吗？"), 0) != lxfw::IdYes) return;
    QString message;
    QString detail;
    if (SubmitData(message, detail) < 0) {
        LxMessageError(message, detail);
        return;
    }
    SubmissionDone();
    Busy = false;
    AfterSubmitSuccess();
}

// The to-do record is refreshed only for akModify and akSubmit, and only when KeepsTodoCurrent.
void TfrmDockModuleBase::SubmissionDone() {
    ShowSubmitSuccess();
    if (KeepsTodoCurrent() && (ActionKind() == akModify || ActionKind() == akSubmit))
        LxUpdateTodoTaskStatus(TradeInfo);
    Modified = false;
}

// Trade kinds close after a successful submit; other kinds stay open for the next entry.
void TfrmDockModuleBase::AfterSubmitSuccess() {
    if (LxIsTradeKind(ActionKind())) ExecCloseClick();
}

// Busy vetoes the close without asking. Only modified entry kinds are asked: No closes without
// submitting; Yes closes only when checks pass and the submit succeeds; any other answer, or a
// failed check, keeps the form open.
void TfrmDockModuleBase::FormCloseQuery(Component*, bool& canClose) {
    if (Busy) {
        canClose = false;
        return;
    }
    if (!IsEntryKind() || !Modified) return;
    canClose = false;
    const int answer = LxMessageQuestionEx(QStringLiteral("数据已经改变，是否提交？"), 0);
    if (answer == lxfw::IdNo) {
        canClose = true;
    } else if (answer == lxfw::IdYes && CheckNumberEdits() && CheckData()) {
        QString message;
        QString detail;
        if (SubmitData(message, detail) < 0) {
            LxMessageError(message, detail);
            return;
        }
        SubmissionDone();
        canClose = true;
    }
}

// Needs a grid with at least one row; the report takes the function code, PrintTitle and
// PrintParam.
void TfrmDockModuleBase::ExecPrintClick() {
    if (!ListGrid || ListGrid->rowCount() == 0) {
        LxMessageInformation(QStringLiteral("没有记录需要打印，请先进行查询！"), false);
        return;
    }
    TModuleInfo info;
    info.FuncCode = FuncCode();
    info.FuncName = PrintTitle();
    info.PrintParam = PrintParam();
    LxPrintSimpleReport(info, PrintVariables(), ListGrid, 1, 1, QString(), QString(), QString());
}

// Does nothing without a grid; an export failure is shown as an error.
void TfrmDockModuleBase::ExecExportClick() {
    if (!ListGrid) return;
    QString message;
    QString detail;
    if (LxExportDataGridToFile(ListGrid, message, detail, QString(), QString(), true, false, nullptr) < 0)
        LxMessageError(message, detail);
}

// Uses FormKey and the grid's name, the same key the show and close handlers use for the saved
// defaults.
void TfrmDockModuleBase::ExecDisplayClick() {
    if (ListGrid) LxLoadGridColumnSet(FormKey, ListGrid->name(), ListGrid);
}

// The current record is packed first; a failure stops the open with -1. The info is owned here and
// freed when the call returns or throws; LxLoadModule's result is returned unchanged.
int TfrmDockModuleBase::OpenFunction(const QString& funcCode) {
    if (StorePackageRecord() < 0) return -1;
    // The opened form copies what it needs during the call; the record is released after it.
    auto info = std::make_unique<TModuleInfo>();
    info->FuncCode = funcCode;
    info->CallerData = CallerRecord();
    try {
        return LxLoadModule(info.get());
    } catch (const std::exception& e) {
        LxMessageError(QStringLiteral("打开功能%1出错！").arg(funcCode), QString::fromUtf8(e.what()));
        return -1;
    }
}

// Always returns false, so checks can return it directly. Pages holding the control are revealed
// before focusing, since a control on a hidden page could not take focus.
bool TfrmModuleBase::FailCheck(const QString& message, Control* focus) {
    LxMessageInformation(message, false);
    if (focus) {
        focus->revealPages();
        focus->setFocus();
    }
    return false;
}

// ---- workflow commands ----

void TfrmDockModuleBase::RunWorkflowCommand(const QString& action, const QString& actionName,
                                            bool askOpinion) {
    // What the reviewer sees differs from what would take effect: only the abort stays possible.
    if (!reviewMismatch_.isEmpty() && action != QStringLiteral("abort")) {
        // Every command but abort is refused while the mismatch stands.
        LxMessageError(QString::fromUtf8(kReviewMismatchText), reviewMismatch_);
        return;
    }
    // Example: actionName "复核通过" asks "您确定要复核通过该交易吗？".
    if (LxMessageQuestion(QStringLiteral("您确定要%1该交易吗？").arg(actionName), 0) != lxfw::IdYes) return;
    QString opinion;
    // Withdraw asks no opinion; declining the opinion prompt cancels the command.
    if (askOpinion && !lxfw::askWorkflowOpinion(action, actionName, opinion)) return;
    QString message;
    QString detail;
    TLxStrQuery rows;
    // The reply lands in XmlDoc; a refusal is shown and checked for the stale-trade code.
    if (lxfw::LxWorkflowAction(XmlDoc, rows, TradeInfo, action, opinion, message, detail) < 0) {
        LxMessageError(message, detail);
        AfterRefusedAction(XmlDoc);
        return;
    }
    const QString status = XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat"));
    // The trade's own name: a reviewer's function name already ends in its step ("…复核").
    const QString tradeName = TradeInfo.TradeName.isEmpty() ? FuncName() : TradeInfo.TradeName;
    // After success Modified is cleared so closing asks nothing, the to-do record is refreshed and
    // the form closes.
    LxMessageInformation(
        QStringLiteral("%1%2成功！\r\n\r\n流水号：%3，交易状态：%4")
            .arg(tradeName, actionName,
                 XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no")),
                 LxGetTradeStatName(status)),
        true);
    Modified = false;
    LxUpdateTodoTaskStatus(TradeInfo);
    ExecCloseClick();
}

// Commands are disabled, not hidden; abort stays usable.
void TfrmDockModuleBase::DisableReviewCommands() {
    for (ToolbarItem* item : {tbnCheck, tbnUnCheck, tbnAuditing, tbnUnAuditing, tbnSubmit, tbnUndo})
        item->setEnabled(false);
}

// Only ret_code equal to kStaleTradeCode disables the commands and refreshes the to-do record; any
// other refusal leaves the form as it was.
void TfrmDockModuleBase::AfterRefusedAction(const TLxXMLDoc& reply) {
    if (reply.GetChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code")) !=
        QLatin1String(kStaleTradeCode))
        return;
    DisableReviewCommands();
    LxUpdateTodoTaskStatus(TradeInfo);
}

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// A value as the server reads it back: line ends as LF, a value of blanks only as empty.
QString storedForm(QString value) {
    // CRLF first, then a lone CR: "a\r\nb\rc" becomes "a\nb\nc". A value such as "  \n" becomes
    // empty; other values keep their blanks.
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return value.trimmed().isEmpty() ? QString() : value;
}

// An absent value shows "（无）"; a present empty value shows as empty quotes.
QString shown(const QString* value) {
    return value ? QStringLiteral("“%1”").arg(*value) : QStringLiteral("（无）");
}

// The first difference between the entry the form builds and the stored one, empty when none.
// The data file's name follows the request number, so only its presence is compared.
QString firstDifference(const Fields& built, const QStringList& builtFile, const Fields& stored,
                        const QStringList& storedFile) {
    // Fields are compared by position. Example: built (a,1),(b,2) against stored (a,1),(c,2) stops
    // at index 1 and reports field b as “2” on the form and （无） on the server.
    for (size_t i = 0; i < std::max(built.size(), stored.size()); ++i) {
        const auto* b = i < built.size() ? &built[i] : nullptr;
        const auto* s = i < stored.size() ? &stored[i] : nullptr;
        if (b && s && b->first == s->first) {
            const bool bothNamed =
                b->first == QStringLiteral("file_name") && !b->second.isEmpty() && !s->second.isEmpty();
            if (bothNamed || storedForm(b->second) == storedForm(s->second)) continue;
        }
        // The built side names the difference when it has a field at that index.
        const QString name = b ? b->first : s->first;
        const QString builtValue = b && b->first == name ? b->second : QString();
        const QString storedValue = s && s->first == name ? s->second : QString();
        return QStringLiteral("字段【%1】：窗体显示为%2，服务器保存为%3")
            .arg(name, shown(b && b->first == name ? &builtValue : nullptr),
                 shown(s && s->first == name ? &storedValue : nullptr));
    }
    // File lines are compared exactly, without storedForm. Index 0 is the header row, so line i is
    // the i-th data row.
    for (qsizetype i = 0; i < std::max(builtFile.size(), storedFile.size()); ++i) {
        const QString* b = i < builtFile.size() ? &builtFile[i] : nullptr;
        const QString* s = i < storedFile.size() ? &storedFile[i] : nullptr;
        if (b && s && *b == *s) continue;
        const QString where =
            i == 0 ? QStringLiteral("数据文件标题行") : QStringLiteral("数据文件第%1行").arg(i);
        return QStringLiteral("%1：窗体显示为%2，服务器保存为%3").arg(where, shown(b), shown(s));
    }
    return {};
}

// Only element children are taken, in document order, each as a name and text pair.
Fields bodyFields(const pugi::xml_node& body) {
    Fields fields;
    for (pugi::xml_node field : body.children())
        if (field.type() == pugi::node_element)
            fields.emplace_back(QString::fromUtf8(field.name()), QString::fromUtf8(field.text().get()));
    return fields;
}

} // namespace

// Runs from FormShow for review kinds: rebuilds the request the maker's entry kind would send and
// compares its body and data file with the stored content. On a difference the text is kept in
// reviewMismatch_, review commands are disabled and the error is shown.
void TfrmDockModuleBase::VerifyReviewedEntry() {
    reviewMismatch_.clear();
    // What the server stored: from the trade's details, else from its saved request.
    Fields stored;
    QString storedFile;
    // Fills the stored body fields and the stored data-file text.
    lxfw::storedContent(TradeInfo, stored, storedFile);
    pugi::xml_document saved;
    const QByteArray savedText = TradeInfo.SavedRequest.toUtf8();
    // The load result is not checked; a failed parse leaves no root, so the kind below falls back
    // to akInput.
    saved.load_buffer(savedText.constData(), static_cast<size_t>(savedText.size()));
    const pugi::xml_node root = saved.child("root");
    // The kind the maker entered the trade in, as the snapshot records it.
    const int entered = root.child("formdata").attribute("kind").as_int(akInput);
    const auto entryKind = static_cast<TActionKind>(entered);
    const bool knownKind =
        entryKind == akNew || entryKind == akInput || entryKind == akRemove || entryKind == akModify;

    Fields built;
    QStringList builtFile;
    QString problem;
    // An unknown kind is itself the reported mismatch, with its number.
    if (!knownKind) {
        problem = QStringLiteral("交易的录入方式【%1】无法识别").arg(entered);
    } else {
        // The form answers as the entry while it builds the request; nothing of this is sent.
        const TActionKind reviewKind = actionKind_;
        const bool wasModified = Modified;
        // Overrides that read ActionKind() now build as the entry kind, e.g. akModify adds the
        // original trade's fields. The kind and Modified are restored after the try, which catches
        // exceptions, so the form returns to its review state.
        actionKind_ = entryKind;
        TLxXMLDoc doc;
        QString fileName;
        QString message;
        QString detail;
        QByteArray rebuilt;
        // Points the data-file writers at a local buffer; reset before the buffer goes out of
        // scope.
        rebuiltFile_ = &rebuilt;
        try {
            if (BuildEntryRequest(doc, fileName, message, detail) < 0)
                problem = message + QStringLiteral("：") + detail;
        } catch (const std::exception& e) {
            problem = QString::fromUtf8(e.what());
        }
        rebuiltFile_ = nullptr;
        actionKind_ = reviewKind;
        Modified = wasModified;
        // Batch only. A data file the form wrote itself is read from disk; the temp file is
        // removed either way, so checking leaves no file behind.
        if (!fileName.isEmpty()) {
            // A form that writes its data file itself leaves it on disk.
            QFile file(LxGetTempPath() + fileName);
            if (rebuilt.isEmpty() && file.open(QIODevice::ReadOnly)) rebuilt = file.readAll();
            file.close();
            file.remove();
            // The bytes are decoded with lxfw::fromGbk before splitting into lines.
            builtFile = lxfw::dataFileLines(lxfw::fromGbk(rebuilt));
        }
        // Taken even when building failed; the fields are compared only when no problem was
        // recorded.
        built = bodyFields(doc.document()->child("root").child("body"));
    }
    if (problem.isEmpty())
        problem = firstDifference(built, builtFile, stored, lxfw::dataFileLines(storedFile));
    // Without a difference reviewMismatch_ stays empty and every command stays enabled.
    if (problem.isEmpty()) return;
    reviewMismatch_ = problem;
    DisableReviewCommands();
    LxMessageError(QString::fromUtf8(kReviewMismatchText), reviewMismatch_);
}

// Each command passes the server's action name and the caption shown; all ask for an opinion
// except withdraw.
void TfrmDockModuleBase::ExecCheckClick() {
    RunWorkflowCommand(QStringLiteral("check"), QStringLiteral("复核通过"), true);
}
void TfrmDockModuleBase::ExecUnCheckClick() {
    RunWorkflowCommand(QStringLiteral("uncheck"), QStringLiteral("复核退回"), true);
}
void TfrmDockModuleBase::ExecAuditingClick() {
    RunWorkflowCommand(QStringLiteral("approve"), QStringLiteral("审批通过"), true);
}
void TfrmDockModuleBase::ExecUnAuditingClick() {
    RunWorkflowCommand(QStringLiteral("reject"), QStringLiteral("审批退回"), true);
}
void TfrmDockModuleBase::ExecAbortClick() {
    RunWorkflowCommand(QStringLiteral("abort"), QStringLiteral("作废"), true);
}
void TfrmDockModuleBase::ExecUndoClick() {
    RunWorkflowCommand(QStringLiteral("withdraw"), QStringLiteral("撤回"), false);
}

// The history goes into a local document and row set, so the form's XmlDoc is left untouched.
void TfrmDockModuleBase::ExecFlowClick() {
    QString message;
    QString detail;
    TLxXMLDoc doc;
    TLxStrQuery rows;
    if (lxfw::LxWorkflowAction(doc, rows, TradeInfo, QStringLiteral("history"), QString(), message, detail) <
        0) {
        LxMessageError(message, detail);
        return;
    }
    // Each step in words, whatever the server calls it.
    static const std::map<QString, QString> kActionWords = {
        {QStringLiteral("entry"), QStringLiteral("录入")},
        {QStringLiteral("rework"), QStringLiteral("修改")},
        {QStringLiteral("submit"), QStringLiteral("提交")},
        {QStringLiteral("check"), QStringLiteral("复核")},
        {QStringLiteral("uncheck"), QStringLiteral("复核退回")},
        {QStringLiteral("approve"), QStringLiteral("审批")},
        {QStringLiteral("reject"), QStringLiteral("审批退回")},
        {QStringLiteral("withdraw"), QStringLiteral("撤回")},
        {QStringLiteral("abort"), QStringLiteral("作废")}};
    // One display line per history row; the row set is indexed from 1.
    std::vector<QStringList> lines;
    for (int row = 1; row <= rows.RowCount(); ++row) {
        auto field = [&](const char* name) { return rows.GetFieldValue(QString::fromLatin1(name), row); };
        const auto word = kActionWords.find(field("action"));
        // The known word first, then the server's action_name, then the raw action code.
        const QString action = word != kActionWords.end()        ? word->second
                               : !field("action_name").isEmpty() ? field("action_name")
                                                                 : field("action");
        // Example: user "u01" with an empty user_name gives "u01", the trailing blank trimmed.
        const QString person = lxui::trimmed(field("user") + QLatin1Char(' ') + field("user_name"));
        lines.push_back({field("step"), action, person, field("time"), field("opinion"),
                         LxGetTradeStatName(field("jnl_stat"))});
    }
    // Without an installed dialogs service the history is fetched but not shown.
    if (lxfw::Services::dialogs)
        lxfw::Services::dialogs->showRows(QStringLiteral("%1 流程记录").arg(FuncName()),
                                          {QStringLiteral("步骤"), QStringLiteral("操作"),
                                           QStringLiteral("操作员"), QStringLiteral("时间"),
                                           QStringLiteral("意见"), QStringLiteral("状态")},
                                          lines);
}

// ---- TfrmModalModuleBase ----

TfrmModalModuleBase::TfrmModalModuleBase(const QString& name, const TModuleInfo& info, TActionKind kind)
    : TfrmModuleBase(name, info, kind) {
    // A 41-unit panel along the bottom holds the buttons.
    pnlControl = add<Panel>(QStringLiteral("pnlControl"));
    pnlControl->setAlign(Align::Bottom);
    pnlControl->setBounds(0, 0, 0, 41);
    btnClose = pnlControl->add<Button>(QStringLiteral("btnClose"));
    btnClose->setCaption(QStringLiteral("取消(&C)"));
    // Pressing Cancel sets mrCancel as the modal result.
    btnClose->modalResult = mrCancel;
    btnClose->isCancel = true;
    // Modal forms veto closing only while Busy.
    OnCloseQuery = [this](Form* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
}

// With no width yet, 400 is assumed. At 400, OK sits at left 200 and Cancel at 295, each 85 wide:
// a 10-unit gap and 20 units from the right edge.
Button* TfrmModalModuleBase::AddOkButton(const QString& name, const QString& caption) {
    // Both buttons sit at the right end of the panel, OK first.
    const int width = bounds().width > 0 ? bounds().width : 400;
    Button* ok = pnlControl->add<Button>(name);
    ok->setCaption(caption);
    ok->isDefault = true;
    ok->setBounds(width - 200, 8, 85, 25);
    btnClose->setBounds(width - 105, 8, 85, 25);
    return ok;
}

// Setting the result closes the form, subject to FormCloseQuery.
void TfrmModalModuleBase::CloseWithOk() {
    setModalResult(mrOk);
}

// No prompt about changes here, unlike the docked form.
void TfrmModalModuleBase::FormCloseQuery(Component*, bool& canClose) {
    if (Busy) canClose = false;
}

// ---- dispatch ----

int lxfw::dispatchModule(const TModuleInfo* info, bool* flag, const FunctionEntry* table, size_t count) {
    // flag is only ever set to false here. A null info returns 0. The table is searched in order
    // and the first matching code wins; its loader gets the info and the entry's kind. A negative
    // result is passed on, any other becomes 0, and no match also returns 0.
    if (flag) *flag = false;
    if (!info) return 0;
    for (size_t i = 0; i < count; ++i) {
        if (info->FuncCode == QLatin1StringView(table[i].code)) { // compared in place, no conversion
            const int result = table[i].load(*info, table[i].kind);
            return result < 0 ? result : 0;
        }
    }
    return 0;
}
