/*
 * Implements the testkit's scripted services. ScriptedDialogs records every box and answers from
 * queues. FakeTradeChannel parses each request into a SentRequest and answers from a
 * per-trade-code queue of one-time replies, then from a standing reply. RecordingPrinter and
 * RecordingHost record what forms hand them, and the host tries registered packages in turn.
 * LxTestEnvironment::SetUp resets all of these, points environment variables at private folders,
 * installs the services and the application hooks, and logs in as a corporate user; TearDown
 * destroys forms before it uninstalls anything.
 */
#include "LxTestkit.h"

#include <LxDataFile.h>

#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sstream>

namespace lxtest {

// ---- ScriptedDialogs ----

void ScriptedDialogs::information(const QString& text, bool emphasis) {
    // Information boxes are recorded with no detail and answer 0.
    boxes.push_back({Box::Information, text, {}, emphasis, 0});
}

// The answer comes from the queue first, then from defaultAnswer when it is 0 or more, and
// otherwise the test fails and `unexpected` is used. For example, with answers {IdYes} and
// defaultAnswer -1, the first question returns IdYes and the second fails and returns IdNo. Every
// question is recorded with the answer it got.
int ScriptedDialogs::nextAnswer(Box::Kind kind, const QString& text, int unexpected) {
    int answer = defaultAnswer;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    } else if (answer < 0) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        answer = unexpected;
    }
    boxes.push_back({kind, text, {}, false, answer});
    return answer;
}

int ScriptedDialogs::question(const QString& text, bool) {
    // An unscripted plain question counts as No, while questionEx falls back to Cancel.
    return nextAnswer(Box::Question, text, lxfw::IdNo);
}

int ScriptedDialogs::questionEx(const QString& text, bool) {
    return nextAnswer(Box::QuestionEx, text, lxfw::IdCancel);
}

void ScriptedDialogs::error(const QString& text, const QString& detail) {
    boxes.push_back({Box::Error, text, detail, false, 0});
}

// A failing open leaves waitOpen unchanged and reports -1 with a detail text.
int ScriptedDialogs::openWaitWindow(lxui::Form*, const QString&, QString& detail) {
    if (failWaitOpen) {
        detail = QStringLiteral("等待窗体无法显示");
        return -1;
    }
    ++waitOpen;
    return 0;
}

int ScriptedDialogs::closeWaitWindow(QString& detail) {
    if (failWaitClose) {
        detail = QStringLiteral("等待窗体无法关闭");
        return -1;
    }
    ++waitClose;
    return 0;
}

