#pragma once
// The control set: headless controls that forms are built from. Every behaviour lives here and
// is tested without a display; a renderer (LxQtUi) mirrors the state into widgets and feeds the
// person's input back through the user-input calls (typeText, userSelect, click, ...).
//
// Conventions:
//  - Controls are created by their container (`panel->add<Edit>("edtAccNo")`) and owned by
//    their form; they can be found by name (`form->findControl("edtAccNo")`).
//  - Events are single assignable handlers (`edtAccNo->OnChange = nullptr;` detaches one).
//  - Calls named set...() are changes by code; calls named user...(), typeText(), pasteText()
//    and click() are what a person does, with the checks a person meets (read-only, enabled,
//    filters).

#include "LxText.h"
#include "LxUi_export.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace lxui {

class Form;
class Container;
class Control;
class PopupMenu;

// What changed in a control; a form's view (the renderer) is told after each change.
enum class Change {
    Text,
    Caption,
    Visible,
    Enabled,
    ReadOnly,
    Items,
    Selection,
    Checked,
    Bounds,
    Rows,
    Cells,
    Columns,
    Footer,
    Focus,
    Style
};

enum class Align { None, Top, Bottom, Left, Right, Client };
enum class Alignment { Left, Center, Right };

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

using NotifyEvent = std::function<void(class Component*)>;

// Anything a form owns and can find by name: controls, toolbar items, menus, timers.
class LXUI_EXPORT Component {
public:
    Component(Form* owner, QString name);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const QString& name() const { return name_; }
    Form* form() const { return form_; }
    int tag = 0;

    // The component as a control, null when it is none (timers, menus, toolbar items). A virtual
    // call: a dynamic_cast from another library compares type names, and forms walk every
    // component as they open.
    virtual Control* asControl() { return nullptr; }
    const Control* asControl() const { return const_cast<Component*>(this)->asControl(); }

protected:
    // Tells the form's view what changed (no view: nothing to do).
    void changed(Change what);
    // Runs an event handler with the form marked as busy in a handler, so a form closed from its
    // own handler is destroyed only after the handler returned.
    template <class Handler, class... Args> void fire(const Handler& handler, Args&&... args);
    void setOwnerForm(Form* form) { form_ = form; }

private:
    Form* form_;
    QString name_;
};

// A visible control: placed in a container, with visibility, enabled state, focus and bounds.
class LXUI_EXPORT Control : public Component {
public:
    Control(Container* parent, QString name);

    Container* parent() const { return parent_; }
    Control* asControl() override { return this; }

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Read-only is independent of enabled and visible: a read-only edit still takes the focus.
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);

    // Visible here and in every parent (a tab sheet counts as visible only while it is active).
    bool showing() const;
    // Enabled here and in every parent.
    bool effectivelyEnabled() const;
    // A control that can hold the focus, showing and enabled all the way up.
    bool canFocus() const;
    bool focused() const;
    // Moves the focus here: OnExit of the control that had it, then OnEnter of this one.
    // Returns false (and changes nothing) when the control cannot take the focus.
    bool setFocus();
    // Brings the tab sheets that hold this control to the front.
    void revealPages();

    const Rect& bounds() const { return bounds_; }
    void setBounds(int left, int top, int width, int height);
    Align align() const { return align_; }
    void setAlign(Align align);

    QString hint() const { return hint_; }
    void setHint(const QString& hint) { hint_ = hint; }
    bool tabStop() const { return tabStop_; }
    void setTabStop(bool tabStop) { tabStop_ = tabStop; }
    PopupMenu* popupMenu() const { return popupMenu_; }
    void setPopupMenu(PopupMenu* menu);

    // Controls of a kind that holds the focus (edits, lists, buttons, grids).
    virtual bool isFocusKind() const { return false; }
    // Edits, dates, combo boxes, check boxes and grids: what a form's data is made of.
    virtual bool isDataKind() const { return false; }
    virtual bool isContainer() const { return false; }

    NotifyEvent OnEnter;
    NotifyEvent OnExit;

    // A secret the person types (a verification code): never part of the form-data snapshot,
    // which the server keeps and reviewers see.
    bool excludedFromFormData = false;

protected:
    virtual bool selfVisible() const { return visible_; }

private:
    friend class Form;
    Container* parent_;
    bool visible_ = true;
    bool enabled_ = true;
    bool readOnly_ = false;
    bool tabStop_ = true;
    Rect bounds_;
    Align align_ = Align::None;
    QString hint_;
    PopupMenu* popupMenu_ = nullptr;
};

