#pragma once
// The testkit: scripted services and a driver through which tests reach forms.
//
//  - ScriptedDialogs records every box (kind, text, detail) and answers questions, file
//    dialogs, choosers and text prompts from queues; the wait window can be told to fail.
//  - FakeTradeChannel records every request (with its data file) and answers per trade code.
//  - RecordingPrinter and RecordingHost record reports, docked forms, captions and to-do
//    refreshes; the host routes LxLoadModule to the packages a test registers.
//  - LxTestEnvironment (a GoogleTest fixture) installs all of them, a private configuration
//    folder, a logged-in session, and offers openFunction() to open a form through a
//    package's LoadModule.

#include "../ui/tests/QStringPrinter.h"

#include <LxBaseForms.h>
#include <LxFramework.h>

#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace lxtest {

// ---- dialogs ----

struct Box {
    enum Kind { Information, Question, QuestionEx, Error };
    Kind kind;
    QString text;
    QString detail;
    bool emphasis = false;
    int answer = 0;
};

class ScriptedDialogs : public lxfw::Dialogs {
public:
    std::vector<Box> boxes;
    std::deque<int> answers; // for question / questionEx, in order
    int defaultAnswer = -1;  // used when the queue is empty; -1: an unexpected question fails the test
    std::deque<QString> fileNames;
    std::deque<int> chosenRows;
    std::deque<QString> inputs;
    QStringList prompts; // what inputText asked, in order
    std::function<bool(std::vector<lxfw::ColumnChoice>&)> columnScript;
    bool failWaitOpen = false;
    bool failWaitClose = false;
    int waitOpen = 0;  // how many wait windows were opened
    int waitClose = 0; // and closed
    std::vector<std::pair<QString, std::vector<QStringList>>> shownRows;
    QStringList openedLinks;                            // the URLs handed to openLink, in order
    std::vector<std::pair<QString, QString>> shownHelp; // (title, page) of each help page shown
    bool failOpenLink = false;                          // the desktop cannot open a link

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
    bool inputText(const QString& title, const QString& prompt, QString& text) override;
    bool openLink(const QString& url) override;
    void showRows(const QString& title, const QStringList& headers,
                  const std::vector<QStringList>& rows) override;
    void showHelp(const QString& title, const QString& html) override;

    // The texts of all boxes, in order ("kind: text" or "kind: text | detail").
    QStringList log() const;
    // The texts of the boxes of one kind.
    QStringList texts(Box::Kind kind) const;
    void clear() { boxes.clear(); }

private:
    int nextAnswer(Box::Kind kind, const QString& text, int unexpected);
};

// ---- trade channel ----

// A request as the fake channel saw it.
struct SentRequest {
    QByteArray xml;
    QString trCode;
    std::map<QString, QString> head;
    std::vector<std::pair<QString, QString>> body; // in order
    QString formData;                              // the formdata element as XML text
    QString dataFileName;
    QByteArray dataFile; // the data file's bytes (GBK) when one went along
    QString field(const QString& name) const;
    QStringList fieldNames() const;
    // The request as the server keeps it for the workflow: without the session, with the data
    // file's text (LF line ends) in <datafile name="..."> under the root.
    QString savedRequest() const;
};

// What the fake channel answers for one trade code.
struct ScriptedReply {
    bool transportFailure = false;
    QString headline;
    QString detail;
    QString retCode = QStringLiteral("0000");
    QString retMsg = QStringLiteral("交易成功");
    std::map<QString, QString> head;
    std::vector<std::pair<QString, QString>> body;
    std::vector<std::vector<std::pair<QString, QString>>> rows;
    std::map<QString, std::vector<std::vector<std::pair<QString, QString>>>> namedRows;
    QByteArray rawXml; // when set, sent as it stands
    bool once = false; // used for one request only, then the next scripted reply (or the standing one)
};

class FakeTradeChannel : public lxfw::TradeChannel {
public:
    std::vector<SentRequest> requests;
    lxfw::TradeReply send(const QByteArray& requestXml, const QString& dataFilePath) override;

    // Answers for a trade code; later calls for the same code queue "once" replies first.
    ScriptedReply& on(const QString& trCode);
    // A success whose head carries a serial number and status.
    ScriptedReply& succeed(const QString& trCode, const QString& serialNo = QStringLiteral("20150101000001"),
                           const QString& jnlStat = QStringLiteral("1"));
    // The server refuses the trade.
    ScriptedReply& refuse(const QString& trCode, const QString& retCode, const QString& retMsg);
    // The transport fails.
    ScriptedReply& failTransport(const QString& trCode, const QString& headline, const QString& detail);
    // Requests of one trade code.
    std::vector<const SentRequest*> sent(const QString& trCode) const;
    const SentRequest* last(const QString& trCode) const;
    static QByteArray replyXml(const ScriptedReply& reply);

private:
    std::map<QString, std::deque<ScriptedReply>> once_;
    std::map<QString, ScriptedReply> standing_;
};

// ---- printer and host ----

class RecordingPrinter : public lxfw::ReportPrinter {
public:
    std::vector<lxfw::ReportModel> reports;
    int result = 0;
    int print(const lxfw::ReportModel& report, QString& text, QString& detail) override;
};

using LoadModuleFunction = int (*)(TModuleInfo*, bool*);

class RecordingHost : public lxfw::Host {
public:
    std::vector<lxui::Form*> docked;
    std::map<lxui::Form*, QString> captions;
    std::vector<TTradeSerialInfo> todoRefreshes;
    std::vector<QString> loadedCodes;
    // Packages LxLoadModule routes to: each is asked in turn until one opens a form.
    std::vector<LoadModuleFunction> packages;
    bool copiedCallerData = false;

    void dockForm(lxui::Form& form) override;
    void dockCaptionChanged(lxui::Form& form, const QString& caption) override;
    int loadModule(TModuleInfo* info) override;
    void refreshTodo(const TTradeSerialInfo& trade) override;
    void showStatusMessage(const QString& text) override { statusMessages.push_back(text); }
    std::vector<QString> statusMessages;
};

// ---- the test environment ----

class LxTestEnvironment : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A session: bank-side (the configured corporation is the bank) or corporate, with a level.
    void loginAs(bool bankSide, const QString& userLevel = QStringLiteral("1"));
    // Adds entries to a public code table of the session.
    void addCodes(const QString& table, const std::vector<std::pair<QString, QString>>& entries);
    // Adds a function to the session's function list.
    void addFunction(const QString& code, const QString& name, bool needVoucher = false);

    // Opens a function through a package's LoadModule; returns the newest docked form (null
    // when none was docked). `result` receives LoadModule's result.
    lxui::Form* openFunction(LoadModuleFunction loadModule, const QString& funcCode,
                             void* callerData = nullptr, int* result = nullptr, const QString& funcName = {});
    template <class T>
    T* open(LoadModuleFunction loadModule, const QString& funcCode, void* callerData = nullptr) {
        return dynamic_cast<T*>(openFunction(loadModule, funcCode, callerData));
    }
    // Modal forms run these scripts in order (each returns the modal result).
    std::deque<std::function<int(lxui::Form&)>> modalScripts;

    void processMessages() { lxui::Application::instance().processMessages(); }
    int fireTimers() { return lxui::Application::instance().fireTimers(); }
    bool isAlive(lxui::Form* form) const;

    ScriptedDialogs dialogs;
    FakeTradeChannel channel;
    RecordingPrinter printer;
    RecordingHost host;
    QTemporaryDir configDir;
    TLxSysConfig config;

private:
    QByteArray savedTmpDir_;
    QByteArray savedRuntimeDir_;
};

} // namespace lxtest
