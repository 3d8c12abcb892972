#pragma once
// The four services through which the framework reaches the outside. The program installs the
// Qt versions at start-up; tests install the scripted versions of the testkit.

#include "LxReport.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace lxui {
class Form;
}
namespace pugi {
class xml_document;
}

namespace lxfw {

// Answers of questions, as the message boxes give them.
enum Answer { IdYes = 6, IdNo = 7, IdCancel = 2 };

// One column of the column chooser: shown or not, in display order, with its width.
struct ColumnChoice {
    QString name;
    QString header;
    bool visible = true;
    int width = 80;
};

class LXFRAMEWORK_EXPORT Dialogs {
public:
    virtual ~Dialogs() = default;
    // Information box. `emphasis` is what the caller passed (true for outcomes such as a
    // successful submission, false for validation messages).
    virtual void information(const QString& text, bool emphasis) = 0;
    // Yes/No question; `defaultNo` makes No the default button. Returns IdYes or IdNo.
    virtual int question(const QString& text, bool defaultNo) = 0;
    // Yes/No/Cancel question. Returns IdYes, IdNo or IdCancel.
    virtual int questionEx(const QString& text, bool defaultNo) = 0;
    // Error box: a headline and a detail (behind a details button in the desktop).
    virtual void error(const QString& text, const QString& detail) = 0;
    // Wait window; a negative result fills `detail`.
    virtual int openWaitWindow(lxui::Form* owner, const QString& text, QString& detail) = 0;
    virtual int closeWaitWindow(QString& detail) = 0;
    // File dialogs; an empty result means the person cancelled.
    virtual QString saveFileName(const QString& title, const QString& suggestedName,
                                 const QString& filter) = 0;
    virtual QString openFileName(const QString& title, const QString& filter) = 0;
    // A list to choose one row from (corporations, accounts); returns the row or -1.
    virtual int chooseRow(const QString& title, const QStringList& headers,
                          const std::vector<QStringList>& rows) = 0;
    // The column chooser; returns false when cancelled, else `columns` holds the new order,
    // visibility and widths.
    virtual bool chooseColumns(const QString& title, std::vector<ColumnChoice>& columns) = 0;
    // Opens a web or mail address (http, https or mailto, already checked by LxOpenLink) with
    // the desktop's handler, as one URL and never through a shell; false when it failed.
    virtual bool openLink(const QString& url) = 0;
    // Asks for a line of text (an opinion on a rejection); false when cancelled.
    virtual bool inputText(const QString& title, const QString& prompt, QString& text) {
        (void)title;
        (void)prompt;
        text.clear();
        return true;
    }
    // Shows a function's help page (HTML) in the help viewer, which runs no scripts and loads
    // nothing the page refers to; links in it go through LxOpenLink.
    virtual void showHelp(const QString& title, const QString& html) {
        (void)html;
        information(title, false);
    }
    // Shows rows for reading (a trade's flow history).
    virtual void showRows(const QString& title, const QStringList& headers,
                          const std::vector<QStringList>& rows) {
        chooseRow(title, headers, rows);
    }
};

// A reply as it came back, or the failure that stopped it.
struct TradeReply {
    bool ok = false;
    QByteArray xml;                               // the reply document (UTF-8) when ok and not parsed
    QString headline;                             // failure: a Chinese headline
    QString detail;                               // failure: what happened
    std::shared_ptr<pugi::xml_document> document; // the reply, parsed, when the channel parsed it
};

class LXFRAMEWORK_EXPORT TradeChannel {
public:
    virtual ~TradeChannel() = default;
    // Sends one request (and first its data file, when `dataFilePath` is not empty) and
    // returns the reply document or the failure.
    virtual TradeReply send(const QByteArray& requestXml, const QString& dataFilePath) = 0;
};

class LXFRAMEWORK_EXPORT Host {
public:
    virtual ~Host() = default;
    // A module form is shown non-modally: dock it.
    virtual void dockForm(lxui::Form& form) = 0;
    // The caption of the dock site that hosts the form changed.
    virtual void dockCaptionChanged(lxui::Form& form, const QString& caption) = 0;
    // Routes a function code to the package that serves it; returns LoadModule's result, or 0
    // when no package serves the code.
    virtual int loadModule(TModuleInfo* info) = 0;
    // A workflow trade changed: refresh the to-do list.
    virtual void refreshTodo(const TTradeSerialInfo& trade) = 0;
    // A short note for the status bar ("已导出到 …").
    virtual void showStatusMessage(const QString& text) { (void)text; }
};

class LXFRAMEWORK_EXPORT ReportPrinter {
public:
    virtual ~ReportPrinter() = default;
    // Prints or previews a report; negative with text and detail on failure.
    virtual int print(const ReportModel& report, QString& text, QString& detail) = 0;
};

// Installation of the services (the framework does not own them).
struct LXFRAMEWORK_EXPORT Services {
    static Dialogs* dialogs;
    static TradeChannel* channel;
    static Host* host;
    static ReportPrinter* printer;
};

} // namespace lxfw
