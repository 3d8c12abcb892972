#pragma once
// The base forms every module form derives from, and the standard command sequences they
// share: query, submission, the trade data file, closing with unsent changes, printing,
// export, column display, opening another function, and the workflow commands.
//
//   TfrmBase -> TfrmModuleBase -> TfrmDockModuleBase   (docked in the host)
//                              -> TfrmModalModuleBase  (edit dialogs)

#include "LxFramework.h"

#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>

class LXFRAMEWORK_EXPORT TfrmBase : public lxui::Form {
public:
    explicit TfrmBase(const QString& name);

    // Runs the creation handlers (FormCreate) once the form's own constructor has built its
    // controls; the load functions call it right after construction.
    void RunCreate();

    virtual void ChangeSkinScheme(int scheme);
    // Initialises the form for its kind; the error text, empty for success.
    virtual QString Init();

    QString InitError;
    QString HelpKeyword;
    lxui::Timer* tmrClose;

protected:
    virtual void FormCreate(lxui::Component* sender);
    // The base show handling: runs Init, clears Modified, and on failure keeps the error in
    // InitError and starts tmrClose.
    virtual void FormShow(lxui::Component* sender);
    virtual void tmrCloseTimer(lxui::Component* sender);
    // Makes every data control read-only (edits, dates, lists, check boxes, grids); Init then
    // opens those the person may change in the kind.
    void MakeDataControlsReadOnly();
    int SkinScheme = 0;
};

class LXFRAMEWORK_EXPORT TfrmModuleBase : public TfrmBase {
public:
    TfrmModuleBase(const QString& name, const TModuleInfo& info, TActionKind kind);

    const TModuleInfo& ModuleInfo() const { return moduleInfo_; }
    const QString& FuncCode() const { return moduleInfo_.FuncCode; }
    const QString& FuncName() const { return moduleInfo_.FuncName; }
    int32_t PrintParam() const { return moduleInfo_.PrintParam; }
    TActionKind ActionKind() const { return actionKind_; }

    // Copies what CallerData points to: the trade record in the trade kinds, otherwise the
    // package record (CopyPackageRecord).
    void CopyCallerData(const void* data);

    QString FormKey;
    // Set before a voucher is printed again (a reprint, "1"); the voucher report carries it.
    QString VoucherMarker;
    TLxXMLDoc XmlDoc;
    TLxStrQuery StrQuery;
    TTradeSerialInfo TradeInfo;
    bool Modified = false;
    bool Busy = false;

    // Sets Modified (bound to OnChange of the editable controls).
    virtual void CustomOnChange(lxui::Component* sender);
    // Binds CustomOnChange to the change events of these controls.
    void BindChange(std::initializer_list<lxui::Control*> controls);

    // The package record handed between functions: PackRecord copies the current selection
    // into it before another function opens, UnPackRecord fills the controls from it.
    virtual int PackRecord() { return 0; }
    virtual int UnPackRecord() { return 0; }

    // Ends a form whose loading failed: no close rule, no question, nothing left on screen.
    void AbandonLoad();

    // Shows a check's message and focuses the control (bringing its page to the front).
    bool FailCheck(const QString& message, lxui::Control* focus);
    // Every number edit the person can type in (inside `scope`, else anywhere on the form) holds
    // a plain number within its maximum; otherwise the field is named, focused, and false.
    // A text that is no number is never sent as 0.
    bool CheckNumberEdits(lxui::Container* scope = nullptr);

protected:
    virtual void CopyPackageRecord(const void* data);
    // UnPackRecord / PackRecord with their failure boxes ("取记录数据出错！",
    // "设置当前记录数据出错！" with the exception's message); -1 when they fail or throw.
    int LoadPackageRecord();
    int StorePackageRecord();
    void FormShow(lxui::Component* sender) override;
    void tmrCloseTimer(lxui::Component* sender) override;

private:
    // The docked base rebuilds a reviewed entry as the kind the maker entered it in.
    friend class TfrmDockModuleBase;
    TModuleInfo moduleInfo_;
    TActionKind actionKind_;
};

class LXFRAMEWORK_EXPORT TfrmDockModuleBase : public TfrmModuleBase {
public:
    TfrmDockModuleBase(const QString& name, const TModuleInfo& info, TActionKind kind);

