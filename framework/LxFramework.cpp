#include "LxFramework.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QVarLengthArray>
#include <algorithm>

#include <QFileInfo>
#include <pugixml.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <map>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TLxSysConfig* gLxSysConfig = nullptr;
TLxSysParam gLxSysParam;
TLxStrQuery gLxCorpAccount;
TLxStrQuery gLxUserAuthAccount;

namespace {

QString withSlash(QString path) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

lxfw::Dialogs* dialogs() {
    return lxfw::Services::dialogs;
}

} // namespace

QString TLxCodeSelect::GetValue() const {
    const int index = GetItemIndex();
    return index < 0 ? QString() : entries()[index].text;
}

QString TLxCodeSelect::GetCode() const {
    const int index = GetItemIndex();
    return index < 0 ? QString() : entries()[index].code;
}

// ---- start-up and paths ----

QString LxGetConfigPath() {
    // Every log line and every grid's column settings ask for it: the path is made again only
    // when a variable it depends on changed. The variables are read in place (no copy, no lock):
    // everything runs on the user-interface thread.
    struct Made {
        std::string configured, configHome, home;
        bool testMode = false;
        QString path;
    };
    static std::optional<Made> made;
    auto variable = [](const char* name) {
        const char* value = ::getenv(name);
        return value ? value : "";
    };
    const char* configured = variable("LX_CONFIG_DIR");
    // A configured folder decides alone.
    if (*configured && made && made->configured == configured) return made->path;
    const char* configHome = *configured ? "" : variable("XDG_CONFIG_HOME");
    const char* home = *configured ? "" : variable("HOME");
    const bool testMode = !*configured && QStandardPaths::isTestModeEnabled();
    if (made && made->configured == configured && made->configHome == configHome && made->home == home &&
        made->testMode == testMode)
        return made->path;
    QString path;
    if (*configured) {
        path = withSlash(QString::fromLocal8Bit(configured));
    } else {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
        path = withSlash(base) + QStringLiteral("lxclient/");
    }
    made = Made{configured, configHome, home, testMode, path};
    return path;
}

QString LxGetTempPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return withSlash(QFile::decodeName(runtime)) + QStringLiteral("lxclient/");
    // No runtime folder: one made with mkdtemp, so no other user can have prepared it.
    static std::map<QString, QString> made; // per temporary folder (tests change it)
    const QString base = QDir::tempPath();
    if (auto it = made.find(base); it != made.end()) return it->second;
    QByteArray name = QFile::encodeName(withSlash(base) + QStringLiteral("lxclient-XXXXXX"));
    const QString path = mkdtemp(name.data()) ? withSlash(QFile::decodeName(name))
                                              : withSlash(base) + QStringLiteral("lxclient-unavailable/");
    made[base] = path;
    return path;
}

