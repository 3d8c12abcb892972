/*
 * Implements the behaviour of a tree of form controls, each reporting to its form and the form's
 * view. Setters store a value and report a Change to the view. User-action methods such as click,
 * typeText and userSelect first check that the control is showing and enabled (and usually not
 * read-only), then change state and fire events. Showing and enabled state are worked out by
 * walking up the parent chain, and a tab sheet counts as visible only while it is its page
 * control's active page. The form hears through controlHidden when a control is hidden, disabled
 * or loses its page. Toolbar and pop-up menu items share one helper that lists them and hands
 * ownership to the form.
 */
#include "LxControls.h"

#include <algorithm>
#include <cmath>

namespace lxui {

// ---- Component ----

Component::Component(Form* owner, QString name) : form_(owner), name_(std::move(name)) {}

Component::~Component() = default;

void Component::changed(Change what) {
    // The view is told only when both a form and a view exist, so controls built before a view is
    // attached change state silently.
    if (form_ && form_->view()) form_->view()->controlChanged(*this, what);
}

// ---- Control ----

Control::Control(Container* parent, QString name)
    : Component(parent ? parent->form() : nullptr, std::move(name)), parent_(parent) {
    // Each control takes its form from its parent and adds itself to the parent's child list, so
    // the parent must exist before the child.
    if (parent_) parent_->children_.push_back(this);
}

void Control::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    // Hiding tells the form before the view hears of the change.
    if (!visible && form()) form()->controlHidden(this);
    changed(Change::Visible);
}

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabling is reported to the form the same way as hiding.
    if (!enabled && form()) form()->controlHidden(this);
    changed(Change::Enabled);
}

void Control::setReadOnly(bool readOnly) {
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    changed(Change::ReadOnly);
}

bool Control::showing() const {
    // Uses the virtual selfVisible, so a tab sheet that is not the active page hides every control
    // beneath it.
    for (const Control* c = this; c; c = c->parent_)
        if (!c->selfVisible()) return false;
    return true;
}

bool Control::effectivelyEnabled() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

bool Control::canFocus() const {
    return isFocusKind() && showing() && effectivelyEnabled();
}

bool Control::focused() const {
    return form() && form()->activeControl() == this;
}

bool Control::setFocus() {
    // Refuses focus unless the control is a focus kind and every ancestor is visible and enabled.
    if (!canFocus() || !form()) return false;
    form()->focusChanged(this);
    return true;
}

void Control::revealPages() {
    // Walks outward, making every enclosing tab sheet the active page of its page control, so a
    // control inside nested pages becomes showing.
    for (Control* c = this; c; c = c->parent()) {
        if (auto* sheet = dynamic_cast<TabSheet*>(c)) {
            if (PageControl* pages = sheet->pageControl()) pages->setActivePage(sheet);
        }
    }
}

void Control::setBounds(int left, int top, int width, int height) {
    bounds_ = {left, top, width, height};
    changed(Change::Bounds);
}

void Control::setAlign(Align align) {
    align_ = align;
    changed(Change::Bounds);
}

void Control::setPopupMenu(PopupMenu* menu) {
    popupMenu_ = menu;
    changed(Change::Style);
}

// ---- Container and simple controls ----

Container::Container(Container* parent, QString name) : Control(parent, std::move(name)) {}

void Container::setCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    changed(Change::Caption);
}

void Label::setCaption(const QString& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    changed(Change::Caption);
}

bool LinkLabel::click() {
    if (!showing() || !effectivelyEnabled()) return false;
    fire(OnClick, this);
    return true;
}

void Button::setCaption(const QString& caption) {
    // Unlike Label::setCaption, there is no equality check, so the view is notified even when the
    // caption is the same.
    caption_ = caption;
    changed(Change::Caption);
}

