#pragma once
// The widgets the renderer builds that Qt has no ready equivalent for: the align layout of
// panels, the date edit with its calendar pop-up and the link label.

#include "LxQtUi_export.h"

#include "LxControls.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <functional>

class QLineEdit;
class QToolButton;
class QCalendarWidget;

namespace lxqt {

// Read-only inputs take the platform's read-only look: the window colour as background, so a
// field that cannot be typed into does not look like one that can.
LXQTUI_EXPORT void showReadOnlyLook(QWidget* input, bool readOnly);

// Lays out a container's children the way the control set places them: aligned children take
// the top, bottom, left and right strips of what is left, in that order, then one child fills
// the rest (client); children without align sit at their bounds (relative to the container's
// own origin). A zero width or height means the widget's preferred size.
class LXQTUI_EXPORT AlignLayout : public QLayout {
public:
    explicit AlignLayout(QWidget* parent = nullptr);
    ~AlignLayout() override;

    void addControl(QWidget* widget, const lxui::Control* control);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        const lxui::Control* control;
    };
    QSize preferred(const Entry& entry) const;
    std::vector<Entry> entries_;
};

// A date edit: a line edit showing the date in the edit's format (empty for the null date), a
// drop-down button and a calendar pop-up with the "今天", "清除" and "设置" buttons. What the
// person picks or types is handed to `onUserDate`.
class LXQTUI_EXPORT DateEditWidget : public QFrame {
public:
    explicit DateEditWidget(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return line_; }
    QToolButton* dropButton() const { return button_; }
    // The calendar pop-up (created on first use).
    QFrame* popup();
    QCalendarWidget* calendar();

    void showDate(const QDate& date, const QString& format);
    void setReadOnly(bool readOnly);
    void openCalendar();

    std::function<void(const QDate&)> onUserDate;

private:
    void typedText();
    void pick(const QDate& date);
    QLineEdit* line_;
    QToolButton* button_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QDate date_;
    QString format_ = QStringLiteral("yyyy-MM-dd");
    bool readOnly_ = false;
};

// A link: blue underlined text with a hand cursor; a left click calls `onClick`.
class LXQTUI_EXPORT LinkLabelWidget : public QLabel {
public:
    explicit LinkLabelWidget(QWidget* parent = nullptr);
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace lxqt
