// A settings file as anyone could have edited it: loading never crashes, a secret that cannot be
// opened is cleared, and what loads saves and loads back the same.
#include <LxFramework.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        qputenv("LX_CONFIG_DIR", QFile::encodeName(d->path()));
        return d;
    }();
    const QString path = dir->filePath(QStringLiteral("LxClient.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TLxSysConfig config;
    config.SetFileName(path);
    QString error;
    if (config.LoadFromFile(error) < 0) return 0;
    if (config.SaveToFile(error) < 0) return 0;
    TLxSysConfig again;
    again.SetFileName(path);
    if (again.LoadFromFile(error) < 0) std::abort();
    if (again.GetServerList() != config.GetServerList() || again.GetCorpCode() != config.GetCorpCode() ||
        again.GetSecuProxyPassword() != config.GetSecuProxyPassword() || !again.ClearedSecrets().isEmpty())
        std::abort();
    QString plain;
    lxfw::openSecret(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                     plain, error);
    return 0;
}