    // Toolbar, in toolbar order.
    lxui::Toolbar* tbrMain;
    lxui::ToolbarItem* tbnAdd;
    lxui::ToolbarItem* tbnEdit;
    lxui::ToolbarItem* tbnDelete;
    lxui::ToolbarItem* tbsEdit;
    lxui::ToolbarItem* tbnSubmit;
    lxui::ToolbarItem* tbnCheck;
    lxui::ToolbarItem* tbnUnCheck;
    lxui::ToolbarItem* tbnAuditing;
    lxui::ToolbarItem* tbnUnAuditing;
    lxui::ToolbarItem* tbsSubmit;
    lxui::ToolbarItem* tbnUndo;
    lxui::ToolbarItem* tbnAbort;
    lxui::ToolbarItem* tbnFlow;
    lxui::ToolbarItem* tbsFlow;
    lxui::ToolbarItem* tbnQuery;
    lxui::ToolbarItem* tbsQuery;
    lxui::ToolbarItem* tbnPrint;
    lxui::ToolbarItem* tbnDisplay;
    lxui::ToolbarItem* tbnExport;
    lxui::ToolbarItem* tbnImport;
    lxui::ToolbarItem* tbnVoucher;
    lxui::ToolbarItem* tbnHelp;
    lxui::ToolbarItem* tbnClose;

    QString Init() override;

    // In the review kinds (view, check, approve, submit, withdraw): empty while what the form
    // shows, built into a request by the code a submission uses, equals what the server stored;
    // otherwise the first difference, and the commands that act on the trade stay disabled.
    const QString& ReviewMismatch() const { return reviewMismatch_; }

    // The caption of the dock site that hosts the form (the host shows it on the tab).
    QString DockSiteCaption() const { return dockCaption_; }
    void SetDockSiteCaption(const QString& caption);

    // Virtual operations in slot order.
    virtual void ChangeDockControl();
    virtual void ReSendFormData();
    virtual void ExecAddClick();
    virtual void ExecEditClick();
    virtual void ExecDeleteClick();
    virtual void ExecImportClick();
    virtual void ExecSubmitClick();
    virtual void ExecUndoClick();
    virtual void ExecCheckClick();
    virtual void ExecUnCheckClick();
    virtual void ExecAuditingClick();
    virtual void ExecUnAuditingClick();
    virtual void ExecAbortClick();
    virtual void ExecVoucherClick();
    virtual void ExecFlowClick();
    virtual void ExecQueryClick();
    virtual void ExecPrintClick();
    virtual void ExecExportClick();
    virtual void ExecDisplayClick();
    virtual void ExecHelpClick();
    virtual void ExecCloseClick();

    // ---- what a form states; the standard sequences do the rest ----
    virtual bool CheckCondition() { return true; }
    virtual int QueryData(QString& message, QString& detail);
    virtual bool CheckData() { return true; }
    virtual int SubmitData(QString& message, QString& detail);
    virtual int SaveTradeDataToFile(QString& fileName, QString& errorText);
    virtual void FormCloseQuery(lxui::Component* sender, bool& canClose);

protected:
    // The grid of the form's list (printing, export, column display, stored column settings).
    lxui::Grid* ListGrid = nullptr;

    // The kinds in which the form builds a request itself (closing asks about changes).
    virtual bool IsEntryKind() const;
    // Trade code of the form's entry request: the first six characters of FuncCode.
    virtual QString TradeCode() const { return FuncCode().left(6); }
    // Appends the form's own body fields of the entry request.
    virtual void AppendBodyFields(TLxXMLDoc& doc) { (void)doc; }
    // The entry travels with a trade data file.
    virtual bool IsBatch() const { return false; }
    // After a successful submission (the per-form follow-up): default closes the form in the
    // trade kinds and stays open otherwise.
    virtual void AfterSubmitSuccess();
    // The package keeps the host's to-do list current after akModify and akSubmit.
    virtual bool KeepsTodoCurrent() const { return false; }
    // The package offers to print a voucher after a submission that completed the trade.
    virtual bool OffersVoucher() const { return false; }
    // The text of the success message of a submission (the reply's serial number and status).
    virtual QString SubmitSuccessText(const QString& serialNo, const QString& status) const;
    // Printing: the report title and the label/value pairs of the conditions.
    virtual QString PrintTitle() const { return FuncName(); }
    virtual TRepVariableList PrintVariables() const { return {}; }
    // The record a function opened from this form receives (CallerData).
    virtual void* CallerRecord() { return nullptr; }

    void FormShow(lxui::Component* sender) override;

    // The entry request as a submission builds it: head, the trade data file (written under
    // LxGetTempPath() as `fileName`, empty when the entry has none), "tr_code", the rework fields,
    // the form's own fields and the file's name. A review rebuilds it with the same code.
    int BuildEntryRequest(TLxXMLDoc& doc, QString& fileName, QString& message, QString& detail);

