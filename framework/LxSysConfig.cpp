/*
 * Keeps the client's settings in a small INI file and reads and writes them through TLxSysConfig.
 * LoadFromFile parses the settings file, or the shipped one, with IniReader and overwrites every
 * field. SaveToFile first turns the two passwords into stored values, then writes every field with
 * IniWriter and replaces the file in one step. A password goes to the installed SecretKeyring when
 * that accepts it, and the file then holds only a marker. Otherwise sealSecret encrypts it with
 * AES-256-GCM under a 32-byte key file, which sealing creates on first use and opening only reads.
 * The keyring pointer is state shared by every caller and is set by setSecretKeyring.
 */
#include "LxSysConfig.h"
#include "LxFramework.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kFileName[] = "LxClient.ini";

// ---- a small INI format: [section] then key=value, values escaped ----

QString escapeValue(const QString& value) {
    // Backslash, newline and CR become two-character escapes, so a value always stays on one line:
    // a value "a", newline, "b" is written as a\nb, and unescapeValue turns it back.
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += next == 'n' ? QChar('\n') : next == 'r' ? QChar('\r') : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

using Section = std::map<QString, QString>;
using Ini = std::map<QString, Section>;

class IniWriter {
public:
    // Each section starts with a blank line. bytes() trims the whole text, which drops the blank
    // line before the first section, and ends the file with exactly one newline.
    void section(const QString& name) { text_ += QStringLiteral("\n[%1]\n").arg(name); }
    void put(const char* key, const QString& value) {
        text_ += QString::fromLatin1(key) + '=' + escapeValue(value) + '\n';
    }
    // Ints are written as decimal and bools as 1 or 0, which IniReader::number and flag read back.
    void put(const char* key, int value) { put(key, QString::number(value)); }
    void put(const char* key, bool value) { put(key, value ? QStringLiteral("1") : QStringLiteral("0")); }
    QByteArray bytes() const { return text_.trimmed().toUtf8() + '\n'; }

private:
    QString text_;
};

class IniReader {
public:
    explicit IniReader(const QString& text) {
        QString current;
        // Lines are split on newline only. Trimming then also drops a trailing CR, and it strips
        // spaces at both ends of a value.
        for (QString line : text.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                // Keys that come before any header land in the section whose name is empty.
                current = line.mid(1, line.size() - 2);
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // A line with no '=', or one that starts with '=', is ignored, and a repeated key
            // keeps its last value. A section enters ini_ only once it holds a key, so has() is
            // false for a header with no keys under it.
            if (eq > 0) ini_[current][line.left(eq).trimmed()] = unescapeValue(line.mid(eq + 1));
        }
    }
    QString text(const QString& section, const char* key, const QString& fallback = {}) const {
        auto s = ini_.find(section);
        if (s == ini_.end()) return fallback;
        auto v = s->second.find(QString::fromLatin1(key));
        return v == s->second.end() ? fallback : v->second;
    }
    int number(const QString& section, const char* key, int fallback = 0) const {
        bool ok = false;
        // A missing key reads as empty, which toInt rejects, so missing and non-numeric values
        // both give the fallback.
        const int value = text(section, key).toInt(&ok);
        return ok ? value : fallback;
    }
    // A missing or unparsable value reads as 0 and so gives false.
    bool flag(const QString& section, const char* key) const { return number(section, key) != 0; }
    bool has(const QString& section) const { return ini_.count(section) > 0; }

private:
    Ini ini_;
};

// ---- sealing secrets with AES-256-GCM and a per-installation key file ----

constexpr int kKeySize = 32;
// The 12-byte nonce (GCM's default IV length) and the 16-byte tag surround the cipher text, which
// is exactly as long as the plain text.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QString kSealPrefix = QStringLiteral("enc:v1:");
// Stored in the file in place of a password that the keyring holds.
const QString kKeyringMarker = QStringLiteral("keyring:v1");

// Not owned. Null means secrets are sealed into the settings file.
lxfw::SecretKeyring* gKeyring = nullptr;

QString keyFilePath() {
    return LxGetConfigPath() + QStringLiteral("secret.key");
}

// The keyring entry of one secret of one settings file (several installations or test
// configurations on one desktop keep their own).
QString keyringEntry(const QString& fileName, const char* key) {
    // For example, /cfg/LxClient.ini and ProxyPassword give /cfg/LxClient.ini#ProxyPassword.
    return QFileInfo(fileName).absoluteFilePath() + QLatin1Char('#') + QLatin1String(key);
}

// The installation's key. Reading never makes one; sealing makes it once, with an exclusive
// create, so two first starts cannot make two keys (the second reads the first one's).
bool installationKey(QByteArray& key, QString& error, bool create) {
    const QString path = keyFilePath();
    const QByteArray native = QFile::encodeName(path);
    auto readKey = [&] {
        QFile file(path);
        // A file of any length other than 32 bytes is refused as unreadable.
        if (!file.open(QIODevice::ReadOnly) || (key = file.readAll()).size() != kKeySize) {
            error = QStringLiteral("无法读取密钥文件 %1").arg(path);
            return false;
        }
        return true;
    };
    // An existing file is always read, even when create is true. With create false a missing file
    // is an error, so opening a secret never makes a key.
    if (QFile::exists(path) || !create) {
        if (!QFile::exists(path)) {
            error = QStringLiteral("密钥文件 %1 不存在").arg(path);
            return false;
        }
        return readKey();
    }
    key.resize(kKeySize);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
        error = QStringLiteral("无法生成密钥");
        return false;
    }
    LxCreateDirectory(LxGetConfigPath());
    // Written whole under a temporary name, then linked to its name: the key file appears
    // complete or not at all, and link() fails when another start made it first.
    QByteArray temporary = native + ".XXXXXX";
    // mkstemp replaces XXXXXX with a unique suffix and opens that file exclusively.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = QStringLiteral("无法写入密钥文件 %1").arg(path);
        return false;
    }
    // Owner-only permission is set before the key is written, and fsync makes the content durable
    // before the final name appears.
    const bool written =
        ::fchmod(fd, 0600) == 0 && ::write(fd, key.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    const int linked = written ? ::link(temporary.constData(), native.constData()) : -1;
    // errno is taken right after link, before unlink can overwrite it.
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked != 0 && written && linkError == EEXIST) return readKey(); // made by another start meanwhile
    // Any other failure, or an incomplete write, reports an error. The temporary file is already
    // gone either way.
    if (linked != 0) {
        error = QStringLiteral("无法写入密钥文件 %1").arg(path);
        return false;
    }
    return true;
}

} // namespace

