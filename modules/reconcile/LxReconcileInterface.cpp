#include "LxReconcileInterface.h"

#include "LxFormAccBalCheckEdit.h"
#include "LxFormBankCheckAccount.h"

const char* const kReconcileFunctionCodes =
    "585004|585104|585204|585004E|585004U|585004S|585004V|585005|585105|585205|585005E|585005U|585005S|"
    "585005V|"
    "585006|585007|585107|585207|585007E|585007U|585007S|585007V|585008|585001|585011|585010";

namespace {

// In the order LoadModule compares them.
const lxfw::FunctionEntry kFunctions[] = {
    {"585006", akInitiate, LoadBankCheckAccount},   {"585007", akNew, LoadAccBalanceCheckEdit},
    {"585107", akCheck, LoadAccBalanceCheckEdit},   {"585207", akApprove, LoadAccBalanceCheckEdit},
    {"585007E", akModify, LoadAccBalanceCheckEdit}, {"585007U", akWithdraw, LoadAccBalanceCheckEdit},
    {"585007S", akSubmit, LoadAccBalanceCheckEdit}, {"585007V", akView, LoadAccBalanceCheckEdit},
    {"585008", akResult, LoadBankCheckAccount},
};

} // namespace

int LoadModule(TModuleInfo* info, bool* flag) {
    return lxfw::dispatchModule(info, flag, kFunctions, std::size(kFunctions));
}

const char* LxPackageComments() {
    return kReconcileFunctionCodes;
}
