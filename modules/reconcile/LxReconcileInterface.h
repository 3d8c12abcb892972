#pragma once
// The electronic reconciliation package: entry point, function codes and the record the
// balance list hands to the confirmation.

#include <LxBaseForms.h>
#include <LxBulkReview.h>

// One issued balance, handed from the balance list to the confirmation form.
struct TCheckAccountInfo {
    QString AccNo;
    QString CurrCode; // currency of the balance (reply field "coinkind")
    QString AccName;
    QString CheckMonth; // yyyyMM
    double Balance = 0;
};

// The package's function codes and the further trade codes it sends ("|"-separated).
extern const char* const kReconcileFunctionCodes;

LX_MODULE_EXPORT int LoadModule(TModuleInfo* info, bool* flag);
// The package's function table, in the order LoadModule compares it (the help check walks it).
LX_MODULE_EXPORT const lxfw::FunctionEntry* LxPackageFunctions(size_t* count);
LX_MODULE_EXPORT const char* LxPackageComments();
// The fields a bulk review shows per trade code.
LX_MODULE_EXPORT const lxfw::SummaryField* LxPackageSummary(size_t* count);
