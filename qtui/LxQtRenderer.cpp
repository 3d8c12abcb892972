/*
 * Renders an lxui::Form as a Qt widget tree and keeps form and widgets in step both ways.
 * FormRenderer::render builds a RootWidget, and Impl creates one widget per control, an
 * AlignLayout per container, a QAction per toolbar item, a QTimer per timer component and a
 * QShortcut per key combination; only then does the form get the renderer as its view. Widget
 * signals and the event filter turn the person's input into the control's own user calls and then
 * copy the control's resulting state back. The form reports changes through controlChanged and
 * componentAdded, which Impl::changed routes to the matching sync functions. The syncing counter
 * and signal blockers keep those writes from being read back as input, and the callbacks check
 * alive() because the widgets can outlive the form until they are deleted.
 */
#include "LxQtRenderer.h"

#include "LxGrid.h"
#include "LxQtGrid.h"
#include "LxQtIcons.h"
#include "LxQtWidgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <set>

namespace lxqt {

namespace {

// The root widget of a rendered form. As a top-level window its close button runs the form's
// close rules; a refused close keeps the window open.
class RootWidget : public QWidget {
public:
    explicit RootWidget(QWidget* parent) : QWidget(parent) {}
    // Set by render right after construction; while it is null, a close passes straight through.
    FormRenderer* renderer = nullptr;
    // Raised by formChanged while the form itself shows or hides the window, so a close event
    // arriving then is accepted without asking the form again.
    bool closingByForm = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        // An embedded root, a detached renderer or a change the form started accepts at once; only
        // a top-level window asks the form's close rules.
        if (!renderer || !renderer->form() || closingByForm || !isWindow()) {
            event->accept();
            return;
        }
        if (renderer->requestClose())
            event->accept();
        else
            event->ignore();
    }
};

// Three dots of radius 1.5 sit on the line y = 11.5 at x = 3.5, 8 and 12.5, in the lower part of a
// transparent 16 × 16 square.
QIcon drawFindButtonIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(3.5 + i * 4.5, 11.5), 1.5, 1.5);
    return QIcon(pixmap);
}

// Drawn once, as the toolbar icons are: every button edit of every form drawn shows it.
const QIcon& findButtonIcon() {
    static const QIcon icon = drawFindButtonIcon();
    return icon;
}

// Taken from the application style at first use, so QApplication must exist by the time a button
// edit is first drawn.
const QIcon& acceptButtonIcon() {
    static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
    return icon;
}

// Qt's text widgets use bare line feeds, so each CRLF pair becomes one line feed.
QString toWidgetLines(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Pairs are collapsed first so existing CRLFs are not doubled: "a\r\nb\nc" becomes "a\nb\nc" and
// then "a\r\nb\r\nc".
QString toControlLines(const QString& text) {
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return result;
}

// The drop-down of a code select: an editable combo whose edit shows the control's text and
// whose list shows the entries' captions. A read-only control keeps its list closed.
class CodeSelectBox : public QComboBox {
public:
    explicit CodeSelectBox(QWidget* parent) : QComboBox(parent) {
        setEditable(true);
        // No typed text is ever added to the list, and no completer fills the edit from the
        // captions, so the edit holds exactly what the control accepted.
        setInsertPolicy(QComboBox::NoInsert);
        setCompleter(nullptr);
        setDuplicatesEnabled(true);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(4);
    }
    // Both fields are written by syncCodeSelect from the control.
    bool readOnly = false;
    int dropDownWidth = 0;

    void showPopup() override {
        if (readOnly) return;
        // The list is at least as wide as the box, and wider when the control asks for a larger
        // drop-down width.
        view()->setMinimumWidth(std::max(dropDownWidth, width()));
        QComboBox::showPopup();
    }
};

// Length in UTF-16 units of the last character of `text` (a surrogate pair counts as one).
int lastCharUnits(const QString& text) {
    // For "a" followed by an emoji (three units, the last two a surrogate pair) this gives 2; for
    // "ab" it gives 1; for an empty string it gives 0.
    if (text.size() >= 2 && text.back().isLowSurrogate() && text[text.size() - 2].isHighSurrogate()) return 2;
    return text.isEmpty() ? 0 : 1;
}

} // namespace

// ---- the renderer's inner workings ----

class FormRenderer::Impl : public QObject {
public:
    // One Impl per renderer; it is a QObject so it can own the connections, timers and event
    // filter.
    explicit Impl(FormRenderer* owner) : q(owner) {}

    FormRenderer* q;
    // Taken from the form's life token; it expires when the form is destroyed, which alive()
    // checks before any call into the form.
    std::weak_ptr<void> token;
    // The laid-out widget and the input widget differ for compound widgets: a grid is laid out as
    // its GridView but takes input in the table, and a code select or date edit takes input in its
    // inner line edit.
    std::unordered_map<const lxui::Component*, QWidget*> widgets; // what is laid out
    std::unordered_map<const lxui::Component*, QWidget*> inputs;  // what takes the input
    // Keyed by the input widgets that carry this event filter; it tells the filter which control a
    // focus or key event belongs to.
    std::unordered_map<const QObject*, lxui::Control*> focusOwners;
    // A page control is entered with a null layout: its pages are tabs, so buildLate refuses to
    // lay out other children into it.
    std::unordered_map<const lxui::Container*, AlignLayout*> layouts;
    std::unordered_map<const lxui::ToolbarItem*, QAction*> actions;
    std::unordered_map<const lxui::Timer*, QTimer*> timers;
    std::unordered_map<const lxui::Grid*, GridView*> grids;
    // Lets syncItem find the toolbar whose separators must be worked out again.
    std::unordered_map<const lxui::ToolbarItem*, lxui::Toolbar*> itemToolbars;
    // The key strings that already have a QShortcut, so running addShortcuts again adds only new
    // ones.
    std::set<QString> shortcuts;
    // Components added after drawing that are not controls; they wait for the queued adoption.
    std::vector<lxui::Component*> pending; // created after drawing, waiting to be adopted
    // Keeps at most one adoption queued however many components are added in one call.
    bool adoptScheduled = false;
    // Nonzero while the renderer is writing control state into widgets; the input handlers and the
    // focus filter ignore what happens meanwhile.
    int syncing = 0;

    // Both must hold: the renderer is still attached (render and formDestroyed clear form_) and
    // the form itself still exists.
    bool alive() const { return q->form_ != nullptr && !token.expired(); }

