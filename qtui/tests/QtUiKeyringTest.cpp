// The desktop keyring as the store of saved passwords. The round trip needs a keyring daemon on a
// session bus: CTest runs it under a private bus with one where the machine has it.
#include "LxQtKeyring.h"

#include <LxSysConfig.h>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets one environment variable for a scope, or unsets it for a null value, and afterwards
// restores it, unsetting it if it was not set before. name must outlive the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    // had_ decides between restoring old_ and unsetting, so an empty but set variable is restored
    // as set.
    ~ScopedEnvironment() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(QtUiKeyring, WithoutASessionBusTheKeyFileStaysInUse) {
    QTemporaryDir runtime;
    // No bus address and an empty runtime folder of its own: the keyring cannot be installed, and
    // the store text names the key file.
    ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    ScopedEnvironment folder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_FALSE(lxqt::installSystemKeyring());
    EXPECT_EQ(lxfw::secretKeyring(), nullptr);
    EXPECT_TRUE(TLxSysConfig::SecretStoreText().startsWith(QStringLiteral("密钥文件 ")));
}

TEST(QtUiKeyring, PasswordsRoundTripThroughTheDesktopKeyring) {
    // Runs only when LX_TEST_KEYRING is exactly 1.
    if (qEnvironmentVariable("LX_TEST_KEYRING") != QLatin1String("1"))
        GTEST_SKIP() << "needs a keyring daemon on a session bus";
    ASSERT_TRUE(lxqt::installSystemKeyring());
    QTemporaryDir folder;
    TLxSysConfig saved;
    saved.SetFileName(folder.filePath(QStringLiteral("LxClient.ini")));
    saved.SetSecuProxyPassword(QStringLiteral("代理-pw"));
    QString text;
    ASSERT_EQ(saved.SaveToFile(text), 0) << text.toStdString();
    QFile file(saved.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved line holds a keyring reference instead of the password.
    EXPECT_TRUE(file.readAll().contains("ProxyPassword=keyring:v1"));

    TLxSysConfig loaded;
    loaded.SetFileName(saved.FileName());
    ASSERT_EQ(loaded.LoadFromFile(text), 0);
    EXPECT_EQ(loaded.GetSecuProxyPassword(), QStringLiteral("代理-pw"));
    // Loading reads the password back through the keyring and reports no cleared secrets.
    EXPECT_TRUE(loaded.ClearedSecrets().isEmpty());

    saved.SetSecuProxyPassword(QString()); // an emptied password leaves the keyring
    ASSERT_EQ(saved.SaveToFile(text), 0);
    QString value;
    QString error;
    // The entry is looked up by the file name plus #ProxyPassword; a failed read shows that it is
    // gone.
    EXPECT_FALSE(lxfw::secretKeyring()->read(saved.FileName() + QStringLiteral("#ProxyPassword"), value, error));
    // Removing the keyring leaves secretKeyring null again.
    lxqt::removeSystemKeyring();
    EXPECT_EQ(lxfw::secretKeyring(), nullptr);
}
