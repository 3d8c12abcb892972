#pragma once
// The entrusted deposit/loan whitelist package: entry point, function codes and the whitelist
// row the list hands to the edit dialog.

#include <LxBaseForms.h>
#include <LxBulkReview.h>

// One whitelist row: an enterprise account and currency with its internal entrusted-deposit
// (内部委存) and entrusted-loan (内部委贷) accounts. The fields follow the list's columns; the
// package fills and reads the account, currency, name, the four internal fields and the three
// rates (in percent); the others are carried as they are.
struct TEntrustLoanAccountInfo {
    QString AccNo;
    QString CurrTypeCode;
    QString CurrTypeName;
    QString AccName;
    QString GatherTypeCode;
    QString GatherTypeName;
    QString ConsignFlagCode;
    QString ConsignFlagName;
    QString CrAccNo;
    QString CrAccName;
    QString DrAccNo;
    QString DrAccName;
    double CrBalance = 0;
    double CrUseBalance = 0;
    double CrFrezeBalance = 0;
    double CrLastBalance = 0;
    double CrLastUseBalance = 0;
    double DrBalance = 0;
    double DrUseBalance = 0;
    double DrFrezeBalance = 0;
    double DrLastBalance = 0;
    double DrLastUseBalance = 0;
    double SalesRate = 0;
    double SalesExRate = 0;
    double StampRate = 0;
    double Reserved1 = 0;
    double Reserved2 = 0;
    double Reserved3 = 0;
    QString Reserved4;
    QString Reserved5;
    QString Reserved6;
};

// The package's function codes and the host look-up it sends ("|"-separated).
extern const char* const kWhitelistFunctionCodes;

LX_MODULE_EXPORT int LoadModule(TModuleInfo* info, bool* flag);
// The package's function table, in the order LoadModule compares it (the help check walks it).
LX_MODULE_EXPORT const lxfw::FunctionEntry* LxPackageFunctions(size_t* count);
LX_MODULE_EXPORT const char* LxPackageComments();
// The fields a bulk review shows per trade code.
LX_MODULE_EXPORT const lxfw::SummaryField* LxPackageSummary(size_t* count);