// A control that holds other controls.
class LXUI_EXPORT Container : public Control {
public:
    Container(Container* parent, QString name);

    // Creates a child control of type T owned by the form.
    template <class T, class... Args> T* add(const QString& name, Args&&... args);

    const std::vector<Control*>& children() const { return children_; }
    bool isContainer() const override { return true; }

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

private:
    friend class Control;
    std::vector<Control*> children_;
    QString caption_;
};

// Panel with align and bounds; `GroupBox` draws its caption as a frame title.
class LXUI_EXPORT Panel : public Container {
public:
    using Container::Container;
};

class LXUI_EXPORT GroupBox : public Container {
public:
    using Container::Container;
};

class LXUI_EXPORT Label : public Control {
public:
    using Control::Control;
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);

private:
    QString caption_;
};

// A clickable text (drawn as a link).
class LXUI_EXPORT LinkLabel : public Label {
public:
    using Label::Label;
    bool isFocusKind() const override { return true; }
    // A person's click: runs OnClick when the label is showing and enabled.
    bool click();
    NotifyEvent OnClick;
};

class LXUI_EXPORT Button : public Control {
public:
    using Control::Control;
    bool isFocusKind() const override { return true; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // A non-zero modal result is handed to the form when the button is clicked.
    int modalResult = 0;
    bool isDefault = false;
    bool isCancel = false;
    // A person's click: runs OnClick when showing and enabled. Returns whether it ran.
    bool click();
    NotifyEvent OnClick;

private:
    QString caption_;
};

// Single-line edit. OnChange runs on every change of the text, by code or by the person.
class LXUI_EXPORT Edit : public Control {
public:
    using Control::Control;
    bool isFocusKind() const override { return true; }
    bool isDataKind() const override { return true; }

    const QString& text() const { return text_; }
    // Changes the text by code: no filters apply; OnChange runs when the text differs.
    void setText(const QString& text);

    // The person types at the end of the text, character by character: characters that are
    // refused, not allowed, or beyond MaxLength are dropped; nothing happens when read-only or
    // disabled. OnChange runs once per accepted character. Returns whether every character
    // was accepted.
    bool typeText(const QString& input);
    // The person pastes at the end: the accepted characters arrive as one change.
    bool pasteText(const QString& input);
    // The person replaces the whole text (select all, then type or paste).
    bool userReplaceText(const QString& input);
    // The person deletes the last character.
    bool userBackspace();

    int maxLength() const { return maxLength_; }
    void setMaxLength(int characters) { maxLength_ = characters; }
    const QString& refusedChars() const { return refusedChars_; }
    void setRefusedChars(const QString& chars) { refusedChars_ = chars; }
    const QString& allowedChars() const { return allowedChars_; }
    void setAllowedChars(const QString& chars) { allowedChars_ = chars; }
    bool passwordMask() const { return passwordMask_; }
    void setPasswordMask(bool mask);
    bool multiLine() const { return multiLine_; }

    // A value the edit holds apart from its text (a code behind a displayed name).
    const QString& data() const { return data_; }
    void setData(const QString& data) { data_ = data; }

    // Whether a typed character passes the character filters.
    virtual bool acceptsChar(QChar c) const;
    NotifyEvent OnChange;

protected:
    // Whether the text that a person's input would produce is acceptable as a whole.
    virtual bool acceptsText(const QString&) const { return true; }
    bool userMayEdit() const;
    bool multiLine_ = false;

private:
    QString accepted(const QString& input, bool* allAccepted) const;
    QString text_;
    QString refusedChars_;
    QString allowedChars_;
    QString data_;
    int maxLength_ = 0;
    bool passwordMask_ = false;
};

// Multi-line text; lines are separated by "\r\n".
class LXUI_EXPORT Memo : public Edit {
public:
    Memo(Container* parent, QString name) : Edit(parent, std::move(name)) { multiLine_ = true; }
    QStringList lines() const;
};

// An edit with a find button (e.g. a look-up, shortcut Alt+Down) and an accept button.
class LXUI_EXPORT ButtonEdit : public Edit {
public:
    using Edit::Edit;
    struct SideButton {
        bool visible = false;
        bool enabled = true;
        QString shortcut;
    };
    SideButton findButton;
    SideButton acceptButton;
    // The Enter key in the edit acts as the accept button (and goes no further).
    bool enterAccepts = false;
    void setFindButtonEnabled(bool enabled);
    void setAcceptButtonEnabled(bool enabled);
    // A person's click on a button: runs its handler when the button is visible and enabled
    // and the edit itself is showing and enabled (read-only does not block the buttons).
    bool clickFindButton();
    bool clickAcceptButton();
    NotifyEvent OnFindClick;
    NotifyEvent OnAcceptClick;
};

// An edit with a drop-down list of (code, text) entries: the edit shows the chosen entry's
// code (or its text when `showCode` is off) and may also be typed in. The list shows
// "code<separator>text".
class LXUI_EXPORT CodeSelect : public ButtonEdit {
public:
    using ButtonEdit::ButtonEdit;
    struct Entry {
        QString code;
        QString text;
    };
    void addEntry(const QString& code, const QString& text);
    // Empties the list and the edit.
    void clearEntries();
    const std::vector<Entry>& entries() const { return entries_; }
    int entryCount() const { return static_cast<int>(entries_.size()); }
    // The entry the edit's text names (by code, or by text when not showing codes); -1 if none.
    int entryIndex() const;
    // Shows an entry in the edit (OnChange runs when the text changes); -1 empties the edit.
    void setEntryIndex(int index);
    // What the drop-down list shows for an entry.
    QString entryCaption(int index) const;
    // The person picks an entry from the list.
    bool userChoose(int index);
    // Removes the edit's refused characters from the texts of the list. Codes stay as they are:
    // they name accounts and books to the server ("310100100000001-01-01").
    void removeRefusedCharsFromTexts();

