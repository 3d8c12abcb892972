#pragma once
// Draws a form of the control set as Qt widgets and keeps both sides in step: every change of
// a control is mirrored into its widget, and what the person does in a widget goes back to the
// control through the control's user-input calls (typeText, userSelect, click, ...), so the same
// filters and events run as in the tests. No business rule lives here.

#include "LxQtUi_export.h"

#include "LxForm.h"

#include <QObject>
#include <QPointer>
#include <unordered_map>

class QWidget;
class QAction;
class QTimer;

namespace lxqt {

class GridView;

class LXQTUI_EXPORT FormRenderer : public QObject, public lxui::FormView {
    Q_OBJECT
public:
    // Builds the widget tree of `form` under `parent` (null: the root widget is a top-level
    // window whose close button closes the form) and becomes the form's view. The renderer is
    // owned by the root widget; destroying that widget detaches the form again. When the form
    // is destroyed the root widget is hidden and deleted later.
    static FormRenderer* render(lxui::Form& form, QWidget* parent = nullptr);
    // The renderer currently attached to `form`, if any.
    static FormRenderer* of(const lxui::Form& form);

    ~FormRenderer() override;

    lxui::Form* form() const { return form_; }
    QWidget* widget() const { return root_; }
    // The widget that draws a control (for a grid: its GridView; for a button edit: the line
    // edit); null for unknown names.
    QWidget* widgetFor(const lxui::Component* component) const;
    QWidget* widgetFor(const QString& name) const;
    QAction* actionFor(const lxui::ToolbarItem* item) const;
    GridView* gridView(const QString& name) const;

    // What the host's close button of a docked form does: the form's close rules run
    // (`Form::close()`); returns whether the form closed.
    bool requestClose();
    // Applies every deferred update (grid rows, cells, selection) now.
    void flush();

    // FormView
    void controlChanged(lxui::Component& component, lxui::Change what) override;
    void formDestroyed(lxui::Form& form) override;
    // A control created after drawing gets its widget at once; timers and toolbar items are
    // taken over once the call that created them has returned (or at the next flush).
    void componentAdded(lxui::Component& component) override;

Q_SIGNALS:
    void captionChanged(const QString& caption);
    // The form was hidden (closed) or shown again by code.
    void formVisibilityChanged(bool visible);
    // A modal result was set (the modal runner ends the dialog through Form::tryCloseModal).
    void modalResultSet(int result);
    // The form is gone; the root widget is deleted later.
    void formGone();

private:
    class Impl;
    friend class Impl;
    FormRenderer(lxui::Form& form, QWidget* root);

    lxui::Form* form_;
    QWidget* root_;
    Impl* d_;
};

} // namespace lxqt