bool Button::click() {
    if (!showing() || !effectivelyEnabled()) return false;
    // The form is read before OnClick runs and used afterwards to set the modal result. An mrNone
    // button sets none.
    Form* owner = form();
    fire(OnClick, this);
    if (modalResult != mrNone && owner) owner->setModalResult(modalResult);
    return true;
}

// ---- Edit ----

void Edit::setText(const QString& text) {
    // Because of the equality check, OnChange fires only on a real change, and always after the
    // view is told.
    if (text_ == text) return;
    text_ = text;
    changed(Change::Text);
    fire(OnChange, this);
}

bool Edit::acceptsChar(QChar c) const {
    // Line breaks are refused unless the edit is multi-line. Refused characters win over allowed
    // ones, and an empty allowed set means any character is allowed.
    if (!multiLine_ && (c == '\r' || c == '\n')) return false;
    if (refusedChars_.contains(c)) return false;
    if (!allowedChars_.isEmpty() && !allowedChars_.contains(c)) return false;
    return true;
}

bool Edit::userMayEdit() const {
    return !readOnly() && showing() && effectivelyEnabled();
}

QString Edit::accepted(const QString& input, bool* allAccepted) const {
    // Builds on the current text, one character at a time. A surrogate pair counts as one piece,
    // and only its high half is checked with acceptsChar. A refused piece is skipped but later
    // pieces are still tried. For example, with maxLength 3, text "ab" and input "cd", the result
    // is "abc" and allAccepted becomes false.
    QString result = text_;
    *allAccepted = true;
    for (qsizetype i = 0; i < input.size(); ++i) {
        QString piece(input[i]);
        if (input[i].isHighSurrogate() && i + 1 < input.size()) piece += input[++i];
        const bool fits = maxLength_ <= 0 || charCount(result) + 1 <= maxLength_;
        if (fits && acceptsChar(piece[0]) && acceptsText(result + piece))
            result += piece;
        else
            *allAccepted = false;
    }
    return result;
}

bool Edit::typeText(const QString& input) {
    if (!userMayEdit()) return false;
    bool all = true;
    // Each character goes through accepted on its own and is stored at once, so OnChange fires
    // once per accepted character.
    for (qsizetype i = 0; i < input.size(); ++i) {
        QString piece(input[i]);
        if (input[i].isHighSurrogate() && i + 1 < input.size()) piece += input[++i];
        bool ok = false;
        QString next = accepted(piece, &ok);
        if (ok)
            setText(next);
        else
            all = false;
    }
    return all;
}

bool Edit::pasteText(const QString& input) {
    if (!userMayEdit()) return false;
    bool all = false;
    // The whole input is filtered in one pass, and whatever part was accepted is stored even when
    // the return value is false.
    setText(accepted(input, &all));
    return all;
}

bool Edit::userReplaceText(const QString& input) {
    if (!userMayEdit()) return false;
    const QString old = text_;
    // text_ is changed directly here, so the view hears nothing. It is restored before setText, so
    // OnChange fires only if the result differs from the old text.
    text_.clear(); // the whole text is replaced: filters apply to the new text alone
    bool all = false;
    QString next = accepted(input, &all);
    text_ = old;
    setText(next);
    return all;
}

bool Edit::userBackspace() {
    if (!userMayEdit() || text_.isEmpty()) return false;
    qsizetype cut = 1;
    // A trailing surrogate pair is removed as one character.
    if (text_.size() >= 2 && text_.back().isLowSurrogate() && text_[text_.size() - 2].isHighSurrogate())
        cut = 2;
    setText(text_.left(text_.size() - cut));
    return true;
}

void Edit::setPasswordMask(bool mask) {
    passwordMask_ = mask;
    changed(Change::Style);
}

QStringList Memo::lines() const {
    QString normalised = text();
    // Only CRLF and LF split lines. An empty text gives one empty line, and a trailing newline
    // gives a trailing empty line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return normalised.split(QLatin1Char('\n'));
}

// ---- ButtonEdit ----

