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

} // namespace

LX_PACKAGE_ENTRY_POINTS(kFunctions, kTermLedgerFunctionCodes)
