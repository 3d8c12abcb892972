#pragma once
// The term-deposit account-book package: entry point, function codes and the record the list
// hands to the adjust and cancel form.

#include <LxBaseForms.h>
#include <LxBulkReview.h>

// One term-deposit record of a sub-account book.
struct TLogAccTimeApartmentSubAccInfo {
    QString AccNo;        // enterprise account (reply field "ACNO")
    QString AccCurrCode;  // currency of the account ("CUR_CODE")
    QString TimeAccNo;    // term-deposit account ("acctno")
    QString TimeCurrCode; // currency of the term deposit ("ccy")
    QString SumCode;      // fund item code ("subacct")
    QString AccBookCode;  // the sub-account book the record lies on ("as_acno")
    QString AccBookName;  // its name ("as_acname")
};

// The package's function codes ("|"-separated).
extern const char* const kTermLedgerFunctionCodes;

LX_MODULE_EXPORT int LoadModule(TModuleInfo* info, bool* flag);
// The package's function table, in the order LoadModule compares it (the help check walks it).
LX_MODULE_EXPORT const lxfw::FunctionEntry* LxPackageFunctions(size_t* count);
LX_MODULE_EXPORT const char* LxPackageComments();
// The fields a bulk review shows per trade code.
LX_MODULE_EXPORT const lxfw::SummaryField* LxPackageSummary(size_t* count);