namespace lxfw {

void setSecretKeyring(SecretKeyring* keyring) {
    // The keyring is not owned. Passing null makes later saves seal secrets into the file.
    gKeyring = keyring;
}

SecretKeyring* secretKeyring() {
    return gKeyring;
}

QString sealSecret(const QString& plain, QString& error) {
    error.clear();
    // An empty password stays empty and creates no key file.
    if (plain.isEmpty()) return {};
    QByteArray key;
    if (!installationKey(key, error, true)) return {};
    const QByteArray data = plain.toUtf8();
    // The layout is nonce, then cipher text, then tag. For example "abc" gives 12+3+16 = 31 bytes,
    // which are 44 base64 characters after the prefix.
    QByteArray out(kNonceSize + data.size() + kTagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    if (RAND_bytes(bytes, kNonceSize) != 1) {
        error = QStringLiteral("无法生成随机数");
        return {};
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    // Each step runs only if the one before it succeeded, and a null context fails the whole
    // chain. GCM writes no bytes at Final, so the tag goes right after the data.size() cipher
    // bytes.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), bytes) == 1 &&
              EVP_EncryptUpdate(ctx, bytes + kNonceSize, &length,
                                reinterpret_cast<const unsigned char*>(data.constData()),
                                static_cast<int>(data.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, bytes + kNonceSize + length, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, bytes + kNonceSize + data.size()) == 1;
    // This runs on every path, including when the context is null.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        error = QStringLiteral("加密失败");
        return {};
    }
    return kSealPrefix + QString::fromLatin1(out.toBase64());
}

bool openSecret(const QString& sealed, QString& plain, QString& error) {
    plain.clear();
    error.clear();
    // An empty sealed value gives true with an empty plain text, which matches sealSecret's
    // handling of empty input.
    if (sealed.isEmpty()) return true;
    if (!sealed.startsWith(kSealPrefix)) {
        error = QStringLiteral("密文格式不正确");
        return false;
    }
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(kSealPrefix.size()).toLatin1());
    // Fewer than 28 bytes cannot hold a nonce and a tag. Exactly 28 bytes means an empty cipher
    // text.
    if (raw.size() < kNonceSize + kTagSize) {
        error = QStringLiteral("密文格式不正确");
        return false;
    }
    QByteArray key;
    // create is false: a missing key file is an error, because a new key could not open anything
    // sealed before.
    if (!installationKey(key, error, false)) return false;
    const int dataSize = static_cast<int>(raw.size()) - kNonceSize - kTagSize;
    QByteArray out(dataSize, '\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    // The tag is set before Final, and Final fails when the cipher text, nonce or key do not match
    // it. The decrypted bytes are then thrown away.
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), bytes) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                                bytes + kNonceSize, dataSize) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize,
                                  const_cast<unsigned char*>(bytes + kNonceSize + dataSize)) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + length, &length) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        error = QStringLiteral("无法解密已保存的密码（密钥文件不匹配）");
        return false;
    }
    plain = QString::fromUtf8(out);
    return true;
}

} // namespace lxfw

