/*
 * Sends a trade request over HTTP or HTTPS with libcurl and turns every outcome into a TradeReply:
 * either a parsed reply document, or a headline with a detail text. send takes settings fixed at
 * construction or rebuilt from the system configuration on each call, prepares the certificates
 * and, when a data file is given, adds its SHA-256 digest to the request's head. It then tries the
 * servers in turn, the one that answered last first: with a file it PUTs the file to the file port
 * and checks the size and digest the server reports, then POSTs the request to the trade port. A
 * server that cannot be reached is noted and the next one tried; once a server is reached, its
 * result, good or bad, ends the call. Impl keeps that server between calls, and
 * installHttpTradeChannel publishes one channel through Services::channel.
 */
#include "LxHttpChannel.h"

#include "LxFramework.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <pugixml.hpp>
#include <sstream>
#include <unistd.h>

namespace lxfw {

namespace {

// ---- every text the channel shows: headlines and the parts of the details ----

namespace txt {
// Headlines.
const char* const kNoConfig = "未配置交易服务器！";
const char* const kUnreachable = "无法连接交易服务器！";
const char* const kTimeout = "交易超时！";
const char* const kBadReply = "交易返回报文无法识别！";
const char* const kHttpStatus = "交易服务器返回错误！";
const char* const kUpload = "上传交易数据文件出错！";
const char* const kSecurity = "安全连接失败！";
const char* const kSecurityConfig = "安全认证配置错误！";
const char* const kCommFailed = "交易通讯失败！";
const char* const kBadRequest = "交易请求报文无法发送！";

// Details.
const char* const kNoConfigDetail = "系统参数配置未加载";
const char* const kNoServerDetail = "请在参数配置中设置交易服务器的地址和交易端口";
const char* const kNoFilePort = "服务器 %1 未配置文件端口，无法上传交易数据文件";
const char* const kTried = "已尝试 %1 个服务器：%2";
const char* const kViaProxy = "（经代理 %1）";
const char* const kRefused = "拒绝连接";
const char* const kCannotConnect = "无法连接";
const char* const kNoHost = "无法解析主机名";
const char* const kNoProxyHost = "无法解析代理服务器地址";
const char* const kProxyFailed = "代理服务器未能建立连接";
const char* const kProxyAuth = "代理服务器认证失败（HTTP %1）";
const char* const kProxyRefused = "代理服务器拒绝转发（HTTP %1）";
const char* const kConnectTimeout = "连接超时";
const char* const kReplyTimeout = "等待服务器 %1 应答超过 %2 秒";
const char* const kTooLarge = "服务器 %1 的应答超过 %2 MiB 的上限";
const char* const kCutOff = "服务器 %1 的应答不完整：连接在收到 %2 字节后中断";
const char* const kNothing = "服务器 %1 没有应答就关闭了连接";
const char* const kEmptyReply = "服务器 %1 的应答为空";
const char* const kNotXml = "服务器 %1 的应答不是有效的 XML：%2（第 %3 字节）";
const char* const kNoRetCode = "服务器 %1 的应答缺少返回码（root/head/ret_code）";
const char* const kStatus = "服务器 %1 返回 HTTP %2（应为 200）";
const char* const kPeerNotVerified = "服务器 %1 的证书未通过根证书验证：%2";
const char* const kUserCertRejected = "用户证书无法使用（文件格式或证书密码不正确）：%1";
const char* const kHandshake = "与服务器 %1 建立安全连接失败：%2";
const char* const kClosedAfterHandshake = "服务器 %1 在安全握手后关闭了连接（用户证书可能未被接受）：%2";
const char* const kCommDetail = "与服务器 %1 通讯失败：%2（错误 %3）";
const char* const kNoRootCert = "已启用安全认证，但未配置根证书";
const char* const kRootCertMissing = "无法读取根证书文件 %1：%2";
const char* const kRootCertInvalid = "根证书文件 %1 不是有效的证书（PEM 或 DER）";
const char* const kUserCertMissing = "无法读取用户证书文件 %1：%2";
const char* const kHardwareCert = "不支持硬件证书(USBKEY)，请改用文件证书";
const char* const kFileUnreadable = "无法读取交易数据文件 %1：%2";
const char* const kFileTooLarge = "交易数据文件 %1 超过 %2 MiB 的上限";
const char* const kRequestNotXml = "交易请求报文不是有效的 XML：%1";
const char* const kUploadRefused = "服务器拒绝了数据文件 %1：%2（%3）";
const char* const kUploadTooLarge = "数据文件 %1 过大，服务器拒绝接收（HTTP 413）";
const char* const kUploadSize = "服务器收到数据文件 %1 共 %2 字节，本地文件为 %3 字节";
const char* const kUploadDigest = "服务器收到的数据文件 %1 与本地文件的 SHA-256 摘要不一致";
const char* const kUploadTo = "上传数据文件 %1 到服务器 %2 时出错：%3";
} // namespace txt

// No translation lookup: the UTF-8 literals are only turned into QStrings.
QString tr(const char* text) {
    return QString::fromUtf8(text);
}

// The common shape of every failure: ok is false and no document is set.
TradeReply failure(const char* headline, const QString& detail) {
    TradeReply reply;
    reply.ok = false;
    reply.headline = tr(headline);
    reply.detail = detail;
    return reply;
}

constexpr qint64 kMiB = 1024 * 1024;
// Caps the connection phase: with a 60-second timeout connecting may take 15 seconds, with a
// 10-second timeout all 10.
constexpr int kMaxConnectSeconds = 15;

// Both constructors call this, so libcurl's global setup runs once per process, before the first
// handle is made.
void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// An IPv6 literal is bracketed so it can sit in a URL and in messages: ("::1", 8080) gives
// "[::1]:8080", and ("srv", 80) gives "srv:80".
QString endpoint(const QString& host, int port) {
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

// The file port is part of the key, so two entries that share host and trade port but differ in
// file port are told apart, as in "srv:9000/9001".
QString serverKey(const TServerInfo& server) {
    return endpoint(server.Host, server.TradePort) + QLatin1Char('/') + QString::number(server.FilePort);
}

// What the transport of one HTTP request gave.
struct Exchange {
    CURLcode code = CURLE_OK;
    // 0 when no HTTP status line arrived.
    long status = 0;
    long proxyStatus = 0; // the proxy's answer to CONNECT
    QByteArray body;
    bool tooLarge = false;
    // Whether a connection was made before the outcome; it tells a connect timeout from a reply
    // timeout.
    bool connected = false;
    long osErrno = 0;
    QString error; // libcurl's own text
};

// The state collect reaches through CURLOPT_WRITEDATA; its pointers lead into the Exchange being
// filled.
struct Sink {
    QByteArray* body;
    qint64 limit;
    bool* tooLarge;
    CURL* curl;
};

// libcurl calls this with size*count new bytes. Example: with a 50 MiB limit, a body already at
// 49.9 MiB and a 256 KiB piece, the sum passes the limit, so tooLarge is set and 0 is returned,
// which ends the transfer. tooLarge is what later tells this case apart from other write errors.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (static_cast<qint64>(sink->body->size()) + static_cast<qint64>(n) > sink->limit) {
        *sink->tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    if (sink->body->isEmpty()) {
        // A large reply lands in one buffer of its announced size (never beyond the limit).
        curl_off_t announced = -1;
        // Asked only for the first piece; the value is -1 when the server sent no length, and the
        // buffer then just grows.
        curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && announced <= sink->limit) sink->body->reserve(static_cast<qsizetype>(announced));
    }
    sink->body->append(data, static_cast<qsizetype>(n));
    return n;
}

// Certificates of a secure connection, read before anything is sent.
struct TlsMaterial {
    QByteArray rootPem;
    QByteArray userCertPath;
    // Changed to "P12" for a user certificate without PEM markers.
    const char* userCertType = "PEM";
    QByteArray userCertPassword;
};

// Parses one DER certificate and writes it back as PEM through a memory BIO. The result is empty
// when the bytes are not a certificate or the write fails, which prepareTls reports as an invalid
// root certificate.
QByteArray derToPem(const QByteArray& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, der.size());
    if (!cert) return {};
    QByteArray pem;
    BIO* bio = BIO_new(BIO_s_mem());
    if (bio && PEM_write_bio_X509(bio, cert) == 1) {
        char* data = nullptr;
        const long len = BIO_get_mem_data(bio, &data);
        pem = QByteArray(data, static_cast<qsizetype>(len));
    }
    BIO_free(bio);
    X509_free(cert);
    return pem;
}