    // A counter rather than a flag, so nested guards, such as sync calling syncCodeSelect, keep
    // syncing raised until the outermost one ends.
    struct Syncing {
        Impl* impl;
        explicit Syncing(Impl* i) : impl(i) { ++impl->syncing; }
        ~Syncing() { --impl->syncing; }
    };

    // ---- building ----

    void buildChildren(lxui::Container* container, QWidget* host) {
        // The layout is registered before the children are built, so a control added to this
        // container later finds it in buildLate.
        auto* layout = new AlignLayout(host);
        layouts[container] = layout;
        for (lxui::Control* child : container->children()) {
            // A page control builds its own sheets in createPages, so a sheet is never laid out as
            // an ordinary child.
            if (dynamic_cast<lxui::TabSheet*>(child)) continue; // built by their page control
            QWidget* widget = build(child, host);
            layout->addControl(widget, child);
        }
    }

    void watchFocus(QWidget* input, lxui::Control* control) {
        focusOwners[input] = control;
        input->installEventFilter(this);
    }

    QWidget* build(lxui::Control* control, QWidget* parent) {
        // create may already have registered an inner input widget, which the line below keeps;
        // otherwise the widget itself takes input.
        QWidget* widget = create(control, parent);
        widgets[control] = widget;
        if (!inputs.count(control)) inputs[control] = widget;
        widget->setObjectName(control->name());
        // A full sync at once, so the widget shows the control's state before it is ever shown.
        sync(control);
        return widget;
    }