    bool showCode = true;
    QString separator = QStringLiteral(" - ");
    int dropDownWidth = 0;
    int dropDownHeight = 0;

private:
    std::vector<Entry> entries_;
};

// A number edit: digits, one point and a leading minus (or the characters of an explicit
// allowed set); shown with its display format (",0.00") when not focused; may be blank.
class LXUI_EXPORT NumberEdit : public Edit {
public:
    using Edit::Edit;
    double value() const;
    void setValue(double value);
    bool isBlank() const;
    void setBlank() { setText(QString()); }
    // The text shown when the edit is not focused.
    QString displayText() const;
    // Blank, or a plain decimal number within the maximum: what value() reads faithfully.
    bool isNumber() const;
    bool withinMaximum() const;

    QString displayFormat = QStringLiteral(",0.00");
    double maxValue = 0; // 0: no maximum
    bool allowNegative = false;
    int decimals = 2; // places kept by setValue and accepted in typing; 0 = whole numbers

    bool acceptsChar(QChar c) const override;

protected:
    bool acceptsText(const QString& text) const override;
};

// A date edit; an empty edit holds the null date.
class LXUI_EXPORT DateEdit : public Control {
public:
    using Control::Control;
    bool isFocusKind() const override { return true; }
    bool isDataKind() const override { return true; }
    const QDate& date() const { return date_; }
    // OnChange runs when the date differs.
    void setDate(const QDate& date);
    void clear() { setDate(QDate()); }
    bool isEmpty() const { return date_.isNull(); }
    // The person picks a date (or clears it with a null date).
    bool userSetDate(const QDate& date);
    // The displayed text: the date in `displayFormat`, empty for the null date.
    QString text() const;
    QString displayFormat = QStringLiteral("yyyy-MM-dd");
    // The latest date a person may pick (null: no limit).
    QDate maxDate;
    NotifyEvent OnChange;

private:
    QDate date_;
};

// A drop-down list whose items carry a value beside their text. OnChange runs only on a
// person's choice; code that changes the selection calls the handler itself when it wants it.
class LXUI_EXPORT ComboBox : public Control {
public:
    using Control::Control;
    bool isFocusKind() const override { return true; }
    bool isDataKind() const override { return true; }
    struct Item {
        QString text;
        QString value;
    };
    void addItem(const QString& text, const QString& value = QString());
    void clearItems();
    void setItems(const std::vector<Item>& items);
    const std::vector<Item>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    QString itemText(int index) const;
    QString itemValue(int index) const;
    int indexOfText(const QString& text) const;
    int indexOfValue(const QString& value) const;

    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);
    // Text and value of the selected item; empty when nothing is selected.
    QString text() const { return itemText(itemIndex_); }
    QString value() const { return itemValue(itemIndex_); }

    // The person chooses an item.
    bool userSelect(int index);

    int dropDownCount = 8;
    int dropDownWidth = 0;
    NotifyEvent OnChange;

private:
    std::vector<Item> items_;
    int itemIndex_ = -1;
};

