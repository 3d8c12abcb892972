/*
 * Implements the widgets the renderer needs that Qt has no ready equivalent for. AlignLayout owns
 * its layout items and reads each child's align and bounds from its control on every size query
 * and geometry pass, so a changed control takes effect at the next relayout. DateEditWidget keeps
 * the shown date and format, creates its calendar pop-up on first use, and reports each pick or
 * valid typed date through onUserDate. Its own date changes only through showDate. LinkLabelWidget
 * turns left clicks and Enter, Return or Space into onClick.
 */
#include "LxQtWidgets.h"

#include <QApplication>

#include "LxText.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lxqt {

// ---- AlignLayout ----

AlignLayout::AlignLayout(QWidget* parent) : QLayout(parent) {
    // No margins or spacing, so unaligned children sit exactly at their bounds relative to the
    // container's origin.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// Deletes every item still held; items removed through takeAt belong to the caller.
AlignLayout::~AlignLayout() {
    for (Entry& entry : entries_)
        delete entry.item;
}

// addChildWidget puts the widget under the layout's parent widget, and invalidate makes Qt
// recompute sizes and geometry.
void AlignLayout::addControl(QWidget* widget, const lxui::Control* control) {
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget), control});
    invalidate();
}

// Items added by Qt rather than through addControl have no control, so they are unaligned, placed
// at (0,0) with their size hint.
void AlignLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, nullptr});
}

int AlignLayout::count() const {
    return static_cast<int>(entries_.size());
}

QLayoutItem* AlignLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? entries_[index].item : nullptr;
}

// Removes the item without deleting it, as QLayout requires of takeAt.
QLayoutItem* AlignLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = entries_[index].item;
    entries_.erase(entries_.begin() + index);
    return item;
}

// A bounds width or height of zero or less falls back to the size hint, and labels never shrink
// below their hint width: bounds 0×21 with hint 75×19 give 75×21.
QSize AlignLayout::preferred(const Entry& entry) const {
    const QSize hint = entry.item->sizeHint();
    if (!entry.control) return hint;
    const lxui::Rect& b = entry.control->bounds();
    int width = b.width > 0 ? b.width : hint.width();
    const int height = b.height > 0 ? b.height : hint.height();
    // Labels size themselves to their text, as they do on screen.
    if (dynamic_cast<const lxui::Label*>(entry.control)) width = std::max(width, hint.width());
    return {width, height};
}

// Top and bottom strips stack their heights, left and right strips add their widths beside the
// client, and unaligned children count by their far edge. Example: a 30-high top bar 200 wide, a
// 100-wide left panel 50 high and a 300×200 client give 400×230.
QSize AlignLayout::sizeHint() const {
    int absoluteWidth = 0, absoluteHeight = 0;
    int stripHeight = 0, stripWidth = 0, widest = 0, tallest = 0;
    QSize client;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const QSize size = preferred(entry);
        const lxui::Align align = entry.control ? entry.control->align() : lxui::Align::None;
        switch (align) {
        case lxui::Align::Top:
        case lxui::Align::Bottom:
            stripHeight += size.height();
            widest = std::max(widest, size.width());
            break;
        case lxui::Align::Left:
        case lxui::Align::Right:
            stripWidth += size.width();
            tallest = std::max(tallest, size.height());
            break;
        case lxui::Align::Client:
            // With several client entries, the last one seen sets the hint.
            client = size;
            break;
        case lxui::Align::None: {
            const lxui::Rect b = entry.control ? entry.control->bounds() : lxui::Rect{};
            absoluteWidth = std::max(absoluteWidth, b.left + size.width());
            absoluteHeight = std::max(absoluteHeight, b.top + size.height());
            break;
        }
        }
    }
    const QMargins m = contentsMargins();
    const int width = std::max({absoluteWidth, widest, stripWidth + client.width()});
    const int height = std::max(absoluteHeight, stripHeight + std::max(tallest, client.height()));
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

// What must stay visible: the strips and placed controls at their size, the client part at a
// small size (a dock area smaller than this scrolls).
QSize AlignLayout::minimumSize() const {
    constexpr int kClientMinimum = 80;
    int absoluteWidth = 0, absoluteHeight = 0;
    int stripHeight = 0, stripWidth = 0;
    bool client = false;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const lxui::Align align = entry.control ? entry.control->align() : lxui::Align::None;
        const QSize size = preferred(entry);
        if (align == lxui::Align::Top || align == lxui::Align::Bottom) {
            stripHeight += size.height();
        } else if (align == lxui::Align::Left || align == lxui::Align::Right) {
            stripWidth += size.width();
        } else if (align == lxui::Align::Client) {
            client = true;
        } else {
            const lxui::Rect b = entry.control ? entry.control->bounds() : lxui::Rect{};
            absoluteWidth = std::max(absoluteWidth, b.left + size.width());
            absoluteHeight = std::max(absoluteHeight, b.top + size.height());
        }
    }
    // Only the client gets the fixed minimum; side-strip heights and top or bottom strip widths
    // are not counted.
    const int clientSize = client ? kClientMinimum : 0;
    const QMargins m = contentsMargins();
    return QSize(std::max(absoluteWidth, stripWidth + clientSize) + m.left() + m.right(),
                 std::max(absoluteHeight, stripHeight + clientSize) + m.top() + m.bottom());
}

