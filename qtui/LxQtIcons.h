#pragma once
// Small icons drawn for the controls: change marks of grid rows and toolbar commands.

#include "LxQtUi_export.h"

#include <QIcon>
#include <QPixmap>

namespace lxqt {

// The mark of an image-index cell: 31 added (green plus), 32 changed (amber pencil),
// 33 deleted (red cross); a null pixmap for any other value.
LXQTUI_EXPORT QPixmap changeMarkPixmap(int imageIndex, int size = 16);

// The icon of a toolbar command, chosen by its caption: the desktop icon theme's icon when it has
// one, else a standard icon for the common commands, else a coloured badge with a shape for the
// review commands (通过, 退回, 撤回, 作废) or with the caption's first character.
LXQTUI_EXPORT QIcon toolbarIcon(const QString& caption, int size = 24);

// The application's icon (lxclient and LxParamDesk windows), in every size shipped.
LXQTUI_EXPORT QIcon applicationIcon();

} // namespace lxqt
