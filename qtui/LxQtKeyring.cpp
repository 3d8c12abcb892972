/*
 * Adapts the desktop keyring, through QtKeychain jobs, to lxfw::SecretKeyring and installs one
 * shared instance as the framework's keyring. Each read, write and remove runs its job to the end
 * inside a local event loop, with a five-second limit on the answer. installSystemKeyring probes
 * the keyring with one read before installing it; removeSystemKeyring unhooks the framework only
 * when it still points at this instance.
 */
#include "LxQtKeyring.h"

#include "LxSysConfig.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace lxqt {
namespace {

const QString kService = QStringLiteral("lxclient");
constexpr int kAnswerMilliseconds = 5000;

// Runs one keyring job to its end (jobs answer through the event loop). A keyring that does not
// answer in time counts as failed; the job is then left to delete itself when it finishes.
QKeychain::Error runJob(QKeychain::Job* job, QString& error) {
    // The loop is local to the call, so the caller blocks here while other events keep being
    // processed.
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kAnswerMilliseconds, &loop, &QEventLoop::quit);
    job->start();
    // A job that finished during start() has already set the flag, and the loop is then skipped.
    if (!finished) loop.exec();
    if (!finished) {
        // Drops the connection before the loop and the flag go out of scope, so a late answer no
        // longer reaches this call's locals.
        QObject::disconnect(job, nullptr, &loop, nullptr);
        error = QStringLiteral("系统密钥环没有应答");
        return QKeychain::OtherError;
    }
    error = job->errorString();
    return job->error();
}

class DesktopKeyring final : public lxfw::SecretKeyring {
public:
    QString name() const override { return QStringLiteral("Secret Service"); }

    bool read(const QString& key, QString& value, QString& error) override {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        // Every job refuses the insecure fallback, so a secret is stored only in the keyring
        // itself.
        job->setInsecureFallback(false);
        job->setKey(key);
        const QKeychain::Error result = runJob(job, error);
        value = result == QKeychain::NoError ? job->textData() : QString();
        return result == QKeychain::NoError;
    }

    bool write(const QString& key, const QString& value, QString& error) override {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        return runJob(job, error) == QKeychain::NoError;
    }

    bool remove(const QString& key, QString& error) override {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setInsecureFallback(false);
        job->setKey(key);
        const QKeychain::Error result = runJob(job, error);
        // Removing an entry that does not exist counts as success.
        return result == QKeychain::NoError || result == QKeychain::EntryNotFound;
    }
};

std::unique_ptr<DesktopKeyring> gDesktopKeyring;

// A session bus is taken as present when its address is set, or when the bus socket exists in the
// runtime directory.
bool sessionBusPresent() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

bool installSystemKeyring() {
    // Installing twice keeps the first instance.
    if (gDesktopKeyring) return true;
    if (qEnvironmentVariable("LX_KEYRING") == QLatin1String("0") || !QCoreApplication::instance() ||
        !sessionBusPresent())
        return false;
    auto keyring = std::make_unique<DesktopKeyring>();
    // A keyring answers when reading a missing entry says "not found" rather than failing.
    auto* probe = new QKeychain::ReadPasswordJob(kService);
    probe->setInsecureFallback(false);
    probe->setKey(QStringLiteral("probe"));
    QString error;
    const QKeychain::Error result = runJob(probe, error);
    if (result != QKeychain::NoError && result != QKeychain::EntryNotFound) return false;
    gDesktopKeyring = std::move(keyring);
    // The framework receives a raw pointer; gDesktopKeyring keeps ownership until
    // removeSystemKeyring.
    lxfw::setSecretKeyring(gDesktopKeyring.get());
    return true;
}

void removeSystemKeyring() {
    // Only unhooks the framework if no other keyring was set after this one, then frees the
    // instance.
    if (lxfw::secretKeyring() == gDesktopKeyring.get()) lxfw::setSecretKeyring(nullptr);
    gDesktopKeyring.reset();
}

} // namespace lxqt