// Empty on success, else what is wrong with the security settings.
QString prepareTls(const ChannelSettings& settings, TlsMaterial& tls) {
    // The checks run in this order and stop at the first problem: hardware certificate, no root
    // file configured, root unreadable, root invalid, user certificate unreadable.
    if (settings.certType == 1) return tr(txt::kHardwareCert);
    if (settings.rootCertFile.isEmpty()) return tr(txt::kNoRootCert);
    QFile root(settings.rootCertFile);
    if (!root.open(QIODevice::ReadOnly))
        return tr(txt::kRootCertMissing).arg(root.fileName(), root.errorString());
    const QByteArray bytes = root.readAll();
    // A file with a PEM certificate marker is taken whole; anything else is tried as DER.
    if (bytes.contains("-----BEGIN CERTIFICATE-----"))
        tls.rootPem = bytes;
    else
        tls.rootPem = derToPem(bytes);
    if (tls.rootPem.isEmpty()) return tr(txt::kRootCertInvalid).arg(root.fileName());

    // The user certificate is optional; without one the server is still verified against the root.
    if (!settings.userCertFile.isEmpty()) {
        QFile user(settings.userCertFile);
        if (!user.open(QIODevice::ReadOnly))
            return tr(txt::kUserCertMissing).arg(user.fileName(), user.errorString());
        // PEM holds text markers; anything else is taken for a PKCS#12 bundle.
        tls.userCertType = user.readAll().contains("-----BEGIN") ? "PEM" : "P12";
        tls.userCertPath = QFile::encodeName(settings.userCertFile);
        tls.userCertPassword = settings.userCertPassword.toUtf8();
    }
    return {};
}