void ButtonEdit::setFindButtonEnabled(bool enabled) {
    // No equality check here, so the view is notified even when nothing changes.
    findButton.enabled = enabled;
    changed(Change::Enabled);
}

void ButtonEdit::setAcceptButtonEnabled(bool enabled) {
    acceptButton.enabled = enabled;
    changed(Change::Enabled);
}

bool ButtonEdit::clickFindButton() {
    // The sub-button must be visible and enabled, and so must the control and its ancestors.
    // Read-only state is not checked.
    if (!findButton.visible || !findButton.enabled || !showing() || !effectivelyEnabled()) return false;
    fire(OnFindClick, this);
    return true;
}

bool ButtonEdit::clickAcceptButton() {
    if (!acceptButton.visible || !acceptButton.enabled || !showing() || !effectivelyEnabled()) return false;
    fire(OnAcceptClick, this);
    return true;
}

// ---- CodeSelect ----

void CodeSelect::addEntry(const QString& code, const QString& text) {
    entries_.push_back({code, text});
    changed(Change::Items);
}

void CodeSelect::clearEntries() {
    entries_.clear();
    changed(Change::Items);
    // Clearing the entries also clears the text, after the Items notification.
    setText(QString());
}

int CodeSelect::entryIndex() const {
    // Compares the trimmed text with each entry's code or its text, depending on showCode. The
    // first match wins when there are duplicates, and a blank text gives -1.
    const QString current = trimmed(text());
    if (current.isEmpty()) return -1;
    for (int i = 0; i < entryCount(); ++i)
        if ((showCode ? entries_[i].code : entries_[i].text) == current) return i;
    return -1;
}

void CodeSelect::setEntryIndex(int index) {
    if (index < 0 || index >= entryCount()) {
        // An out-of-range index, including -1, clears the text.
        setText(QString());
        return;
    }
    setText(showCode ? entries_[index].code : entries_[index].text);
}

QString CodeSelect::entryCaption(int index) const {
    // at() throws for an index out of range. An entry without text shows its code alone, otherwise
    // code, separator and text, as in "A1" + " - " + "Apples".
    const Entry& entry = entries_.at(index);
    return entry.text.isEmpty() ? entry.code : entry.code + separator + entry.text;
}

bool CodeSelect::userChoose(int index) {
    if (readOnly() || !showing() || !effectivelyEnabled() || index < 0 || index >= entryCount()) return false;
    setEntryIndex(index);
    return true;
}

void CodeSelect::removeRefusedCharsFromTexts() {
    // Only the entry texts are stripped. The codes keep any refused characters.
    for (Entry& entry : entries_)
        for (QChar c : refusedChars())
            entry.text.remove(c);
    changed(Change::Items);
}

// ---- NumberEdit ----

double NumberEdit::value() const {
    // A blank or unparsable text reads as 0.
    return parseNumber(text()).value_or(0.0);
}

void NumberEdit::setValue(double value) {
    // A negative decimals value is treated as 0 decimal places.
    setText(QString::fromStdString(roundDecimal(shortestDecimal(value), std::max(decimals, 0))));
}

bool NumberEdit::isBlank() const {
    return trimmed(text()).isEmpty();
}

QString NumberEdit::displayText() const {
    if (isBlank()) return QString();
    return formatFloat(displayFormat, value());
}

bool NumberEdit::isNumber() const {
    // A blank text counts as a valid number.
    return isBlank() || parseNumber(text()).has_value();
}

bool NumberEdit::withinMaximum() const {
    const auto parsed = parseNumber(text());
    // Compares the absolute value with maxValue, so with maxValue 100 the value -150 fails. A
    // maxValue of 0 or less means no limit, and unparsable text passes.
    return !parsed || maxValue <= 0 || std::fabs(*parsed) <= maxValue;
}

