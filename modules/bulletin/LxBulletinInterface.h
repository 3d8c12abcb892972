#pragma once
// The bulletin package: entry point and function codes. The bulletin handed between its forms
// is the framework's TBulletinManageInfo.

#include <LxBaseForms.h>
#include <LxBulkReview.h>

// The package's function codes and the list query's trade code ("|"-separated).
extern const char* const kBulletinFunctionCodes;

LX_MODULE_EXPORT int LoadModule(TModuleInfo* info, bool* flag);
// The package's function table, in the order LoadModule compares it (the help check walks it).
LX_MODULE_EXPORT const lxfw::FunctionEntry* LxPackageFunctions(size_t* count);
LX_MODULE_EXPORT const char* LxPackageComments();
// The fields a bulk review shows per trade code.
LX_MODULE_EXPORT const lxfw::SummaryField* LxPackageSummary(size_t* count);