// The TLS codes that transportFailure words as a failed secure connection when no more specific
// case applies.
bool isTlsError(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

// Each call makes one transfer on a fresh easy handle. The object holds a reference to the
// settings and a pointer to the TLS material, so both must outlive it, as they do in send.
class Request {
public:
    Request(const ChannelSettings& settings, const TlsMaterial* tls) : settings_(settings), tls_(tls) {}

    Exchange perform(const QString& host, int port, const QByteArray& path, const char* method,
                     const QByteArray& body, const char* contentType, const QByteArray& session = {}) const {
        Exchange ex;
        CURL* curl = curl_easy_init();
        if (!curl) {
            ex.code = CURLE_FAILED_INIT;
            ex.error = QStringLiteral("curl_easy_init");
            return ex;
        }
        // libcurl writes its own message here; when it stays empty, the code's generic text is
        // used instead.
        char errorText[CURL_ERROR_SIZE] = {};
        const QByteArray url =
            (settings_.secure ? QByteArrayLiteral("https://") : QByteArrayLiteral("http://")) +
            endpoint(host, port).toUtf8() + path;
        const long timeout = settings_.timeoutSeconds;
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        // Only the scheme the settings ask for is allowed.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, settings_.secure ? "https" : "http");
        // Keeps libcurl from using signals for timeouts, which a threaded program needs.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min<long>(timeout, kMaxConnectSeconds));
        // Redirects are not followed; a 3xx arrives as a status and is reported as a wrong HTTP
        // status.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);

        Sink sink{&ex.body, settings_.maxReplyBytes, &ex.tooLarge, curl};
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        // Large replies arrive in fewer, larger pieces.
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        // Lets libcurl refuse a reply whose announced length is over the limit before reading it
        // (CURLE_FILESIZE_EXCEEDED); collect catches replies that announce no length.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxReplyBytes));

        // POST sends the trade; any other method, such as PUT for the file, is set as a custom
        // request with the same body options.
        if (std::strcmp(method, "POST") == 0)
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
        // libcurl uses the body's bytes without copying them, which works because body stays alive
        // until perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        const QByteArray typeHeader = QByteArrayLiteral("Content-Type: ") + contentType;
        curl_slist* headers = curl_slist_append(nullptr, typeHeader.constData());
        // An empty Expect header stops libcurl from waiting for a 100-continue answer before it
        // sends a large body.
        headers = curl_slist_append(headers, "Expect:");
        const QByteArray sessionHeader = QByteArrayLiteral("X-Lx-Session: ") + session;
        if (!session.isEmpty()) headers = curl_slist_append(headers, sessionHeader.constData());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

        // The configured proxy, or none at all (proxies of the environment do not apply).
        const QByteArray proxyHost = settings_.proxyHost.toUtf8();
        const QByteArray proxyUser = settings_.proxyUser.toUtf8();
        const QByteArray proxyPassword = settings_.proxyPassword.toUtf8();
        // Only proxy types 1 to 3 with a host are used: 1 is SOCKS4, 2 is SOCKS5 with names
        // resolved by the proxy, and 3 is HTTP through a CONNECT tunnel; entry 0 of types is never
        // read. Otherwise an empty CURLOPT_PROXY also turns off any proxy taken from the
        // environment.
        if (settings_.proxyType >= 1 && settings_.proxyType <= 3 && !proxyHost.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXY, proxyHost.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(settings_.proxyPort));
            const long types[] = {0, CURLPROXY_SOCKS4, CURLPROXY_SOCKS5_HOSTNAME, CURLPROXY_HTTP};
            curl_easy_setopt(curl, CURLOPT_PROXYTYPE, types[settings_.proxyType]);
            if (settings_.proxyType == 3) curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
            // An empty no-proxy list means no host bypasses the configured proxy.
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
            if (!proxyUser.isEmpty()) {
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            }
        } else {
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
        }

        // libcurl copies the in-memory root certificate (CURL_BLOB_COPY), and with CAPATH cleared
        // no certificate directory is consulted. The peer and its host name are both checked, and
        // TLS 1.2 is the lowest version allowed.
        if (settings_.secure && tls_) {
            curl_blob root{};
            root.data = const_cast<char*>(tls_->rootPem.constData());
            root.len = static_cast<size_t>(tls_->rootPem.size());
            root.flags = CURL_BLOB_COPY;
            curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &root);
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
            if (!tls_->userCertPath.isEmpty()) {
                curl_easy_setopt(curl, CURLOPT_SSLCERT, tls_->userCertPath.constData());
                curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, tls_->userCertType);
                if (!tls_->userCertPassword.isEmpty())
                    curl_easy_setopt(curl, CURLOPT_KEYPASSWD, tls_->userCertPassword.constData());
            }
        }

        // The result and the details below are read whatever perform returned; status and
        // proxyStatus stay 0 when nothing arrived.
        ex.code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &ex.status);
        curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &ex.proxyStatus);
        curl_off_t connectTime = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectTime);
        // Connect time is in microseconds and 0 when no connection was made.
        ex.connected = connectTime > 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &ex.osErrno);
        ex.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(ex.code));
        // The header list and the handle are freed only after perform, because libcurl reads them
        // during the transfer.
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return ex;
    }