// ---- TLxSysConfig ----

TLxSysConfig::TLxSysConfig() : fileName_(LxGetConfigPath() + QString::fromLatin1(kFileName)) {}

QString TLxSysConfig::SecretStoreText() {
    if (gKeyring) return QStringLiteral("系统密钥环（%1）").arg(gKeyring->name());
    return QStringLiteral("密钥文件 %1").arg(keyFilePath());
}

QString TLxSysConfig::ShippedFileName() {
    const QString configured = qEnvironmentVariable("LX_SHIPPED_CONFIG");
    // The environment variable wins. Without an application object there is no program directory,
    // so the environment value is returned even when it is empty.
    if (!configured.isEmpty() || !QCoreApplication::instance()) return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lxclient/") +
           QString::fromLatin1(kFileName);
}

int TLxSysConfig::LoadFromFile(QString& text) {
    text.clear();
    QFile file(fileName_);
    if (!file.exists()) {
        // A new user starts from what the installation ships (the bank's corporation code),
        // else from the defaults.
        if (ShippedFileName().isEmpty() || !QFile::exists(ShippedFileName())) return 0;
        file.setFileName(ShippedFileName());
    }
    // The error text names fileName_ even when it was the shipped file that could not be opened.
    if (!file.open(QIODevice::ReadOnly)) {
        text = QStringLiteral("无法读取配置文件 %1：%2").arg(fileName_, file.errorString());
        return -1;
    }
    const IniReader ini(QString::fromUtf8(file.readAll()));
    const QString general = QStringLiteral("General");
    const QString secu = QStringLiteral("Security");
    const QString upgrade = QStringLiteral("Upgrade");

    ServerList_.clear();
    // Servers are read from TradeServer.1 upward and stop at the first missing index, so sections
    // 1, 2 and 4 give two servers.
    for (int i = 1; ini.has(QStringLiteral("TradeServer.%1").arg(i)); ++i) {
        const QString s = QStringLiteral("TradeServer.%1").arg(i);
        ServerList_.push_back({ini.text(s, "Name"), ini.text(s, "Host"), ini.number(s, "TradePort"),
                               ini.number(s, "FilePort")});
    }
    // Every field is overwritten. A key missing from the file gives empty, 0 or false, or 60 for
    // the timeouts, rather than the value held before.
    ServerHost_ = ini.text(general, "ServerHost");
    TradePort_ = ini.number(general, "TradePort");
    FilePort_ = ini.number(general, "FilePort");
    Timeout_ = ini.number(general, "Timeout", 60);
    CorpCode_ = ini.text(general, "CorpCode");
    OrganCode_ = ini.text(general, "OrganCode");
    BankCorpCode_ = ini.text(general, "BankCorpCode");
    UserCode_ = ini.text(general, "UserCode");

    SecuEnabled_ = ini.flag(secu, "Enabled");
    SecuSignHost_ = ini.text(secu, "SignHost");
    SecuSignPort_ = ini.number(secu, "SignPort");
    SecuVerifySignPort_ = ini.number(secu, "VerifySignPort");
    SecuCertType_ = ini.number(secu, "CertType");
    SecuUserCertFileName_ = ini.text(secu, "UserCertFileName");
    SecuRootCertFileName_ = ini.text(secu, "RootCertFileName");
    SecuProxyType_ = ini.number(secu, "ProxyType");
    SecuProxyHostName_ = ini.text(secu, "ProxyHostName");
    SecuProxyPort_ = ini.number(secu, "ProxyPort");
    SecuProxyUserName_ = ini.text(secu, "ProxyUserName");
    // A secret that cannot be opened (key lost or replaced, value edited by hand) is cleared:
    // everything else loads, and the person is told which password to type again.
    ClearedSecrets_.clear();
    const std::pair<const char*, QString*> secrets[] = {{"ProxyPassword", &SecuProxyPassword_},
                                                        {"UserCertPassword", &SecuUserCertPassword_}};
    for (const auto& [key, value] : secrets) {
        QString error;
        const QString stored = ini.text(secu, key);
        // The marker needs an installed keyring; anything else is opened as a sealed string. An
        // empty stored value opens as empty and is not reported as cleared.
        const bool opened = stored == kKeyringMarker
                                ? gKeyring && gKeyring->read(keyringEntry(fileName_, key), *value, error)
                                : lxfw::openSecret(stored, *value, error);
        if (!opened) {
            value->clear();
            // The list names each password in the words shown to the person.
            ClearedSecrets_ << (QLatin1String(key) == QLatin1String("ProxyPassword")
                                    ? QStringLiteral("代理服务器密码")
                                    : QStringLiteral("用户证书密码"));
        }
    }
    SecuCertUpdateEnabled_ = ini.flag(secu, "CertUpdateEnabled");
    SecuCertServerList_.clear();
    for (int i = 1; ini.has(QStringLiteral("CertServer.%1").arg(i)); ++i) {
        const QString s = QStringLiteral("CertServer.%1").arg(i);
        SecuCertServerList_.push_back({ini.text(s, "Name"), ini.text(s, "Host"), ini.number(s, "Port")});
    }
    SecuCertUpdateHost_ = ini.text(secu, "CertUpdateHost");
    SecuCertUpdatePort_ = ini.number(secu, "CertUpdatePort");
    SecuCertUpdateTimeout_ = ini.number(secu, "CertUpdateTimeout", 60);

    UpgradeServerList_.clear();
    for (int i = 1; ini.has(QStringLiteral("UpgradeServer.%1").arg(i)); ++i) {
        const QString s = QStringLiteral("UpgradeServer.%1").arg(i);
        UpgradeServerList_.push_back({ini.text(s, "Name"), ini.text(s, "Host"), ini.number(s, "Port"),
                                      ini.flag(s, "SecuEnabled"), ini.text(s, "Path")});
    }
    UpgradeHost_ = ini.text(upgrade, "Host");
    UpgradePort_ = ini.number(upgrade, "Port");
    UpgradePath_ = ini.text(upgrade, "Path");
    UpgradeSecuEnabled_ = ini.flag(upgrade, "SecuEnabled");
    return 0;
}

