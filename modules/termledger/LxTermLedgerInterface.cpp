#include "LxTermLedgerInterface.h"

#include "LxFormLogAccTimeApartmentAccAppend.h"
#include "LxFormLogAccTimeApartmentAccList.h"

const char* const kTermLedgerFunctionCodes = "504006|504003|5040031|5040032|514003|524003";

namespace {

// In the order LoadModule compares them.
const lxfw::FunctionEntry kFunctions[] = {
    {"504006", akQuery, LoadLogAccTimeApartmentAccList},
    {"504003", akInput, LoadLogAccTimeApartmentAccList},
    {"5040031", akRemove, LoadLogAccTimeApartmentAccAppend},
    {"5040032", akInput, LoadLogAccTimeApartmentAccAppend},
    {"514003", akCheck, LoadLogAccTimeApartmentAccAppend},
    {"524003", akApprove, LoadLogAccTimeApartmentAccAppend},
};

// What a bulk review shows of each trade, read from its verified content.
const lxfw::SummaryField kSummary[] = {
    {"504003", "账号", "acno", nullptr},
    {"504003", "定期账号", "acctno", nullptr},
    {"504003", "操作", "flag", "1=调整账簿|2=撤销账簿"},
    {"504003", "原账簿", "old_as_acno", nullptr},
    {"504003", "新账簿", "new_as_acno", nullptr},
};

} // namespace

LX_PACKAGE_ENTRY_POINTS(kFunctions, kTermLedgerFunctionCodes)
LX_PACKAGE_SUMMARY(kSummary)
