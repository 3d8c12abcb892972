/*
 * Says which action kinds open on an existing workflow trade, and defines the four service
 * pointers, each null until other code assigns it.
 */
#include "LxRecords.h"
#include "LxServices.h"

bool LxIsTradeKind(TActionKind kind) {
    switch (kind) {
    case akView:
    case akCheck:
    case akApprove:
    case akModify:
    case akSubmit:
    case akWithdraw:
        return true;
    default:
        return false;
    }
}

namespace lxfw {
Dialogs* Services::dialogs = nullptr;
TradeChannel* Services::channel = nullptr;
Host* Services::host = nullptr;
ReportPrinter* Services::printer = nullptr;
} // namespace lxfw