// Each call takes the next queued name; an empty queue yields an empty name.
QString ScriptedDialogs::saveFileName(const QString&, const QString&, const QString&) {
    if (fileNames.empty()) return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QString ScriptedDialogs::openFileName(const QString& title, const QString& filter) {
    // Open and save dialogs share the fileNames queue, so a test queues names in the order both
    // kinds are asked.
    return saveFileName(title, {}, filter);
}

int ScriptedDialogs::chooseRow(const QString&, const QStringList&, const std::vector<QStringList>&) {
    // With no queued row the chooser reports -1.
    if (chosenRows.empty()) return -1;
    int row = chosenRows.front();
    chosenRows.pop_front();
    return row;
}

bool ScriptedDialogs::chooseColumns(const QString&, std::vector<lxfw::ColumnChoice>& columns) {
    // Without a columnScript the chooser reports false and leaves the columns untouched.
    return columnScript ? columnScript(columns) : false;
}

bool ScriptedDialogs::inputText(const QString&, const QString& prompt, QString& text) {
    // The prompt is recorded even when no input is queued; the answer is then an empty text that
    // is still confirmed with true.
    prompts << prompt;
    text.clear();
    if (inputs.empty()) return true;
    text = inputs.front();
    inputs.pop_front();
    return true;
}

bool ScriptedDialogs::openLink(const QString& url) {
    // The link is recorded even when failOpenLink makes the call report failure.
    openedLinks << url;
    return !failOpenLink;
}

void ScriptedDialogs::showHelp(const QString& title, const QString& html) {
    shownHelp.emplace_back(title, html);
}

void ScriptedDialogs::showRows(const QString& title, const QStringList&,
                               const std::vector<QStringList>& rows) {
    shownRows.emplace_back(title, rows);
}

QStringList ScriptedDialogs::log() const {
    // Indexed by Box::Kind, so the order here must match the enum: Information, Question,
    // QuestionEx, Error.
    static const char* const kinds[] = {"information", "question", "questionEx", "error"};
    QStringList lines;
    for (const Box& box : boxes) {
        QString line = QString::fromLatin1(kinds[box.kind]) + QStringLiteral(": ") + box.text;
        if (!box.detail.isEmpty()) line += QStringLiteral(" | ") + box.detail;
        lines << line;
    }
    return lines;
}

QStringList ScriptedDialogs::texts(Box::Kind kind) const {
    QStringList result;
    for (const Box& box : boxes)
        if (box.kind == kind) result << box.text;
    return result;
}

// ---- FakeTradeChannel ----

QString SentRequest::field(const QString& name) const {
    // The first field with the name wins, so a repeated name returns its earliest value; a missing
    // name gives an empty string.
    for (const auto& [key, value] : body)
        if (key == name) return value;
    return {};
}

// Re-parses the sent XML and removes head/session_id. When a data file went along, it appends the
// file as <datafile name> text decoded from GBK with CR removed, so "ACNO|\r\n7777|\r\n" becomes
// "ACNO|\n7777|\n".
QString SentRequest::savedRequest() const {
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()));
    pugi::xml_node root = doc.child("root");
    root.child("head").remove_child("session_id");
    if (!dataFileName.isEmpty()) {
        pugi::xml_node file = root.append_child("datafile");
        file.append_attribute("name").set_value(dataFileName.toUtf8().constData());
        file.text().set(lxfw::fromGbk(dataFile).remove(QLatin1Char('\r')).toUtf8().constData());
    }
    std::ostringstream out;
    // Raw output without an XML declaration, so the result compares directly with strings such as
    // "<root><head/>...".
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

QStringList SentRequest::fieldNames() const {
    QStringList names;
    for (const auto& entry : body)
        names << entry.first;
    return names;
}

namespace {
QString text(const char* value) {
    return QString::fromUtf8(value);
}
} // namespace

lxfw::TradeReply FakeTradeChannel::send(const QByteArray& requestXml, const QString& dataFilePath) {
    SentRequest sent;
    sent.xml = requestXml;
    pugi::xml_document doc;
    doc.load_buffer(requestXml.constData(), static_cast<size_t>(requestXml.size()));
    pugi::xml_node root = doc.child("root");
    // Head fields go into a map, where a repeated name keeps its last value. Body fields keep
    // their order and repeats.
    for (pugi::xml_node n = root.child("head").first_child(); n; n = n.next_sibling())
        sent.head[text(n.name())] = text(n.child_value());
    for (pugi::xml_node n = root.child("body").first_child(); n; n = n.next_sibling())
        sent.body.emplace_back(text(n.name()), text(n.child_value()));
    if (pugi::xml_node data = root.child("formdata")) {
        std::ostringstream out;
        data.print(out, "", pugi::format_raw);
        sent.formData = QString::fromStdString(out.str());
    }
    // A request without tr_code gets an empty trade code, because operator[] inserts an empty
    // entry.
    sent.trCode = sent.head[QStringLiteral("tr_code")];
    if (!dataFilePath.isEmpty()) {
        sent.dataFileName = QFileInfo(dataFilePath).fileName();
        QFile file(dataFilePath);
        // An unreadable data file keeps its name but records no bytes.
        if (file.open(QIODevice::ReadOnly)) sent.dataFile = file.readAll();
    }
    // The request is recorded before a reply is chosen, so even unscripted trades show up in
    // `requests`.
    requests.push_back(sent);

    ScriptedReply reply;
    // A pending one-time reply wins over the standing one. A code with neither gets a transport
    // failure whose detail names the trade code.
    auto queued = once_.find(sent.trCode);
    if (queued != once_.end() && !queued->second.empty()) {
        reply = queued->second.front();
        queued->second.pop_front();
    } else if (auto standing = standing_.find(sent.trCode); standing != standing_.end()) {
        reply = standing->second;
    } else {
        return {false,
                {},
                QStringLiteral("交易通讯失败！"),
                QStringLiteral("测试未安排交易 %1 的应答").arg(sent.trCode)};
    }
    if (reply.transportFailure) return {false, {}, reply.headline, reply.detail};
    // rawXml is returned exactly as it stands; otherwise the reply is built from the fields.
    return {true, reply.rawXml.isEmpty() ? replyXml(reply) : reply.rawXml, {}, {}};
}