    // Query, steps of the standard sequence: wait window, head, "tr_code", the body from
    // `appendFields`, submit into `grid`, release the wait window.
    int RunQuery(const QString& trCode, const std::function<void(TLxXMLDoc&)>& appendFields, lxui::Grid* grid,
                 bool recordTrade, QString& message, QString& detail, bool waitOwnedByForm = false);
    // Writes a trade data file: `fileName` gets ".dat" appended; the application's messages are
    // processed after each row; written under LxGetTempPath().
    int WriteTradeDataFile(QString& fileName, QString& errorText, const QStringList& header, int rowCount,
                           const std::function<QStringList(int row)>& rowValues);
    // The same with UTF-8 values (grid cells as they are stored: no QString per value).
    int WriteTradeDataFileUtf8(
        QString& fileName, QString& errorText, const QStringList& header, int rowCount,
        const std::function<void(int row, std::vector<std::string_view>& values)>& rowValues);
    // A look-up for the form's own use: head, "tr_code", the body from `appendFields`, sent
    // without the wait window; the reply rows land in StrQuery.
    int RunLookup(const QString& trCode, const std::function<void(TLxXMLDoc&)>& appendFields,
                  QString& message, QString& detail);
    // Shows the success message of a submission (with the voucher question where the package
    // prints vouchers and the trade is done).
    void ShowSubmitSuccess();
    // What follows every successful submission: the success message, the to-do list where the
    // package keeps it current, Modified cleared.
    void SubmissionDone();
    // Opens another function with this form's CallerRecord as CallerData.
    int OpenFunction(const QString& funcCode);

private:
    // A workflow command on TradeInfo: confirm, opinion, send, success box, to-do, close.
    void RunWorkflowCommand(const QString& action, const QString& actionName, bool askOpinion);
    // Review kinds, after Init: the entry rebuilt from the refilled form against the stored one.
    void VerifyReviewedEntry();
    // Disables the commands that act on the trade (the abort and flow commands stay).
    void DisableReviewCommands();
    // A workflow action refused because the trade changed since it was opened: the to-do list is
    // refreshed and this form, which shows an old version, acts no more.
    void AfterRefusedAction(const TLxXMLDoc& reply);
    QString dockCaption_;
    LxGridColumnLayout listGridLayout_; // the list grid's column layout when shown
    QString reviewMismatch_;
    // While a review rebuilds the entry: the data file's bytes land here instead of on disk
    // (they are compared at once and never sent).
    QByteArray* rebuiltFile_ = nullptr;
};

// An edit dialog shown modally. At the bottom it has the OK/cancel panel `pnlControl`: the
// dialog's own OK button (AddOkButton) and the close button `btnClose` "取消(&C)", which ends
// the dialog with the cancel result. The dialog refuses to close while Busy is set.
class LXFRAMEWORK_EXPORT TfrmModalModuleBase : public TfrmModuleBase {
public:
    TfrmModalModuleBase(const QString& name, const TModuleInfo& info, TActionKind kind);

    lxui::Panel* pnlControl;
    lxui::Button* btnClose;

protected:
    // Adds the dialog's OK button to the panel, left of the close button. Its handler decides
    // whether the dialog ends with OK (CloseWithOk).
    lxui::Button* AddOkButton(const QString& name, const QString& caption);
    // Ends the dialog with the OK result.
    void CloseWithOk();
    virtual void FormCloseQuery(lxui::Component* sender, bool& canClose);
};

// ---- loading forms and dispatching function codes ----