bool lxfw::ensurePrivateTempFolder(QString& error) {
    error.clear();
    QString path = LxGetTempPath();
    path.chop(1);
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        error = QStringLiteral("无法创建临时目录 %1：%2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    struct stat st {};
    QString reason;
    if (::lstat(native.constData(), &st) != 0)
        reason = QString::fromLocal8Bit(strerror(errno));
    else if (S_ISLNK(st.st_mode))
        reason = QStringLiteral("它是一个符号链接");
    else if (!S_ISDIR(st.st_mode))
        reason = QStringLiteral("它不是目录");
    else if (st.st_uid != ::geteuid())
        reason = QStringLiteral("它属于其他用户");
    else if ((st.st_mode & 077) != 0)
        reason = QStringLiteral("其他用户可以访问它");
    if (reason.isEmpty()) return true;
    error = QStringLiteral("临时目录 %1 不安全（%2），交易数据文件不能写在这里。").arg(path, reason);
    return false;
}

void lxfw::removeTempFiles() {
    QDir folder(LxGetTempPath());
    for (const QString& name : folder.entryList({QStringLiteral("*.dat")}, QDir::Files))
        folder.remove(name);
    if (qgetenv("XDG_RUNTIME_DIR").isEmpty()) folder.rmdir(folder.absolutePath());
}

bool LxCreateDirectory(const QString& path) {
    QDir dir(path);
    if (dir.exists()) return true;
    if (!QDir().mkpath(path)) return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

int LxSysInit(QString& text) {
    text.clear();
    if (!LxCreateDirectory(LxGetConfigPath())) {
        text = QStringLiteral("无法创建配置目录 %1").arg(LxGetConfigPath());
        return -1;
    }
    // The temporary folder holds trade data files: it must be ours alone.
    if (!lxfw::ensurePrivateTempFolder(text)) return -1;
    if (!gLxSysConfig) gLxSysConfig = new TLxSysConfig;
    if (gLxSysConfig->LoadFromFile(text) < 0) return -1;
    lxfw::reportClearedSecrets(*gLxSysConfig);
    return 0;
}

QString lxfw::insecureConnectionWarning(const TLxSysConfig& config) {
    if (config.GetSecuEnabled()) return {};
    QStringList remote;
    for (const TServerInfo& server : config.GetServerList()) {
        const QString host = lxui::trimmed(server.Host);
        in_addr v4{};
        in6_addr v6{};
        const QByteArray raw = host.toLatin1();
        const bool loopback =
            host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
            (inet_pton(AF_INET, raw.constData(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127) ||
            (inet_pton(AF_INET6, QByteArray(raw).replace('[', "").replace(']', "").constData(), &v6) == 1 &&
             IN6_IS_ADDR_LOOPBACK(&v6));
        if (!loopback && !remote.contains(server.Host)) remote << server.Host;
    }
    if (remote.isEmpty()) return {};
    return QStringLiteral("安全认证未启用：与服务器 %1 的通讯未加密").arg(remote.join(QStringLiteral("、")));
}

void lxfw::reportClearedSecrets(const TLxSysConfig& config) {
    if (config.ClearedSecrets().isEmpty()) return;
    LxMessageInformation(
        QStringLiteral(
            "保存的%"
            "1无法取回（密钥文件或系统密钥环中的密码丢失或被替换），已清除，请在系统参数配置中重新输入。")
            .arg(config.ClearedSecrets().join(QStringLiteral("、"))),
        true);
}

// ---- message boxes and the wait window ----

void LxMessageInformation(const QString& text, bool emphasis) {
    if (dialogs()) dialogs()->information(text, emphasis);
}

int LxMessageQuestion(const QString& text, int flags) {
    return dialogs() ? dialogs()->question(text, (flags & 256) != 0) : lxfw::IdNo;
}

int LxMessageQuestionEx(const QString& text, int flags) {
    return dialogs() ? dialogs()->questionEx(text, (flags & 256) != 0) : lxfw::IdCancel;
}

void LxMessageError(const QString& text, const QString& detail) {
    LxWriteLog(ltError, text, detail);
    if (dialogs()) dialogs()->error(text, detail);
}

int LxMessageProcessInit(lxui::Form* owner, const QString& text, QString& detail, bool, bool, int, int,
                         bool) {
    detail.clear();
    if (!dialogs()) return 0;
    return dialogs()->openWaitWindow(owner, text, detail);
}

int LxMessageProcessFree(QString& detail) {
    detail.clear();
    if (!dialogs()) return 0;
    return dialogs()->closeWaitWindow(detail);
}

// ---- code tables, functions, statuses ----

namespace lxfw {

Session& Session::instance() {
    static Session session;
    return session;
}

void Session::clear() {
    loggedIn = false;
    functions.clear();
    codeTables.clear();
    todo.Clear();
}

} // namespace lxfw

std::vector<std::pair<QString, QString>> LxGetPubCodeList(const QString& table) {
    const auto& tables = lxfw::Session::instance().codeTables;
    auto it = tables.find(table);
    return it == tables.end() ? std::vector<std::pair<QString, QString>>{} : it->second;
}

QString LxGetPubCodeText(const QString& table, const QString& code) {
    const auto& tables = lxfw::Session::instance().codeTables;
    auto it = tables.find(table);
    if (it == tables.end()) return {};
    for (const auto& [entryCode, text] : it->second)
        if (entryCode == code) return text;
    return {};
}

QString LxGetTradeStatName(const QString& status) {
    const QString name = LxGetPubCodeText(QStringLiteral("jnl_stat"), status);
    return name.isEmpty() ? status : name;
}

QString LxGetModuleName(const QString& funcCode) {
    for (const auto& function : lxfw::Session::instance().functions)
        if (function.code == funcCode) return function.name;
    return {};
}

bool LxIsNeedPrintVoucher(const QString& funcCode) {
    for (const auto& function : lxfw::Session::instance().functions)
        if (function.code == funcCode) return function.needVoucher;
    return false;
}

bool LxCheckLimitFlag(const QString& mask, const QString& flags, int mode) {
    bool anyMarked = false;
    bool anySet = false;
    bool allSet = true;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] != '1') continue;
        anyMarked = true;
        const bool set = i < flags.size() && flags[i] == '1';
        anySet = anySet || set;
        allSet = allSet && set;
    }
    if (!anyMarked) return true;
    return mode == 1 ? anySet : allSet;
}

void LxUpdateTodoTaskStatus(const TTradeSerialInfo& trade) {
    if (lxfw::Services::host) lxfw::Services::host->refreshTodo(trade);
}

void LxSetNextTabFocus(lxui::Control* control) {
    if (!control || !control->form()) return;
    if (lxui::Control* next = control->form()->nextFocusable(control)) next->setFocus();
}

int LxLoadModule(TModuleInfo* info) {
    if (!info || !lxfw::Services::host) return 0;
    return lxfw::Services::host->loadModule(info);
}

QString lxfw::webLinkUrl(const QString& link) {
    const QString text = lxui::trimmed(link);
    if (text.isEmpty()) return {};
    // fromUserInput turns a bare host into http and a path into file:, which is refused.
    const QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
    if (url.host().isEmpty()) return {};
    return url.toString(QUrl::FullyEncoded);
}

int LxOpenLink(const QString& link) {
    if (lxui::trimmed(link).isEmpty()) return -1;
    const QString url = lxfw::webLinkUrl(link);
    if (!url.isEmpty() && dialogs() && dialogs()->openLink(url)) return 0;
    LxMessageInformation(QStringLiteral("无法打开链接【%1】，请确保路径或Internet地址正确！").arg(link));
    return -1;
}

// ---- log ----

QString lxfw::redactSecrets(const QString& text) {
    // Both patterns need a '<' or a '=': a line with neither (most trade lines) skips them.
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('='))) return text;
    // Element or attribute values of fields that hold secrets are replaced by "******".
    static const QRegularExpression element(
        QStringLiteral(
            "<((?:[A-Za-z_]*)(?:password|passwd|pwd|verify_?code|vercode|vcode|sms_?code|pin))>[^<]*</\\1>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(
        QStringLiteral(
            "\\b((?:[A-Za-z_]*)(?:password|passwd|pwd|verify_?code|vercode|vcode|sms_?code|pin))=\"[^\"]*\""),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(element, QStringLiteral("<\\1>******</\\1>"));
    out.replace(attribute, QStringLiteral("\\1=\"******\""));
    return out;
}

namespace {

// The local time to the millisecond. Read with localtime_r rather than QDateTime, which looks the
// time zone up again on every call: each trade writes a request number and two log lines.
struct LocalTime {
    std::tm date{};
    int milliseconds = 0;
};

LocalTime localTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    LocalTime local;
    localtime_r(&now.tv_sec, &local.date);
    local.milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    return local;
}

// Writes `value` in decimal, zero-padded to at least `width` digits (as "%0*llu" would), and
// returns the end. Stamps and request numbers are made this way, without a format parser.
char* putDigits(char* out, unsigned long long value, int width) {
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count < width)
        reversed[count++] = '0';
    while (count > 0)
        *out++ = reversed[--count];
    return out;
}

