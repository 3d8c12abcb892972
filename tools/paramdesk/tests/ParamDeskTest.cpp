/*
 * Drives the settings window the way a user would and checks what it shows, which messages it
 * raises and what it writes to disk. Each test writes a configuration with store, opens a new
 * window with openTool, which loads that file during RunCreate, and reads the saved result back
 * with reload into a separate TLxSysConfig. Messages are checked through the recording dialogs:
 * dialogs.log() gives entries such as "information: text", dialogs.boxes gives text and detail,
 * and dialogs.clear() before an action keeps only that action's messages. Table-driven tests run
 * one arrangement per case, each on a freshly stored file and a fresh window.
 */
#include "LxFormSysConfig.h"

#include <LxTestkit.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace lxtest;

namespace {

class ParamDesk : public LxTestEnvironment {
public:
    // A stored configuration: what the tool finds on disk.
    void store(const std::function<void(TLxSysConfig&)>& fill) {
        // Baseline: one trade server, time-out 30, and a corporation code that differs from the
        // bank code, so the window opens in enterprise mode unless fill changes these.
        TLxSysConfig stored;
        stored.SetFileName(config.FileName());
        stored.SetServerList({{QStringLiteral("主机"), QStringLiteral("10.0.0.1"), 8001, 8002}});
        stored.SetTimeout(30);
        stored.SetCorpCode(QStringLiteral("1001"));
        stored.SetBankCorpCode(QStringLiteral("0000"));
        fill(stored);
        QString error;
        // An ASSERT inside a helper returns only from store, not from the test, so the caller goes
        // on after a failed save.
        ASSERT_EQ(stored.SaveToFile(error), 0) << error.toStdString();
    }
    // Security on with everything the checks ask for (a hardware certificate needs no file).
    static void secureButComplete(TLxSysConfig& s) {
        s.SetSecuEnabled(true);
        s.SetSecuCertUpdateEnabled(true);
        s.SetSecuSignHost(QStringLiteral("sign"));
        s.SetSecuSignPort(1);
        s.SetSecuVerifySignPort(2);
        // Type 1 is the hardware certificate, so saving asks for no user certificate file.
        s.SetSecuCertType(1);
    }
    TfrmSysConfig* openTool() {
        // RunCreate loads the stored file into the window; a load failure is not shown here but
        // later, when timers fire.
        auto* form = new TfrmSysConfig;
        form->RunCreate();
        form->show();
        return form;
    }
    // A separate object reads the file, so the checks see what reached disk and not the window's
    // state; EXPECT lets the test go on with whatever loaded.
    TLxSysConfig reload() {
        TLxSysConfig loaded;
        loaded.SetFileName(config.FileName());
        QString error;
        EXPECT_EQ(loaded.LoadFromFile(error), 0);
        return loaded;
    }
    // Parent folders are made first; the file is closed when QFile goes out of scope, and the path
    // is returned for use in the caller.
    QString writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

// Item captions in list order.
QStringList captions(const lxui::ListBox* list) {
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->itemText(i);
    return result;
}

} // namespace

// Corporation code 0000 equals the bank code that store writes, giving the organisation captions
// and showing the organisation code 7700 instead; any other code, even empty, gives the enterprise
// captions and shows itself. Captions are compared with their five leading spaces.
TEST_F(ParamDesk, TheModeDecidesTheCodeShownAndTheCaptions) {
    struct Case {
        const char* corp;
        const char* caption;
        const char* label;
        const char* shown;
    };
    for (const Case& c :
         {Case{"0000", "     机构设置", "机构代码:", "7700"},
          Case{"1001", "     企业设置", "企业代码:", "1001"}, Case{"", "     企业设置", "企业代码:", ""}}) {
        // Each case rewrites the file before opening its own window.
        store([&](TLxSysConfig& s) {
            s.SetCorpCode(QString::fromLatin1(c.corp));
            s.SetOrganCode(QStringLiteral("7700"));
        });
        TfrmSysConfig* form = openTool();
        EXPECT_EQ(form->grbCorpSet->caption(), QString::fromUtf8(c.caption)) << c.corp;
        EXPECT_EQ(form->lblCorpCode->caption(), QString::fromUtf8(c.label));
        EXPECT_EQ(form->edtCorpCode->text(), QString::fromLatin1(c.shown));
    }
}

// Out-of-range types fall back to the first items: cert type 7 shows the file certificate, proxy
// type 9 shows no proxy. Ports of 0 show as empty fields, while a time-out of 0 shows as "0". The
// file has certificate update on, but with security off the box is unticked.
TEST_F(ParamDesk, LoadingShowsTheStoredValuesWithTheirFallBacks) {
    store([](TLxSysConfig& s) {
        s.SetSecuEnabled(false);
        s.SetSecuCertUpdateEnabled(true);
        s.SetSecuCertType(7);
        s.SetSecuProxyType(9);
        s.SetSecuSignPort(0);
        s.SetSecuProxyPort(0);
        s.SetSecuCertUpdateTimeout(0);
    });
    TfrmSysConfig* form = openTool();
    EXPECT_EQ(form->cbbCertType->text(), QStringLiteral("文件证书"));
    EXPECT_EQ(form->cbbProxyType->text(), QStringLiteral("不使用代理"));
    EXPECT_FALSE(form->chkCertUpdateEnabled->checked()) << "security off in the file";
    EXPECT_EQ(form->edtSignPort->text(), QString());
    EXPECT_EQ(form->edtProxyPort->text(), QString());
    EXPECT_EQ(form->edtCertTimeout->text(), QStringLiteral("0")) << "time-outs are always shown";
    // On open the first server is selected and its fields filled, focus is on the server list and
    // the name stays editable; the certificate server list has no selection.
    EXPECT_EQ(captions(form->lstServerList), QStringList{"主机"});
    EXPECT_EQ(form->edtServerHost->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(form->edtTradePort->text(), QStringLiteral("8001"));
    EXPECT_TRUE(form->edtCertServerName->text().isEmpty());
    EXPECT_EQ(form->lstCertServerList->itemIndex(), -1);
    EXPECT_EQ(form->activeControl(), form->lstServerList);
    EXPECT_FALSE(form->edtServerName->readOnly());

    // Security on with the hardware type disables the user certificate field and its button but
    // not the root certificate; ticked update enables its time-out.
    store([](TLxSysConfig& s) {
        s.SetSecuEnabled(true);
        s.SetSecuCertType(1);
        s.SetSecuCertUpdateEnabled(true);
    });
    TfrmSysConfig* secure = openTool();
    EXPECT_EQ(secure->cbbCertType->text(), QStringLiteral("硬件证书(USBKEY)"));
    EXPECT_FALSE(secure->edtUserCert->enabled());
    EXPECT_FALSE(secure->edtUserCert->findButton.enabled);
    EXPECT_TRUE(secure->edtRootCert->enabled());
    EXPECT_TRUE(secure->chkCertUpdateEnabled->checked());
    EXPECT_TRUE(secure->edtCertTimeout->enabled());
}

// Passwords are sealed with a key; deleting secret.key and letting sealSecret make a new one
// leaves both stored passwords unopenable. One information message names both, they are cleared,
// and the rest loads.
TEST_F(ParamDesk, ASecretThatCannotBeOpenedIsClearedAndEverythingElseLoads) {
    store([](TLxSysConfig& s) {
        s.SetSecuProxyPassword(QStringLiteral("proxy-pw"));
        s.SetSecuUserCertPassword(QStringLiteral("cert-pw"));
    });
    // The key is replaced (another installation's), and a value was edited by hand.
    QFile::remove(LxGetConfigPath() + QStringLiteral("secret.key"));
    QString error;
    ASSERT_FALSE(lxfw::sealSecret(QStringLiteral("x"), error).isEmpty()); // makes a new key
    TfrmSysConfig* form = openTool();
    EXPECT_EQ(
        dialogs.log(),
        QStringList{"information: "
                    "保存的代理服务器密码、用户证书密码无法取回（密钥文件或系统密钥环中的密码丢失或被替换），"
                    "已清除，请在系统参数配置中重新输入。"});
    EXPECT_EQ(captions(form->lstServerList), QStringList{"主机"}) << "everything else loads";
    EXPECT_EQ(form->edtProxyPassword->text(), QString());
    // In this environment the passwords live in the key file, and the label gives its full path
    // under the configuration folder.
    EXPECT_EQ(form->lblSecretStore->caption(),
              QStringLiteral("密码保存于: 密钥文件 %1secret.key").arg(LxGetConfigPath()))
        << "the tool says where passwords live";
    // Firing timers must not close the window: unopenable secrets are not treated as a failed
    // load.
    fireTimers();
    processMessages();
    EXPECT_TRUE(isAlive(form));
}

// A folder at the settings file's path makes loading fail. Nothing shows during openTool; after
// timers fire there is exactly one box with a nonempty detail. The window stays open but unfilled:
// the certificate combo has no items and the time-out is read-only, and OK stops at the first save
// check, the empty server list.
TEST_F(ParamDesk, AFailedLoadIsReportedOnceAndLeavesTheWindowUnfilled) {
    QDir().mkpath(config.FileName()); // a folder where the settings file should be
    TfrmSysConfig* form = openTool();
    EXPECT_TRUE(dialogs.boxes.empty());
    fireTimers();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("初始化系统配置窗体出错！"));
    EXPECT_FALSE(dialogs.boxes[0].detail.isEmpty());
    processMessages();
    EXPECT_TRUE(isAlive(form)) << "the window stays open";
    EXPECT_EQ(form->cbbCertType->count(), 0);
    EXPECT_TRUE(form->edtTimeout->readOnly());
    form->btnYes->click();
    EXPECT_EQ(dialogs.log().last(), QStringLiteral("information: 服务器列表不能为空！"));
}

// Two upgrade entries carry the security flag and the first is selected on open, so its checkbox
// is ticked.
TEST_F(ParamDesk, TheEnableRulesFollowSecurityCertificateTypeAndUpdate) {
    store([](TLxSysConfig& s) {
        secureButComplete(s);
        s.SetUpgradeServerList({{QStringLiteral("升级1"), QStringLiteral("u1"), 90, true, QString()},
                                {QStringLiteral("升级2"), QStringLiteral("u2"), 91, true, QString()}});
    });
    TfrmSysConfig* form = openTool();
    EXPECT_TRUE(form->chkUpgradeSecuEnabled->checked());
    form->pgcData->userSelectPage(1);
    // Unticking security also unticks certificate update, whose handler then disables the
    // time-out, and unticks the upgrade checkbox, which writes false into the selected entry only.
    // Page 0 and the upgrade fields stay enabled.
    form->chkSecuEnabled->click(); // off
    EXPECT_FALSE(form->edtSignHost->enabled());
    EXPECT_FALSE(form->edtRootCert->findButton.enabled);
    EXPECT_FALSE(form->chkCertUpdateEnabled->checked());
    EXPECT_FALSE(form->edtCertTimeout->enabled()) << "unticking update from code ran its handler";
    EXPECT_FALSE(form->chkUpgradeSecuEnabled->checked());
    EXPECT_TRUE(form->edtServerHost->enabled()) << "page 0 is always enabled";
    EXPECT_TRUE(form->edtUpgradeHost->enabled());
    form->chkSecuEnabled->click(); // on again: the flag is not restored
    form->btnYes->click();
    const TLxSysConfig saved = reload();
    ASSERT_EQ(saved.GetUpgradeServerList().size(), 2u);
    EXPECT_FALSE(saved.GetUpgradeServerList()[0].SecuEnabled) << "the selected entry lost its flag";
    EXPECT_TRUE(saved.GetUpgradeServerList()[1].SecuEnabled) << "the others keep theirs";

    // A new window on the saved file: switching certificate type from hardware back to file
    // enables the user certificate field again.
    form = openTool();
    form->pgcData->userSelectPage(1);
    form->cbbCertType->userSelect(1);
    EXPECT_FALSE(form->edtUserCert->enabled());
    form->cbbCertType->userSelect(0);
    EXPECT_TRUE(form->edtUserCert->enabled());
}

// Pointers to members let one sequence run over the trade, certificate and upgrade editors;
// filePort is nullptr for the two without a file port.
TEST_F(ParamDesk, AddingChecksEachFieldInOrder) {
    struct Case {
        lxui::Edit* TfrmSysConfig::*name;
        lxui::Edit* TfrmSysConfig::*host;
        lxui::Edit* TfrmSysConfig::*port;
        lxui::Edit* TfrmSysConfig::*filePort; // trade servers only
        lxui::Button* TfrmSysConfig::*add;
        QStringList messages;
    };
    const Case cases[] = {
        {&TfrmSysConfig::edtServerName,
         &TfrmSysConfig::edtServerHost,
         &TfrmSysConfig::edtTradePort,
         &TfrmSysConfig::edtFilePort,
         &TfrmSysConfig::btnAppend,
         {"服务器名称不能为空！", "服务器地址不能为空！", "交易端口不能为空！",
          "交易端口范围必须在1 - 65535之间！", "文件端口不能为空！", "文件端口范围必须在1 - 65535之间！",
          "文件端口与交易端口不能相同！"}},
        {&TfrmSysConfig::edtCertServerName,
         &TfrmSysConfig::edtCertServerHost,
         &TfrmSysConfig::edtCertServerPort,
         nullptr,
         &TfrmSysConfig::btnAppendCertServer,
         {"证书更新服务器名称不能为空！", "证书更新服务器地址不能为空！", "证书更新端口不能为空！",
          "证书更新端口范围必须在1 - 65535之间！"}},
        {&TfrmSysConfig::edtUpgradeName,
         &TfrmSysConfig::edtUpgradeHost,
         &TfrmSysConfig::edtUpgradePort,
         nullptr,
         &TfrmSysConfig::btnAppendUpgrade,
         {"升级服务器名称不能为空！", "升级服务器地址不能为空！", "升级端口不能为空！",
          "升级端口范围必须在1 - 65535之间！"}},
    };
    // Security and update on so the certificate server editor is enabled; an empty server list
    // leaves the trade editor empty.
    store([](TLxSysConfig& s) {
        s.SetSecuEnabled(true);
        s.SetSecuCertUpdateEnabled(true);
        s.SetServerList({});
    });
    for (const Case& c : cases) {
        TfrmSysConfig* form = openTool();
        (form->*c.name)->revealPages();
        dialogs.clear();
        auto click = [&] { (form->*c.add)->click(); };
        // Each click before the next field is filled raises the next message in order: name, host,
        // empty port, port 0 out of range. A name padded with spaces passes.
        click();
        (form->*c.name)->typeText(QStringLiteral(" 主机 "));
        click();
        (form->*c.host)->typeText(QStringLiteral("h"));
        click();
        (form->*c.port)->typeText(QStringLiteral("0"));
        click();
        (form->*c.port)->userReplaceText(QStringLiteral("80"));
        if (c.filePort) {
            click();
            (form->*c.filePort)->typeText(QStringLiteral("70000"));
            EXPECT_EQ((form->*c.filePort)->text(), QStringLiteral("70000"));
            click();
            (form->*c.filePort)->userReplaceText(QStringLiteral("80"));
            click();
            (form->*c.filePort)->userReplaceText(QStringLiteral("81"));
        }
        // The final click adds no message, and focus returns to the name field for the next entry.
        const int before = static_cast<int>(dialogs.boxes.size());
        click();
        QStringList shown;
        for (const Box& box : dialogs.boxes)
            shown << box.text;
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(static_cast<int>(dialogs.boxes.size()), before) << "the last add passes";
        EXPECT_EQ(form->activeControl(), form->*c.name);
    }
}

// Editing a field writes straight into the selected entry, with per-field rules traced in the
// saved values below.
TEST_F(ParamDesk, ChangesInPlaceFollowTheirRules) {
    store([](TLxSysConfig& s) {
        s.SetServerList({{QStringLiteral("主机"), QStringLiteral("h1"), 80, 81}});
        secureButComplete(s);
        s.SetSecuCertServerList({{QStringLiteral("证书"), QStringLiteral("c1"), 90}});
        s.SetUpgradeServerList(
            {{QStringLiteral("升级"), QStringLiteral("u1"), 91, true, QStringLiteral("/p")}});
    });
    TfrmSysConfig* form = openTool();
    // "080" is accepted and stored as 80, so the saved entry has equal trade and file ports with
    // no message; the empty host and the trade port 99999 are dropped, keeping h1 and 80; the new
    // name renames the list caption.
    form->edtFilePort->userReplaceText(QStringLiteral("080")); // differs from "80" as text
    form->edtServerHost->userReplaceText(QString());           // an empty host is ignored
    form->edtTradePort->userReplaceText(QStringLiteral("99999"));
    form->edtServerName->userReplaceText(QStringLiteral("新主机"));
    form->pgcData->userSelectPage(2);
    // On page 2 an empty host and an empty port are both kept, stored as empty and 0; on page 3 an
    // empty host and empty path are kept while 65536 is dropped, leaving port 91.
    form->edtCertServerHost->userReplaceText(QString()); // stored empty
    form->edtCertServerPort->userReplaceText(QString()); // stored as 0
    form->pgcData->userSelectPage(3);
    form->edtUpgradeHost->userReplaceText(QString());
    form->edtUpgradePort->userReplaceText(QStringLiteral("65536"));
    form->edtUpgradePath->userReplaceText(QString());
    EXPECT_EQ(captions(form->lstServerList), QStringList{"新主机"});
    form->pgcData->userSelectPage(2);
    form->lstCertServerList->userSelect(0);
    EXPECT_EQ(form->edtCertServerPort->text(), QString()) << "port 0 shows as an empty field";
    // Saving passes with an empty certificate server host and port 0.
    form->btnYes->click();
    const TLxSysConfig saved = reload();
    EXPECT_EQ(saved.GetServerList()[0],
              (TServerInfo{QStringLiteral("新主机"), QStringLiteral("h1"), 80, 80}));
    EXPECT_EQ(saved.GetSecuCertServerList()[0], (TCertServerInfo{QStringLiteral("证书"), QString(), 0}));
    EXPECT_EQ(saved.GetUpgradeServerList()[0],
              (TUpgradeServerInfo{QStringLiteral("升级"), QString(), 91, true, QString()}));
}

// No file is stored here: removing with nothing selected only shows a message. The appended entry
// becomes selected at index 0, and removing the only entry empties the list and clears every
// field.
TEST_F(ParamDesk, RemovingTheOnlyEntryEmptiesTheEditor) {
    TfrmSysConfig* form = openTool();
    form->btnRemove->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 请先选择需要移除的服务器！"});
    form->edtServerName->typeText(QStringLiteral("主机"));
    form->edtServerHost->typeText(QStringLiteral("h"));
    form->edtTradePort->typeText(QStringLiteral("1"));
    form->edtFilePort->typeText(QStringLiteral("2"));
    form->btnAppend->click();
    ASSERT_EQ(form->lstServerList->itemIndex(), 0);
    form->btnRemove->click();
    EXPECT_EQ(form->lstServerList->count(), 0);
    EXPECT_EQ(form->edtServerName->text(), QString());
    EXPECT_EQ(form->edtFilePort->text(), QString());
}

// Each case stores the baseline, sets the certificate time-out to 3 so the last checks pass, then
// breaks one condition; the save shows exactly that message, switches to its page and moves focus
// to its field. An empty focus means no control takes focus, because security is off in the
// baseline and disables those fields. Cases follow the order in which saving checks.
TEST_F(ParamDesk, SavingChecksSixteenConditionsWithPageAndFocus) {
    struct Case {
        const char* message;
        int page;
        const char* focus;
        std::function<void(TfrmSysConfig*)> arrange;
    };
    // Fields that security disables take no focus (the rows marked "if focusable").
    const Case cases[] = {
        {"服务器列表不能为空！", 0, "edtServerName", [](auto* f) { f->btnRemove->click(); }},
        {"超时时间不能为空！", 0, "edtTimeout", [](auto* f) { f->edtTimeout->setText({}); }},
        {"超时时间最小为3秒！", 0, "edtTimeout",
         [](auto* f) { f->edtTimeout->setText(QStringLiteral("2")); }},
        {"企业代码不能为空！", 0, "edtCorpCode", [](auto* f) { f->edtCorpCode->setText({}); }},
        {"签名地址不能为空！", 1, "edtSignHost", [](auto* f) { f->chkSecuEnabled->setChecked(true); }},
        {"签名端口范围必须在1 - 65535之间！", 1, "edtSignPort",
         [](auto* f) {
             // Earlier security fields are filled so only the intended check fails.
             f->chkSecuEnabled->setChecked(true);
             f->edtSignHost->setText(QStringLiteral("s"));
             f->edtSignPort->setText(QStringLiteral("65536"));
         }},
        {"验签端口范围必须在1 - 65535之间！", 1, "edtVerifySignPort",
         [](auto* f) {
             f->chkSecuEnabled->setChecked(true);
             f->edtSignHost->setText(QStringLiteral("s"));
             // 65535 is within range, so the empty verify port fails next.
             f->edtSignPort->setText(QStringLiteral("65535"));
         }},
        {"请先选择证书类型！", 1, "", [](auto* f) { f->cbbCertType->setItemIndex(-1); }},
        {"请先选择用户证书！", 1, "edtUserCert",
         [](auto* f) {
             f->chkSecuEnabled->setChecked(true);
             f->edtSignHost->setText(QStringLiteral("s"));
             f->edtSignPort->setText(QStringLiteral("1"));
             f->edtVerifySignPort->setText(QStringLiteral("2"));
         }},
        {"选择的用户证书文件不存在！", 1, "edtUserCert",
         [](auto* f) {
             f->chkSecuEnabled->setChecked(true);
             f->edtSignHost->setText(QStringLiteral("s"));
             f->edtSignPort->setText(QStringLiteral("1"));
             f->edtVerifySignPort->setText(QStringLiteral("2"));
             // A bare name is looked up in the user certificate folder, where it does not exist.
             f->edtUserCert->setText(QStringLiteral("missing.pfx"));
         }},
        {"选择的根证书文件不存在！", 1, "",
         [](auto* f) { f->edtRootCert->setText(QStringLiteral("/nowhere/root.pem")); }},
        {"请先选择代理类型！", 1, "", [](auto* f) { f->cbbProxyType->setItemIndex(-1); }},
        {"代理服务器地址不能为空！", 1, "", [](auto* f) { f->cbbProxyType->setItemIndex(2); }},
        {"代理服务器端口范围必须在1 - 65535之间！", 1, "",
         [](auto* f) {
             f->cbbProxyType->setItemIndex(2);
             f->edtProxyHost->setText(QStringLiteral("p"));
             f->edtProxyPort->setText(QStringLiteral("0"));
         }},
        {"证书更新超时时间不能为空！", 2, "", [](auto* f) { f->edtCertTimeout->setText({}); }},
        {"证书更新超时时间最小为3秒！", 2, "",
         [](auto* f) { f->edtCertTimeout->setText(QStringLiteral("2")); }},
    };
    for (const Case& c : cases) {
        // Store with an empty fill: the baseline alone.
        store([](TLxSysConfig&) {});
        TfrmSysConfig* form = openTool();
        form->edtCertTimeout->setText(QStringLiteral("3"));
        dialogs.clear();
        c.arrange(form);
        form->btnYes->click();
        EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("information: ") + QString::fromUtf8(c.message)});
        EXPECT_EQ(form->pgcData->activePageIndex(), c.page) << c.message;
        lxui::Control* active = form->activeControl();
        EXPECT_EQ(active ? active->name() : QString(), QString::fromLatin1(c.focus)) << c.message;
        EXPECT_TRUE(isAlive(form));
    }
}