private:
    const ChannelSettings& settings_;
    const TlsMaterial* tls_;
};

// Why a server could not be reached, or empty when it was reached (whatever followed).
QString unreachableReason(const Exchange& ex) {
    // A proxy that answered CONNECT with 300 or more is reported first: 407 as an authentication
    // failure and anything else as a refusal, with the status number.
    if (ex.code != CURLE_OK && ex.proxyStatus >= 300)
        return (ex.proxyStatus == 407 ? tr(txt::kProxyAuth) : tr(txt::kProxyRefused)).arg(ex.proxyStatus);
    switch (ex.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return tr(txt::kNoHost);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return tr(txt::kNoProxyHost);
    case CURLE_COULDNT_CONNECT:
        if (ex.osErrno == ECONNREFUSED) return tr(txt::kRefused);
        return tr(txt::kCannotConnect) +
               (ex.osErrno ? QStringLiteral("，") +
                                 QString::fromLocal8Bit(std::strerror(static_cast<int>(ex.osErrno)))
                           : QString());
    case CURLE_PROXY:
        return tr(txt::kProxyFailed) + QStringLiteral("，") + ex.error;
    // A timeout counts as unreachable only when no connection was made; after connecting it is a
    // reply timeout, which transportFailure handles.
    case CURLE_OPERATION_TIMEDOUT:
        return ex.connected ? QString() : tr(txt::kConnectTimeout);
    // Any other code, success included, means the server was reached, and the caller stops trying
    // the others.
    default:
        return {};
    }
}