unsigned long long field(int value) {
    return static_cast<unsigned long long>(std::max(value, 0));
}

// Writes a local time as "yyyy-MM-dd hh:mm:ss.zzz" (punctuated, log stamps) or as
// "yyyyMMddhhmmsszzz" (request numbers) and returns the end.
char* putLocalTime(char* out, const LocalTime& now, bool punctuated) {
    const int parts[] = {now.date.tm_year + 1900, now.date.tm_mon + 1, now.date.tm_mday, now.date.tm_hour,
                         now.date.tm_min,         now.date.tm_sec,     now.milliseconds};
    const int widths[] = {4, 2, 2, 2, 2, 2, 3};
    const char separators[] = "-- ::.";
    for (int i = 0; i < 7; ++i) {
        if (punctuated && i > 0) *out++ = separators[i - 1];
        out = putDigits(out, field(parts[i]), widths[i]);
    }
    return out;
}

// The log file, held open from one line to the next (a trade writes two). The path is looked up
// again and compared with the file held (device and inode) before a line that follows the last
// look by a second or more: when another client sharing the configuration folder has made room
// (renamed the log to the older one), or the log was removed or replaced, the file the path names
// now is opened instead. Lines in quick succession (a trade's two, a burst of queries) skip the
// look; at worst they land in the older log another client has just made. The size the file
// reached is counted in between, so this client makes room as soon as the log is full.
class LogFile {
public:
    // The file to write to, owner-only, room made when it is full; -1 when it cannot be opened.
    int prepare(const QString& folder) {
        timespec clock{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &clock);
        const int64_t nowMs = static_cast<int64_t>(clock.tv_sec) * 1000 + clock.tv_nsec / 1000000;
        if (fd_ >= 0 && folder == folder_ && nowMs - lookedMs_ < kLookEveryMs && size_ < lxfw::kLogFileLimit)
            return fd_;
        if (folder != folder_) {
            close();
            folder_ = folder;
            name_ = folder + QStringLiteral("LxClient.log");
            path_ = QFile::encodeName(name_);
        }
        lookedMs_ = nowMs;
        struct statx status {};
        bool known = fd_ >= 0 && describe(::statx(AT_FDCWD, path_.constData(), 0, kAsked, &status), status) &&
                     status.stx_dev_major == deviceMajor_ && status.stx_dev_minor == deviceMinor_ &&
                     status.stx_ino == inode_;
        if (!known && !open(status, known)) return -1;
        // Capped: a full log makes room by becoming the one older log kept.
        if (known && status.stx_size >= static_cast<uint64_t>(lxfw::kLogFileLimit)) {
            close();
            QFile::remove(name_ + QStringLiteral(".1"));
            QFile::rename(name_, name_ + QStringLiteral(".1"));
            if (!open(status, known)) return -1;
        }
        // A log left with wider rights (an older client) is narrowed.
        if (!known || (status.stx_mode & 07777) != 0600) ::fchmod(fd_, 0600);
        size_ = known ? static_cast<qint64>(status.stx_size) : 0;
        return fd_;
    }
    void wrote(qsizetype bytes) { size_ += bytes; }
    // The next line looks the path up whenever it comes.
    void lookAgain() { lookedMs_ = std::numeric_limits<int64_t>::min() / 2; }

private:
    static constexpr int64_t kLookEveryMs = 1000;
    // What is asked of the file: no times. Asking for them makes the next line stamp the file
    // with a fine-grained time, a journal write for every line.
    static constexpr unsigned kAsked = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE;
    static bool describe(int result, const struct statx& status) {
        return result == 0 && (status.stx_mask & kAsked) == kAsked;
    }
    bool open(struct statx& status, bool& known) {
        close();
        // Owner-only from its creation. Without the configuration folder nothing is written.
        fd_ = ::open(path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return false;
        known = describe(::statx(fd_, "", AT_EMPTY_PATH, kAsked, &status), status);
        deviceMajor_ = known ? status.stx_dev_major : 0;
        deviceMinor_ = known ? status.stx_dev_minor : 0;
        inode_ = known ? status.stx_ino : 0;
        return true;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    QString folder_;
    QString name_;
    QByteArray path_;
    int fd_ = -1;
    uint32_t deviceMajor_ = 0;
    uint32_t deviceMinor_ = 0;
    uint64_t inode_ = 0;
    qint64 size_ = 0;
    int64_t lookedMs_ = std::numeric_limits<int64_t>::min() / 2;
};

LogFile& logFile() {
    static LogFile file;
    return file;
}

// Writes one line, "yyyy-MM-dd hh:mm:ss.zzz KIND text | detail" (" | detail" only with a
// detail), from UTF-8 texts that are already redacted. CR and LF inside become blanks: single
// bytes in UTF-8, they are replaced in the encoded line.
void writeLogLine(TLogType type, std::string_view text, std::string_view detail) {
    static const char* const kinds[] = {"INFO", "WARN", "ERROR", "TRADE"};
    LogFile& file = logFile();
    const int fd = file.prepare(LxGetConfigPath());
    if (fd < 0) return;
    const LocalTime now = localTimeNow();
    char stamp[64];
    char* end = putLocalTime(stamp, now, true);
    *end++ = ' ';
    QVarLengthArray<char, 512> line;
    line.append(stamp, end - stamp);
    const char* kind = kinds[std::clamp(static_cast<int>(type), 0, 3)];
    line.append(kind, static_cast<qsizetype>(std::strlen(kind)));
    line.append(' ');
    line.append(text.data(), static_cast<qsizetype>(text.size()));
    if (!detail.empty()) {
        line.append(" | ", 3);
        line.append(detail.data(), static_cast<qsizetype>(detail.size()));
    }
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    line.append('\n');
    if (lxfw::writeAll(fd, line.data(), line.size())) file.wrote(line.size());
}

// A trade's log line assembled from UTF-8 pieces: the trade's own words and values of its
// request or reply. Written as they are when redaction could not change them (no markup, valid
// UTF-8), otherwise the general way.
void writeTradeLog(std::initializer_list<std::string_view> textParts,
                   std::initializer_list<std::string_view> detailParts) {
    QVarLengthArray<char, 256> text;
    QVarLengthArray<char, 256> detail;
    for (std::string_view part : textParts)
        text.append(part.data(), static_cast<qsizetype>(part.size()));
    for (std::string_view part : detailParts)
        detail.append(part.data(), static_cast<qsizetype>(part.size()));
    const QByteArrayView textView(text.data(), text.size());
    const QByteArrayView detailView(detail.data(), detail.size());
    auto plain = [](QByteArrayView bytes) {
        return !bytes.contains('<') && !bytes.contains('=') && bytes.isValidUtf8();
    };
    if (plain(textView) && plain(detailView))
        writeLogLine(ltTrade, std::string_view(text.data(), static_cast<size_t>(text.size())),
                     std::string_view(detail.data(), static_cast<size_t>(detail.size())));
    else
        LxWriteLog(ltTrade, QString::fromUtf8(textView), QString::fromUtf8(detailView));
}

} // namespace

bool lxfw::writeAll(int fd, const char* data, qsizetype left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

void lxfw::lookAtLogFileAgain() {
    logFile().lookAgain();
}

void LxWriteLog(TLogType type, const QString& text, const QString& detail) {
    const QByteArray textUtf8 = lxfw::redactSecrets(text).toUtf8();
    const QByteArray detailUtf8 = detail.isEmpty() ? QByteArray() : lxfw::redactSecrets(detail).toUtf8();
    writeLogLine(type, std::string_view(textUtf8.constData(), static_cast<size_t>(textUtf8.size())),
                 std::string_view(detailUtf8.constData(), static_cast<size_t>(detailUtf8.size())));
}

// ---- requests ----

namespace {

// The process id for request numbers: getpid is a system call, and the id changes only in a
// forked child (which the fork handler tells).
pid_t processId() {
    static pid_t id = 0;
    static const bool watched = [] {
        id = ::getpid();
        pthread_atfork(nullptr, nullptr, [] { id = ::getpid(); });
        return true;
    }();
    (void)watched;
    return id;
}

// A session text as UTF-8 for the request head, converted again only when it changed (at login).
struct Utf8Of {
    QString text;
    QByteArray bytes;
    const char* operator()(const QString& now) {
        if (now != text || bytes.isNull()) {
            text = now;
            bytes = now.toUtf8();
        }
        return bytes.constData();
    }
};

} // namespace

int LxInitXMLHead(TLxXMLDoc& doc, QString& detail) {
    detail.clear();
    static int counter = QRandomGenerator::global()->bounded(10000);
    counter = (counter + 1) % 10000;
    // Time to the millisecond, the process and a counter: unique across runs and within one.
    const LocalTime now = localTimeNow();
    char reqNo[96];
    char* end = putLocalTime(reqNo, now, false);
    end = putDigits(end, static_cast<unsigned long long>(processId()) % 100000, 5);
    end = putDigits(end, field(counter), 4);
    *end = '\0';
    // Every request starts here: the head is written straight into the fresh document, in the
    // order and form the text setters would give it (each element with a text, empty or not).
    doc.Clear();
    pugi::xml_node head = doc.document()->child("root").child("head");
    auto add = [&head](const char* name, const char* value) { head.append_child(name).text().set(value); };
    const TLxSysConfig* config = gLxSysConfig;
    add("req_no", reqNo);
    add("tr_code", "");
    add("file_flag", "0");
    static Utf8Of sessionId, corpCode, userCode;
    add("session_id", config ? sessionId(config->SessionId) : "");
    add("corp_code", config ? corpCode(config->GetCorpCode()) : "");
    add("user_code", config ? userCode(config->GetUserCode()) : "");
    return 0;
}

namespace {

// The text of a head element of a request or reply, as UTF-8 ("" when missing): what every trade
// reads of its head, without converting names or values.
const char* headText(const TLxXMLDoc& doc, const char* name) {
    return doc.document()->child("root").child("head").child(name).child_value();
}

// Sends `doc` as it stands and loads the reply into it. Failures fill text and detail.
int exchange(TLxXMLDoc& doc, QString& text, QString& detail, bool recordTrade) {
    lxfw::TradeChannel* channel = lxfw::Services::channel;
    if (!channel) {
        text = QStringLiteral("交易通讯未初始化！");
        detail = QStringLiteral("没有可用的交易通道");
        return -1;
    }
    // Kept as bytes: the reply replaces the document; a QString is made only for failures.
    const std::string trCodeUtf8 = headText(doc, "tr_code");
    auto trCode = [&trCodeUtf8] { return QString::fromStdString(trCodeUtf8); };
    QString dataFile;
    if (std::strcmp(headText(doc, "file_flag"), "1") == 0) {
        // Without a name "file_flag" "1" only asks for the reply as a file: nothing is sent.
        const QString name = doc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("file_name"));
        if (!name.isEmpty() && (name.contains(QLatin1Char('/')) || name.contains(QStringLiteral("..")))) {
            text = QStringLiteral("交易数据文件名不正确！");
            detail = QStringLiteral("文件名：%1").arg(name);
            return -1;
        }
        if (!name.isEmpty()) dataFile = LxGetTempPath() + name;
    }
    const QByteArray request = doc.toXml();
    // The request itself (session, form snapshot, account data) is never logged.
    if (recordTrade) writeTradeLog({"发送交易 ", trCodeUtf8}, {"请求号：", headText(doc, "req_no")});
    lxfw::TradeReply reply = channel->send(request, dataFile);
    // The data file has served its trade; account data does not stay behind on disk.
    if (!dataFile.isEmpty()) QFile::remove(dataFile);
    if (!reply.ok) {
        text = reply.headline.isEmpty() ? QStringLiteral("交易通讯失败！") : reply.headline;
        detail = reply.detail;
        LxWriteLog(ltError, QStringLiteral("交易 %1 失败：%2").arg(trCode(), text), detail);
        return -1;
    }
    QString error;
    if (!doc.adopt(reply.document) && !doc.loadXml(reply.xml, error)) {
        text = QStringLiteral("交易返回报文无法识别！");
        detail = QStringLiteral("交易 %1 的返回报文不是有效的XML：%2").arg(trCode(), error);
        return -1;
    }
    if (!doc.document()->child("root").child("head").child("ret_code")) {
        text = QStringLiteral("交易返回报文无法识别！");
        detail = QStringLiteral("交易 %1 的返回报文缺少返回码（ret_code）").arg(trCode());
        return -1;
    }
    if (std::strcmp(headText(doc, "ret_code"), "0000") != 0) {
        const QString retCode = QString::fromUtf8(headText(doc, "ret_code"));
        text = QStringLiteral("交易处理失败！");
        detail = QStringLiteral("错误代码：%1\r\n错误信息：%2")
                     .arg(retCode, doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("ret_msg")));
        if (recordTrade) LxWriteLog(ltTrade, QStringLiteral("交易 %1 被拒绝").arg(trCode()), detail);
        return -1;
    }
    if (recordTrade) writeTradeLog({"交易 ", trCodeUtf8, " 成功"}, {"流水号：", headText(doc, "serial_no")});
    return 0;
}

} // namespace