// The user certificate is given with surrounding spaces and lies outside its folder; a read-only
// user.pfx already in the folder must be replaced. The root certificate is a bare name already in
// its folder.
TEST_F(ParamDesk, CertificatesAreCopiedIntoTheirFoldersAndOnlyTheNameIsStored) {
    store([](TLxSysConfig& s) {
        s.SetSecuEnabled(true);
        s.SetSecuSignHost(QStringLiteral("sign"));
        s.SetSecuSignPort(1);
        s.SetSecuVerifySignPort(2);
    });
    const QString outside =
        writeFile(configDir.path() + QStringLiteral("/elsewhere/user.pfx"), "new certificate");
    const QString existing = writeFile(userCertFolder() + QStringLiteral("user.pfx"), "old certificate");
    QFile::setPermissions(existing, QFileDevice::ReadOwner);
    const QString bareRoot = writeFile(rootCertFolder() + QStringLiteral("root.pem"), "root");

    TfrmSysConfig* form = openTool();
    form->edtUserCert->setText(QStringLiteral("  ") + outside + QStringLiteral(" "));
    form->edtRootCert->setText(QStringLiteral("root.pem"));
    form->btnYes->click();
    EXPECT_EQ(dialogs.log(), QStringList{"information: 系统参数设置成功！"});
    QFile copied(existing);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("new certificate")) << "a read-only target is replaced";
    // 0x0077 masks the group and other permission bits of QFileDevice::Permissions, so none may be
    // set.
    EXPECT_EQ(QFileInfo(existing).permissions() & 0x0077, 0)
        << "the user's certificate is for the user alone";
    // Only the file names are stored; the root certificate stays where it was.
    EXPECT_EQ(reload().GetSecuUserCertFileName(), QStringLiteral("user.pfx"));
    EXPECT_EQ(reload().GetSecuRootCertFileName(), QStringLiteral("root.pem"));
    EXPECT_TRUE(QFile::exists(bareRoot));

    // The same file reached through a link: the replace must not destroy it.
    const QString link = configDir.path() + QStringLiteral("/link-to-user.pfx");
    // Both a file link and a folder link lead to the same user.pfx as the copy target.
    ASSERT_TRUE(QFile::link(existing, link));
    const QString linkedFolder = configDir.path() + QStringLiteral("/alias");
    ASSERT_TRUE(QFile::link(QDir(userCertFolder()).absolutePath(), linkedFolder));
    TfrmSysConfig* again = openTool();
    again->edtUserCert->setText(linkedFolder + QStringLiteral("/user.pfx"));
    again->btnYes->click();
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("new certificate"));
}

