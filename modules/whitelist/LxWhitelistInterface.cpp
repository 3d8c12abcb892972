#include "LxWhitelistInterface.h"

#include "LxFormEntrustLoanAccountSetList.h"

const char* const kWhitelistFunctionCodes =
    "504051|514051|524051|504051E|504051U|504051S|504051V|504050|808020";

namespace {

// In the order LoadModule compares them. "808020" is a trade of the edit dialog, not a form.
const lxfw::FunctionEntry kFunctions[] = {
    {"504051", akInput, LoadEntrustLoanAccountSetList},
    {"514051", akCheck, LoadEntrustLoanAccountSetList},
    {"524051", akApprove, LoadEntrustLoanAccountSetList},
    {"504051E", akModify, LoadEntrustLoanAccountSetList},
    {"504051U", akWithdraw, LoadEntrustLoanAccountSetList},
    {"504051S", akSubmit, LoadEntrustLoanAccountSetList},
    {"504051V", akView, LoadEntrustLoanAccountSetList},
    {"504050", akQuery, LoadEntrustLoanAccountSetList},
};

// What a bulk review shows of each trade, read from its verified content.
const lxfw::SummaryField kSummary[] = {
    {"504051", "账号", "acno", nullptr},
    {"504051", "币种", "cur_code", "#12"},
    {"504051", "笔数", "@lines", nullptr},
    {"504051", "维护账号", "@ACNO", nullptr},
};

} // namespace

LX_PACKAGE_ENTRY_POINTS(kFunctions, kWhitelistFunctionCodes)
LX_PACKAGE_SUMMARY(kSummary)
