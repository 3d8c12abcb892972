#pragma once
// The mobile-terminal activation package: entry point and function codes.

#include <LxBaseForms.h>

// The package's function codes ("|"-separated).
extern const char* const kMobileAccessFunctionCodes;

LX_MODULE_EXPORT int LoadModule(TModuleInfo* info, bool* flag);
LX_MODULE_EXPORT const char* LxPackageComments();