bool NumberEdit::acceptsChar(QChar c) const {
    if (c == QLatin1Char('e') || c == QLatin1Char('E')) return false; // amounts take no exponent
    if (!allowedChars().isEmpty()) return Edit::acceptsChar(c);       // an explicit set replaces the default
    if (c.isDigit()) return Edit::acceptsChar(c);
    if (c == '.') return decimals > 0 && Edit::acceptsChar(c);
    if (c == '-') return allowNegative && Edit::acceptsChar(c);
    return false;
}

bool NumberEdit::acceptsText(const QString& text) const {
    if (!allowedChars().isEmpty()) {
        // With an explicit character set only the maximum is checked on typing.
        auto v = parseNumber(text);
        // Here the signed value is compared, so a negative number never exceeds the maximum.
        return maxValue <= 0 || !v || *v <= maxValue;
    }
    // A minus sign found at any position from 1 onward is refused, so only a leading one is
    // allowed.
    if (text.indexOf(QLatin1Char('-'), 1) > 0) return false;
    if (text.count(QLatin1Char('.')) > 1) return false;
    // Limits the digits after the dot. With decimals 2, "1.234" has its dot at index 1, giving 5 −
    // 1 − 1 = 3 digits, so it is refused.
    if (qsizetype dot = text.indexOf(QLatin1Char('.')); dot >= 0 && text.size() - dot - 1 > decimals)
        return false;
    if (maxValue > 0) {
        if (auto v = parseNumber(text); v && *v > maxValue) return false;
    }
    return true;
}

// ---- DateEdit ----

void DateEdit::setDate(const QDate& date) {
    // Invalid dates are stored as a null date, so setting any invalid date clears the edit.
    const QDate next = date.isValid() ? date : QDate();
    if (next == date_) return;
    date_ = next;
    changed(Change::Text);
    fire(OnChange, this);
}

bool DateEdit::userSetDate(const QDate& date) {
    if (readOnly() || !showing() || !effectivelyEnabled()) return false;
    // The maximum is checked only when both dates are valid, so clearing is always allowed.
    if (date.isValid() && maxDate.isValid() && date > maxDate) return false;
    setDate(date);
    return true;
}

QString DateEdit::text() const {
    // A null date shows as empty text.
    return date_.isNull() ? QString() : date_.toString(displayFormat);
}

// ---- ComboBox ----

void ComboBox::addItem(const QString& text, const QString& value) {
    items_.push_back({text, value});
    changed(Change::Items);
}

void ComboBox::clearItems() {
    items_.clear();
    // Replacing or clearing the items always drops the selection to -1.
    itemIndex_ = -1;
    changed(Change::Items);
}

void ComboBox::setItems(const std::vector<Item>& items) {
    items_ = items;
    itemIndex_ = -1;
    changed(Change::Items);
}

QString ComboBox::itemText(int index) const {
    // An index out of range gives an empty string instead of failing.
    return index >= 0 && index < count() ? items_[index].text : QString();
}

QString ComboBox::itemValue(int index) const {
    return index >= 0 && index < count() ? items_[index].value : QString();
}

int ComboBox::indexOfText(const QString& text) const {
    for (int i = 0; i < count(); ++i)
        if (items_[i].text == text) return i;
    return -1;
}

int ComboBox::indexOfValue(const QString& value) const {
    for (int i = 0; i < count(); ++i)
        if (items_[i].value == value) return i;
    return -1;
}

void ComboBox::setItemIndex(int index) {
    // Any out-of-range index becomes -1, meaning no selection. Program changes fire no OnChange.
    if (index < -1 || index >= count()) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    changed(Change::Selection);
}

bool ComboBox::userSelect(int index) {
    if (readOnly() || !showing() || !effectivelyEnabled() || index < 0 || index >= count()) return false;
    // Picking the item that is already selected succeeds without firing OnChange.
    if (index == itemIndex_) return true;
    setItemIndex(index);
    fire(OnChange, this);
    return true;
}

// ---- CheckBox, RadioButton ----

void CheckBox::setCaption(const QString& caption) {
    caption_ = caption;
    changed(Change::Caption);
}