// Check box. OnClick runs whenever Checked changes, by code too.
class LXUI_EXPORT CheckBox : public Control {
public:
    using Control::Control;
    bool isFocusKind() const override { return true; }
    bool isDataKind() const override { return true; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    bool checked() const { return checked_; }
    virtual void setChecked(bool checked);
    // The person clicks: toggles when showing, enabled and not read-only.
    virtual bool click();
    NotifyEvent OnClick;

private:
    QString caption_;
    bool checked_ = false;
};

// A radio button; checking one unchecks the others of the same parent. OnClick on each change.
class LXUI_EXPORT RadioButton : public CheckBox {
public:
    using CheckBox::CheckBox;
    void setChecked(bool checked) override;
    bool click() override;
};

// A list whose items each own a record (any copyable value) and may carry a check box.
class LXUI_EXPORT ListBox : public Control {
public:
    using Control::Control;
    bool isFocusKind() const override { return true; }
    struct Item {
        QString text;
        std::any record;
        bool checked = false;
    };
    int addItem(const QString& text, std::any record = {});
    void deleteItem(int index);
    void clearItems();
    int count() const { return static_cast<int>(items_.size()); }
    const Item& item(int index) const { return items_.at(index); }
    QString itemText(int index) const { return items_.at(index).text; }
    void setItemText(int index, const QString& text);
    template <class T> T* record(int index) { return std::any_cast<T>(&items_.at(index).record); }
    bool itemChecked(int index) const { return items_.at(index).checked; }
    void setItemChecked(int index, bool checked);

    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index);
    bool userSelect(int index);
    bool userToggleCheck(int index);

    bool checkBoxes = false;
    NotifyEvent OnClick;      // the person selected an item
    NotifyEvent OnClickCheck; // the person ticked or unticked an item

private:
    std::vector<Item> items_;
    int itemIndex_ = -1;
};

class TabSheet;

// Page control with tab sheets; only the active sheet is showing.
class LXUI_EXPORT PageControl : public Container {
public:
    using Container::Container;
    TabSheet* addPage(const QString& name, const QString& caption);
    std::vector<TabSheet*> pages() const;
    TabSheet* activePage() const { return activePage_; }
    int activePageIndex() const;
    void setActivePage(TabSheet* page);
    void setActivePageIndex(int index);
    // The person clicks a tab: OnChange runs.
    bool userSelectPage(int index);
    NotifyEvent OnChange;

private:
    TabSheet* activePage_ = nullptr;
};

class LXUI_EXPORT TabSheet : public Container {
public:
    using Container::Container;
    PageControl* pageControl() const;
    bool tabVisible() const { return tabVisible_; }
    void setTabVisible(bool visible);

protected:
    bool selfVisible() const override;

private:
    bool tabVisible_ = true;
};

// One command of a toolbar or pop-up menu; a separator has no handler.
class LXUI_EXPORT ToolbarItem : public Component {
public:
    ToolbarItem(Form* owner, QString name, QString caption, bool separator);
    bool isSeparator() const { return separator_; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    QString shortcut;
    int imageIndex = -1;
    // Runs OnClick when visible and enabled (a person's click or a shortcut; code may trigger it
    // the same way). Returns whether it ran.
    bool click();
    NotifyEvent OnClick;

private:
    QString caption_;
    bool separator_;
    bool visible_ = true;
    bool enabled_ = true;
};

class LXUI_EXPORT Toolbar : public Control {
public:
    using Control::Control;
    ToolbarItem* addItem(const QString& name, const QString& caption, const QString& shortcut = QString());
    // An item placed before `before` (at the end when `before` is not an item of the toolbar).
    ToolbarItem* insertItem(const ToolbarItem* before, const QString& name, const QString& caption,
                            const QString& shortcut = QString());
    ToolbarItem* addSeparator(const QString& name);
    const std::vector<ToolbarItem*>& items() const { return items_; }
    void reserveItems(size_t count) { items_.reserve(count); }
    bool showCaptions = true;

private:
    std::vector<ToolbarItem*> items_;
};

class LXUI_EXPORT PopupMenu : public Component {
public:
    using Component::Component;
    ToolbarItem* addItem(const QString& name, const QString& caption, const QString& shortcut = QString());
    ToolbarItem* addSeparator(const QString& name);
    const std::vector<ToolbarItem*>& items() const { return items_; }

private:
    std::vector<ToolbarItem*> items_;
};

// Fires from the application's loop while enabled (or when a test says so).
class LXUI_EXPORT Timer : public Component {
public:
    using Component::Component;
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int milliseconds);
    // Runs OnTimer once when enabled.
    bool fire();
    NotifyEvent OnTimer;

private:
    bool enabled_ = false;
    int interval_ = 1000;
};

} // namespace lxui

#include "LxForm.h"