// Groups entries by align into six slots indexed by the enum's value. Then the tops, bottoms,
// lefts and rights each cut their strip from the free rectangle in that order, so top and bottom
// strips span the full width and side strips only the height left between them. Every client entry
// gets the same remaining rectangle. Unaligned entries go to their bounds at preferred size,
// unclipped.
void AlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect free = contentsRect();
    std::vector<const Entry*> byAlign[6];
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const lxui::Align align = entry.control ? entry.control->align() : lxui::Align::None;
        byAlign[static_cast<int>(align)].push_back(&entry);
    }
    auto bounds = [](const Entry* e) { return e->control ? e->control->bounds() : lxui::Rect{}; };
    // Within one alignment, the strip nearest the edge is the one placed nearest it.
    auto& tops = byAlign[static_cast<int>(lxui::Align::Top)];
    // Stable sorts keep insertion order for equal bounds. Bottoms sort by bottom edge descending,
    // so the lowest-placed one is laid at the very bottom first.
    std::stable_sort(tops.begin(), tops.end(), [&](auto a, auto b) { return bounds(a).top < bounds(b).top; });
    auto& bottoms = byAlign[static_cast<int>(lxui::Align::Bottom)];
    std::stable_sort(bottoms.begin(), bottoms.end(), [&](auto a, auto b) {
        return bounds(a).top + bounds(a).height > bounds(b).top + bounds(b).height;
    });
    auto& lefts = byAlign[static_cast<int>(lxui::Align::Left)];
    std::stable_sort(lefts.begin(), lefts.end(),
                     [&](auto a, auto b) { return bounds(a).left < bounds(b).left; });
    auto& rights = byAlign[static_cast<int>(lxui::Align::Right)];
    std::stable_sort(rights.begin(), rights.end(), [&](auto a, auto b) {
        return bounds(a).left + bounds(a).width > bounds(b).left + bounds(b).width;
    });

    auto place = [](const Entry* entry, const QRect& r) {
        if (QWidget* w = entry->item->widget())
            w->setGeometry(r);
        else
            entry->item->setGeometry(r);
    };
    for (const Entry* e : tops) {
        // The strip is clamped to what is left and never goes negative, so once the free space
        // runs out, later strips get zero size.
        const int h = std::min(preferred(*e).height(), std::max(0, free.height()));
        place(e, QRect(free.left(), free.top(), free.width(), h));
        free.setTop(free.top() + h);
    }
    for (const Entry* e : bottoms) {
        const int h = std::min(preferred(*e).height(), std::max(0, free.height()));
        // QRect::bottom() is top + height - 1, hence the +1.
        place(e, QRect(free.left(), free.bottom() + 1 - h, free.width(), h));
        free.setBottom(free.bottom() - h);
    }
    for (const Entry* e : lefts) {
        const int w = std::min(preferred(*e).width(), std::max(0, free.width()));
        place(e, QRect(free.left(), free.top(), w, free.height()));
        free.setLeft(free.left() + w);
    }
    for (const Entry* e : rights) {
        const int w = std::min(preferred(*e).width(), std::max(0, free.width()));
        place(e, QRect(free.right() + 1 - w, free.top(), w, free.height()));
        free.setRight(free.right() - w);
    }
    for (const Entry* e : byAlign[static_cast<int>(lxui::Align::Client)])
        place(e, free);
    // Placed last and never clipped to the free rectangle, so they may overlap the aligned strips.
    for (const Entry* e : byAlign[static_cast<int>(lxui::Align::None)]) {
        const lxui::Rect b = bounds(e);
        place(e, QRect(QPoint(b.left, b.top), preferred(*e)));
    }
}

// ---- DateEditWidget ----

DateEditWidget::DateEditWidget(QWidget* parent) : QFrame(parent) {
    line_ = new QLineEdit(this);
    line_->setPlaceholderText(QString());
    button_ = new QToolButton(this);
    button_->setArrowType(Qt::DownArrow);
    // The button takes no focus, so clicking it leaves focus in the line edit; the focus proxy
    // sends focus given to the frame to the text as well.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(QStringLiteral("选择日期"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(line_, 1);
    layout->addWidget(button_);
    setFocusProxy(line_);
    connect(button_, &QToolButton::clicked, this, [this] { openCalendar(); });
    // editingFinished fires on Enter or on losing focus, and typedText decides whether anything
    // changed.
    connect(line_, &QLineEdit::editingFinished, this, [this] { typedText(); });
}

