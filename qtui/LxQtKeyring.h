#pragma once
// The desktop's keyring (Secret Service or KWallet on the session bus) as the framework's store of
// saved passwords.

#include "LxQtUi_export.h"

namespace lxqt {

// Installs the desktop keyring as lxfw::secretKeyring() when one answers on the session bus
// within a short time; returns whether it did. Without a session bus nothing is tried (the sealed
// key file stays in use). $LX_KEYRING=0 turns the keyring off.
LXQTUI_EXPORT bool installSystemKeyring();
// Removes what installSystemKeyring installed.
LXQTUI_EXPORT void removeSystemKeyring();

} // namespace lxqt