int TLxSysConfig::SaveToFile(QString& text) {
    text.clear();
    QString error;
    // In the keyring when one takes it (the file keeps a marker), else sealed in the file.
    auto store = [&](const char* key, const QString& plain) -> QString {
        // After the first failure, later calls return empty, so the caller needs to check error
        // only once.
        if (!error.isEmpty()) return {};
        if (gKeyring) {
            const QString entry = keyringEntry(fileName_, key);
            QString keyringError;
            // An empty password removes its keyring entry and stores nothing in the file. When the
            // keyring call fails, the password falls through to sealing in the file, and the
            // keyring's error text is dropped.
            if (plain.isEmpty() ? gKeyring->remove(entry, keyringError)
                                : gKeyring->write(entry, plain, keyringError))
                return plain.isEmpty() ? QString() : kKeyringMarker;
        }
        return lxfw::sealSecret(plain, error);
    };
    const QString proxyPassword = store("ProxyPassword", SecuProxyPassword_);
    const QString certPassword = store("UserCertPassword", SecuUserCertPassword_);
    // Secrets are prepared before anything is written, so a sealing failure leaves the file
    // untouched.
    if (!error.isEmpty()) {
        text = QStringLiteral("保存配置文件出错：%1").arg(error);
        return -1;
    }
    IniWriter ini;
    ini.section(QStringLiteral("General"));
    ini.put("ServerHost", ServerHost_);
    ini.put("TradePort", TradePort_);
    ini.put("FilePort", FilePort_);
    ini.put("Timeout", Timeout_);
    ini.put("CorpCode", CorpCode_);
    ini.put("OrganCode", OrganCode_);
    ini.put("BankCorpCode", BankCorpCode_);
    ini.put("UserCode", UserCode_);
    int i = 0;
    for (const TServerInfo& s : ServerList_) {
        // Numbered from 1 with no gaps, which the reader's loops need: they stop at the first
        // missing index.
        ini.section(QStringLiteral("TradeServer.%1").arg(++i));
        ini.put("Name", s.Name);
        ini.put("Host", s.Host);
        ini.put("TradePort", s.TradePort);
        ini.put("FilePort", s.FilePort);
    }
    ini.section(QStringLiteral("Security"));
    ini.put("Enabled", SecuEnabled_);
    ini.put("SignHost", SecuSignHost_);
    ini.put("SignPort", SecuSignPort_);
    ini.put("VerifySignPort", SecuVerifySignPort_);
    ini.put("CertType", SecuCertType_);
    ini.put("UserCertFileName", SecuUserCertFileName_);
    ini.put("RootCertFileName", SecuRootCertFileName_);
    ini.put("UserCertPassword", certPassword);
    ini.put("ProxyType", SecuProxyType_);
    ini.put("ProxyHostName", SecuProxyHostName_);
    ini.put("ProxyPort", SecuProxyPort_);
    ini.put("ProxyUserName", SecuProxyUserName_);
    ini.put("ProxyPassword", proxyPassword);
    ini.put("CertUpdateEnabled", SecuCertUpdateEnabled_);
    ini.put("CertUpdateHost", SecuCertUpdateHost_);
    ini.put("CertUpdatePort", SecuCertUpdatePort_);
    ini.put("CertUpdateTimeout", SecuCertUpdateTimeout_);
    i = 0;
    for (const TCertServerInfo& s : SecuCertServerList_) {
        ini.section(QStringLiteral("CertServer.%1").arg(++i));
        ini.put("Name", s.Name);
        ini.put("Host", s.Host);
        ini.put("Port", s.Port);
    }
    ini.section(QStringLiteral("Upgrade"));
    ini.put("Host", UpgradeHost_);
    ini.put("Port", UpgradePort_);
    ini.put("Path", UpgradePath_);
    ini.put("SecuEnabled", UpgradeSecuEnabled_);
    i = 0;
    for (const TUpgradeServerInfo& s : UpgradeServerList_) {
        ini.section(QStringLiteral("UpgradeServer.%1").arg(++i));
        ini.put("Name", s.Name);
        ini.put("Host", s.Host);
        ini.put("Port", s.Port);
        ini.put("SecuEnabled", s.SecuEnabled);
        ini.put("Path", s.Path);
    }

    // Creates the folder so that a first save can succeed.
    LxCreateDirectory(QFileInfo(fileName_).absolutePath());
    QSaveFile file(fileName_);
    const QByteArray bytes = ini.bytes();
    // QSaveFile writes a temporary file and commit() renames it over the old one. Any failure
    // before commit leaves the previous file as it was and discards the temporary file. Owner read
    // and write permission is set before any content is written.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        text = QStringLiteral("保存配置文件 %1 出错：%2").arg(fileName_, file.errorString());
        return -1;
    }
    return 0;
}
