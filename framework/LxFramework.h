#pragma once
// The framework library: globals of the session, message boxes, the wait window, requests and
// replies, form data, grid column settings, export, printing, code tables and look-ups.
//
// Integer results follow one rule: 0 is success, a negative value is a failure and the two
// text out-parameters then hold (headline, detail) for LxMessageError.

#include "LxCodeSelect.h"
#include "LxDataFile.h"
#include "LxRecords.h"
#include "LxServices.h"
#include "LxSysConfig.h"
#include "LxXmlDoc.h"

#include <LxForm.h>
#include <LxGrid.h>
#include <map>

// ---- globals of the session ----

struct TLxSysParam {
    QString CurrCode;          // the login's default currency code
    QString BankCorpCode;      // the bank's corporation code
    int32_t ReviewerAbort = 0; // 1: checkers and approvers are offered the abort command
};

LXFRAMEWORK_EXPORT extern TLxSysConfig* gLxSysConfig;
LXFRAMEWORK_EXPORT extern TLxSysParam gLxSysParam;
LXFRAMEWORK_EXPORT extern TLxStrQuery gLxCorpAccount;     // the corporation's accounts
LXFRAMEWORK_EXPORT extern TLxStrQuery gLxUserAuthAccount; // the accounts the user is authorised for

// ---- start-up and paths ----

// Creates the configuration and temporary folders and loads the configuration into
// gLxSysConfig. Negative with the error text on failure.
LXFRAMEWORK_EXPORT int LxSysInit(QString& text);
// $LX_CONFIG_DIR, else the XDG configuration folder + "lxclient/"; always ends with "/".
LXFRAMEWORK_EXPORT QString LxGetConfigPath();
// A private temporary folder of this user (owner-only), ending with "/".
// The folder of trade data files: $XDG_RUNTIME_DIR/lxclient/, else a folder of this process made
// with mkdtemp in the temporary folder (always ending with "/").
LXFRAMEWORK_EXPORT QString LxGetTempPath();
LXFRAMEWORK_EXPORT bool LxCreateDirectory(const QString& path);

// ---- message boxes and the wait window ----

LXFRAMEWORK_EXPORT void LxMessageInformation(const QString& text, bool emphasis = false);
// 6 yes, 7 no. `flags` 256 makes No the default button.
LXFRAMEWORK_EXPORT int LxMessageQuestion(const QString& text, int flags = 0);
// 6 yes, 7 no, 2 cancel.
LXFRAMEWORK_EXPORT int LxMessageQuestionEx(const QString& text, int flags = 0);
LXFRAMEWORK_EXPORT void LxMessageError(const QString& text, const QString& detail);
LXFRAMEWORK_EXPORT int LxMessageProcessInit(lxui::Form* owner, const QString& text, QString& detail,
                                            bool ownerIsForm = false, bool = false, int = 0, int = 0,
                                            bool = false);
LXFRAMEWORK_EXPORT int LxMessageProcessFree(QString& detail);

// ---- requests and replies ----

// Prepares a request: a fresh head with a new "req_no" (unique across runs of the client),
// empty "tr_code" and "file_flag" "0", and the session fields; an empty body.
LXFRAMEWORK_EXPORT int LxInitXMLHead(TLxXMLDoc& doc, QString& detail);

// Sends the request in `doc` and waits for the reply, which then replaces the request in `doc`;
// the reply rows go to `query` and, when a grid is passed, fill the grid (columns by FieldName,
// code tables by FieldKeyValue, footers recalculated). When a form is passed, its data
// controls travel along as "formdata" (the server keeps them with the trade). With head
// "file_flag" "1" the data file named by body "file_name" in LxGetTempPath() goes first.
// `recordTrade`: the request is written to the trade log (queries and submissions pass true,
// look-ups false).
LXFRAMEWORK_EXPORT int LxSubmitTrade(TLxXMLDoc& doc, TLxStrQuery& query, QString& text, QString& detail,
                                     lxui::Grid* grid, bool = true, lxui::Form* form = nullptr,
                                     bool recordTrade = false);