// The failure of a request that reached the server but brought no usable HTTP reply.
TradeReply transportFailure(const Exchange& ex, const QString& where, const ChannelSettings& settings) {
    // tooLarge is tested before the code, because collect's abort leaves a write error that would
    // otherwise fall to the generic message.
    if (ex.tooLarge || ex.code == CURLE_FILESIZE_EXCEEDED)
        return failure(txt::kBadReply, tr(txt::kTooLarge).arg(where).arg(settings.maxReplyBytes / kMiB));
    switch (ex.code) {
    case CURLE_OPERATION_TIMEDOUT:
        return failure(txt::kTimeout, tr(txt::kReplyTimeout).arg(where).arg(settings.timeoutSeconds));
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        // With TLS 1.3 a server refuses the user certificate only after the handshake: the
        // connection then ends before any reply.
        if (settings.secure && ex.code != CURLE_PARTIAL_FILE && ex.status == 0 && ex.body.isEmpty())
            return failure(txt::kSecurity, tr(txt::kClosedAfterHandshake).arg(where, ex.error));
        // A send error outside the handshake case goes on to the generic wording below.
        if (ex.code == CURLE_SEND_ERROR) break;
        if (ex.code == CURLE_GOT_NOTHING) return failure(txt::kBadReply, tr(txt::kNothing).arg(where));
        // Example: a connection that drops after 1200 bytes gives CURLE_PARTIAL_FILE, and the
        // detail names 1200 bytes.
        return failure(txt::kBadReply, tr(txt::kCutOff).arg(where).arg(ex.body.size()));
    case CURLE_PEER_FAILED_VERIFICATION:
        return failure(txt::kSecurity, tr(txt::kPeerNotVerified).arg(where, ex.error));
    case CURLE_SSL_CERTPROBLEM:
        return failure(txt::kSecurity, tr(txt::kUserCertRejected).arg(ex.error));
    default:
        break;
    }
    if (isTlsError(ex.code)) return failure(txt::kSecurity, tr(txt::kHandshake).arg(where, ex.error));
    return failure(txt::kCommFailed,
                   tr(txt::kCommDetail).arg(where, ex.error).arg(static_cast<int>(ex.code)));
}

// Empty when a parse gave a reply document, else why it is not one.
QString replyProblem(const pugi::xml_parse_result& parsed, const pugi::xml_document& doc,
                     const QString& where) {
    if (!parsed)
        return tr(txt::kNotXml).arg(where, QString::fromUtf8(parsed.description())).arg(parsed.offset);
    // Only the presence of root/head/ret_code is required here; the caller of send judges its
    // value.
    if (!doc.child("root").child("head").child("ret_code")) return tr(txt::kNoRetCode).arg(where);
    return {};
}

// Parses a reply document; empty on success, else why it is not one.
QString readReply(const QByteArray& body, const QString& where, pugi::xml_document& doc) {
    // An empty body gets its own message instead of a parser error.
    if (body.isEmpty()) return tr(txt::kEmptyReply).arg(where);
    return replyProblem(doc.load_buffer(body.constData(), static_cast<size_t>(body.size())), doc, where);
}

// A trade reply parsed where it arrived, without a copy (a query's reply may run to tens of
// megabytes): the document keeps the bytes its names and values point into.
struct InPlaceReply : pugi::xml_document {
    // load_buffer_inplace makes names and values point into bytes, so the buffer is a member and
    // one shared pointer owns both together.
    explicit InPlaceReply(QByteArray received) : bytes(std::move(received)) {}
    QByteArray bytes;
};