int LxSubmitTrade(TLxXMLDoc& doc, TLxStrQuery& query, QString& text, QString& detail, lxui::Grid* grid, bool,
                  lxui::Form* form, bool recordTrade) {
    text.clear();
    detail.clear();
    if (form) lxfw::writeFormData(doc, *form);
    if (exchange(doc, text, detail, recordTrade) < 0) return -1;
    query.assign(doc);
    if (grid) lxfw::fillGrid(*grid, query);
    return 0;
}

int lxfw::LxWorkflowAction(TLxXMLDoc& doc, TLxStrQuery& query, const TTradeSerialInfo& trade,
                           const QString& action, const QString& opinion, QString& text, QString& detail) {
    text.clear();
    detail.clear();
    if (LxInitXMLHead(doc, detail) < 0) {
        text = QStringLiteral("初始化报文头出错！");
        return -1;
    }
    const bool history = action == QStringLiteral("history");
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"),
                            history ? QStringLiteral("000021") : QStringLiteral("000020"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("serial_no"), trade.SerialNo);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("tr_acdt"), trade.TradeDate);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("flowno"), trade.FlowNo);
    if (!history) {
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("action"), action);
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("opinion"), opinion);
        // The version the user opened: the server refuses the action when the trade changed since.
        doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("revision"), trade.Revision);
    }
    if (exchange(doc, text, detail, !history) < 0) return -1;
    query.assign(doc);
    return 0;
}