namespace lxfw {

// The generic load function of a docked form: copy of the record, creation, the unit's form
// pointer, CallerData, show. An exception shows "加载%s窗体出错！" and gives -1; a form that was
// already shown is closed and released, so nothing half-initialised stays docked.
template <class TForm>
int loadDockForm(const TModuleInfo& info, TActionKind kind, lxui::FormPointer<TForm>& unit) {
    const TModuleInfo copy = info;
    TForm* form = nullptr;
    try {
        form = new TForm(copy, kind);
        form->RunCreate();
        unit = form;
        if (copy.CallerData) form->CopyCallerData(copy.CallerData);
        form->show();
        return 0;
    } catch (const std::exception& e) {
        if (form && form->isShown())
            form->AbandonLoad();
        else
            delete form;
        LxMessageError(QStringLiteral("加载%1窗体出错！").arg(copy.FuncName), QString::fromUtf8(e.what()));
        return -1;
    }
}

// The load function of a modal module dialog: a fresh dialog per call (`funcName`, `kind`),
// `record` copied into the dialog's `field`, shown modally. Only the OK result copies the
// record back (0); any other result gives -1 and leaves `record` as it was. An exception shows
// `errorText` with its message and gives -1. The dialog is freed and the unit pointer cleared
// in every case.
template <class TDialog, class TRecord>
int loadModalDialog(const QString& funcName, TActionKind kind, TRecord& record, TRecord TDialog::*field,
                    lxui::FormPointer<TDialog>& unit, const QString& errorText) {
    std::unique_ptr<TDialog> dialog;
    int result = -1;
    try {
        TModuleInfo info;
        info.FuncName = funcName;
        dialog = std::make_unique<TDialog>(info, kind);
        dialog->RunCreate();
        unit = dialog.get();
        (*dialog).*field = record;
        if (dialog->showModal() == lxui::mrOk) {
            record = (*dialog).*field;
            result = 0;
        }
    } catch (const std::exception& e) {
        LxMessageError(errorText, QString::fromUtf8(e.what()));
        result = -1;
    }
    unit = nullptr;
    return result;
}

// The steps of a query, shared by module forms and plain windows: the wait window (owned by
// `waitOwner`, or over the application's main window when null), the request head, "tr_code",
// the body from `appendFields`, the trade sent with its reply rows into `grid`, the wait window
// released in every case. 0 on success, -1 with (message, detail) otherwise.
LXFRAMEWORK_EXPORT int runQuery(TLxXMLDoc& doc, TLxStrQuery& query, lxui::Form* waitOwner,
                                const QString& trCode, const std::function<void(TLxXMLDoc&)>& appendFields,
                                lxui::Grid* grid, bool recordTrade, QString& message, QString& detail);

struct FunctionEntry {
    const char* code;
    TActionKind kind;
    int (*load)(const TModuleInfo& info, TActionKind kind);
};

// LoadModule of a package: the flag is set to false first and never to true; the first
// entry whose code equals FuncCode exactly opens its form; a negative load result is
// passed on, anything else is 0; an unknown code opens nothing and gives 0.
LXFRAMEWORK_EXPORT int dispatchModule(const TModuleInfo* info, bool* flag, const FunctionEntry* table,
                                      size_t count);

} // namespace lxfw

// The entry points every package exports, over its function table and its "|"-separated codes:
// LoadModule (dispatchModule), LxPackageFunctions (the table, for checks that walk it) and
// LxPackageComments.
#define LX_PACKAGE_ENTRY_POINTS(functionTable, functionCodes)                                                \
    int LoadModule(TModuleInfo* info, bool* flag) {                                                          \
        return lxfw::dispatchModule(info, flag, functionTable, std::size(functionTable));                    \
    }                                                                                                        \
    const lxfw::FunctionEntry* LxPackageFunctions(size_t* count) {                                           \
        *count = std::size(functionTable);                                                                   \
        return functionTable;                                                                                \
    }                                                                                                        \
    const char* LxPackageComments() {                                                                        \
        return functionCodes;                                                                                \
    }

namespace lxfw {

// Adds the columns of a table (entries with `name`, `header`, `field`, `kind` and `codeTable`) to a
// grid in order, with their reply field and code table, and returns them in order; the form sets
// the rest from its own entries. The texts of a table are converted once per process: forms with
// long column lists are opened often.
template <class Def, size_t N>
std::vector<lxui::GridColumn*> addColumns(lxui::Grid& grid, const Def (&table)[N]) {
    struct Texts {
        QString name, header, field, codeTable;
    };
    static const std::vector<Texts> texts = [&table] {
        std::vector<Texts> list;
        for (const Def& def : table)
            list.push_back({QString::fromLatin1(def.name), QString::fromUtf8(def.header),
                            QString::fromLatin1(def.field), QString::fromLatin1(def.codeTable)});
        return list;
    }();
    std::vector<lxui::GridColumn*> columns;
    columns.reserve(N);
    for (size_t i = 0; i < N; ++i) {
        lxui::GridColumn* column = grid.addColumn(texts[i].name, table[i].kind, texts[i].header);
        column->setFieldName(texts[i].field).setFieldKeyValue(texts[i].codeTable);
        columns.push_back(column);
    }
    return columns;
}

} // namespace lxfw

// Exports of a module package.
#define LX_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace lxfw {
// What a package was built against: a revision of the package contract and the size of the
// docked base form, so a package from an older build is recognised before any of it runs. Every
// package exports it as LxPackageAbi (added by the build to each package).
inline constexpr int kPackageContract = 1;
inline int packageAbi() {
    return kPackageContract * 1000000 + static_cast<int>(sizeof(TfrmDockModuleBase));
}
} // namespace lxfw