    // The order of the type checks matters where one control type derives from another: a group
    // box is a container, a code select is a button edit, and a radio button is a check box, so
    // each narrower type is tested before its base. A control matching none gets an empty widget.
    QWidget* create(lxui::Control* control, QWidget* parent) {
        if (auto* grid = dynamic_cast<lxui::Grid*>(control)) {
            auto* view = new GridView(grid, parent);
            grids[grid] = view;
            inputs[control] = view->table();
            watchFocus(view->table(), control);
            return view;
        }
        if (auto* pages = dynamic_cast<lxui::PageControl*>(control)) return createPages(pages, parent);
        if (auto* group = dynamic_cast<lxui::GroupBox*>(control)) {
            auto* box = new QGroupBox(parent);
            buildChildren(group, box);
            return box;
        }
        if (auto* container = dynamic_cast<lxui::Container*>(control)) {
            auto* panel = new QFrame(parent);
            panel->setFrameShape(QFrame::NoFrame);
            buildChildren(container, panel);
            return panel;
        }
        if (auto* toolbar = dynamic_cast<lxui::Toolbar*>(control)) return createToolbar(toolbar, parent);
        if (auto* link = dynamic_cast<lxui::LinkLabel*>(control)) {
            auto* label = new LinkLabelWidget(parent);
            label->onClick = [this, link] {
                if (!alive()) return;
                // The control is focused before the click, as a real click would first give it
                // focus.
                link->setFocus();
                link->click();
            };
            return label;
        }
        if (dynamic_cast<lxui::Label*>(control)) {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        if (auto* button = dynamic_cast<lxui::Button*>(control)) {
            auto* push = new QPushButton(parent);
            watchFocus(push, control);
            connect(push, &QPushButton::clicked, this, [this, button] {
                if (alive()) button->click();
            });
            return push;
        }
        if (auto* memo = dynamic_cast<lxui::Memo*>(control)) {
            auto* text = new QPlainTextEdit(parent);
            text->setTabChangesFocus(true);
            watchFocus(text, control);
            connect(text, &QPlainTextEdit::textChanged, this, [this, memo, text] { feedMemo(memo, text); });
            return text;
        }
        if (auto* select = dynamic_cast<lxui::CodeSelect*>(control)) return createCodeSelect(select, parent);
        if (auto* edit = dynamic_cast<lxui::Edit*>(control)) return createEdit(edit, parent);
        if (auto* date = dynamic_cast<lxui::DateEdit*>(control)) {
            auto* widget = new DateEditWidget(parent);
            inputs[control] = widget->lineEdit();
            watchFocus(widget->lineEdit(), control);
            widget->onUserDate = [this, date, widget](const QDate& value) {
                if (!alive()) return;
                date->setFocus();
                date->userSetDate(value);
                syncDate(date, widget);
            };
            return widget;
        }
        if (auto* combo = dynamic_cast<lxui::ComboBox*>(control)) {
            auto* box = new QComboBox(parent);
            watchFocus(box, control);
            connect(box, &QComboBox::activated, this, [this, combo, box](int index) {
                if (!alive() || syncing) return;
                combo->setFocus();
                combo->userSelect(index);
                syncCombo(combo, box, false);
            });
            return box;
        }
        if (auto* check = dynamic_cast<lxui::CheckBox*>(control)) {
            QAbstractButton* box = nullptr;
            if (dynamic_cast<lxui::RadioButton*>(control)) {
                auto* radio = new QRadioButton(parent);
                radio->setAutoExclusive(false); // the control set unchecks the siblings
                box = radio;
            } else {
                box = new QCheckBox(parent);
            }
            watchFocus(box, control);
            connect(box, &QAbstractButton::clicked, this, [this, check, box] {
                if (!alive()) return;
                check->setFocus();
                check->click();
                // The control may refuse the click or, for a radio button, keep it checked, so the
                // widget is reset to the control's state with its signals blocked.
                QSignalBlocker block(box);
                box->setChecked(check->checked());
            });
            return box;
        }
        if (auto* list = dynamic_cast<lxui::ListBox*>(control)) {
            auto* widget = new QListWidget(parent);
            watchFocus(widget, control);
            connect(widget, &QListWidget::currentRowChanged, this, [this, list, widget](int row) {
                // A negative row only means the list was emptied, not a choice made by the person.
                if (!alive() || syncing || row < 0) return;
                list->setFocus();
                list->userSelect(row);
                syncList(list, widget);
            });
            connect(widget, &QListWidget::itemChanged, this, [this, list, widget](QListWidgetItem* item) {
                if (!alive() || syncing) return;
                const int row = widget->row(item);
                if (row < 0 || row >= list->count()) return;
                // itemChanged also fires for text changes; the control is toggled only when the
                // widget's check state differs from its own.
                if ((item->checkState() == Qt::Checked) != list->itemChecked(row)) list->userToggleCheck(row);
                syncList(list, widget);
            });
            return widget;
        }
        return new QWidget(parent);
    }

    QWidget* createEdit(lxui::Edit* edit, QWidget* parent) {
        auto* line = new QLineEdit(parent);
        watchFocus(line, edit);
        if (dynamic_cast<lxui::NumberEdit*>(edit)) line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // textEdited fires only for the person's edits, never for setText, so syncing the text
        // back does not re-enter here.
        connect(line, &QLineEdit::textEdited, this,
                [this, edit, line](const QString& now) { feedLineEdit(edit, line, now); });
        if (auto* buttons = dynamic_cast<lxui::ButtonEdit*>(edit)) addSideButtons(buttons, line);
        return line;
    }

    QWidget* createCodeSelect(lxui::CodeSelect* select, QWidget* parent) {
        auto* box = new CodeSelectBox(parent);
        QLineEdit* line = box->lineEdit();
        // Input, focus and tab order use the inner line edit, while the box is what gets laid out.
        inputs[select] = line;
        watchFocus(line, select);
        connect(line, &QLineEdit::textEdited, this,
                [this, select, line](const QString& now) { feedLineEdit(select, line, now); });
        connect(box, &QComboBox::activated, this, [this, select, box](int index) {
            if (!alive() || syncing) return;
            select->setFocus();
            select->userChoose(index);
            syncCodeSelect(select, box, false); // the edit shows the control's text, not the caption
        });
        addSideButtons(select, line);
        return box;
    }

    void addSideButtons(lxui::ButtonEdit* buttons, QLineEdit* line) {
        {
            // The actions are told apart later by their object names, which syncEdit uses to show
            // and enable each side button.
            QAction* find = line->addAction(findButtonIcon(), QLineEdit::TrailingPosition);
            find->setObjectName(QStringLiteral("findButton"));
            find->setToolTip(buttons->findButton.shortcut.isEmpty()
                                 ? QStringLiteral("查找")
                                 : QStringLiteral("查找 (%1)").arg(buttons->findButton.shortcut));
            connect(find, &QAction::triggered, this, [this, buttons] {
                if (!alive()) return;
                buttons->setFocus();
                buttons->clickFindButton();
            });
            QAction* accept = line->addAction(acceptButtonIcon(), QLineEdit::TrailingPosition);
            accept->setObjectName(QStringLiteral("acceptButton"));
            accept->setToolTip(QStringLiteral("确认"));
            connect(accept, &QAction::triggered, this, [this, buttons] {
                if (!alive()) return;
                buttons->setFocus();
                buttons->clickAcceptButton();
            });
        }
    }

    QWidget* createPages(lxui::PageControl* pages, QWidget* parent) {
        auto* tabs = new QTabWidget(parent);
        // The page control is marked as having no layout of its own; see layouts.
        layouts[pages] = nullptr;
        for (lxui::TabSheet* sheet : pages->pages()) {
            // Created without a parent; addTab makes the tab widget its parent.
            auto* page = new QWidget;
            page->setObjectName(sheet->name());
            widgets[sheet] = page;
            inputs[sheet] = page;
            buildChildren(sheet, page);
            tabs->addTab(page, sheet->caption());
        }
        // The tab widget also emits this for programmatic changes, which arrive while syncing is
        // raised and are skipped.
        connect(tabs, &QTabWidget::currentChanged, this, [this, pages, tabs](int index) {
            if (!alive() || syncing || index < 0) return;
            pages->userSelectPage(index);
            syncPages(pages, tabs);
        });
        return tabs;
    }

    QWidget* createToolbar(lxui::Toolbar* toolbar, QWidget* parent) {
        auto* bar = new QToolBar(parent);
        // 24 pixels matches toolbarIcon's default size, so the drawn icons are not scaled again.
        bar->setIconSize(QSize(24, 24));
        bar->setMovable(false);
        bar->setFloatable(false);
        for (lxui::ToolbarItem* item : toolbar->items()) {
            QAction* action = nullptr;
            if (item->isSeparator()) {
                action = bar->addSeparator();
            } else {
                action = bar->addAction(toolbarIcon(item->caption()), item->caption());
                connect(action, &QAction::triggered, this, [this, item] {
                    if (alive()) item->click();
                });
            }
            action->setObjectName(item->name());
            actions[item] = action;
            itemToolbars[item] = toolbar;
            // Also works out the toolbar's separators, over the items registered so far.
            syncItem(item);
        }
        return bar;
    }

    void addTimer(lxui::Timer* timer) {
        // A timer already adopted keeps its QTimer, so adopting twice does nothing.
        if (timers.count(timer)) return;
        // Owned by Impl, so it goes away with the renderer.
        auto* qtimer = new QTimer(this);
        timers[timer] = qtimer;
        connect(qtimer, &QTimer::timeout, this, [this, timer] {
            if (alive()) timer->fire();
        });
        syncTimer(timer);
    }

    void buildComponents(lxui::Form& form) {
        for (const auto& component : form.components())
            if (auto* timer = dynamic_cast<lxui::Timer*>(component.get())) addTimer(timer);
        addShortcuts(form);
    }

    // Every key combination the form knows goes to Form::pressShortcut, which decides between
    // the focused control's buttons, its pop-up menu and the toolbars.
    void addShortcuts(lxui::Form& form) {
        auto add = [this](const QString& keys) {
            // An empty or already known combination is skipped, so each key string has exactly one
            // QShortcut.
            if (keys.isEmpty() || !shortcuts.insert(keys).second) return;
            auto* shortcut = new QShortcut(QKeySequence::fromString(keys), q->root_);
            // Fires only while focus is inside the rendered root, so two open forms do not take
            // each other's keys.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, keys] {
                if (alive()) q->form_->pressShortcut(keys);
            });
        };
        for (const auto& component : form.components()) {
            if (auto* item = dynamic_cast<lxui::ToolbarItem*>(component.get())) {
                add(item->shortcut);
            } else if (auto* edit = dynamic_cast<lxui::ButtonEdit*>(component.get())) {
                add(edit->findButton.shortcut);
                add(edit->acceptButton.shortcut);
            }
        }
    }

    // ---- components created after the form was drawn ----

    void added(lxui::Component& component) {
        // A control is built at once into its parent's widget; any other component waits for the
        // queued adoption below.
        if (auto* control = dynamic_cast<lxui::Control*>(&component)) {
            buildLate(control);
        } else {
            pending.push_back(&component);
        }
        // Toolbar items are listed by their toolbar, and shortcuts are set, only once the
        // creating call has returned.
        if (!adoptScheduled) {
            adoptScheduled = true;
            // Queued, so the adoption runs once the current call into the renderer has returned to
            // the event loop.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    adoptScheduled = false;
                    adoptPending();
                },
                Qt::QueuedConnection);
        }
    }

    QWidget* hostOf(lxui::Container* container) {
        // The form is the root container and is drawn straight into the root widget.
        if (container == q->form_) return q->root_;
        auto it = widgets.find(container);
        return it == widgets.end() ? nullptr : it->second;
    }

    void buildLate(lxui::Control* control) {
        // A control drawn already, for example by its parent's buildChildren, is not built twice.
        if (widgets.count(control)) return;
        if (auto* sheet = dynamic_cast<lxui::TabSheet*>(control)) {
            lxui::PageControl* pages = sheet->pageControl();
            auto tabs = pages ? widgets.find(pages) : widgets.end();
            if (tabs == widgets.end()) return;
            auto* tabWidget = static_cast<QTabWidget*>(tabs->second);
            auto* page = new QWidget;
            page->setObjectName(sheet->name());
            widgets[sheet] = page;
            inputs[sheet] = page;
            buildChildren(sheet, page);
            const auto sheets = pages->pages();
            // The tab goes in at the sheet's position among the page control's pages, so the tab
            // order matches the pages.
            const int index =
                static_cast<int>(std::find(sheets.begin(), sheets.end(), sheet) - sheets.begin());
            {
                // Inserting a tab can change the current index; the guard keeps that from reaching
                // the control as a page choice.
                Syncing guard(this);
                tabWidget->insertTab(index, page, sheet->caption());
            }
            syncPages(pages, tabWidget);
            return;
        }
        lxui::Container* parent = control->parent();
        QWidget* host = parent ? hostOf(parent) : nullptr;
        auto layout = parent ? layouts.find(parent) : layouts.end();
        // Nothing is built when the parent is not drawn or has no layout of its own, such as a
        // page control.
        if (!host || layout == layouts.end() || !layout->second) return;
        QWidget* widget = build(control, host);
        layout->second->addControl(widget, control);
        // The new control's input widget joins Qt's focus chain at its place in the form's order.
        applyTabOrder(*q->form_);
    }

    void adoptPending() {
        if (!alive()) {
            pending.clear();
            return;
        }
        // The loop works on its own list; pending is cleared explicitly so it is empty whatever
        // state the move left it in.
        const std::vector<lxui::Component*> adopted = std::move(pending);
        pending.clear();
        for (lxui::Component* component : adopted) {
            if (auto* timer = dynamic_cast<lxui::Timer*>(component))
                addTimer(timer);
            else if (auto* item = dynamic_cast<lxui::ToolbarItem*>(component))
                addLateItem(item); // an item no toolbar lists is a pop-up menu's (built when it opens)
        }
        // Shortcuts and tab order are applied once for the whole batch.
        addShortcuts(*q->form_);
        applyTabOrder(*q->form_);
    }

    // Adds the action of an item created after its toolbar was drawn; false when no drawn
    // toolbar lists the item.
    bool addLateItem(lxui::ToolbarItem* item) {
        // An item that already has an action counts as placed.
        if (actions.count(item)) return true;
        for (const auto& component : q->form_->components()) {
            auto* toolbar = dynamic_cast<lxui::Toolbar*>(component.get());
            if (!toolbar) continue;
            const auto& items = toolbar->items();
            auto at = std::find(items.begin(), items.end(), item);
            if (at == items.end()) continue;
            auto bar = widgets.find(toolbar);
            // The toolbar lists the item but has no drawn bar, so nothing can be placed.
            if (bar == widgets.end()) return false;
            auto* qbar = static_cast<QToolBar*>(bar->second);
            QAction* before = nullptr;
            // The action goes before the nearest following item that already has one, or at the
            // end when none does: with items A, B, C where A and C are drawn, B is inserted before
            // C's action.
            for (auto next = at + 1; next != items.end() && !before; ++next)
                if (auto found = actions.find(*next); found != actions.end()) before = found->second;
            QAction* action = nullptr;
            if (item->isSeparator()) {
                action = qbar->insertSeparator(before);
            } else {
                action = new QAction(toolbarIcon(item->caption()), item->caption(), qbar);
                qbar->insertAction(before, action);
                connect(action, &QAction::triggered, this, [this, item] {
                    if (alive()) item->click();
                });
            }
            action->setObjectName(item->name());
            actions[item] = action;
            itemToolbars[item] = toolbar;
            syncItem(item);
            return true;
        }
        return false;
    }

    // ---- the person's input ----

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A focus change made by the renderer itself, under syncing, is not mirrored back into the
        // form.
        if (event->type() == QEvent::FocusIn && !syncing && alive()) {
            auto it = focusOwners.find(watched);
            // Qt focus that reaches a watched widget moves the form's focus to its control, unless
            // the control has it already.
            if (it != focusOwners.end() && !it->second->focused()) it->second->setFocus();
            // Entering a number edit selects its number, so typing replaces "0.00" instead of
            // appending to it.
            if (it != focusOwners.end() && dynamic_cast<lxui::NumberEdit*>(it->second))
                if (auto* line = qobject_cast<QLineEdit*>(watched))
                    QTimer::singleShot(0, line, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::KeyPress && alive()) {
            // Tab follows the form's own tab order.
            auto* key = static_cast<QKeyEvent*>(event);
            // Tab and Backtab without Ctrl or Alt go to the form's own order; when the form has
            // nowhere to move, Qt's own tab handling runs.
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                focusOwners.count(watched)) {
                // Shift+Tab may arrive as Tab with Shift held, so only an unshifted Tab moves
                // forward.
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                if (q->form_->focusNext(forward)) return true;
            }
            // Only a key with no modifiers, apart from the keypad flag, can press a dialog button,
            // so the keypad's Enter counts too.
            const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
            if (plain && focusOwners.count(watched) && pressDialogKey(key->key(), focusOwners[watched]))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

    // Esc clicks the form's cancel button; Enter accepts the focused button edit, clicks the
    // focused button, or else the form's default button (a memo and a grid keep their Enter).
    bool pressDialogKey(int key, lxui::Control* focused) {
        // Tries each button carrying the given mark, in component order, and stops at the first
        // whose click reports success.
        auto clickMarked = [this](bool lxui::Button::*mark) {
            for (const auto& component : q->form_->components())
                if (auto* button = dynamic_cast<lxui::Button*>(component.get()); button && button->*mark)
                    if (button->click()) return true;
            return false;
        };
        if (key == Qt::Key_Escape) return clickMarked(&lxui::Button::isCancel);
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        // A toolbar or menu item bound to Enter takes the key before any button does.
        if (q->form_->pressShortcut(QStringLiteral("Enter"))) return true;
        if (dynamic_cast<lxui::Memo*>(focused) || dynamic_cast<lxui::Grid*>(focused)) return false;
        if (auto* button = dynamic_cast<lxui::Button*>(focused)) return button->click();
        return clickMarked(&lxui::Button::isDefault);
    }

    // Qt's own focus chain follows the form's tab order too (first focus when shown).
    void applyTabOrder(lxui::Form& form) {
        // Only controls whose input widget is watched take part; each one is chained after the one
        // before it.
        QWidget* previous = nullptr;
        for (lxui::Control* control : form.tabOrder()) {
            auto it = inputs.find(control);
            if (it == inputs.end() || !focusOwners.count(it->second)) continue;
            if (previous) QWidget::setTabOrder(previous, it->second);
            previous = it->second;
        }
    }

    // Works out what the person did by comparing the edit's new text with the control's: one
    // character appended is typed, several appended are pasted, the last character gone is a
    // backspace, and anything else replaces the whole text. With "12" before, "123" types "3",
    // "12345" pastes "345", "1" is a backspace, and "13" from "123" is a replacement.
    void feedLineEdit(lxui::Edit* edit, QLineEdit* line, const QString& now) {
        if (!alive() || syncing) return;
        if (!edit->focused()) edit->setFocus(); // typing happens in the focused edit
        const QString before = edit->text();
        const int cursor = line->cursorPosition();
        if (now.size() > before.size() && now.startsWith(before)) {
            const QString added = now.mid(before.size());
            if (lxui::charCount(added) == 1)
                edit->typeText(added);
            else
                edit->pasteText(added);
        } else if (now.size() < before.size() && before.startsWith(now) &&
                   before.size() - now.size() == lastCharUnits(before)) {
            edit->userBackspace();
        } else {
            edit->userReplaceText(now);
        }
        // What the control refused must not stay on screen.
        const QString shown = edit->text();
        // The cursor moves left by the units the control dropped: after typing "a" into "12" at
        // position 3, a control that keeps "12" leaves the cursor at 3 − (3 − 2) = 2, clamped to
        // the text.
        if (line->text() != shown) {
            Syncing guard(this);
            line->setText(shown);
            line->setCursorPosition(std::clamp(cursor - static_cast<int>(now.size() - shown.size()), 0,
                                               static_cast<int>(shown.size())));
        }
    }

    // Works as feedLineEdit does, after converting the widget's line feeds to the control's CRLF;
    // deletions are passed on as a full replacement.
    void feedMemo(lxui::Memo* memo, QPlainTextEdit* text) {
        if (!alive() || syncing) return;
        if (!memo->focused()) memo->setFocus();
        const QString now = toControlLines(text->toPlainText());
        const QString before = memo->text();
        // Nothing is sent when the text has not really changed.
        if (now == before) return;
        if (now.size() > before.size() && now.startsWith(before)) {
            const QString added = now.mid(before.size());
            if (lxui::charCount(added) == 1)
                memo->typeText(added);
            else
                memo->pasteText(added);
        } else {
            memo->userReplaceText(now);
        }
        const QString shown = toWidgetLines(memo->text());
        if (text->toPlainText() != shown) {
            Syncing guard(this);
            const int cursor = text->textCursor().position();
            text->setPlainText(shown);
            QTextCursor c = text->textCursor();
            c.setPosition(std::clamp(cursor - static_cast<int>(text->toPlainText().size() - shown.size()), 0,
                                     static_cast<int>(shown.size())));
            text->setTextCursor(c);
        }
    }

    void showPopupMenu(lxui::Control* control, QWidget* input) {
        if (!alive() || !control->popupMenu()) return;
        lxui::PopupMenu* menu = control->popupMenu();
        // Built afresh on each opening from the items visible at that moment, and run as a
        // blocking menu at the mouse position.
        QMenu popup(input);
        for (lxui::ToolbarItem* item : menu->items()) {
            if (!item->visible()) continue;
            if (item->isSeparator()) {
                popup.addSeparator();
                continue;
            }
            QAction* action = popup.addAction(item->caption());
            action->setEnabled(item->enabled());
            // The shortcut is shown in the menu; Form::pressShortcut handles the key outside it.
            if (!item->shortcut.isEmpty()) action->setShortcut(QKeySequence::fromString(item->shortcut));
            connect(action, &QAction::triggered, this, [this, item] {
                if (alive()) item->click();
            });
        }
        control->setFocus();
        popup.exec(QCursor::pos());
    }

    // ---- control state to widgets ----

    void syncEdit(lxui::Edit* edit, QLineEdit* line) {
        line->setReadOnly(edit->readOnly());
        showReadOnlyLook(line, edit->readOnly());
        line->setEchoMode(edit->passwordMask() ? QLineEdit::Password : QLineEdit::Normal);
        QString shown = edit->text();
        // A number edit shows its display text while unfocused and its raw text while focused; a
        // focus change runs sync to switch between them.
        if (auto* number = dynamic_cast<lxui::NumberEdit*>(edit); number && !number->focused())
            shown = number->displayText();
        if (line->text() != shown) line->setText(shown);
        if (auto* buttons = dynamic_cast<lxui::ButtonEdit*>(edit)) {
            // The side buttons are found by the object names given in addSideButtons.
            for (QAction* action : line->actions()) {
                const bool find = action->objectName() == QStringLiteral("findButton");
                if (!find && action->objectName() != QStringLiteral("acceptButton")) continue;
                const auto& side = find ? buttons->findButton : buttons->acceptButton;
                action->setVisible(side.visible);
                action->setEnabled(side.enabled);
            }
        }
    }

    void syncCodeSelect(lxui::CodeSelect* select, CodeSelectBox* box, bool items) {
        Syncing guard(this);
        QSignalBlocker block(box);
        // The list is rebuilt when asked or when the counts differ; with equal counts changed
        // captions are not noticed here.
        if (items || box->count() != select->entryCount()) {
            box->clear();
            for (int i = 0; i < select->entryCount(); ++i)
                box->addItem(select->entryCaption(i));
        }
        box->readOnly = select->readOnly();
        box->dropDownWidth = select->dropDownWidth;
        if (select->dropDownHeight > 0) {
            // The row height is taken from the first row's size hint or, before any row has one,
            // the font height plus 6.
            const int row = std::max(1, box->view()->sizeHintForRow(0) > 0 ? box->view()->sizeHintForRow(0)
                                                                           : box->fontMetrics().height() + 6);
            // The pixel height is turned into a row count: a height of 200 with 20-pixel rows
            // shows 10 items, and never fewer than 1.
            box->setMaxVisibleItems(std::max(1, select->dropDownHeight / row));
        }
        const int index = select->entryIndex();
        if (box->currentIndex() != index) box->setCurrentIndex(index);
        QLineEdit* line = box->lineEdit();
        // The inner line edit is blocked as well, so the text written by syncEdit raises no
        // signals.
        QSignalBlocker blockLine(line);
        syncEdit(select, line);
    }

    void syncDate(lxui::DateEdit* date, DateEditWidget* widget) {
        Syncing guard(this);
        widget->setReadOnly(date->readOnly());
        widget->showDate(date->date(), date->displayFormat);
    }

    void syncCombo(lxui::ComboBox* combo, QComboBox* box, bool items) {
        Syncing guard(this);
        QSignalBlocker block(box);
        if (items || box->count() != combo->count()) {
            box->clear();
            for (const auto& item : combo->items())
                box->addItem(item.text, item.value);
        }
        // At least one item is always visible, whatever count the control holds.
        box->setMaxVisibleItems(std::max(1, combo->dropDownCount));
        if (combo->dropDownWidth > 0) box->view()->setMinimumWidth(combo->dropDownWidth);
        box->setCurrentIndex(combo->itemIndex());
    }

    void syncList(lxui::ListBox* list, QListWidget* widget, bool items = false) {
        Syncing guard(this);
        QSignalBlocker block(widget);
        // The list is rebuilt only when asked or when the counts differ; otherwise texts are
        // updated in place below.
        if (items || widget->count() != list->count()) {
            widget->clear();
            for (int i = 0; i < list->count(); ++i)
                widget->addItem(list->itemText(i));
        }
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = widget->item(i);
            if (item->text() != list->itemText(i)) item->setText(list->itemText(i));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (list->checkBoxes) {
                flags |= Qt::ItemIsUserCheckable;
                item->setFlags(flags);
                item->setCheckState(list->itemChecked(i) ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setFlags(flags);
                // Clearing the check state removes the check box an item kept from when check
                // boxes were on.
                item->setData(Qt::CheckStateRole, QVariant());
            }
        }
        // An index of −1 leaves no current row.
        widget->setCurrentRow(list->itemIndex());
    }

    void syncPages(lxui::PageControl* pages, QTabWidget* tabs) {
        Syncing guard(this);
        const auto sheets = pages->pages();
        // Bounded by both counts, so sheets and tabs out of step are never indexed past either
        // end.
        for (int i = 0; i < static_cast<int>(sheets.size()) && i < tabs->count(); ++i) {
            tabs->setTabText(i, sheets[i]->caption());
            // A tab shows only when its sheet is visible and its tab is not hidden.
            tabs->setTabVisible(i, sheets[i]->visible() && sheets[i]->tabVisible());
        }
        tabs->setCurrentIndex(pages->activePageIndex());
    }

    void syncItem(lxui::ToolbarItem* item) {
        auto it = actions.find(item);
        if (it == actions.end()) return;
        QAction* action = it->second;
        action->setEnabled(item->enabled());
        // A separator's visibility is left to syncSeparators, which needs the whole toolbar.
        if (!item->isSeparator()) {
            action->setVisible(item->visible());
            action->setText(item->caption());
            action->setToolTip(item->shortcut.isEmpty()
                                   ? item->caption()
                                   : QStringLiteral("%1 (%2)").arg(item->caption(), item->shortcut));
        }
        if (auto bar = itemToolbars.find(item); bar != itemToolbars.end()) syncSeparators(bar->second);
    }

    // A separator shows only between shown commands: never first, last or next to another.
    void syncSeparators(lxui::Toolbar* toolbar) {
        QAction* pendingSeparator = nullptr;
        bool commandBefore = false;
        // Every separator is hidden first. The first visible separator after a shown command
        // waits, and shows only if another shown command follows. For separator, A, separator 1,
        // separator 2, hidden B, C, separator 3, only separator 1 shows.
        for (lxui::ToolbarItem* item : toolbar->items()) {
            auto it = actions.find(item);
            if (it == actions.end()) continue;
            if (item->isSeparator()) {
                it->second->setVisible(false);
                if (item->visible() && commandBefore && !pendingSeparator) pendingSeparator = it->second;
            } else if (item->visible()) {
                if (pendingSeparator) pendingSeparator->setVisible(true);
                pendingSeparator = nullptr;
                commandBefore = true;
            }
        }
    }

    void syncTimer(lxui::Timer* timer) {
        auto it = timers.find(timer);
        if (it == timers.end()) return;
        if (timer->enabled())
            it->second->start(std::max(0, timer->interval()));
        else
            it->second->stop();
    }

    void syncPopupPolicy(lxui::Control* control, QWidget* input) {
        const bool hasMenu = control->popupMenu() != nullptr;
        QWidget* target = input;
        // Item views take their context menus on the viewport, so the policy is set there.
        if (auto* table = qobject_cast<QAbstractItemView*>(input)) target = table->viewport();
        // Connected only when the policy switches, so a repeated sync does not connect twice.
        if (hasMenu && target->contextMenuPolicy() != Qt::CustomContextMenu) {
            target->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(target, &QWidget::customContextMenuRequested, this,
                    [this, control, input](const QPoint&) { showPopupMenu(control, input); });
        } else if (!hasMenu && target->contextMenuPolicy() == Qt::CustomContextMenu) {
            target->setContextMenuPolicy(Qt::DefaultContextMenu);
            // Removes this renderer's connection to the signal together with the policy.
            disconnect(target, &QWidget::customContextMenuRequested, this, nullptr);
        }
    }

    // Mirrors a control's whole state into its widget.
    void sync(lxui::Control* control) {
        auto it = widgets.find(control);
        if (it == widgets.end()) return;
        QWidget* widget = it->second;
        QWidget* input = inputs[control];
        Syncing guard(this);
        // A tab sheet's visibility is shown by hiding its tab in syncPages, not by hiding the page
        // widget.
        if (!dynamic_cast<lxui::TabSheet*>(control)) widget->setVisible(control->visible());
        widget->setEnabled(control->enabled());
        widget->setToolTip(control->hint());
        syncPopupPolicy(control, input);

        // Tested before the edit branches; a code select comes before a plain edit because it is
        // one.
        if (auto* edit = dynamic_cast<lxui::Memo*>(control)) {
            auto* text = static_cast<QPlainTextEdit*>(widget);
            text->setReadOnly(edit->readOnly());
            showReadOnlyLook(text, edit->readOnly());
            const QString shown = toWidgetLines(edit->text());
            if (text->toPlainText() != shown) text->setPlainText(shown);
        } else if (auto* select = dynamic_cast<lxui::CodeSelect*>(control)) {
            syncCodeSelect(select, static_cast<CodeSelectBox*>(widget), false);
        } else if (auto* line = dynamic_cast<lxui::Edit*>(control)) {
            syncEdit(line, static_cast<QLineEdit*>(widget));
        } else if (auto* date = dynamic_cast<lxui::DateEdit*>(control)) {
            syncDate(date, static_cast<DateEditWidget*>(widget));
        } else if (auto* combo = dynamic_cast<lxui::ComboBox*>(control)) {
            syncCombo(combo, static_cast<QComboBox*>(widget), false);
        } else if (auto* check = dynamic_cast<lxui::CheckBox*>(control)) {
            auto* button = static_cast<QAbstractButton*>(widget);
            button->setText(check->caption());
            button->setChecked(check->checked());
        } else if (auto* list = dynamic_cast<lxui::ListBox*>(control)) {
            syncList(list, static_cast<QListWidget*>(widget));
        } else if (auto* button = dynamic_cast<lxui::Button*>(control)) {
            auto* push = static_cast<QPushButton*>(widget);
            push->setText(button->caption());
            push->setDefault(button->isDefault);
        } else if (auto* label = dynamic_cast<lxui::Label*>(control)) {
            static_cast<QLabel*>(widget)->setText(label->caption());
        } else if (auto* pages = dynamic_cast<lxui::PageControl*>(control)) {
            syncPages(pages, static_cast<QTabWidget*>(widget));
        } else if (auto* group = dynamic_cast<lxui::GroupBox*>(control)) {
            static_cast<QGroupBox*>(widget)->setTitle(group->caption());
        } else if (auto* sheet = dynamic_cast<lxui::TabSheet*>(control)) {
            // A sheet's caption and visibility live on its tab, so the whole page control is
            // synced again.
            if (auto* pageControl = sheet->pageControl())
                if (auto tabs = widgets.find(pageControl); tabs != widgets.end())
                    syncPages(pageControl, static_cast<QTabWidget*>(tabs->second));
        } else if (auto* toolbar = dynamic_cast<lxui::Toolbar*>(control)) {
            static_cast<QToolBar*>(widget)->setToolButtonStyle(
                toolbar->showCaptions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        }
    }

    void relayout(lxui::Control* control) {
        if (auto it = widgets.find(control); it != widgets.end()) it->second->updateGeometry();
        // The parent's layout is invalidated so its controls are placed again with the new bounds.
        if (lxui::Container* parent = control->parent()) {
            if (auto it = layouts.find(parent); it != layouts.end() && it->second) it->second->invalidate();
        }
    }

    void formChanged(lxui::Form& form, lxui::Change what) {
        QWidget* root = q->root_;
        switch (what) {
        case lxui::Change::Caption:
            root->setWindowTitle(form.caption());
            Q_EMIT q->captionChanged(form.caption());
            break;
        case lxui::Change::Visible:
            // Only a top-level root is shown or hidden; an embedded form only reports the change
            // through the signal.
            if (root->isWindow()) {
                auto* rootWidget = static_cast<RootWidget*>(root);
                rootWidget->closingByForm = true;
                root->setVisible(form.visible());
                rootWidget->closingByForm = false;
            }
            Q_EMIT q->formVisibilityChanged(form.visible());
            break;
        case lxui::Change::Enabled:
            root->setEnabled(form.enabled());
            break;
        case lxui::Change::Bounds:
            // Bounds with no width or no height leave the window's size as it is.
            if (root->isWindow() && form.bounds().width > 0 && form.bounds().height > 0)
                root->resize(form.bounds().width, form.bounds().height);
            break;
        case lxui::Change::Style:
            // A style change also carries the modal result; only a result set beyond mrNone is
            // reported.
            if (form.modalResult() != lxui::mrNone) Q_EMIT q->modalResultSet(form.modalResult());
            break;
        default:
            break;
        }
    }

    void changed(lxui::Component& component, lxui::Change what) {
        if (&component == q->form_) {
            formChanged(*q->form_, what);
            return;
        }
        if (auto* item = dynamic_cast<lxui::ToolbarItem*>(&component)) {
            // A component added earlier in the same call may still be waiting for the queued
            // adoption, so it is adopted now before being synced.
            if (!actions.count(item) && !pending.empty()) adoptPending();
            syncItem(item);
            return;
        }
        if (auto* timer = dynamic_cast<lxui::Timer*>(&component)) {
            if (!timers.count(timer) && !pending.empty()) adoptPending();
            syncTimer(timer);
            return;
        }
        auto* control = dynamic_cast<lxui::Control*>(&component);
        if (!control) return;
        if (auto* grid = dynamic_cast<lxui::Grid*>(control)) {
            if (auto it = grids.find(grid); it != grids.end()) it->second->notify(what);
            // Grid data changes are fully handled by the grid view; other changes go on to the
            // common handling below.
            if (what == lxui::Change::Rows || what == lxui::Change::Cells || what == lxui::Change::Columns ||
                what == lxui::Change::Selection || what == lxui::Change::Footer)
                return;
        }
        switch (what) {
        case lxui::Change::Bounds:
            relayout(control);
            return;
        case lxui::Change::Focus:
            if (control->focused()) {
                if (auto it = inputs.find(control); it != inputs.end() && !it->second->hasFocus()) {
                    // The guard keeps the FocusIn that follows from calling setFocus on the
                    // control again.
                    Syncing guard(this);
                    it->second->setFocus(Qt::OtherFocusReason);
                }
            }
            if (dynamic_cast<lxui::NumberEdit*>(control)) sync(control); // display or raw text
            return;
        case lxui::Change::Items:
            if (auto* combo = dynamic_cast<lxui::ComboBox*>(control))
                syncCombo(combo, static_cast<QComboBox*>(widgets[control]), true);
            else if (auto* select = dynamic_cast<lxui::CodeSelect*>(control))
                syncCodeSelect(select, static_cast<CodeSelectBox*>(widgets[control]), true);
            else if (auto* list = dynamic_cast<lxui::ListBox*>(control))
                syncList(list, static_cast<QListWidget*>(widgets[control]), true);
            return;
        // A control shown or hidden changes its layout's space, so it is both synced and laid out
        // again.
        case lxui::Change::Visible:
            sync(control);
            relayout(control);
            return;
        default:
            sync(control);
        }
    }
};

// ---- FormRenderer ----

FormRenderer::FormRenderer(lxui::Form& form, QWidget* root)
    : QObject(root), form_(&form), root_(root), d_(new Impl(this)) {
    // Impl becomes a child of the renderer, and the renderer is a child of the root, so deleting
    // the root deletes all three.
    d_->setParent(this);
    d_->token = form.lifeToken();
}

FormRenderer* FormRenderer::render(lxui::Form& form, QWidget* parent) {
    if (FormRenderer* old = of(form)) {
        // A form has one view: the earlier widget tree lets go of it.
        old->form_ = nullptr;
        form.setView(nullptr);
        old->root_->hide();
        old->root_->deleteLater();
    }
    // The previous tree has given up the form before the new one is built, so the form never has
    // two views.
    auto* root = new RootWidget(parent);
    root->setObjectName(form.name());
    auto* renderer = new FormRenderer(form, root);
    root->renderer = renderer;
    root->setWindowTitle(form.caption());
    root->setEnabled(form.enabled());
    // Widgets are built before setView, so the form's change notifications always find their
    // widgets; the tab order follows once every input exists.
    renderer->d_->buildChildren(&form, root);
    renderer->d_->buildComponents(form);
    renderer->d_->applyTabOrder(form);
    form.setView(renderer);
    const lxui::Rect& bounds = form.bounds();
    if (bounds.width > 0 && bounds.height > 0)
        root->resize(bounds.width, bounds.height);
    else
        root->resize(root->sizeHint().expandedTo(QSize(640, 480)));
    // Focus the control the form has chosen.
    if (lxui::Control* active = form.activeControl())
        if (auto it = renderer->d_->inputs.find(active); it != renderer->d_->inputs.end()) {
            // Guarded so the FocusIn of this programmatic focus is not mirrored back to the form.
            Impl::Syncing guard(renderer->d_);
            it->second->setFocus(Qt::OtherFocusReason);
        }
    return renderer;
}

FormRenderer* FormRenderer::of(const lxui::Form& form) {
    // Null when the form has no view or its view is not a FormRenderer.
    return dynamic_cast<FormRenderer*>(form.view());
}

FormRenderer::~FormRenderer() {
    // The form's view is cleared only when the form still exists and still points at this
    // renderer.
    if (form_ && !d_->token.expired() && form_->view() == this) form_->setView(nullptr);
    for (auto& [grid, view] : d_->grids)
        view->detach();
    form_ = nullptr;
}

QWidget* FormRenderer::widgetFor(const lxui::Component* component) const {
    // A grid gives its GridView, the laid-out widget; every other component gives its input
    // widget.
    if (auto* grid = dynamic_cast<const lxui::Grid*>(component))
        if (auto it = d_->grids.find(grid); it != d_->grids.end()) return it->second;
    auto it = d_->inputs.find(component);
    return it == d_->inputs.end() ? nullptr : it->second;
}

QWidget* FormRenderer::widgetFor(const QString& name) const {
    // An unknown name gives a null control, for which no widget is found.
    return form_ ? widgetFor(form_->findControl(name)) : nullptr;
}

QAction* FormRenderer::actionFor(const lxui::ToolbarItem* item) const {
    auto it = d_->actions.find(item);
    return it == d_->actions.end() ? nullptr : it->second;
}

GridView* FormRenderer::gridView(const QString& name) const {
    if (!form_) return nullptr;
    auto it = d_->grids.find(form_->find<lxui::Grid>(name));
    return it == d_->grids.end() ? nullptr : it->second;
}

bool FormRenderer::requestClose() {
    // False, keeping the window open, when the form is gone or its close rules refuse.
    return form_ && !d_->token.expired() && form_->close();
}

// Applies at once what otherwise waits for the event loop: queued adoptions, pending grid updates
// and layout activation.
void FormRenderer::flush() {
    if (!d_->pending.empty()) d_->adoptPending();
    for (auto& [grid, view] : d_->grids)
        view->flush();
    for (auto& [container, layout] : d_->layouts)
        if (layout) layout->activate();
}

void FormRenderer::controlChanged(lxui::Component& component, lxui::Change what) {
    // After the form is gone or taken over by another renderer, notifications are ignored.
    if (!form_) return;
    d_->changed(component, what);
}

void FormRenderer::componentAdded(lxui::Component& component) {
    if (!form_) return;
    d_->added(component);
}

void FormRenderer::formDestroyed(lxui::Form& form) {
    // Only the form this renderer draws is handled.
    if (&form != form_) return;
    for (auto& [grid, view] : d_->grids)
        view->detach();
    for (auto& [timer, qtimer] : d_->timers)
        qtimer->stop();
    // Every map of the form's controls is emptied, so nothing reaches the destroyed controls while
    // the widgets wait for deletion with the root.
    form_ = nullptr;
    d_->widgets.clear();
    d_->inputs.clear();
    d_->focusOwners.clear();
    d_->actions.clear();
    d_->timers.clear();
    d_->grids.clear();
    d_->layouts.clear();
    d_->pending.clear();
    d_->itemToolbars.clear();
    // Listeners hear of the loss before the root is hidden and scheduled for deletion.
    Q_EMIT formGone();
    root_->hide();
    root_->deleteLater();
}

} // namespace lxqt
