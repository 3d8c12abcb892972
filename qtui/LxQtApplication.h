#pragma once
// The Qt front end of the application object: modal forms as dialogs, the message pump, the
// wake-up of posted events, top-level form windows, opening links and screenshots of forms.

#include "LxQtUi_export.h"

#include "LxForm.h"

#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace lxqt {

class FormRenderer;

// Installs the Qt hooks of lxui::Application: `modalRunner` (runModalForm),
// `processMessagesHook` (one turn of the Qt event loop) and `wakeHook` (posted events and
// released forms are delivered from the Qt loop). With `showFormsAsWindows`, `showHook` shows
// each form as a window of its own (showFormWindow); a host that docks forms installs its own.
LXQTUI_EXPORT void installApplicationHooks(bool showFormsAsWindows = true);
// Loads Qt's own Chinese texts (file dialogs, standard buttons) when the installation has them;
// returns whether it did.
LXQTUI_EXPORT bool installChineseTranslations();

// Removes what installApplicationHooks installed.
LXQTUI_EXPORT void removeApplicationHooks();

// Runs a form as a modal dialog and returns its modal result. The dialog ends when a modal
// result is set and the form's close rules allow it (Form::tryCloseModal); the dialog's close
// button and Escape run Form::close().
LXQTUI_EXPORT int runModalForm(lxui::Form& form);

// Shows a form as a top-level window (rendering it when it has no widgets yet) and returns
// its renderer. The window's close button runs the form's close rules.
LXQTUI_EXPORT FormRenderer* showFormWindow(lxui::Form& form);

// The window that dialogs are placed over: the active window, else the active modal widget.
LXQTUI_EXPORT QWidget* dialogParent();

// Opens a link (a bulletin's address) with the desktop's default handler. The link is handed
// over as one URL, never through a shell; only http, https and mailto links are opened.
// Returns false for a refused or unparsable link.
LXQTUI_EXPORT bool openLink(const QString& link);
// Replaces the desktop handler (tests record the URLs instead); null restores it.
LXQTUI_EXPORT void setLinkOpener(std::function<bool(const QUrl&)> opener);

// Renders a form offscreen and saves the picture as PNG (smoke tests, screenshots). A form
// without widgets is rendered for the picture and let go afterwards. `size` overrides the
// form's size. Returns false when the file cannot be written.
LXQTUI_EXPORT bool renderFormToPng(lxui::Form& form, const QString& path, QSize size = QSize());

} // namespace lxqt
