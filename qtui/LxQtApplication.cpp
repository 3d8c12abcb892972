/*
 * Connects lxui::Application to Qt. runModalForm wraps a form in a ModalDialog whose ending always
 * goes through the form's close rules, and modal results are checked from a queued connection.
 * showFormWindow and renderFormToPng reuse the form's FormRenderer or create one.
 * installApplicationHooks and removeApplicationHooks set and clear the application's hooks; the
 * wake hook uses the file-level wakeScheduled flag to fold many calls into one zero-timer
 * delivery. openLink filters schemes, then hands the URL to the replaceable opener or to the
 * desktop service.
 */
#include "LxQtApplication.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "LxQtRenderer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace lxqt {

namespace {

// A modal form's dialog. Escape and the close button go through the form's close rules.
class ModalDialog : public QDialog {
public:
    // token_ holds the form's life token weakly; once it has expired the form is gone, so every
    // method checks it before touching form_.
    ModalDialog(lxui::Form& form, QWidget* parent)
        : QDialog(parent), form_(&form), token_(form.lifeToken()) {}

    // Ends the dialog when a modal result is set and the form may close.
    void finishIfResult() {
        // ending_ stops a second end, for example when a queued modalResultSet arrives after the
        // dialog has already finished.
        if (token_.expired() || ending_) return;
        if (form_->modalResult() == lxui::mrNone) return;
        // The result is saved before tryCloseModal because the form may be destroyed during it; in
        // that case the saved value is used.
        const int wanted = form_->modalResult();
        if (!form_->tryCloseModal()) return;
        end(token_.expired() ? wanted : form_->modalResult());
    }

    // This stays mrCancel when the dialog finishes without end(), such as when done runs after the
    // form has expired.
    int result = lxui::mrCancel;
    bool ended() const { return ending_; }

    void done(int code) override {
        // Once ending has started or the form is gone, done goes straight to QDialog, so end's own
        // QDialog::done does not loop back into the form.
        if (ending_ || token_.expired()) {
            QDialog::done(code);
            return;
        }
        // Escape or the close button: the form decides (close() sets mrCancel when no result).
        if (!form_->close()) return;
        end(token_.expired() ? lxui::mrCancel : form_->modalResult());
    }

private:
    void end(int modalResult) {
        // The result is recorded before QDialog::done, because runModalForm reads it from result
        // rather than from exec's return value.
        result = modalResult;
        ending_ = true;
        QDialog::done(modalResult);
    }

