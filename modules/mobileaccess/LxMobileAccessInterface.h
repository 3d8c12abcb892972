#pragma once
// The mobile-terminal activation package: entry point and function codes.

#include <LxBaseForms.h>
#include <LxBulkReview.h>

// The package's function codes ("|"-separated).
extern const char* const kMobileAccessFunctionCodes;

LX_MODULE_EXPORT int LoadModule(TModuleInfo* info, bool* flag);
// The package's function table, in the order LoadModule compares it (the help check walks it).
LX_MODULE_EXPORT const lxfw::FunctionEntry* LxPackageFunctions(size_t* count);
LX_MODULE_EXPORT const char* LxPackageComments();
// The fields a bulk review shows per trade code.
LX_MODULE_EXPORT const lxfw::SummaryField* LxPackageSummary(size_t* count);