int LxSubmitTrade(TLxXMLDoc& doc, const TTradeSerialInfo& trade, TActionKind kind, const QString& opinion,
                  QString& text, QString& detail) {
    QString action;
    switch (kind) {
    case akSubmit:
        action = QStringLiteral("submit");
        break;
    case akWithdraw:
        action = QStringLiteral("withdraw");
        break;
    case akCheck:
        action = QStringLiteral("check");
        break;
    case akApprove:
        action = QStringLiteral("approve");
        break;
    default:
        text = QStringLiteral("不支持的流程操作！");
        detail = QStringLiteral("操作类型：%1").arg(static_cast<int>(kind));
        return -1;
    }
    TLxStrQuery query;
    return lxfw::LxWorkflowAction(doc, query, trade, action, opinion, text, detail);
}

// ---- the session ----

namespace {
// The bank's corporation code tells the configuration tool a bank installation from a
// corporation's: what the server says at login is kept in the settings file (that key only).
void rememberBankCorpCode(const QString& code) {
    TLxSysConfig stored;
    stored.SetFileName(gLxSysConfig->FileName());
    QString error;
    if (code.isEmpty() || stored.LoadFromFile(error) < 0 || stored.GetBankCorpCode() == code) return;
    stored.SetBankCorpCode(code);
    if (stored.SaveToFile(error) < 0) LxWriteLog(ltWarning, QStringLiteral("保存银行企业代码出错"), error);
}
} // namespace

