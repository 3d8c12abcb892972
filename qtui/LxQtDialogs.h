#pragma once
// The desktop's dialogs: message boxes with Chinese captions, the wait window, file dialogs,
// the row chooser (corporations, accounts), the column chooser of grids and the help viewer.

#include "LxQtUi_export.h"

#include "LxServices.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTableWidget;
class QTextBrowser;
class QLineEdit;

namespace lxqt {

// A message box. The text is shown exactly as passed ("\r\n" breaks lines; no markup), the
// detail (if any) behind a "详细信息" button. `exec()` returns the answer (lxfw::IdYes, IdNo,
// IdCancel, or 1 for OK).
class LXQTUI_EXPORT MessageDialog : public QDialog {
public:
    enum class Kind { Information, Question, QuestionCancel, Error };
    MessageDialog(Kind kind, const QString& text, const QString& detail, bool defaultNo, QWidget* parent);

    static QString caption(Kind kind);
    // The text as the box shows it.
    static QString displayText(const QString& text);
    QString shownText() const;
    QString shownDetail() const;
    bool detailShown() const;
    void toggleDetail();
    // Answers as if the person pressed the button of `answer` (or Escape for 0).
    void answer(int answer);

private:
    void reject() override;
    Kind kind_;
    QLabel* text_;
    QPlainTextEdit* detail_ = nullptr;
    int escapeAnswer_;
};

// The column chooser: a list of the columns in display order with a tick for each shown
// column, "上移"/"下移" to reorder and the width of the chosen column.
class LXQTUI_EXPORT ColumnChooserDialog : public QDialog {
public:
    ColumnChooserDialog(const QString& title, const std::vector<lxfw::ColumnChoice>& columns,
                        QWidget* parent);

    std::vector<lxfw::ColumnChoice> choices() const;
    QListWidget* list() const { return list_; }
    QSpinBox* widthBox() const { return width_; }
    void move(int row, int by);

private:
    void showWidth();
    QListWidget* list_;
    QSpinBox* width_;
    std::vector<lxfw::ColumnChoice> columns_;
};

// Choosing one row of a list (corporations, accounts), with a filter over every column.
class LXQTUI_EXPORT RowChooserDialog : public QDialog {
public:
    RowChooserDialog(const QString& title, const QStringList& headers, const std::vector<QStringList>& rows,
                     QWidget* parent);
    // The chosen row (an index into the rows given), -1 when none.
    int chosenRow() const;
    void setFilter(const QString& text);
    QTableWidget* table() const { return table_; }

private:
    QTableWidget* table_;
    QLineEdit* filter_;
};

// The help viewer: a function's help page as rich text, for reading beside the form (modeless).
// It loads nothing from outside (no images, style sheets or other documents, so a page cannot
// reach the network or the disk) and runs no scripts; a link to the page's own anchors scrolls
// within it, any other link goes through LxOpenLink.
class LXQTUI_EXPORT HelpViewer : public QDialog {
public:
    explicit HelpViewer(QWidget* parent);
    void showPage(const QString& title, const QString& html);
    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};

// Turns a file filter into Qt's form: "说明|*.xls;*.xlsx|..." pairs become
// "说明 (*.xls *.xlsx);;..."; a filter already in Qt's form is kept.
LXQTUI_EXPORT QString qtFileFilter(const QString& filter);

class LXQTUI_EXPORT QtDialogs : public lxfw::Dialogs {
public:
    QtDialogs();
    ~QtDialogs() override;

    void information(const QString& text, bool emphasis) override;
    int question(const QString& text, bool defaultNo) override;
    int questionEx(const QString& text, bool defaultNo) override;
    void error(const QString& text, const QString& detail) override;
    int openWaitWindow(lxui::Form* owner, const QString& text, QString& detail) override;
    int closeWaitWindow(QString& detail) override;
    QString saveFileName(const QString& title, const QString& suggestedName, const QString& filter) override;
    QString openFileName(const QString& title, const QString& filter) override;
    int chooseRow(const QString& title, const QStringList& headers,
                  const std::vector<QStringList>& rows) override;
    bool chooseColumns(const QString& title, std::vector<lxfw::ColumnChoice>& columns) override;
    bool openLink(const QString& url) override;
    void showHelp(const QString& title, const QString& html) override;

    // The wait window while it is open (tests).
    QWidget* waitWindow() const { return wait_; }
    // The help viewer once a page was shown and while it is open.
    HelpViewer* helpViewer() const { return help_; }

private:
    QPointer<HelpViewer> help_;
    QPointer<QWidget> wait_;
    QLabel* waitText_ = nullptr;
};

} // namespace lxqt