// The head gets ret_code and ret_msg, then the extra head entries in the map's sorted order. The
// body gets its fields in order, then one unnamed <rows> element, always present even when empty.
// After that comes one named <rows> element per namedRows entry, sorted by name, and each row's
// fields become attributes.
QByteArray FakeTradeChannel::replyXml(const ScriptedReply& reply) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    pugi::xml_node head = root.append_child("head");
    head.append_child("ret_code").text().set(reply.retCode.toStdString().c_str());
    head.append_child("ret_msg").text().set(reply.retMsg.toStdString().c_str());
    for (const auto& [name, value] : reply.head)
        head.append_child(name.toStdString().c_str()).text().set(value.toStdString().c_str());
    pugi::xml_node body = root.append_child("body");
    for (const auto& [name, value] : reply.body)
        body.append_child(name.toStdString().c_str()).text().set(value.toStdString().c_str());
    auto addRows = [&](const std::vector<std::vector<std::pair<QString, QString>>>& rows,
                       const QString& name) {
        pugi::xml_node set = body.append_child("rows");
        if (!name.isEmpty()) set.append_attribute("name").set_value(name.toStdString().c_str());
        for (const auto& row : rows) {
            pugi::xml_node r = set.append_child("row");
            for (const auto& [field, value] : row)
                r.append_attribute(field.toStdString().c_str()).set_value(value.toStdString().c_str());
        }
    };
    addRows(reply.rows, {});
    for (const auto& [name, rows] : reply.namedRows)
        addRows(rows, name);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// The first call for a code creates the standing reply, and later calls queue one-time replies.
// After on("X") then on("X"), the next request gets the second reply and every request after that
// gets the first. Queued replies start from default ScriptedReply values.
ScriptedReply& FakeTradeChannel::on(const QString& trCode) {
    if (standing_.count(trCode)) {
        auto& queue = once_[trCode];
        queue.push_back(ScriptedReply{});
        queue.back().once = true;
        return queue.back();
    }
    return standing_[trCode];
}

ScriptedReply& FakeTradeChannel::succeed(const QString& trCode, const QString& serialNo,
                                         const QString& jnlStat) {
    ScriptedReply& reply = on(trCode);
    reply.head[QStringLiteral("serial_no")] = serialNo;
    reply.head[QStringLiteral("jnl_stat")] = jnlStat;
    // A fixed accounting date goes with every scripted success.
    reply.head[QStringLiteral("tr_acdt")] = QStringLiteral("20150101");
    return reply;
}

ScriptedReply& FakeTradeChannel::refuse(const QString& trCode, const QString& retCode,
                                        const QString& retMsg) {
    ScriptedReply& reply = on(trCode);
    reply.retCode = retCode;
    reply.retMsg = retMsg;
    return reply;
}

ScriptedReply& FakeTradeChannel::failTransport(const QString& trCode, const QString& headline,
                                               const QString& detail) {
    ScriptedReply& reply = on(trCode);
    reply.transportFailure = true;
    reply.headline = headline;
    reply.detail = detail;
    return reply;
}

// The pointers point into `requests` and stay valid only until that vector grows, that is, until
// the next send.
std::vector<const SentRequest*> FakeTradeChannel::sent(const QString& trCode) const {
    std::vector<const SentRequest*> result;
    for (const SentRequest& request : requests)
        if (request.trCode == trCode) result.push_back(&request);
    return result;
}

