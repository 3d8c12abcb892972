#include "LxMobileAccessInterface.h"

#include "LxFormFinancialServiceNotice.h"

const char* const kMobileAccessFunctionCodes = "504054|514054|524054|504054E|504054U|504054S|504054V";

namespace {

// In the order LoadModule compares them.
const lxfw::FunctionEntry kFunctions[] = {
    {"504054", akInput, LoadFinancialServiceNotice},     {"514054", akCheck, LoadFinancialServiceNotice},
    {"524054", akApprove, LoadFinancialServiceNotice},   {"504054E", akModify, LoadFinancialServiceNotice},
    {"504054U", akWithdraw, LoadFinancialServiceNotice}, {"504054S", akSubmit, LoadFinancialServiceNotice},
    {"504054V", akView, LoadFinancialServiceNotice},
};

} // namespace

LX_PACKAGE_ENTRY_POINTS(kFunctions, kMobileAccessFunctionCodes)
