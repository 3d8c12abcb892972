#pragma once
// Records and enumerations that the framework and every module package share.

#include "LxFramework_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

// The record that opens a function. Text fields are values: copying the record copies them;
// CallerData is copied as a pointer, never the record behind it.
struct TModuleInfo {
    QString FuncCode;    // the function code, e.g. "585004E"
    QString FuncName;    // display name; in the record handed to printing: the report title
    QString PackageName; // host's: the package serving the code
    QString HelpFile;    // host's
    QString Reserved;    // host's
    int32_t PrintParam = 0;
    void* CallerData = nullptr; // a TTradeSerialInfo, or a package record, or null
};

// The kind a module form is opened for (the numbers are part of the contract).
enum TActionKind : int {
    akNew = 0,
    akInput = 1,
    akRemove = 2,
    akView = 5,
    akCheck = 6,
    akApprove = 7,
    akQuery = 9,
    akModify = 10,
    akSubmit = 11,
    akWithdraw = 12,
    akInitiate = 15,
    akResult = 16,
};

// Kinds opened on an existing workflow trade (CallerData is its TTradeSerialInfo).
LXFRAMEWORK_EXPORT bool LxIsTradeKind(TActionKind kind);

// A workflow trade as the to-do list hands it to a form.
struct TTradeSerialInfo {
    QString SerialNo;     // the trade's serial number
    QString TradeDate;    // its accounting date, yyyyMMdd
    QString FlowNo;       // its workflow number
    QString FuncCode;     // the function code it was entered under
    QString SavedRequest; // the saved request (XML) the form is refilled from
    QString TradeCode;
    QString TradeName;
    QString JnlStat;
    QString MakerCode;
    QString MakerName;
    QString EntryDate;
    // The revision of the trade as it was opened; every workflow action names it, so an action
    // on a trade changed since (another reviewer, a rework) is refused.
    QString Revision;
    // What the server stored and applies on approval: the body fields in order and the data
    // file's text (LF line ends). Known only when the trade's details were loaded.
    bool StoredKnown = false;
    std::vector<std::pair<QString, QString>> StoredBody;
    QString StoredFileName;
    QString StoredFile;
};

struct TRepVariable {
    QString Name;
    QString Value;
};
using TRepVariableList = std::vector<TRepVariable>;

struct TAccountInfo {
    QString AccNo;
    QString CurrCode;
    QString AccName;
    QString Mask;
};
using TAccountInfoList = std::vector<TAccountInfo>;

// One bulletin carried between the bulletin forms.
struct TBulletinManageInfo {
    QString BulletinNo;
    QString BulletinTitle;
    QString BulletinContent; // line breaks replaced by "^"
    QString IssueDate;       // yyyy-MM-dd
    QString EndDate;         // yyyy-MM-dd
    QString BulletinLink;
};

// Server lists of the configuration.
struct TServerInfo {
    QString Name;
    QString Host;
    int32_t TradePort = 0;
    int32_t FilePort = 0;
    bool operator==(const TServerInfo&) const = default;
};
struct TCertServerInfo {
    QString Name;
    QString Host;
    int32_t Port = 0;
    bool operator==(const TCertServerInfo&) const = default;
};
struct TUpgradeServerInfo {
    QString Name;
    QString Host;
    int32_t Port = 0;
    bool SecuEnabled = false;
    QString Path;
    bool operator==(const TUpgradeServerInfo&) const = default;
};
using TServerList = std::vector<TServerInfo>;
using TCertServerList = std::vector<TCertServerInfo>;
using TUpgradeServerList = std::vector<TUpgradeServerInfo>;

// The voucher layout a form prints.
enum TFormType : int { ftSimple = 0, ftVoucher = 1, ftList = 2 };

// Log entry kinds.
enum TLogType : int { ltInfo = 0, ltWarning = 1, ltError = 2, ltTrade = 3 };
