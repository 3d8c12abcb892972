#pragma once
// The client's configuration: connection, security, certificate-update and upgrade settings,
// plus the values of the logged-in session. Read and written only through getters and setters;
// the file lies in the configuration folder and is replaced atomically with owner-only
// permissions. Secrets (the proxy password, the client certificate's password) never reach the
// file in the clear.

#include "LxRecords.h"

#include <QDateTime>
#include <QStringList>

class LXFRAMEWORK_EXPORT TLxSysConfig {
public:
    TLxSysConfig();

    // The settings file: LxGetConfigPath() + "LxClient.ini" unless set otherwise.
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // The configuration an installation ships ($LX_SHIPPED_CONFIG, else share/lxclient/ beside
    // the program's bin/); a missing settings file is read from it.
    static QString ShippedFileName();
    // A missing file gives the shipped configuration or the defaults. Negative with an error text
    // on an unreadable file.
    int LoadFromFile(QString& text);
    // Writes every setting; on any failure the previous file stays as it was.
    int SaveToFile(QString& text);
    // The passwords the last load could not open and cleared (to be typed again).
    const QStringList& ClearedSecrets() const { return ClearedSecrets_; }
    // Where saved passwords live: the system keyring when one answers, else the sealed key file.
    static QString SecretStoreText();

#define LX_SETTING(Type, Name)                                                                               \
    Type Get##Name() const {                                                                                 \
        return Name##_;                                                                                      \
    }                                                                                                        \
    void Set##Name(const Type& value) {                                                                      \
        Name##_ = value;                                                                                     \
    }
    LX_SETTING(TServerList, ServerList)
    LX_SETTING(QString, ServerHost)
    LX_SETTING(int, TradePort)
    LX_SETTING(int, FilePort)
    LX_SETTING(int, Timeout)
    LX_SETTING(QString, CorpCode)
    LX_SETTING(QString, OrganCode)
    LX_SETTING(QString, BankCorpCode)
    LX_SETTING(QString, UserCode)
    LX_SETTING(bool, SecuEnabled)
    LX_SETTING(QString, SecuSignHost)
    LX_SETTING(int, SecuSignPort)
    LX_SETTING(int, SecuVerifySignPort)
    LX_SETTING(int, SecuCertType)
    LX_SETTING(QString, SecuUserCertFileName)
    LX_SETTING(QString, SecuRootCertFileName)
    LX_SETTING(QString, SecuUserCertPassword)
    LX_SETTING(int, SecuProxyType)
    LX_SETTING(QString, SecuProxyHostName)
    LX_SETTING(int, SecuProxyPort)
    LX_SETTING(QString, SecuProxyUserName)
    LX_SETTING(QString, SecuProxyPassword)
    LX_SETTING(bool, SecuCertUpdateEnabled)
    LX_SETTING(TCertServerList, SecuCertServerList)
    LX_SETTING(QString, SecuCertUpdateHost)
    LX_SETTING(int, SecuCertUpdatePort)
    LX_SETTING(int, SecuCertUpdateTimeout)
    LX_SETTING(TUpgradeServerList, UpgradeServerList)
    LX_SETTING(QString, UpgradeHost)
    LX_SETTING(int, UpgradePort)
    LX_SETTING(QString, UpgradePath)
    LX_SETTING(bool, UpgradeSecuEnabled)
#undef LX_SETTING

    // Values of the logged-in session (filled by the login; never stored).
    QString CorpName;
    QString UserLevel; // "0" ordinary user, "1" privileged user
    QDateTime AccountingDate;
    QString UserName;
    QString SessionId;

private:
    QString fileName_;
    TServerList ServerList_;
    QString ServerHost_;
    int TradePort_ = 0;
    int FilePort_ = 0;
    int Timeout_ = 60;
    QString CorpCode_;
    QString OrganCode_;
    QStringList ClearedSecrets_;
    QString BankCorpCode_;
    QString UserCode_;
    bool SecuEnabled_ = false;
    QString SecuSignHost_;
    int SecuSignPort_ = 0;
    int SecuVerifySignPort_ = 0;
    int SecuCertType_ = 0;
    QString SecuUserCertFileName_;
    QString SecuRootCertFileName_;
    QString SecuUserCertPassword_;
    int SecuProxyType_ = 0;
    QString SecuProxyHostName_;
    int SecuProxyPort_ = 0;
    QString SecuProxyUserName_;
    QString SecuProxyPassword_;
    bool SecuCertUpdateEnabled_ = false;
    TCertServerList SecuCertServerList_;
    QString SecuCertUpdateHost_;
    int SecuCertUpdatePort_ = 0;
    int SecuCertUpdateTimeout_ = 60;
    TUpgradeServerList UpgradeServerList_;
    QString UpgradeHost_;
    int UpgradePort_ = 0;
    QString UpgradePath_;
    bool UpgradeSecuEnabled_ = false;
};

// Secrets at rest: in the system keyring when one answers (the settings file then holds only the
// marker "keyring:v1"), else sealed with a key that only this installation's owner can read.
namespace lxfw {
// The desktop's keyring. The front end installs one after checking that it answers; without one
// (CI, bare desktops) secrets are sealed in the settings file.
class LXFRAMEWORK_EXPORT SecretKeyring {
public:
    virtual ~SecretKeyring() = default;
    virtual QString name() const = 0;
    // False with an error text when the entry is missing or the keyring fails.
    virtual bool read(const QString& key, QString& value, QString& error) = 0;
    virtual bool write(const QString& key, const QString& value, QString& error) = 0;
    // Removing a missing entry is not an error.
    virtual bool remove(const QString& key, QString& error) = 0;
};
// Not owned; null: no keyring.
LXFRAMEWORK_EXPORT void setSecretKeyring(SecretKeyring* keyring);
LXFRAMEWORK_EXPORT SecretKeyring* secretKeyring();

// "enc:v1:" followed by base64 of nonce, cipher text and tag; empty stays empty.
LXFRAMEWORK_EXPORT QString sealSecret(const QString& plain, QString& error);
// The plain text of a sealed secret; false with an error text when it cannot be opened.
LXFRAMEWORK_EXPORT bool openSecret(const QString& sealed, QString& plain, QString& error);
} // namespace lxfw
