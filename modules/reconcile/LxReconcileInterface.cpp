/*
 * Registers the reconciliation package. The function table maps each function code to an action
 * kind and the loader of one of four forms, and the summary table names the fields a bulk review
 * shows for the 585007, 585004 and 585005 trades. Both tables, with the code string, are handed to
 * the package macros.
 */
#include "LxReconcileInterface.h"

#include "LxFormAccBalCheckEdit.h"
#include "LxFormAccDetailCheckQuery.h"
#include "LxFormBankCheckAccount.h"
#include "LxFormCheckAccountSign.h"

// Twenty-six codes: every code of the function table, plus 585011 and 585010. The signing and
// balance forms send these two, but they open no form; the test counts the codes through
// LxPackageComments.
const char* const kReconcileFunctionCodes =
    "585004|585104|585204|585004E|585004U|585004S|585004V|585005|585105|585205|585005E|585005U|585005S|"
    "585005V|"
    "585006|585007|585107|585207|585007E|585007U|585007S|585007V|585008|585001|585011|585010";

namespace {

// In the order LoadModule compares them.
const lxfw::FunctionEntry kFunctions[] = {
    {"585004", akInput, LoadCheckAccountSign},      {"585104", akCheck, LoadCheckAccountSign},
    {"585204", akApprove, LoadCheckAccountSign},    {"585004E", akModify, LoadCheckAccountSign},
    {"585004U", akWithdraw, LoadCheckAccountSign},  {"585004S", akSubmit, LoadCheckAccountSign},
    {"585004V", akView, LoadCheckAccountSign},      {"585005", akRemove, LoadCheckAccountSign},
    {"585105", akCheck, LoadCheckAccountSign},      {"585205", akApprove, LoadCheckAccountSign},
    {"585005E", akModify, LoadCheckAccountSign},    {"585005U", akWithdraw, LoadCheckAccountSign},
    {"585005S", akSubmit, LoadCheckAccountSign},    {"585005V", akView, LoadCheckAccountSign},
    {"585006", akInitiate, LoadBankCheckAccount},   {"585007", akNew, LoadAccBalanceCheckEdit},
    {"585107", akCheck, LoadAccBalanceCheckEdit},   {"585207", akApprove, LoadAccBalanceCheckEdit},
    {"585007E", akModify, LoadAccBalanceCheckEdit}, {"585007U", akWithdraw, LoadAccBalanceCheckEdit},
    {"585007S", akSubmit, LoadAccBalanceCheckEdit}, {"585007V", akView, LoadAccBalanceCheckEdit},
    {"585008", akResult, LoadBankCheckAccount},     {"585001", akQuery, LoadAccDetailCheckQuery},
};

// What a bulk review shows of each trade, read from its verified content.
const lxfw::SummaryField kSummary[] = {
    {"585007", "账号", "account", nullptr},   {"585007", "对账月份", "month", nullptr},
    {"585007", "币种", "coinkind", "#12"},    {"585007", "对账结果", "istrue", "0=相符|1=不符"},
    {"585007", "差额", "diffvalue", nullptr}, {"585004", "笔数", "@lines", nullptr},
    {"585004", "账号", "@ACNO", nullptr},     {"585005", "笔数", "@lines", nullptr},
    {"585005", "账号", "@ACNO", nullptr},
};

} // namespace

// Codes must match a table entry exactly, so "585006 " or "585007e" open nothing.
LX_PACKAGE_ENTRY_POINTS(kFunctions, kReconcileFunctionCodes)
LX_PACKAGE_SUMMARY(kSummary)
