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

// What a bulk review shows of each trade, read from its verified content.
const lxfw::SummaryField kSummary[] = {
    {"504054", "企业", "corp_cn_name", nullptr},
    {"504054", "笔数", "@lines", nullptr},
    {"504054", "账号", "@account_no", nullptr},
    {"504054", "手机号", "@phone_no", nullptr},
};

} // namespace

LX_PACKAGE_ENTRY_POINTS(kFunctions, kMobileAccessFunctionCodes)
LX_PACKAGE_SUMMARY(kSummary)