// A workflow action on a saved trade: akSubmit submits it, akWithdraw withdraws it, akCheck
// and akApprove pass it on; `opinion` goes with it.
LXFRAMEWORK_EXPORT int LxSubmitTrade(TLxXMLDoc& doc, const TTradeSerialInfo& trade, TActionKind kind,
                                     const QString& opinion, QString& text, QString& detail);

// Restores a form's controls by name from the "formdata" of a saved request. Unknown names
// are ignored. Negative with a detail when the request cannot be read.
LXFRAMEWORK_EXPORT int LxLoadFormDataFromXML(lxui::Form* form, const QString& savedRequest, QString& detail,
                                             const QString& = {}, bool = true, bool = false);

// ---- grids: column settings, export, printing ----

// Lets the person choose shown columns, order and widths; stored per form key and grid.
LXFRAMEWORK_EXPORT int LxLoadGridColumnSet(const QString& formKey, const QString& gridName, lxui::Grid* grid);
// Applies the stored settings; AlwaysHide columns stay hidden whatever is stored.
LXFRAMEWORK_EXPORT int LxLoadGridColumnDefaultSet(const QString& formKey, const QString& gridName,
                                                  lxui::Grid* grid);
// Stores the grid's current order, shown columns and widths (widths dragged in the grid are
// kept this way when the form closes).
LXFRAMEWORK_EXPORT int LxSaveGridColumnDefaultSet(const QString& formKey, const QString& gridName,
                                                  lxui::Grid* grid);
