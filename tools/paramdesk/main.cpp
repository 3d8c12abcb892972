// LxParamDesk: the configuration tool of the client.
#include "LxFormSysConfig.h"

#include <LxQtApplication.h>
#include <LxQtDialogs.h>
#include <LxQtIcons.h>
#include <LxQtKeyring.h>
#include <LxQtRenderer.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString title = QStringLiteral("系统参数配置");
    QApplication::setApplicationDisplayName(title);
    QApplication::setWindowIcon(lxqt::applicationIcon());
    lxui::Application::instance().title = title;
    lxqt::QtDialogs dialogs;
    lxfw::Services::dialogs = &dialogs;
    lxqt::installApplicationHooks(true);
    lxqt::installChineseTranslations(); // Qt's own dialogs in Chinese
    lxqt::installSystemKeyring();       // saved passwords: the keyring when one answers, else the key file

    QString text;
    if (LxSysInit(text) < 0) {
        LxMessageError(QStringLiteral("系统初始化出错！"), text);
        return 0;
    }
    auto* form = new TfrmSysConfig;
    form->RunCreate();
    lxui::Application::instance().mainForm = form;
    // Closing the window ends the program.
    form->OnClose = [](lxui::Form*, lxui::CloseAction&) { QCoreApplication::quit(); };
    form->show();
    app.exec();
    lxui::Application::instance().destroyAllForms();
    lxqt::removeSystemKeyring();
    return 0;
}
