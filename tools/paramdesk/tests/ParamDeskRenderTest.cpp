// Renders the settings window offscreen, one picture per page, into the build folder.
#include "LxFormSysConfig.h"

#include <LxQtApplication.h>
#include <LxTestkit.h>

#include <QApplication>
#include <QFileInfo>

using namespace lxtest;

namespace {
// The fixture adds nothing of its own; config, whose file name the tool reads, comes from
// LxTestEnvironment.
class ParamDeskPictures : public LxTestEnvironment {};
} // namespace

TEST_F(ParamDeskPictures, EveryPageRendersWithItsFields) {
    // QApplication keeps a reference to argc and reads argv, so both must outlive app; argv ends
    // with nullptr and its name is a writable array.
    int argc = 1;
    char name[] = "ParamDeskRenderTest";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // A full configuration written before the window opens, so every page has list entries and
    // filled fields to draw.
    TLxSysConfig stored;
    stored.SetFileName(config.FileName());
    stored.SetServerList({{QStringLiteral("主交易服务器"), QStringLiteral("trade.bank.example"), 8001, 8002},
                          {QStringLiteral("备份服务器"), QStringLiteral("10.1.2.3"), 9001, 9002}});
    stored.SetTimeout(60);
    stored.SetCorpCode(QStringLiteral("1001"));
    stored.SetSecuEnabled(true);
    stored.SetSecuSignHost(QStringLiteral("sign.bank.example"));
    stored.SetSecuSignPort(7001);
    stored.SetSecuVerifySignPort(7002);
    stored.SetSecuProxyType(2);
    stored.SetSecuProxyHostName(QStringLiteral("proxy.corp"));
    stored.SetSecuProxyPassword(QStringLiteral("secret"));
    stored.SetSecuCertUpdateEnabled(true);
    stored.SetSecuCertServerList({{QStringLiteral("证书服务器"), QStringLiteral("ca.bank.example"), 443}});
    stored.SetUpgradeServerList({{QStringLiteral("升级服务器"), QStringLiteral("up.bank.example"), 443, true,
                                  QStringLiteral("/lx")}});
    QString error;
    // SaveToFile returns 0 on success.
    ASSERT_EQ(stored.SaveToFile(error), 0);

    auto* form = new TfrmSysConfig;
    form->RunCreate();
    form->show();
    // A nonempty InitError means loading failed; its text is printed with the failure.
    ASSERT_TRUE(form->InitError.isEmpty()) << form->InitError.toStdString();
    // Pages 0 to 3: trade servers, security, certificate update, upgrade.
    for (int page = 0; page < 4; ++page) {
        form->pgcData->setActivePageIndex(page);
        const QString path =
            QStringLiteral("%1/paramdesk-page%2.png").arg(QCoreApplication::applicationDirPath()).arg(page);
        ASSERT_TRUE(lxqt::renderFormToPng(*form, path, QSize(439, 372))) << path.toStdString();
        // A file over 1000 bytes is taken as a drawn page rather than an empty picture.
        EXPECT_GT(QFileInfo(path).size(), 1000);
    }
    // Destroys the form made with new while app still exists.
    lxui::Application::instance().destroyAllForms();
}