int lxfw::LxLogin(const QString& corpCode, const QString& userCode, const QString& password, QString& text,
                  QString& detail) {
    if (!gLxSysConfig) gLxSysConfig = new TLxSysConfig;
    gLxSysConfig->SessionId.clear();
    TLxXMLDoc doc;
    LxInitXMLHead(doc, detail);
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("000001"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("corp_code"), corpCode);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("user_code"), userCode);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("password"), password);
    if (exchange(doc, text, detail, false) < 0) {
        if (text == QStringLiteral("交易处理失败！")) text = QStringLiteral("登录失败！");
        return -1;
    }
    auto body = [&](const char* name) {
        return doc.GetChildNodeText(QStringLiteral("body"), QString::fromLatin1(name));
    };
    TLxSysConfig& config = *gLxSysConfig;
    config.SessionId = doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("session_id"));
    config.SetCorpCode(corpCode);
    config.SetUserCode(userCode);
    config.CorpName = body("corp_name");
    config.UserLevel = body("user_level");
    config.UserName = body("user_name");
    config.AccountingDate =
        QDateTime(QDate::fromString(body("accounting_date"), QStringLiteral("yyyyMMdd")), QTime(0, 0));
    if (!body("organ_code").isEmpty()) config.SetOrganCode(body("organ_code"));
    gLxSysParam.CurrCode = body("curr_code");
    gLxSysParam.BankCorpCode = body("bank_corp_code");
    gLxSysParam.ReviewerAbort = body("reviewer_abort").toInt();
    config.SetBankCorpCode(gLxSysParam.BankCorpCode);
    rememberBankCorpCode(gLxSysParam.BankCorpCode);
    gLxCorpAccount.assign(doc, QStringLiteral("corp_account"));
    gLxUserAuthAccount.assign(doc, QStringLiteral("auth_account"));

    Session& session = Session::instance();
    session.clear();
    TLxStrQuery rows;
    rows.assign(doc, QStringLiteral("functions"));
    for (int row = 1; row <= rows.RowCount(); ++row)
        session.functions.push_back(
            {rows.GetFieldValue(QStringLiteral("func_code"), row),
             rows.GetFieldValue(QStringLiteral("func_name"), row),
             rows.GetFieldValue(QStringLiteral("package"), row),
             rows.GetFieldValue(QStringLiteral("need_voucher"), row) == QStringLiteral("1")});
    rows.assign(doc, QStringLiteral("codes"));
    for (int row = 1; row <= rows.RowCount(); ++row)
        session.codeTables[rows.GetFieldValue(QStringLiteral("table"), row)].emplace_back(
            rows.GetFieldValue(QStringLiteral("code"), row), rows.GetFieldValue(QStringLiteral("text"), row));
    session.loggedIn = true;
    // The to-do list is a trade of its own; a failure to load it does not undo the login.
    QString todoText;
    QString todoDetail;
    if (LxLoadTodoList(session.todo, todoText, todoDetail) < 0)
        LxWriteLog(ltWarning, QStringLiteral("读取待办事项失败：%1").arg(todoText), todoDetail);
    LxWriteLog(ltInfo, QStringLiteral("用户 %1 登录企业 %2").arg(userCode, corpCode), QString());
    return 0;
}