void CheckBox::setChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    changed(Change::Checked);
    // OnClick also fires for changes made by the program, not only for user clicks.
    fire(OnClick, this);
}

bool CheckBox::click() {
    if (readOnly() || !showing() || !effectivelyEnabled()) return false;
    setChecked(!checked());
    return true;
}

void RadioButton::setChecked(bool checked) {
    if (checked && parent()) {
        // Sibling radio buttons under the same parent are unchecked through the qualified CheckBox
        // call, which does not re-enter this method. Each sibling that was checked fires its own
        // OnClick before this one does.
        for (Control* sibling : parent()->children())
            if (auto* radio = dynamic_cast<RadioButton*>(sibling); radio && radio != this)
                radio->CheckBox::setChecked(false);
    }
    CheckBox::setChecked(checked);
}

bool RadioButton::click() {
    if (readOnly() || !showing() || !effectivelyEnabled()) return false;
    // Clicking a radio button only ever checks it and never unchecks it.
    setChecked(true);
    return true;
}

// ---- ListBox ----

int ListBox::addItem(const QString& text, std::any record) {
    items_.push_back({text, std::move(record), false});
    changed(Change::Items);
    // Returns the index of the new item, which is always the last.
    return count() - 1;
}

void ListBox::deleteItem(int index) {
    // The index is not bounds-checked. Afterwards the selection is pulled back to the last item if
    // it now points past the end, or to -1 when the list is empty.
    items_.erase(items_.begin() + index);
    if (itemIndex_ >= count()) itemIndex_ = count() - 1;
    changed(Change::Items);
}

void ListBox::clearItems() {
    items_.clear();
    itemIndex_ = -1;
    changed(Change::Items);
}

void ListBox::setItemText(int index, const QString& text) {
    // at() throws std::out_of_range for a bad index.
    items_.at(index).text = text;
    changed(Change::Items);
}

void ListBox::setItemChecked(int index, bool checked) {
    items_.at(index).checked = checked;
    changed(Change::Items);
}

void ListBox::setItemIndex(int index) {
    if (index < -1 || index >= count()) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    changed(Change::Selection);
}

bool ListBox::userSelect(int index) {
    // Read-only is not checked here. OnClick fires even when the same item is picked again.
    if (!showing() || !effectivelyEnabled() || index < 0 || index >= count()) return false;
    setItemIndex(index);
    fire(OnClick, this);
    return true;
}

bool ListBox::userToggleCheck(int index) {
    // Needs checkBoxes to be enabled, and refuses the toggle when the control is read-only.
    if (!checkBoxes || readOnly() || !showing() || !effectivelyEnabled() || index < 0 || index >= count())
        return false;
    setItemChecked(index, !items_[index].checked);
    fire(OnClickCheck, this);
    return true;
}

// ---- PageControl, TabSheet ----

TabSheet* PageControl::addPage(const QString& name, const QString& caption) {
    TabSheet* page = add<TabSheet>(name);
    page->setCaption(caption);
    // The first page added becomes active without a Selection notification. Later pages leave the
    // active page alone.
    if (!activePage_) activePage_ = page;
    return page;
}

std::vector<TabSheet*> PageControl::pages() const {
    std::vector<TabSheet*> result;
    // Pages are listed in child order, and children that are not tab sheets are skipped.
    for (Control* child : children())
        if (auto* page = dynamic_cast<TabSheet*>(child)) result.push_back(page);
    return result;
}