// The file's bytes are kept to prove that a failed save writes nothing, not even the changed
// corporation code.
TEST_F(ParamDesk, AFailedCopyOrSaveKeepsTheWindowAndTheFile) {
    store([](TLxSysConfig&) {});
    QFile file(config.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // A root certificate that is a folder cannot be copied.
    QDir().mkpath(configDir.path() + QStringLiteral("/bad/root.pem"));
    TfrmSysConfig* form = openTool();
    form->edtCorpCode->setText(QStringLiteral("2002"));
    form->edtRootCert->setText(configDir.path() + QStringLiteral("/bad/root.pem"));
    // A root certificate that is a folder is reported as missing.
    form->btnYes->click();
    EXPECT_EQ(dialogs.log().last(), QStringLiteral("information: 选择的根证书文件不存在！"));
    form->edtRootCert->setText(QString());
    // The key that seals the proxy password cannot be read: SaveToFile fails.
    QDir(LxGetConfigPath()).mkpath(QStringLiteral("secret.key"));
    form->edtProxyPassword->setText(QStringLiteral("pw"));
    form->btnYes->click();
    EXPECT_EQ(dialogs.boxes.back().text, QStringLiteral("保存系统配置信息出错！"));
    processMessages();
    EXPECT_TRUE(isAlive(form));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(ParamDesk, WhatTheToolSavesLoadsBackWithTheFirstEntriesAsSingleSettings) {
    store([](TLxSysConfig& s) {
        s.SetSecuEnabled(false);
        s.SetCorpCode(QStringLiteral("1001"));
    });
    TfrmSysConfig* form = openTool();
    form->edtServerName->setFocus();
    // Focus on the name field with no selection, so the typed values build a new entry instead of
    // editing the selected one.
    form->lstServerList->setItemIndex(-1);
    form->edtServerName->setText(QStringLiteral("备机"));
    form->edtServerHost->setText(QStringLiteral("10.0.0.2"));
    form->edtTradePort->setText(QStringLiteral("9001"));
    form->edtFilePort->setText(QStringLiteral("9002"));
    form->btnAppend->click();
    // Proxy type 3 saves with an empty port as 0.
    form->cbbProxyType->setItemIndex(3);
    form->edtProxyHost->setText(QStringLiteral("proxy"));
    form->edtProxyPassword->setText(QStringLiteral(" s3cret "));
    form->edtUpgradeName->setText(QStringLiteral("升级"));
    form->edtUpgradeHost->setText(QStringLiteral("up"));
    form->edtUpgradePort->setText(QStringLiteral("443"));
    form->edtUpgradePath->setText(QStringLiteral("/u"));
    form->pgcData->userSelectPage(3);
    form->btnAppendUpgrade->click();
    form->btnYes->click();
    processMessages();
    EXPECT_FALSE(form->isShown()) << "a successful save closes the window";
    const TLxSysConfig saved = reload();
    // The stored server stays first and the appended one second, so the single settings come from
    // the first entry; likewise from the only upgrade entry, whose security flag is false with
    // security off, while no certificate servers leave the update host empty. The password is
    // trimmed and never appears as plain text in the file.
    EXPECT_EQ(saved.GetServerList().size(), 2u);
    EXPECT_EQ(saved.GetServerHost(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(saved.GetTradePort(), 8001);
    EXPECT_EQ(saved.GetFilePort(), 8002);
    EXPECT_EQ(saved.GetSecuProxyType(), 3);
    EXPECT_EQ(saved.GetSecuProxyPort(), 0);
    EXPECT_EQ(saved.GetSecuProxyPassword(), QStringLiteral("s3cret"));
    EXPECT_EQ(saved.GetUpgradeHost(), QStringLiteral("up"));
    EXPECT_EQ(saved.GetUpgradePath(), QStringLiteral("/u"));
    EXPECT_FALSE(saved.GetUpgradeSecuEnabled());
    EXPECT_EQ(saved.GetSecuCertUpdateHost(), QString());
    EXPECT_EQ(saved.GetCorpCode(), QStringLiteral("1001"));
    QFile file(config.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret"));
}

TEST_F(ParamDesk, AFreshInstallationKnowsTheBankFromTheShippedConfiguration) {
    // No settings file exists; the variable points to a shipped file whose bank code and
    // corporation code are both 0000.
    const QString shipped = writeFile(configDir.path() + QStringLiteral("/shipped/LxClient.ini"),
                                      "[General]\nBankCorpCode=0000\nCorpCode=0000\n");
    qputenv("LX_SHIPPED_CONFIG", QFile::encodeName(shipped));
    TLxSysConfig fresh;
    fresh.SetFileName(config.FileName());
    QString error;
    ASSERT_EQ(fresh.LoadFromFile(error), 0);
    EXPECT_EQ(fresh.GetBankCorpCode(), QStringLiteral("0000"));
    TfrmSysConfig* form = openTool(); // reads the same missing file
    // Unset only after openTool, because the window loads during RunCreate.
    qunsetenv("LX_SHIPPED_CONFIG");
    EXPECT_EQ(form->grbCorpSet->caption(), QStringLiteral("     机构设置")) << "bank mode, not organisation";
}

// Removing the selected upgrade entry clears every field, the path and the security checkbox
// included, so the next entry starts with no path and security false.
TEST_F(ParamDesk, RemovingAnUpgradeEntryEmptiesAllItsFields) {
    store([](TLxSysConfig& s) {
        secureButComplete(s);
        s.SetUpgradeServerList(
            {{QStringLiteral("升级"), QStringLiteral("u1"), 91, true, QStringLiteral("/p")}});
    });
    TfrmSysConfig* form = openTool();
    form->pgcData->userSelectPage(3);
    form->lstUpgradeList->userSelect(0);
    ASSERT_EQ(form->edtUpgradePath->text(), QStringLiteral("/p"));
    form->btnRemoveUpgrade->click();
    EXPECT_EQ(form->edtUpgradePath->text(), QString());
    EXPECT_FALSE(form->chkUpgradeSecuEnabled->checked());
    form->edtUpgradeName->typeText(QStringLiteral("新升级"));
    form->edtUpgradeHost->typeText(QStringLiteral("u2"));
    form->edtUpgradePort->typeText(QStringLiteral("92"));
    form->btnAppendUpgrade->click();
    form->btnYes->click();
    EXPECT_EQ(reload().GetUpgradeServerList().at(0),
              (TUpgradeServerInfo{QStringLiteral("新升级"), QStringLiteral("u2"), 92, false, QString()}));
}

TEST_F(ParamDesk, AFullCertificatePathCanBeTypedAndAFailedCopyKeepsTheOldCertificate) {
    store([](TLxSysConfig& s) {
        s.SetSecuEnabled(true);
        s.SetSecuSignHost(QStringLiteral("sign"));
        s.SetSecuSignPort(1);
        s.SetSecuVerifySignPort(2);
    });
    const QString outside = writeFile(configDir.path() + QStringLiteral("/elsewhere/user.pfx"), "new");
    const QString existing = writeFile(userCertFolder() + QStringLiteral("user.pfx"), "old");
    // The copy cannot be written beside the certificate.
    QDir().mkpath(existing + QStringLiteral(".part/busy"));
    TfrmSysConfig* form = openTool();
    form->pgcData->userSelectPage(1);
    form->edtUserCert->typeText(outside);
    EXPECT_EQ(form->edtUserCert->text(), outside) << "\"/\" is the path separator here";
    form->btnYes->click();
    processMessages();
    EXPECT_TRUE(isAlive(form));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old")) << "the certificate the configuration names stays";
}