int lxfw::LxLogout(QString& text, QString& detail) {
    if (!Session::instance().loggedIn) return 0;
    TLxXMLDoc doc;
    LxInitXMLHead(doc, detail);
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("000002"));
    const int result = exchange(doc, text, detail, false);
    Session::instance().clear();
    if (gLxSysConfig) gLxSysConfig->SessionId.clear();
    return result;
}

int lxfw::LxChangePassword(const QString& oldPassword, const QString& newPassword, const QString& repeated,
                           QString& text, QString& detail) {
    text.clear();
    detail.clear();
    if (oldPassword.isEmpty())
        text = QStringLiteral("请输入原密码！");
    else if (newPassword.size() < 6 || newPassword.size() > 20)
        text = QStringLiteral("新密码长度必须为6到20位！");
    else if (newPassword != repeated)
        text = QStringLiteral("两次输入的新密码不一致！");
    else if (newPassword == oldPassword)
        text = QStringLiteral("新密码不能与原密码相同！");
    if (!text.isEmpty()) return -1;
    TLxXMLDoc doc;
    LxInitXMLHead(doc, detail);
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("000003"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("old_password"), oldPassword);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("new_password"), newPassword);
    if (exchange(doc, text, detail, false) < 0) {
        if (text == QStringLiteral("交易处理失败！")) text = QStringLiteral("修改密码失败！");
        return -1;
    }
    return 0;
}