int PageControl::activePageIndex() const {
    auto all = pages();
    auto it = std::find(all.begin(), all.end(), activePage_);
    // Gives -1 when there is no active page or it is not one of the children.
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

void PageControl::setActivePage(TabSheet* page) {
    if (page == activePage_) return;
    TabSheet* old = activePage_;
    activePage_ = page;
    // The page being left is reported hidden before the view hears of the change. A null page is
    // allowed and leaves no page active.
    if (old && form()) form()->controlHidden(old);
    changed(Change::Selection);
}

void PageControl::setActivePageIndex(int index) {
    auto all = pages();
    // An out-of-range index sets no active page.
    setActivePage(index >= 0 && index < static_cast<int>(all.size()) ? all[index] : nullptr);
}

bool PageControl::userSelectPage(int index) {
    auto all = pages();
    if (!showing() || !effectivelyEnabled() || index < 0 || index >= static_cast<int>(all.size()))
        return false;
    // Re-selecting the active page succeeds without firing OnChange.
    if (all[index] == activePage_) return true;
    setActivePage(all[index]);
    fire(OnChange, this);
    return true;
}

PageControl* TabSheet::pageControl() const {
    return dynamic_cast<PageControl*>(parent());
}

bool TabSheet::selfVisible() const {
    const PageControl* pages = pageControl();
    // A sheet is visible only if it is visible itself, its tab is visible and, when its parent is
    // a page control, it is the active page.
    return visible() && tabVisible_ && (!pages || pages->activePage() == this);
}

void TabSheet::setTabVisible(bool visible) {
    if (tabVisible_ == visible) return;
    tabVisible_ = visible;
    if (!visible && form()) form()->controlHidden(this);
    changed(Change::Visible);
}

// ---- Toolbar items, toolbars, pop-up menus, timers ----

ToolbarItem::ToolbarItem(Form* owner, QString name, QString caption, bool separator)
    : Component(owner, std::move(name)), caption_(std::move(caption)), separator_(separator) {}

void ToolbarItem::setCaption(const QString& caption) {
    caption_ = caption;
    changed(Change::Caption);
}

void ToolbarItem::setVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    changed(Change::Visible);
}

void ToolbarItem::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    changed(Change::Enabled);
}

bool ToolbarItem::click() {
    // Separators, hidden items and disabled items cannot be clicked.
    if (separator_ || !visible_ || !enabled_) return false;
    fire(OnClick, this);
    return true;
}

namespace {
// Creates an item and puts it in its container's list before the form (and its view) hears of it.
ToolbarItem* newItem(Form* form, std::vector<ToolbarItem*>& items, const QString& name,
                     const QString& caption, const QString& shortcut, bool separator,
                     const ToolbarItem* before = nullptr) {
    // The item is put in the list before it is adopted, so the form and its view see it already in
    // place. std::find returns end when before is null or not in the list, so the item is
    // appended.
    auto item = std::make_unique<ToolbarItem>(form, name, caption, separator);
    item->shortcut = shortcut;
    items.insert(std::find(items.begin(), items.end(), before), item.get());
    return static_cast<ToolbarItem*>(Form::adoptComponent(*form, std::move(item)));
}
} // namespace

ToolbarItem* Toolbar::addItem(const QString& name, const QString& caption, const QString& shortcut) {
    return newItem(form(), items_, name, caption, shortcut, false);
}

ToolbarItem* Toolbar::insertItem(const ToolbarItem* before, const QString& name, const QString& caption,
                                 const QString& shortcut) {
    return newItem(form(), items_, name, caption, shortcut, false, before);
}

ToolbarItem* Toolbar::addSeparator(const QString& name) {
    return newItem(form(), items_, name, QString(), QString(), true);
}

ToolbarItem* PopupMenu::addItem(const QString& name, const QString& caption, const QString& shortcut) {
    return newItem(form(), items_, name, caption, shortcut, false);
}

ToolbarItem* PopupMenu::addSeparator(const QString& name) {
    return newItem(form(), items_, name, QString(), QString(), true);
}

void Timer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    changed(Change::Enabled);
}

void Timer::setInterval(int milliseconds) {
    // No equality check, so the view is notified on every call.
    interval_ = milliseconds;
    changed(Change::Style);
}

bool Timer::fire() {
    // A disabled timer fires no OnTimer and returns false.
    if (!enabled_) return false;
    Component::fire(OnTimer, this);
    return true;
}

} // namespace lxui
