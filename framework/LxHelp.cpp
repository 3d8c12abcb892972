#include "LxHelp.h"

#include "LxServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

bool isFolder(const QString& path) {
    return !path.isEmpty() && QDir(path).exists();
}

} // namespace

QString LxHelpFolder() {
    const QString configured = qEnvironmentVariable("LX_HELP_DIR");
    if (!configured.isEmpty()) return configured;
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/../share/lxclient/help"));
        if (isFolder(installed)) return installed;
    }
#ifdef LX_HELP_SOURCE_DIR
    // A client run from its build folder reads the pages of its source tree.
    if (isFolder(QStringLiteral(LX_HELP_SOURCE_DIR))) return QStringLiteral(LX_HELP_SOURCE_DIR);
#endif
    return {};
}

QString LxHelpPageFile(const QString& funcCode) {
    // Function codes come from the server's function list: only letters and digits make a file
    // name, so a code can never reach outside the help folder.
    static const QRegularExpression code(QStringLiteral("^[0-9A-Za-z]{1,16}$"));
    const QString folder = LxHelpFolder();
    if (folder.isEmpty() || !code.match(funcCode).hasMatch()) return {};
    for (const QString& candidate : {funcCode, funcCode.left(6)}) {
        const QString path = QDir(folder).filePath(candidate + QStringLiteral(".html"));
        if (QFile::exists(path)) return path;
    }
    return {};
}

int LxShowHelp(const QString& funcCode, const QString& funcName) {
    const QString name = funcName.isEmpty() ? funcCode : funcName;
    QFile page(LxHelpPageFile(funcCode));
    if (page.fileName().isEmpty() || !page.open(QIODevice::ReadOnly)) {
        LxMessageInformation(QStringLiteral("【%1】（%2）暂无帮助页面。").arg(name, funcCode));
        return -1;
    }
    const QString html = QString::fromUtf8(page.readAll());
    if (lxfw::Services::dialogs)
        lxfw::Services::dialogs->showHelp(QStringLiteral("帮助 - %1").arg(name), html);
    return 0;
}
