#pragma once
// Help pages: one HTML page per function, shipped with the client (share/lxclient/help beside
// the program), shown in the help viewer through the dialogs service.

#include "LxFramework.h"

// The folder of the help pages: $LX_HELP_DIR, else share/lxclient/help beside the program,
// else the pages of the source tree the client was built from.
LXFRAMEWORK_EXPORT QString LxHelpFolder();
// The page of a function: <code>.html, else the page of its six-character base function (the
// E/U/S/V steps and the sub-functions share it); empty when there is none.
LXFRAMEWORK_EXPORT QString LxHelpPageFile(const QString& funcCode);
// Shows the page of a function in the help viewer, titled with the function's name; a function
// without a page gets a message naming it. 0 when a page was shown, -1 otherwise.
LXFRAMEWORK_EXPORT int LxShowHelp(const QString& funcCode, const QString& funcName);