// Null when no request of that code was sent.
const SentRequest* FakeTradeChannel::last(const QString& trCode) const {
    auto all = sent(trCode);
    return all.empty() ? nullptr : all.back();
}

// ---- printer and host ----

int RecordingPrinter::print(const lxfw::ReportModel& report, QString& text, QString& detail) {
    // The report is recorded even when a negative `result` makes printing fail; `result` is
    // returned as set.
    reports.push_back(report);
    if (result < 0) {
        text = QStringLiteral("打印出错！");
        detail = QStringLiteral("打印机不可用");
    }
    return result;
}

void RecordingHost::dockForm(lxui::Form& form) {
    docked.push_back(&form);
}

void RecordingHost::dockCaptionChanged(lxui::Form& form, const QString& caption) {
    captions[&form] = caption;
}

// Records the code, then offers a named copy of the record to each package in order. It stops at
// the first package that returns a negative result or docks a form, and returns that result; 0
// means no package took it. The package's flag is not examined.
int RecordingHost::loadModule(TModuleInfo* info) {
    loadedCodes.push_back(info->FuncCode);
    // The host keeps its own copy of the record; the caller releases its own. Like the shell, it
    // names the function from the login's function list when the caller did not.
    TModuleInfo copy = *info;
    if (copy.FuncName.isEmpty()) copy.FuncName = LxGetModuleName(copy.FuncCode);
    const size_t before = docked.size();
    for (LoadModuleFunction package : packages) {
        bool flag = true;
        const int result = package(&copy, &flag);
        if (result < 0 || docked.size() > before) return result;
    }
    return 0;
}

void RecordingHost::refreshTodo(const TTradeSerialInfo& trade) {
    todoRefreshes.push_back(trade);
}

// ---- LxTestEnvironment ----

void LxTestEnvironment::SetUp() {
    // Every per-test service is replaced with a fresh one, so queues, records and scripts never
    // carry over from another test or loop pass.
    dialogs = ScriptedDialogs{};
    channel = FakeTradeChannel{};
    printer = RecordingPrinter{};
    host = RecordingHost{};
    modalScripts.clear();
    lxfw::Session::instance().clear();
    // ASSERT ends SetUp here when the temporary folder could not be made.
    ASSERT_TRUE(configDir.isValid());
    qputenv("LX_CONFIG_DIR", configDir.path().toLocal8Bit());
    // Trade data files of this test go to a folder of its own.
    QDir(configDir.path()).mkpath(QStringLiteral("tmp"));
    // Previous values are saved so that TearDown can restore them.
    savedTmpDir_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", (configDir.path() + QStringLiteral("/tmp")).toLocal8Bit());
    savedRuntimeDir_ = qgetenv("XDG_RUNTIME_DIR");
    QDir(configDir.path()).mkpath(QStringLiteral("run"));
    // Owner-only permissions, as the XDG base directory rules require of a runtime directory.
    QFile::setPermissions(configDir.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (configDir.path() + QStringLiteral("/run")).toLocal8Bit());
    config.SetFileName(LxGetConfigPath() + QStringLiteral("LxClient.ini"));
    gLxSysConfig = &config;
    QString folderError;
    // EXPECT rather than ASSERT, so SetUp still installs the services when the folder check fails.
    EXPECT_TRUE(lxfw::ensurePrivateTempFolder(folderError)) << folderError.toStdString();
    lxfw::Services::dialogs = &dialogs;
    lxfw::Services::channel = &channel;
    lxfw::Services::printer = &printer;
    lxfw::Services::host = &host;
    auto& app = lxui::Application::instance();
    // Every form that is shown counts as docked in the host's record.
    app.showHook = [this](lxui::Form& form) { host.dockForm(form); };
    // Modal forms use the queued scripts in order. A modal form with no script fails the test and
    // returns mrCancel.
    app.modalRunner = [this](lxui::Form& form) {
        if (modalScripts.empty()) {
            ADD_FAILURE() << "a modal form ran without a script: " << form.name().toStdString();
            return static_cast<int>(lxui::mrCancel);
        }
        auto script = std::move(modalScripts.front());
        modalScripts.pop_front();
        return script(form);
    };
    // Every test starts as a corporate user of level 1 unless it logs in again.
    loginAs(false);
}