// Adds head "file_sha256" to a request, leaving the rest of it as it was; `session` gets the
// request's session token (the file port takes uploads of a session only).
bool addFileDigest(const QByteArray& request, const QByteArray& digestHex, QByteArray& out,
                   QByteArray& session, QString& error) {
    // parse_full keeps comments, processing instructions and declarations, so the rewritten
    // request differs only in the digest. On failure, error holds the parser's text, or
    // "root/head" when the text parsed but has no head.
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(request.constData(), static_cast<size_t>(request.size()), pugi::parse_full);
    pugi::xml_node head = doc.child("root").child("head");
    if (!parsed || !head) {
        error = parsed ? QStringLiteral("root/head") : QString::fromUtf8(parsed.description());
        return false;
    }
    session = QByteArray(head.child("session_id").text().get());
    // Only a token of hex digits goes into a header line.
    if (!std::all_of(session.begin(), session.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        session.clear();
    pugi::xml_node digest = head.child("file_sha256");
    // An existing file_sha256 is overwritten rather than a second one being added.
    if (!digest) digest = head.append_child("file_sha256");
    digest.text().set(digestHex.constData());
    std::ostringstream text;
    doc.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    out = QByteArray::fromStdString(text.str());
    return true;
}

} // namespace

// ---- settings ----

ChannelSettings ChannelSettings::fromConfig(const TLxSysConfig& config) {
    ChannelSettings s;
    // The server list comes first; the single host and ports of the older settings are used only
    // when the list is empty and the host is not blank.
    s.servers = config.GetServerList();
    if (s.servers.empty() && !config.GetServerHost().trimmed().isEmpty())
        s.servers.push_back({QString(), config.GetServerHost(), config.GetTradePort(), config.GetFilePort()});
    for (TServerInfo& server : s.servers)
        server.Host = server.Host.trimmed();
    // Entries with a blank host or a trade port outside 1 to 65535 are dropped; file ports are
    // checked only when a file is sent.
    std::erase_if(s.servers, [](const TServerInfo& server) {
        return server.Host.isEmpty() || server.TradePort <= 0 || server.TradePort > 65535;
    });
    s.timeoutSeconds = config.GetTimeout() > 0 ? config.GetTimeout() : kDefaultTimeout;
    s.secure = config.GetSecuEnabled();
    s.certType = config.GetSecuCertType();
    // A blank name gives an empty path, an absolute one is kept, and a relative one is placed
    // under the configuration folder: "root.pem" becomes LxGetConfigPath() +
    // "Cert/RootCert/root.pem".
    auto certPath = [](const QString& name, const char* folder) {
        if (name.trimmed().isEmpty()) return QString();
        if (QFileInfo(name).isAbsolute()) return name;
        return LxGetConfigPath() + QString::fromLatin1(folder) + name;
    };
    s.rootCertFile = certPath(config.GetSecuRootCertFileName(), "Cert/RootCert/");
    s.userCertFile = certPath(config.GetSecuUserCertFileName(), "Cert/UserCert/");
    s.userCertPassword = config.GetSecuUserCertPassword();
    s.proxyType = config.GetSecuProxyType();
    s.proxyHost = config.GetSecuProxyHostName().trimmed();
    s.proxyPort = config.GetSecuProxyPort();
    s.proxyUser = config.GetSecuProxyUserName();
    s.proxyPassword = config.GetSecuProxyPassword();
    return s;
}

// ---- the channel ----

struct HttpTradeChannel::Impl {
    // Set only by the constructor that takes settings; otherwise send rebuilds the settings from
    // gLxSysConfig on every call, so configuration changes apply to the next request.
    std::optional<ChannelSettings> fixed;
    QString preferred; // serverKey of the server that answered last
    QString current;   // host:tradePort of that server
};

HttpTradeChannel::HttpTradeChannel() : d(std::make_unique<Impl>()) {
    initCurl();
}

HttpTradeChannel::HttpTradeChannel(ChannelSettings settings) : d(std::make_unique<Impl>()) {
    initCurl();
    d->fixed = std::move(settings);
}

HttpTradeChannel::~HttpTradeChannel() = default;

QString HttpTradeChannel::currentServer() const {
    return d->current;
}

TradeReply HttpTradeChannel::send(const QByteArray& requestXml, const QString& dataFilePath) {
    if (!d->fixed && !gLxSysConfig) return failure(txt::kNoConfig, tr(txt::kNoConfigDetail));
    const ChannelSettings settings = d->fixed ? *d->fixed : ChannelSettings::fromConfig(*gLxSysConfig);
    if (settings.servers.empty()) return failure(txt::kNoConfig, tr(txt::kNoServerDetail));

    TlsMaterial tls;
    if (settings.secure) {
        const QString problem = prepareTls(settings, tls);
        if (!problem.isEmpty()) return failure(txt::kSecurityConfig, problem);
    }

    // The data file goes first; the trade names its digest so the server can hold it to it.
    QByteArray request = requestXml;
    QByteArray fileBytes;
    QByteArray fileDigest;
    QByteArray filePath;
    QByteArray fileSession;
    QString fileName;
    const bool withFile = !dataFilePath.isEmpty();
    if (withFile) {
        // One descriptor, opened without following a link: the bytes hashed are the bytes sent.
        QFile file;
        // O_NOFOLLOW refuses a symbolic link as the last path component. Once QFile opens the
        // descriptor it closes it (AutoCloseHandle); when that open fails, the descriptor is
        // closed here.
        const int fd = ::open(QFile::encodeName(dataFilePath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            const QString reason = fd < 0 ? QString::fromLocal8Bit(strerror(errno)) : file.errorString();
            if (fd >= 0) ::close(fd);
            return failure(txt::kUpload, tr(txt::kFileUnreadable).arg(dataFilePath, reason));
        }
        // The reply limit serves as the upload limit too.
        if (file.size() > settings.maxReplyBytes)
            return failure(txt::kUpload,
                           tr(txt::kFileTooLarge).arg(dataFilePath).arg(settings.maxReplyBytes / kMiB));
        fileBytes = file.readAll();
        fileName = QFileInfo(dataFilePath).fileName();
        // toHex gives lowercase digits; the server's digest is lowered before it is compared.
        fileDigest = QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex();
        // A length of 0 makes libcurl measure the string itself; a failed escape leaves the path
        // as "/lx/files/".
        char* escaped = curl_easy_escape(nullptr, fileName.toUtf8().constData(), 0);
        filePath = QByteArrayLiteral("/lx/files/") + QByteArray(escaped ? escaped : "");
        curl_free(escaped);
        QString error;
        // The digest goes into request, a copy, and requestXml itself is left unchanged.
        if (!addFileDigest(requestXml, fileDigest, request, fileSession, error))
            return failure(txt::kBadRequest, tr(txt::kRequestNotXml).arg(error));
    }

    // The server that answered last goes first, the others follow in configured order.
    std::vector<TServerInfo> order = settings.servers;
    const auto first = std::find_if(order.begin(), order.end(), [&](const TServerInfo& server) {
        return serverKey(server) == d->preferred;
    });
    // rotate moves the preferred server to the front and keeps the rest in order: A, B, C with C
    // preferred become C, A, B. No match leaves the configured order.
    if (first != order.end()) std::rotate(order.begin(), first, first + 1);

    const Request http(settings, settings.secure ? &tls : nullptr);
    QStringList unreachable;
    for (const TServerInfo& server : order) {
        if (withFile) {
            // A server without a valid file port ends the whole call rather than moving on to the
            // next.
            if (server.FilePort <= 0 || server.FilePort > 65535)
                return failure(txt::kUpload,
                               tr(txt::kNoFilePort).arg(endpoint(server.Host, server.TradePort)));
            const QString where = endpoint(server.Host, server.FilePort);
            const Exchange put = http.perform(server.Host, server.FilePort, filePath, "PUT", fileBytes,
                                              "application/octet-stream", fileSession);
            const QString reason = unreachableReason(put);
            if (!reason.isEmpty()) {
                unreachable << where + QStringLiteral("（") + reason + QStringLiteral("）");
                continue;
            }
            // From here this server counts as reached: it becomes preferred and current even when
            // what follows fails.
            d->preferred = serverKey(server);
            d->current = endpoint(server.Host, server.TradePort);
            if (put.code != CURLE_OK) {
                TradeReply failed = transportFailure(put, where, settings);
                // A security failure keeps its own headline; other transport failures are reworded
                // as upload failures that name the file.
                if (failed.headline != tr(txt::kSecurity)) {
                    failed.detail = tr(txt::kUploadTo).arg(fileName, where, failed.detail);
                    failed.headline = tr(txt::kUpload);
                }
                return failed;
            }
            pugi::xml_document doc;
            const QString unreadable = readReply(put.body, where, doc);
            const pugi::xml_node head = doc.child("root").child("head");
            const pugi::xml_node body = doc.child("root").child("body");
            // A 413 without a readable reply head is read as the file being too large.
            if (put.status == 413 && (!unreadable.isEmpty() || !head))
                return failure(txt::kUpload, tr(txt::kUploadTooLarge).arg(fileName));
            if (!unreadable.isEmpty()) {
                if (put.status != 200)
                    return failure(txt::kUpload, tr(txt::kStatus).arg(where).arg(put.status));
                return failure(txt::kUpload, unreadable);
            }
            const QString retCode = QString::fromUtf8(head.child("ret_code").text().get());
            // Both HTTP 200 and ret_code "0000" are required; the message shows the server's
            // ret_msg and its ret_code, or the HTTP status when no code came.
            if (put.status != 200 || retCode != QStringLiteral("0000"))
                return failure(
                    txt::kUpload,
                    tr(txt::kUploadRefused)
                        .arg(fileName, QString::fromUtf8(head.child("ret_msg").text().get()),
                             retCode.isEmpty() ? QStringLiteral("HTTP %1").arg(put.status) : retCode));
            // The server must report the exact byte count and digest it received; a mismatch fails
            // the upload before the trade is sent.
            const QString size = QString::fromUtf8(body.child("size").text().get());
            if (size != QString::number(fileBytes.size()))
                return failure(txt::kUpload, tr(txt::kUploadSize).arg(fileName, size).arg(fileBytes.size()));
            if (QByteArray(body.child("sha256").text().get()).toLower() != fileDigest)
                return failure(txt::kUpload, tr(txt::kUploadDigest).arg(fileName));
        }

        // The trade goes to the server that just took the file. If that server cannot be reached
        // here, the next one is tried and gets the file again.
        const QString where = endpoint(server.Host, server.TradePort);
        Exchange post = http.perform(server.Host, server.TradePort, QByteArrayLiteral("/lx/trade"), "POST",
                                     request, "application/xml; charset=utf-8");
        const QString reason = unreachableReason(post);
        if (!reason.isEmpty()) {
            unreachable << where + QStringLiteral("（") + reason + QStringLiteral("）");
            continue;
        }
        d->preferred = serverKey(server);
        d->current = where;
        if (post.code != CURLE_OK) return transportFailure(post, where, settings);
        if (post.status != 200)
            return failure(txt::kHttpStatus, tr(txt::kStatus).arg(where).arg(post.status));
        if (post.body.isEmpty()) return failure(txt::kBadReply, tr(txt::kEmptyReply).arg(where));
        // The body is moved into the document's own buffer and parsed there.
        auto doc = std::make_shared<InPlaceReply>(std::move(post.body));
        const QString unreadable = replyProblem(
            doc->load_buffer_inplace(doc->bytes.data(), static_cast<size_t>(doc->bytes.size())), *doc, where);
        if (!unreadable.isEmpty()) return failure(txt::kBadReply, unreadable);
        TradeReply reply;
        reply.ok = true;
        reply.document = std::move(doc);
        return reply;
    }

    // Reached only when no server could be reached; the detail gives how many were tried, each
    // one's reason, and the proxy if one was used.
    QString detail = tr(txt::kTried).arg(order.size()).arg(unreachable.join(QStringLiteral("；")));
    if (settings.proxyType >= 1 && settings.proxyType <= 3 && !settings.proxyHost.isEmpty())
        detail += tr(txt::kViaProxy).arg(endpoint(settings.proxyHost, settings.proxyPort));
    return failure(txt::kUnreachable, detail);
}

// ---- installation ----

namespace {
// The channel installHttpTradeChannel owns, held in a function-local static.
std::unique_ptr<HttpTradeChannel>& installedChannel() {
    static std::unique_ptr<HttpTradeChannel> channel;
    return channel;
}
} // namespace

HttpTradeChannel* installHttpTradeChannel() {
    auto fresh = std::make_unique<HttpTradeChannel>();
    // Services::channel points to the new channel before the assignment below destroys any
    // previous one.
    Services::channel = fresh.get();
    installedChannel() = std::move(fresh);
    return installedChannel().get();
}

void uninstallHttpTradeChannel() {
    // Services::channel is cleared only while it still points to the installed channel, so a
    // channel set elsewhere is left alone.
    if (Services::channel == installedChannel().get()) Services::channel = nullptr;
    installedChannel().reset();
}

} // namespace lxfw