// Created on the first call and reused. As a Qt::Popup it closes when the person clicks outside
// it. Today picks the current date, clear picks the null date, set picks the calendar's selection,
// and activating a day by double-click or Enter picks that day.
QFrame* DateEditWidget::popup() {
    if (popup_) return popup_;
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("calendarPopup"));
    popup_->setFrameShape(QFrame::StyledPanel);
    calendar_ = new QCalendarWidget(popup_);
    calendar_->setGridVisible(true);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* today = new QPushButton(QStringLiteral("今天"), popup_);
    auto* clear = new QPushButton(QStringLiteral("清除"), popup_);
    auto* set = new QPushButton(QStringLiteral("设置"), popup_);
    today->setObjectName(QStringLiteral("btnToday"));
    clear->setObjectName(QStringLiteral("btnClear"));
    set->setObjectName(QStringLiteral("btnSet"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(today);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(set);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(calendar_);
    layout->addLayout(buttons);
    connect(today, &QPushButton::clicked, this, [this] { pick(QDate::currentDate()); });
    connect(clear, &QPushButton::clicked, this, [this] { pick(QDate()); });
    connect(set, &QPushButton::clicked, this, [this] { pick(calendar_->selectedDate()); });
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate date) { pick(date); });
    return popup_;
}

QCalendarWidget* DateEditWidget::calendar() {
    // Makes sure the pop-up, and with it calendar_, exists before returning it.
    popup();
    return calendar_;
}

// Does nothing for read-only or disabled edits. It preselects the shown date, or today when that
// is invalid, and places the pop-up just below the edit's bottom-left corner in screen
// coordinates.
void DateEditWidget::openCalendar() {
    if (readOnly_ || !isEnabled()) return;
    QFrame* frame = popup();
    calendar_->setSelectedDate(date_.isValid() ? date_ : QDate::currentDate());
    frame->adjustSize();
    frame->move(mapToGlobal(QPoint(0, height())));
    frame->show();
    calendar_->setFocus();
}

// Hides the pop-up, hands over the date (null for clear) and returns focus to the text; date_ is
// left to showDate.
void DateEditWidget::pick(const QDate& date) {
    if (popup_) popup_->hide();
    if (onUserDate) onUserDate(date);
    line_->setFocus();
}

// Ignored when read-only, and when the trimmed text equals what showDate displayed, so leaving the
// field unchanged reports nothing. An empty field reports the null date. Other text is parsed with
// the edit's format, then by lxui::parseDate. If neither gives a valid date, the shown text is
// restored and nothing is reported.
void DateEditWidget::typedText() {
    if (readOnly_) return;
    const QString text = lxui::trimmed(line_->text());
    const QString shown = date_.isNull() ? QString() : date_.toString(format_);
    if (text == shown) return;
    QDate date;
    if (!text.isEmpty()) {
        date = QDate::fromString(text, format_);
        if (!date.isValid()) date = lxui::parseDate(text);
        if (!date.isValid()) {
            line_->setText(shown); // not a date: the old one stays
            return;
        }
    }
    if (onUserDate) onUserDate(date);
}

// date_ is the reference typedText compares against. An empty format falls back to yyyy-MM-dd, and
// the text is written only when it differs, so a repeated call leaves the line edit untouched.
void DateEditWidget::showDate(const QDate& date, const QString& format) {
    date_ = date;
    format_ = format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : format;
    const QString text = date.isNull() ? QString() : date.toString(format_);
    if (line_->text() != text) line_->setText(text);
}

// Takes the colour from the application palette for the widget's class rather than the widget's
// own palette, so switching back restores the platform base. The palette is set only when it
// changes.
void showReadOnlyLook(QWidget* input, bool readOnly) {
    const QPalette platform = QApplication::palette(input);
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, platform.color(readOnly ? QPalette::Window : QPalette::Base));
    if (palette != input->palette()) input->setPalette(palette);
}

void DateEditWidget::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    line_->setReadOnly(readOnly);
    showReadOnlyLook(line_, readOnly);
    // The drop button is disabled too, and openCalendar checks readOnly_ again for calls from
    // code.
    button_->setEnabled(!readOnly);
}

// ---- LinkLabelWidget ----

LinkLabelWidget::LinkLabelWidget(QWidget* parent) : QLabel(parent) {
    // Plain text, so markup in the caption shows literally; tab focus lets the keyboard reach the
    // label for keyPressEvent.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xee));
    setPalette(blue);
}

// The base handler runs first. onClick fires only when the left button is released inside the
// label, so dragging out before release cancels the click.
void LinkLabelWidget::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

// Enter, Return and Space call onClick and consume the key; other keys, or any key when onClick is
// unset, go to QLabel.
void LinkLabelWidget::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onClick) {
        onClick();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace lxqt