void LxTestEnvironment::TearDown() {
    auto& app = lxui::Application::instance();
    // Forms are destroyed first, while the services they may call are still installed.
    app.destroyAllForms();
    app.showHook = nullptr;
    app.modalRunner = nullptr;
    lxfw::Services::dialogs = nullptr;
    lxfw::Services::channel = nullptr;
    lxfw::Services::printer = nullptr;
    lxfw::Services::host = nullptr;
    gLxSysConfig = nullptr;
    lxfw::Session::instance().clear();
    gLxSysParam = {};
    gLxCorpAccount.Clear();
    gLxUserAuthAccount.Clear();
    qunsetenv("LX_CONFIG_DIR");
    for (const auto& [name, saved] :
         {std::pair{"TMPDIR", savedTmpDir_}, std::pair{"XDG_RUNTIME_DIR", savedRuntimeDir_}}) {
        // An empty saved value unsets the variable instead of restoring it.
        if (saved.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
}

// The bank side uses corporation 0000 and organ B0000; the corporate side uses 1001 and O1001.
// Both use user maker1 and the accounting date 2015-03-16. The session's code tables and functions
// are not cleared here.
void LxTestEnvironment::loginAs(bool bankSide, const QString& userLevel) {
    gLxSysParam.BankCorpCode = QStringLiteral("0000");
    gLxSysParam.CurrCode = QStringLiteral("01");
    gLxSysParam.ReviewerAbort = 0;
    config.SetBankCorpCode(QStringLiteral("0000"));
    config.SetCorpCode(bankSide ? QStringLiteral("0000") : QStringLiteral("1001"));
    config.SetOrganCode(bankSide ? QStringLiteral("B0000") : QStringLiteral("O1001"));
    config.SetUserCode(QStringLiteral("maker1"));
    config.CorpName = bankSide ? QStringLiteral("演示银行") : QStringLiteral("华北机械制造有限公司");
    config.UserLevel = userLevel;
    config.AccountingDate = QDateTime(QDate(2015, 3, 16), QTime(0, 0));
    lxfw::Session::instance().loggedIn = true;
}

void LxTestEnvironment::addCodes(const QString& table,
                                 const std::vector<std::pair<QString, QString>>& entries) {
    // Entries are appended, so repeated calls keep duplicates.
    auto& codes = lxfw::Session::instance().codeTables[table];
    codes.insert(codes.end(), entries.begin(), entries.end());
}

void LxTestEnvironment::addFunction(const QString& code, const QString& name, bool needVoucher) {
    lxfw::Session::instance().functions.push_back({code, name, QString(), needVoucher});
}

lxui::Form* LxTestEnvironment::openFunction(LoadModuleFunction loadModule, const QString& funcCode,
                                            void* callerData, int* result, const QString& funcName) {
    TModuleInfo info;
    info.FuncCode = funcCode;
    // The name is the explicit one, otherwise the session's module name, otherwise the function
    // code itself.
    info.FuncName = funcName.isEmpty() ? LxGetModuleName(funcCode) : funcName;
    if (info.FuncName.isEmpty()) info.FuncName = funcCode;
    info.CallerData = callerData;
    const size_t before = host.docked.size();
    bool flag = true;
    const int r = loadModule(&info, &flag);
    // A package's LoadModule is expected to set its flag to false.
    EXPECT_FALSE(flag) << "LoadModule leaves its flag false";
    if (result) *result = r;
    // Only a form docked during this call counts; otherwise the result is null.
    return host.docked.size() > before ? host.docked.back() : nullptr;
}

bool LxTestEnvironment::isAlive(lxui::Form* form) const {
    const auto& forms = lxui::Application::instance().forms();
    // Only pointers are compared, so a form that was already destroyed can be checked without
    // dereferencing it.
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

} // namespace lxtest