int lxfw::LxLoadTodoList(TLxStrQuery& todo, QString& text, QString& detail) {
    TLxXMLDoc doc;
    LxInitXMLHead(doc, detail);
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("000010"));
    if (exchange(doc, text, detail, false) < 0) return -1;
    todo.assign(doc);
    return 0;
}

int lxfw::LxLoadTradeDetail(TTradeSerialInfo& trade, QString& text, QString& detail) {
    TLxXMLDoc doc;
    LxInitXMLHead(doc, detail);
    doc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("000011"));
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("serial_no"), trade.SerialNo);
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("tr_acdt"), trade.TradeDate);
    if (exchange(doc, text, detail, false) < 0) return -1;
    auto body = [&](const char* name) {
        return doc.GetChildNodeText(QStringLiteral("body"), QString::fromLatin1(name));
    };
    trade.SavedRequest = body("saved_request");
    if (!body("func_code").isEmpty()) trade.FuncCode = body("func_code");
    if (!body("jnl_stat").isEmpty()) trade.JnlStat = body("jnl_stat");
    if (!body("flowno").isEmpty()) trade.FlowNo = body("flowno");
    trade.Revision = body("revision");
    TLxStrQuery stored;
    stored.assign(doc, QStringLiteral("stored_body"));
    trade.StoredBody.clear();
    for (int row = 1; row <= stored.RowCount(); ++row)
        trade.StoredBody.emplace_back(stored.GetFieldValue(QStringLiteral("name"), row),
                                      stored.GetFieldValue(QStringLiteral("value"), row));
    trade.StoredFileName = body("stored_file_name");
    trade.StoredFile = body("stored_file");
    trade.StoredKnown = doc.ChildNodeIsExists(QStringLiteral("body"), QStringLiteral("stored_file"));
    return 0;
}