    lxui::Form* form_;
    std::weak_ptr<void> token_;
    bool ending_ = false;
};

std::function<bool(const QUrl&)>& linkOpener() {
    // This is a function-local static that stays empty until setLinkOpener is called; while it is
    // empty, openLink uses the desktop service.
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// This flag is true while a zero-timer delivery is pending, so any number of wakes before the loop
// turns lead to one deliverPending.
bool wakeScheduled = false;

} // namespace

QWidget* dialogParent() {
    // An active modal widget is preferred over the active window, so dialogs stack on top of an
    // open modal dialog.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

int runModalForm(lxui::Form& form) {
    ModalDialog dialog(form, dialogParent());
    dialog.setWindowTitle(form.caption());
    FormRenderer* renderer = FormRenderer::render(form, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(renderer->widget());
    const lxui::Rect& bounds = form.bounds();
    // The bounds are applied only when both sides are positive; otherwise the layout decides the
    // size.
    if (bounds.width > 0 && bounds.height > 0) dialog.resize(bounds.width, bounds.height);
    QObject::connect(renderer, &FormRenderer::captionChanged, &dialog, &QDialog::setWindowTitle);
    // The result is looked at once the handler that set it has returned.
    QObject::connect(
        renderer, &FormRenderer::modalResultSet, &dialog, [&dialog] { dialog.finishIfResult(); },
        Qt::QueuedConnection);
    // A form that gave its result while being shown (a failed start) never opens.
    if (form.modalResult() != lxui::mrNone) {
        // If tryCloseModal refuses, ended() stays false and the dialog opens normally.
        dialog.finishIfResult();
        if (dialog.ended()) return dialog.result;
    }
    // exec only returns once done has run, and the answer is taken from result.
    dialog.exec();
    return dialog.result;
}

FormRenderer* showFormWindow(lxui::Form& form) {
    FormRenderer* renderer = FormRenderer::of(form);
    // A renderer whose widget sits inside another widget is not reused; the form is rendered again
    // with no parent.
    if (!renderer || !renderer->widget()->isWindow()) renderer = FormRenderer::render(form, nullptr);
    QWidget* window = renderer->widget();
    // Closing hides the window instead of deleting it, so the renderer remains for the next show.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (form.fixedBorder) {
        // A fixed-border form gets a dialog frame with only a title and a close button, and is
        // fixed to its bounds when both sides are positive.
        window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint);
        const lxui::Rect& bounds = form.bounds();
        if (bounds.width > 0 && bounds.height > 0) window->setFixedSize(bounds.width, bounds.height);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return renderer;
}

void installApplicationHooks(bool showFormsAsWindows) {
    auto& app = lxui::Application::instance();
    app.modalRunner = [](lxui::Form& form) { return runModalForm(form); };
    app.processMessagesHook = [] { QCoreApplication::processEvents(); };
    app.wakeHook = [] {
        // The hook does nothing without an application instance or while a delivery is already
        // scheduled.
        if (wakeScheduled || !QCoreApplication::instance()) return;
        wakeScheduled = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            // The flag is cleared before delivery, so wakes raised during deliverPending schedule
            // another turn.
            wakeScheduled = false;
            lxui::Application::instance().deliverPending();
        });
    };
    // Without showFormsAsWindows, showHook is left as it was.
    if (showFormsAsWindows) app.showHook = [](lxui::Form& form) { showFormWindow(form); };
}

bool installChineseTranslations() {
    if (!QCoreApplication::instance()) return false;
    // Once a translator is installed, later calls return true without loading again. After a
    // failure nothing is kept, so a later call tries again.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    // The translator is parented to the application, which frees it when the application goes
    // away.
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(loaded)) {
        delete loaded;
        return false;
    }
    translator = loaded;
    return true;
}

void removeApplicationHooks() {
    auto& app = lxui::Application::instance();
    app.modalRunner = nullptr;
    app.processMessagesHook = nullptr;
    app.wakeHook = nullptr;
    app.showHook = nullptr;
}

bool openLink(const QString& link) {
    const QString text = link.trimmed();
    if (text.isEmpty()) return false;
    // fromUserInput also accepts a bare host name, reading it as an http URL.
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid()) return false;
    // The scheme is compared in lower case, so "HTTPS" passes; file and any other scheme return
    // false before an opener sees the URL.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("mailto"))
        return false;
    // The replacement opener's answer is returned as it is.
    if (linkOpener()) return linkOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setLinkOpener(std::function<bool(const QUrl&)> opener) {
    linkOpener() = std::move(opener);
}

bool renderFormToPng(lxui::Form& form, const QString& path, QSize size) {
    FormRenderer* renderer = FormRenderer::of(form);
    // temporary is true only when the form had no renderer, so only a widget created here is
    // deleted at the end.
    const bool temporary = renderer == nullptr;
    if (temporary) renderer = FormRenderer::render(form, nullptr);
    QWidget* widget = renderer->widget();
    const bool wasVisible = widget->isVisible();
    if (size.isValid()) widget->resize(size);
    // A hidden widget is shown with WA_DontShowOnScreen so it lays out and paints without
    // appearing, and it is hidden again afterwards.
    if (!wasVisible) {
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->show();
    }
    renderer->flush();
    // Events are processed between two flushes so that work queued by the first flush is handled
    // and flushed before the grab.
    QCoreApplication::processEvents();
    renderer->flush();
    const QPixmap picture = widget->grab();
    // A null picture gives false without writing any file.
    const bool saved = !picture.isNull() && picture.save(path, "PNG");
    if (!wasVisible) {
        widget->hide();
        widget->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    if (temporary) delete widget; // lets go of the form again
    return saved;
}

} // namespace lxqt