// The grid's order, shown columns and widths, as they are stored: taken when a form shows and
// compared when it closes. The names are shared, not copied, and no text is built: every form
// with a list takes one as it opens.
struct LxGridColumnLayout {
    struct Column {
        QString name;
        bool visible = false;
        int width = 0;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> columns;
    bool operator==(const LxGridColumnLayout&) const = default;
};
// Empty without a grid.
LXFRAMEWORK_EXPORT LxGridColumnLayout LxTakeGridColumnLayout(const lxui::Grid* grid);
// Exports the shown columns as the grid shows them, with the footer row, to an Excel (.xlsx)
// or CSV file the person chooses. Cancelling is not a failure.
LXFRAMEWORK_EXPORT int LxExportDataGridToFile(lxui::Grid* grid, QString& text, QString& detail,
                                              const QString& = {}, const QString& = {}, bool = true,
                                              bool = false, void* = nullptr);
// Writes the export to a given file (.xlsx, otherwise CSV).
LXFRAMEWORK_EXPORT int LxExportGridToNamedFile(lxui::Grid* grid, const QString& fileName, QString& text,
                                               QString& detail);
LXFRAMEWORK_EXPORT int LxPrintSimpleReport(const TModuleInfo& info, const TRepVariableList& variables,
                                           lxui::Grid* grid, int = 1, int = 1, const QString& = {},
                                           const QString& = {}, const QString& = {});
LXFRAMEWORK_EXPORT int LxPrintTradeVoucher(const TTradeSerialInfo& trade, const TRepVariableList& variables,
                                           lxui::Grid* grid, TFormType formType, QString& text,
                                           QString& detail, const QString& = {});
// The report model printing builds from a grid (shown columns, texts as shown, footer).
LXFRAMEWORK_EXPORT lxfw::ReportModel LxBuildReportModel(const QString& title,
                                                        const TRepVariableList& variables, lxui::Grid* grid);

// ---- code tables, functions, statuses ----

LXFRAMEWORK_EXPORT QString LxGetPubCodeText(const QString& table, const QString& code);
// The entries of a public code table in server order: (code, text).
LXFRAMEWORK_EXPORT std::vector<std::pair<QString, QString>> LxGetPubCodeList(const QString& table);
LXFRAMEWORK_EXPORT QString LxGetTradeStatName(const QString& status);
// The function's name from the login's function list (empty when unknown).
LXFRAMEWORK_EXPORT QString LxGetModuleName(const QString& funcCode);
LXFRAMEWORK_EXPORT bool LxIsNeedPrintVoucher(const QString& funcCode);
// Tests a flag text ("0100…") against a mask of the same form: only the positions where the
// mask has "1" count; a position beyond the end of the flags counts as "0".
//   mode 0: every marked position must be "1" in the flags ("all of");
//   mode 1: at least one marked position must be "1" ("any of").
// A mask without any "1" is always true.
LXFRAMEWORK_EXPORT bool LxCheckLimitFlag(const QString& mask, const QString& flags, int mode);
// A workflow trade was handled: the host refreshes its to-do list.
LXFRAMEWORK_EXPORT void LxUpdateTodoTaskStatus(const TTradeSerialInfo& trade);
// Writes a line to the log beside the configuration; passwords and verification codes are
// removed from the texts before they are written.
LXFRAMEWORK_EXPORT void LxWriteLog(TLogType type, const QString& text, const QString& detail);
// Moves the focus to the control after `control` in its form's tab order.
LXFRAMEWORK_EXPORT void LxSetNextTabFocus(lxui::Control* control);
// Opens a function through the host (which routes the code to the serving package).
LXFRAMEWORK_EXPORT int LxLoadModule(TModuleInfo* info);
// Opens a link (a bulletin's address) through the desktop: the trimmed text must be an http,
// https or mailto address (a bare host name gets "http://"); paths, file: and every other
// scheme are refused, since a path handed to the desktop would run the program it names.
// A refused or failed link shows "无法打开链接【%s】，请确保路径或Internet地址正确！" with
// the text. Returns 0 when the link was opened, -1 otherwise (an empty text opens nothing
// and shows nothing).
LXFRAMEWORK_EXPORT int LxOpenLink(const QString& link);

// ---- accounts and corporations ----

// Fills a code select with the accounts of a corporation (the user's authorised accounts for
// an ordinary corporate user; the corporation's accounts otherwise; an empty corporation code
// means the login's corporation), filtered by currency (empty = any), limit mask (mode 0 on
// "limit_type") and kinds mask (mode 1 on "zpm_kindsflag"): code = account, text = name.
LXFRAMEWORK_EXPORT int LxLoadCorpAccount(TLxCodeSelect* select, const QString& corpCode,
                                         const QString& currency, const QString& limitMask,
                                         const QString& kindsMask, const QString& = {}, const QString& = {});
// Fills a code select with the sub-account books of one of the user's accounts.
LXFRAMEWORK_EXPORT int LxLoadUserAccountBook(TLxCodeSelect* select, const QString& account,
                                             const QString& currency);
// The account chooser (bank-side): the person picks an account; the record's currency and mask
// filter the list and the chosen values come back in it; the edit shows the account.
LXFRAMEWORK_EXPORT int LxLoadAccountSelect(lxui::Edit* edit, TAccountInfo& account, bool = false);
// The bank-side look-up of an account by number (trade "200014", no wait window): the
// (number, currency, name) entries of the reply rows whose kinds flag has every position of
// `kindsMask` (empty = every row); `found` counts the reply rows before that filter. `currency`
// narrows the look-up (empty = every currency). Negative with (text, detail) on failure.
namespace lxfw {
LXFRAMEWORK_EXPORT int lookupAccountByNumber(const QString& account, const QString& currency,
                                             const QString& kindsMask, TAccountInfoList& accounts, int& found,
                                             QString& text, QString& detail);
// Refills a currency list with the currencies of `accounts` (texts from code table "12") and
// chooses the value chosen before again, else the first.
LXFRAMEWORK_EXPORT void fillCurrencyList(lxui::ComboBox& list, const TAccountInfoList& accounts);
} // namespace lxfw
// The corporation chooser: code, name, organisation code and two further values.
LXFRAMEWORK_EXPORT int LxLoadCorprationSelect(QString& code, QString& name, QString& organCode,
                                              QString& extra1, QString& extra2, bool = false);

// ---- the session ----

namespace lxfw {

struct FunctionInfo {
    QString code;
    QString name;
    QString package;
    bool needVoucher = false;
    bool menu = true;    // an entry of the function tree (false: opened from a form or the to-do list)
    QString packageName; // the package's display name
};

// What the login brought: code tables, the function list, the to-do list.
struct LXFRAMEWORK_EXPORT Session {
    static Session& instance();
    bool loggedIn = false;
    std::vector<FunctionInfo> functions;
    std::map<QString, std::vector<std::pair<QString, QString>>> codeTables;
    TLxStrQuery todo;
    void clear();
};

// Logs in through the trade channel and fills the globals and the session.
LXFRAMEWORK_EXPORT int LxLogin(const QString& corpCode, const QString& userCode, const QString& password,
                               QString& text, QString& detail);
// Ends the session on the server (the client exits or another user logs in).
LXFRAMEWORK_EXPORT int LxLogout(QString& text, QString& detail);
// Changes the logged-in user's password ("000003"). The new one is typed twice; it must differ
// from the old one and have 6 to 20 characters. Neither is ever logged.
LXFRAMEWORK_EXPORT int LxChangePassword(const QString& oldPassword, const QString& newPassword,
                                        const QString& repeated, QString& text, QString& detail);
// Reloads the to-do list of the logged-in user.
LXFRAMEWORK_EXPORT int LxLoadTodoList(TLxStrQuery& todo, QString& text, QString& detail);
// Fetches a trade's saved request and details (for opening it from the to-do list).
LXFRAMEWORK_EXPORT int LxLoadTradeDetail(TTradeSerialInfo& trade, QString& text, QString& detail);
// A workflow command on a trade ("check", "uncheck", "approve", "reject", "abort",
// "withdraw", "submit", "history"); history rows land in `query`.
LXFRAMEWORK_EXPORT int LxWorkflowAction(TLxXMLDoc& doc, TLxStrQuery& query, const TTradeSerialInfo& trade,
                                        const QString& action, const QString& opinion, QString& text,
                                        QString& detail);

// The URL LxOpenLink hands over for a link text, or an empty text when the link is refused.
LXFRAMEWORK_EXPORT QString webLinkUrl(const QString& link);
// The form-data snapshot of a form's named data controls, as stored in a request.
LXFRAMEWORK_EXPORT void writeFormData(TLxXMLDoc& doc, lxui::Form& form);
// Fills a grid from reply rows (the rule LxSubmitTrade applies).
LXFRAMEWORK_EXPORT void fillGrid(lxui::Grid& grid, const TLxStrQuery& rows);
// Texts with passwords and verification codes removed (for logs).
LXFRAMEWORK_EXPORT QString redactSecrets(const QString& text);

// With security authentication off, the warning the client keeps showing while a configured trade
// server is not on this machine (the connection still works: such servers exist); empty else.
LXFRAMEWORK_EXPORT QString insecureConnectionWarning(const TLxSysConfig& config);
// Tells the person which saved passwords could not be opened and were cleared.
LXFRAMEWORK_EXPORT void reportClearedSecrets(const TLxSysConfig& config);
// Makes sure the folder of trade data files (LxGetTempPath) exists and is ours alone: a folder,
// not a link, owned by this user, no access for group or others. False with a reason otherwise.
LXFRAMEWORK_EXPORT bool ensurePrivateTempFolder(QString& error);
// Removes the trade data files left in that folder (and the folder when the client made it).
LXFRAMEWORK_EXPORT void removeTempFiles();
// The log beside the configuration is cut over to "LxClient.log.1" at this size.
inline constexpr qint64 kLogFileLimit = 1 << 20;
// Lines written within a second of the last look at the log's path go to the file held open;
// after this call the next line looks at the path again (the file was changed from outside).
LXFRAMEWORK_EXPORT void lookAtLogFileAgain();
// Writes every byte to `fd`, again after interruptions; false on an error, which errno tells.
LXFRAMEWORK_EXPORT bool writeAll(int fd, const char* data, qsizetype size);

} // namespace lxfw
