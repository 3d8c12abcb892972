// Who may send each trade: one table for every trade code the server serves, checked before the
// trade's handler runs. The handlers keep their own checks; the table is the server's rule and
// does not trust the client's.
#pragma once

#include "TradeRegistry.h"

#include <string>

namespace lxsb {

// The logins a trade serves.
enum class Logins { Any, BankOnly, EnterpriseOnly };

struct TradeRight {
    const char* code;
    Logins logins;
    // The body field that names an account, or nullptr. An enterprise login may name only its own
    // enterprise's accounts (and, with `bankAccounts`, the bank's internal ones); bank-side
    // logins any.
    const char* accountField = nullptr;
    // For ordinary enterprise users (level "0"): the position (1-8) of limit_type that their
    // authorisation on the named account must hold; 0 = none. Privileged users (level "1") hold
    // every account of their enterprise.
    int limitFlag = 0;
    bool bankAccounts = false;
};

// The table row of a trade code, nullptr when the code has none.
const TradeRight* findRight(const std::string& code);
// Every row, in table order.
const TradeRight* rightsBegin();
const TradeRight* rightsEnd();

// Throws TradeError(kForbidden) when the session may not send the request; a code without a row
// is refused as well. An account the request names that does not exist is left to the handler.
void checkRights(const TradeContext& ctx, const std::string& trCode);

} // namespace lxsb
