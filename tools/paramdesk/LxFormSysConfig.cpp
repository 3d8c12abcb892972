/*
 * A four-page dialog that edits the global system configuration: trade servers, time-outs, the
 * corporation or organisation code, signing and certificates, the proxy, and the
 * certificate-update and upgrade server lists. Init loads gLxSysConfig from file, fills every
 * control, then calls the click handlers directly so the enable rules match the loaded state. Each
 * server list box keeps one record per item. The edit fields' change handlers write straight into
 * the selected record, and they are detached while a list click refills the fields. btnYesClick
 * runs CheckData, copies any certificate into its config folder with storeCertificate, writes
 * every value into the configuration and saves it, and it closes the form only when the save
 * succeeds.
 */
#include "LxFormSysConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <sys/stat.h>

using namespace lxui;

namespace {

// Refused in name, host and upgrade-path fields, so typed values cannot carry these characters
// into the stored configuration.
const QString kHostRefused = QStringLiteral("&\"<>[]|-");
// The proxy user name and password also refuse "/", unlike the host fields.
const QString kAccountRefused = QStringLiteral("&\"<>[]|-/");
// "/" is the path separator here: a full path can be typed.
const QString kCertRefused = QStringLiteral("&\"<>[]|");
// Port and time-out fields accept only these digits, so a field is either empty or a non-negative
// decimal; the range is still checked separately, since five digits allow up to 99999.
const QString kDigits = QStringLiteral("0123456789");

// A port or time-out field: the decimal number it holds, or nothing.
std::optional<int> fieldNumber(const Edit* edit) {
    // Trimmed first, so " 080 " is read as "080" and toInt gives 80.
    const QString text = trimmed(edit->text());
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt fails on text too large for an int, and that also yields nothing; an empty field is
    // never read as 0 here.
    if (!ok || text.isEmpty()) return std::nullopt;
    return value;
}

// An absent value fails, as does anything outside 1..65535: 0 and 65536 are rejected, 65535 is
// accepted.
bool isPort(std::optional<int> value) {
    return value && *value >= 1 && *value <= 65535;
}

// An unset port, stored as 0, loads as an empty field rather than "0". On save an empty field
// turns back into 0 through value_or(0), so the value round-trips.
QString decimalUnlessZero(int value) {
    return value == 0 ? QString() : QString::number(value);
}

// Compares device and inode from stat, which follows symbolic links, so a hard link or symlink to
// the same file counts as the same. If either path cannot be stat'ed, for example because the
// target does not exist yet, the result is false.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    const QByteArray pa = QFile::encodeName(a);
    const QByteArray pb = QFile::encodeName(b);
    return stat(pa.constData(), &sa) == 0 && stat(pb.constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

} // namespace

// The trailing slash is needed. storeCertificate compares this string with a QFileInfo path plus
// "/", and it builds target names by plain concatenation.
QString userCertFolder() {
    return LxGetConfigPath() + QStringLiteral("Cert/UserCert/");
}
QString rootCertFolder() {
    return LxGetConfigPath() + QStringLiteral("Cert/RootCert/");
}

// A bare file name is taken to live in folder; any text with a directory part is kept as typed.
// Example: "u.pfx" gives folder + "u.pfx", while "/media/u.pfx" comes back unchanged.
QString resolveCertificatePath(const QString& fieldText, const QString& folder) {
    const QString text = trimmed(fieldText);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    // left(slash + 1) keeps the slash itself, so "/u.pfx" has the directory "/" and is not
    // redirected into the folder.
    const QString directory = slash >= 0 ? trimmed(text.left(slash + 1)) : QString();
    return directory.isEmpty() ? folder + text : text;
}

// Builds every control with fixed pixel bounds through the local helpers, then wires the handlers.
// The field handlers are attached last because they need all the list boxes and edits to exist.
TfrmSysConfig::TfrmSysConfig() : TfrmBase(QStringLiteral("frmSysConfig")) {
    setCaption(QStringLiteral("参数配置"));
    setBounds(0, 0, 439, 372);
    fixedBorder = true;

    pnlControl = add<Panel>(QStringLiteral("pnlControl"));
    pnlControl->setAlign(Align::Bottom);
    pnlControl->setBounds(0, 332, 439, 40);
    btnYes = pnlControl->add<Button>(QStringLiteral("btnYes"));
    btnYes->setCaption(QStringLiteral("确定(&O)"));
    btnYes->setBounds(258, 8, 80, 25);
    btnYes->isDefault = true;
    btnNo = pnlControl->add<Button>(QStringLiteral("btnNo"));
    btnNo->setCaption(QStringLiteral("取消(&C)"));
    btnNo->setBounds(346, 8, 80, 25);
    btnNo->isCancel = true;

    pgcData = add<PageControl>(QStringLiteral("pgcData"));
    pgcData->setAlign(Align::Client);
    tsCommSet = pgcData->addPage(QStringLiteral("tsCommSet"), QStringLiteral("通讯连接"));
    tsSecuSet = pgcData->addPage(QStringLiteral("tsSecuSet"), QStringLiteral("安全认证"));
    tsCertUpdate = pgcData->addPage(QStringLiteral("tsCertUpdate"), QStringLiteral("证书更新"));
    tsUpgrade = pgcData->addPage(QStringLiteral("tsUpgrade"), QStringLiteral("升级更新"));

    // Every group box shares the same left edge and width; only its top and height vary.
    auto group = [](Container* parent, const char* name, const char* caption, int top, int height) {
        auto* box = parent->add<GroupBox>(QString::fromLatin1(name));
        box->setCaption(QString::fromUtf8(caption));
        box->setBounds(8, top, 415, height);
        return box;
    };
    // The label sits 4 pixels below the given top so that it lines up with the 22-pixel-high edit
    // placed beside it.
    auto label = [](Container* parent, const QString& name, const char* caption, int left, int top) {
        auto* l = parent->add<Label>(name);
        l->setCaption(QString::fromUtf8(caption));
        l->setBounds(left, top + 4, 60, 16);
        return l;
    };
    // The label's name is the edit's name with its three-letter prefix replaced by "lbl", so
    // "edtCorpCode" gets "lblCorpCode". The edit starts 64 pixels to the right of the label.
    auto edit = [&label](Container* parent, const char* name, const char* caption, int left, int top,
                         int width, const QString& refused, const QString& allowed, int maxLength) {
        label(parent, QStringLiteral("lbl") + QString::fromLatin1(name).mid(3), caption, left, top);
        auto* e = parent->add<Edit>(QString::fromLatin1(name));
        e->setBounds(left + 64, top, width, 22);
        e->setRefusedChars(refused);
        e->setAllowedChars(allowed);
        e->setMaxLength(maxLength);
        return e;
    };
    // Certificate fields use the same label naming, but they are button edits at a fixed position,
    // and their button opens a file dialog through the find-click handlers bound below.
    auto certEdit = [&label](Container* parent, const char* name, const char* caption, int top) {
        label(parent, QStringLiteral("lbl") + QString::fromLatin1(name).mid(3), caption, 12, top);
        auto* e = parent->add<ButtonEdit>(QString::fromLatin1(name));
        e->setBounds(76, top, 320, 22);
        e->setRefusedChars(kCertRefused);
        e->findButton.visible = true; // the folder button
        return e;
    };
    auto button = [](Container* parent, const char* name, const char* caption, int left, int top) {
        auto* b = parent->add<Button>(QString::fromLatin1(name));
        b->setCaption(QString::fromUtf8(caption));
        b->setBounds(left, top, 90, 25);
        return b;
    };
    // Every list box takes the same place at the top left of its group, and the fields to its
    // right edit the selected entry.
    auto list = [](Container* parent, const char* name) {
        auto* l = parent->add<ListBox>(QString::fromLatin1(name));
        l->setBounds(12, 24, 150, 150);
        return l;
    };

    // Page 0: trade servers, time-out, corporation code.
    grbCommSet = group(tsCommSet, "grbCommSet", "     通讯设置", 8, 220);
    // The trade server list; each item carries a TServerInfo record, read and written through
    // record<TServerInfo>.
    lstServerList = list(grbCommSet, "lstServerList");
    edtServerName = edit(grbCommSet, "edtServerName", "名    称:", 172, 24, 160, kHostRefused, {}, 255);
    edtServerHost = edit(grbCommSet, "edtServerHost", "服 务 器:", 172, 54, 160, kHostRefused, {}, 255);
    edtTradePort = edit(grbCommSet, "edtTradePort", "交易端口:", 172, 84, 80, {}, kDigits, 5);
    edtFilePort = edit(grbCommSet, "edtFilePort", "文件端口:", 172, 114, 80, {}, kDigits, 5);
    btnAppend = button(grbCommSet, "btnAppend", "<< 添加(&A)", 172, 146);
    btnRemove = button(grbCommSet, "btnRemove", ">> 移除(&D)", 272, 146);
    // At most four digits, so 9999 is the largest time-out that can be typed; CheckData enforces
    // the minimum of 3.
    edtTimeout = edit(grbCommSet, "edtTimeout", "超时时间:", 12, 184, 80, {}, kDigits, 4);
    grbCorpSet = group(tsCommSet, "grbCorpSet", "     企业设置", 236, 56);
    edtCorpCode = edit(grbCorpSet, "edtCorpCode", "企业代码:", 12, 22, 200, {}, kDigits, 20);
    // The edit helper returns only the edit, so the label is looked up by the name the helper gave
    // it; Init retitles it for organisation mode.
    lblCorpCode = find<Label>(QStringLiteral("lblCorpCode"));

    // Page 1: security.
    chkSecuEnabled = tsSecuSet->add<CheckBox>(QStringLiteral("chkSecuEnabled"));
    chkSecuEnabled->setCaption(QStringLiteral("启用安全认证"));
    chkSecuEnabled->setBounds(12, 6, 200, 20);
    grbSecuCert = group(tsSecuSet, "grbSecuCert", "     安全证书", 30, 150);
    edtSignHost = edit(grbSecuCert, "edtSignHost", "签名地址:", 12, 20, 320, kHostRefused, {}, 255);
    edtSignPort = edit(grbSecuCert, "edtSignPort", "签名端口:", 12, 48, 80, {}, kDigits, 5);
    edtVerifySignPort = edit(grbSecuCert, "edtVerifySignPort", "验签端口:", 172, 48, 80, {}, kDigits, 5);
    label(grbSecuCert, QStringLiteral("lblCertType"), "证书类型:", 12, 76);
    cbbCertType = grbSecuCert->add<ComboBox>(QStringLiteral("cbbCertType"));
    cbbCertType->setBounds(76, 76, 160, 22);
    edtUserCert = certEdit(grbSecuCert, "edtUserCert", "用户证书:", 100);
    edtRootCert = certEdit(grbSecuCert, "edtRootCert", "根 证 书:", 124);
    grbProxy = group(tsSecuSet, "grbProxy", "     安全代理", 184, 120);
    label(grbProxy, QStringLiteral("lblProxyType"), "代理类型:", 12, 20);
    cbbProxyType = grbProxy->add<ComboBox>(QStringLiteral("cbbProxyType"));
    cbbProxyType->setBounds(76, 20, 120, 22);
    edtProxyHost = edit(grbProxy, "edtProxyHost", "服 务 器:", 12, 48, 180, kHostRefused, {}, 255);
    edtProxyPort = edit(grbProxy, "edtProxyPort", "端    口:", 268, 48, 70, {}, kDigits, 5);
    edtProxyUserName = edit(grbProxy, "edtProxyUserName", "用 户 名:", 12, 78, 120, kAccountRefused, {}, 255);
    edtProxyPassword =
        edit(grbProxy, "edtProxyPassword", "密    码:", 208, 78, 130, kAccountRefused, {}, 255);
    // Masked on screen only; the text is still saved trimmed, as typed.
    edtProxyPassword->setPasswordMask(true);
    // Created with an empty caption, which Init fills in, and then widened to 395 pixels because
    // the helper's 60-pixel width would cut the store's description short.
    lblSecretStore = label(grbProxy, QStringLiteral("lblSecretStore"), "", 12, 98);
    lblSecretStore->setBounds(12, 102, 395, 16);

    // Page 2: certificate update.
    chkCertUpdateEnabled = tsCertUpdate->add<CheckBox>(QStringLiteral("chkCertUpdateEnabled"));
    chkCertUpdateEnabled->setCaption(QStringLiteral("启用证书更新"));
    chkCertUpdateEnabled->setBounds(12, 6, 200, 20);
    grbCertUpdate = group(tsCertUpdate, "grbCertUpdate", "     证书更新", 30, 220);
    lstCertServerList = list(grbCertUpdate, "lstCertServerList");
    edtCertServerName =
        edit(grbCertUpdate, "edtCertServerName", "名    称:", 172, 24, 160, kHostRefused, {}, 255);
    edtCertServerHost =
        edit(grbCertUpdate, "edtCertServerHost", "服 务 器:", 172, 54, 160, kHostRefused, {}, 255);
    edtCertServerPort = edit(grbCertUpdate, "edtCertServerPort", "端    口:", 172, 84, 80, {}, kDigits, 5);
    btnAppendCertServer = button(grbCertUpdate, "btnAppendCertServer", "<< 添加(&A)", 172, 146);
    btnRemoveCertServer = button(grbCertUpdate, "btnRemoveCertServer", ">> 移除(&D)", 272, 146);
    edtCertTimeout = edit(grbCertUpdate, "edtCertTimeout", "超时时间:", 12, 184, 80, {}, kDigits, 4);

    // Page 3: upgrade servers.
    grbUpgrade = group(tsUpgrade, "grbUpgrade", "     升级更新", 8, 250);
    lstUpgradeList = list(grbUpgrade, "lstUpgradeList");
    edtUpgradeName = edit(grbUpgrade, "edtUpgradeName", "名    称:", 172, 24, 160, kHostRefused, {}, 255);
    edtUpgradeHost = edit(grbUpgrade, "edtUpgradeHost", "服 务 器:", 172, 54, 160, kHostRefused, {}, 255);
    edtUpgradePort = edit(grbUpgrade, "edtUpgradePort", "端    口:", 172, 84, 80, {}, kDigits, 5);
    edtUpgradePath = edit(grbUpgrade, "edtUpgradePath", "路    径:", 172, 114, 160, kHostRefused, {}, 255);
    chkUpgradeSecuEnabled = grbUpgrade->add<CheckBox>(QStringLiteral("chkUpgradeSecuEnabled"));
    chkUpgradeSecuEnabled->setCaption(QStringLiteral("使用安全连接"));
    chkUpgradeSecuEnabled->setBounds(236, 144, 120, 20);
    btnAppendUpgrade = button(grbUpgrade, "btnAppendUpgrade", "<< 添加(&A)", 172, 176);
    btnRemoveUpgrade = button(grbUpgrade, "btnRemoveUpgrade", ">> 移除(&D)", 272, 176);

    // Turns a member-function pointer into a callback that captures this, so every bound handler
    // is valid only while the form exists.
    auto bind = [this](void (TfrmSysConfig::*handler)(Component*)) {
        return [this, handler](Component* sender) { (this->*handler)(sender); };
    };
    chkSecuEnabled->OnClick = bind(&TfrmSysConfig::chkSecuEnabledClick);
    cbbCertType->OnChange = bind(&TfrmSysConfig::cbbCertTypeChange);
    chkCertUpdateEnabled->OnClick = bind(&TfrmSysConfig::chkCertUpdateEnabledClick);
    edtUserCert->OnFindClick = bind(&TfrmSysConfig::edtUserCertAltBtnClick);
    edtRootCert->OnFindClick = bind(&TfrmSysConfig::edtRootCertAltBtnClick);
    lstServerList->OnClick = bind(&TfrmSysConfig::lstServerListClick);
    lstCertServerList->OnClick = bind(&TfrmSysConfig::lstCertServerListClick);
    lstUpgradeList->OnClick = bind(&TfrmSysConfig::lstUpgradeListClick);
    btnAppend->OnClick = bind(&TfrmSysConfig::btnAppendClick);
    btnAppendCertServer->OnClick = bind(&TfrmSysConfig::btnAppendCertServerClick);
    btnAppendUpgrade->OnClick = bind(&TfrmSysConfig::btnAppendUpgradeClick);
    btnRemove->OnClick = bind(&TfrmSysConfig::btnRemoveClick);
    btnRemoveCertServer->OnClick = bind(&TfrmSysConfig::btnRemoveCertServerClick);
    btnRemoveUpgrade->OnClick = bind(&TfrmSysConfig::btnRemoveUpgradeClick);
    btnYes->OnClick = bind(&TfrmSysConfig::btnYesClick);
    btnNo->OnClick = bind(&TfrmSysConfig::btnNoClick);
    // From here on, typing in a server field edits the selected list record at once, without
    // waiting for OK.
    attachServerHandlers(true);
    attachCertServerHandlers(true);
    attachUpgradeHandlers(true);
}

// With attach false every OnChange is set to nullptr, so when a list click refills these fields
// from code, the old text is not written into whichever record is selected.
void TfrmSysConfig::attachServerHandlers(bool attach) {
    auto bind = [this, attach](void (TfrmSysConfig::*handler)(Component*)) -> NotifyEvent {
        if (!attach) return nullptr;
        return [this, handler](Component* sender) { (this->*handler)(sender); };
    };
    edtServerName->OnChange = bind(&TfrmSysConfig::edtServerNameChange);
    edtServerHost->OnChange = bind(&TfrmSysConfig::edtServerHostChange);
    edtTradePort->OnChange = bind(&TfrmSysConfig::edtTradePortChange);
    edtFilePort->OnChange = bind(&TfrmSysConfig::edtFilePortChange);
}

void TfrmSysConfig::attachCertServerHandlers(bool attach) {
    auto bind = [this, attach](void (TfrmSysConfig::*handler)(Component*)) -> NotifyEvent {
        if (!attach) return nullptr;
        return [this, handler](Component* sender) { (this->*handler)(sender); };
    };
    edtCertServerName->OnChange = bind(&TfrmSysConfig::edtCertServerNameChange);
    edtCertServerHost->OnChange = bind(&TfrmSysConfig::edtCertServerHostChange);
    edtCertServerPort->OnChange = bind(&TfrmSysConfig::edtCertServerPortChange);
}

void TfrmSysConfig::attachUpgradeHandlers(bool attach) {
    auto bind = [this, attach](void (TfrmSysConfig::*handler)(Component*)) -> NotifyEvent {
        if (!attach) return nullptr;
        return [this, handler](Component* sender) { (this->*handler)(sender); };
    };
    edtUpgradeName->OnChange = bind(&TfrmSysConfig::edtUpgradeNameChange);
    edtUpgradeHost->OnChange = bind(&TfrmSysConfig::edtUpgradeHostChange);
    edtUpgradePort->OnChange = bind(&TfrmSysConfig::edtUpgradePortChange);
    edtUpgradePath->OnChange = bind(&TfrmSysConfig::edtUpgradePathChange);
    // The check box is detached too, because lstUpgradeListClick sets its state from code and its
    // click handler would otherwise rewrite the selected record's SecuEnabled.
    chkUpgradeSecuEnabled->OnClick = bind(&TfrmSysConfig::chkUpgradeSecuEnabledClick);
}

// When the corporation code equals the bank's own code, the corporation field edits the
// organisation code instead. This decides the captions, the empty-code message and which setter
// btnYesClick calls.
bool TfrmSysConfig::OrganisationMode() {
    return gLxSysConfig->GetCorpCode() == gLxSysConfig->GetBankCorpCode();
}

// Only forwards to the base form.
void TfrmSysConfig::ChangeSkinScheme(int scheme) {
    TfrmBase::ChangeSkinScheme(scheme);
}

// ---- loading ----

QString TfrmSysConfig::Init() {
    // A base-form error is returned before the configuration is touched; the caller shows it.
    QString error = TfrmBase::Init();
    if (!error.isEmpty()) return error;
    // The global configuration is created on first use, and other code may share it afterwards.
    if (!gLxSysConfig) gLxSysConfig = new TLxSysConfig;
    // On a negative result LoadFromFile fills error, and the form stays unfilled.
    if (gLxSysConfig->LoadFromFile(error) < 0) return error;
    TLxSysConfig& config = *gLxSysConfig;
    lxfw::reportClearedSecrets(config);
    lblSecretStore->setCaption(QStringLiteral("密码保存于: %1").arg(TLxSysConfig::SecretStoreText()));

    // Every edit, combo box and check box the form owns is made writable before the values are
    // loaded.
    for (const auto& component : components()) {
        Component* c = component.get();
        if (dynamic_cast<Edit*>(c) || dynamic_cast<ComboBox*>(c) || dynamic_cast<CheckBox*>(c))
            static_cast<Control*>(c)->setReadOnly(false);
    }
    const bool organisation = OrganisationMode();
    grbCorpSet->setCaption(organisation ? QStringLiteral("     机构设置") : QStringLiteral("     企业设置"));
    lblCorpCode->setCaption(organisation ? QStringLiteral("机构代码:") : QStringLiteral("企业代码:"));

    // The item values "0" and "1" are the stored certificate-type integers as text, which is what
    // indexOfValue matches at the lookup below.
    cbbCertType->setItems({{QStringLiteral("文件证书"), QStringLiteral("0")},
                           {QStringLiteral("硬件证书(USBKEY)"), QStringLiteral("1")}});
    cbbCertType->setItemIndex(0);
    cbbProxyType->setItems({{QStringLiteral("不使用代理"), QStringLiteral("0")},
                            {QStringLiteral("Sock4"), QStringLiteral("1")},
                            {QStringLiteral("Sock5"), QStringLiteral("2")},
                            {QStringLiteral("Https"), QStringLiteral("3")}});
    cbbProxyType->setItemIndex(0);

    for (const TServerInfo& server : config.GetServerList())
        lstServerList->addItem(server.Name, server);
    // The first server is selected when there is one. The click handler is called directly so its
    // fields show; with an empty list the call just clears them.
    if (lstServerList->count() > 0) lstServerList->setItemIndex(0);
    lstServerListClick(lstServerList);
    // Unlike the ports, the time-out is shown even when it is 0, and CheckData then rejects it as
    // below 3.
    edtTimeout->setText(QString::number(config.GetTimeout()));
    edtCorpCode->setText(organisation ? config.GetOrganCode() : config.GetCorpCode());
    chkSecuEnabled->setChecked(config.GetSecuEnabled());
    // Applies the security enable rules for the loaded state. At this point the certificate type
    // is still the first item, so the call at the cert-type change handler below corrects the
    // user-certificate rule afterwards.
    chkSecuEnabledClick(chkSecuEnabled);
    edtSignHost->setText(config.GetSecuSignHost());
    edtSignPort->setText(decimalUnlessZero(config.GetSecuSignPort()));
    edtVerifySignPort->setText(decimalUnlessZero(config.GetSecuVerifySignPort()));
    const int certType = cbbCertType->indexOfValue(QString::number(config.GetSecuCertType()));
    // A stored type that matches no item, such as 5, gives -1 and falls back to the first item.
    cbbCertType->setItemIndex(certType >= 0 ? certType : 0);
    cbbCertTypeChange(cbbCertType);
    edtUserCert->setText(config.GetSecuUserCertFileName());
    edtRootCert->setText(config.GetSecuRootCertFileName());
    const int proxyType = cbbProxyType->indexOfValue(QString::number(config.GetSecuProxyType()));
    cbbProxyType->setItemIndex(proxyType >= 0 ? proxyType : 0);
    edtProxyHost->setText(config.GetSecuProxyHostName());
    edtProxyPort->setText(decimalUnlessZero(config.GetSecuProxyPort()));
    edtProxyUserName->setText(config.GetSecuProxyUserName());
    edtProxyPassword->setText(config.GetSecuProxyPassword());
    // Certificate update only shows as enabled when security is enabled as well, whatever the file
    // says.
    chkCertUpdateEnabled->setChecked(config.GetSecuEnabled() && config.GetSecuCertUpdateEnabled());
    // This handler also covers edtCertTimeout, which the security handler's list leaves out.
    chkCertUpdateEnabledClick(chkCertUpdateEnabled);
    for (const TCertServerInfo& server : config.GetSecuCertServerList())
        lstCertServerList->addItem(server.Name, server);
    if (lstCertServerList->count() > 0) lstCertServerList->setItemIndex(0);
    lstCertServerListClick(lstCertServerList);
    edtCertTimeout->setText(QString::number(config.GetSecuCertUpdateTimeout()));
    for (const TUpgradeServerInfo& server : config.GetUpgradeServerList())
        lstUpgradeList->addItem(server.Name, server);
    if (lstUpgradeList->count() > 0) lstUpgradeList->setItemIndex(0);
    // With no upgrade server the security check box starts out in the same state as security
    // itself.
    lstUpgradeListClick(lstUpgradeList);

    pgcData->setActivePageIndex(0);
    lstServerList->setFocus();
    return {};
}

// Disables its own timer so it fires once, then reports the error saved from initialisation, if
// there is one.
void TfrmSysConfig::tmrCloseTimer(Component*) {
    tmrClose->setEnabled(false);
    if (!InitError.isEmpty()) LxMessageError(QStringLiteral("初始化系统配置窗体出错！"), InitError);
}

// ---- enable rules ----

void TfrmSysConfig::setEnabledWithButton(Control* control, bool enabled) {
    // A button edit also gets its file button enabled or disabled, so a disabled certificate field
    // cannot be filled through the dialog.
    control->setEnabled(enabled);
    if (auto* edit = dynamic_cast<ButtonEdit*>(control)) edit->setFindButtonEnabled(enabled);
}

// The user certificate is editable only when security is on and the file certificate type is
// selected; any other combination disables both the field and its button.
void TfrmSysConfig::applyUserCertRule() {
    setEnabledWithButton(edtUserCert, securityOn() && fileCertificate());
}

// Security-dependent controls follow the check box. The user certificate has its own two-part
// rule, and the certificate-server controls need security and certificate update both on.
void TfrmSysConfig::chkSecuEnabledClick(Component*) {
    const bool s = securityOn();
    for (Control* control : std::initializer_list<Control*>{
             edtSignHost, edtSignPort, edtVerifySignPort, cbbCertType, edtRootCert, cbbProxyType,
             edtProxyHost, edtProxyPort, edtProxyUserName, edtProxyPassword, chkCertUpdateEnabled,
             chkUpgradeSecuEnabled})
        setEnabledWithButton(control, s);
    applyUserCertRule();
    const bool u = chkCertUpdateEnabled->checked();
    for (Control* control :
         std::initializer_list<Control*>{lstCertServerList, edtCertServerName, edtCertServerHost,
                                         edtCertServerPort, btnAppendCertServer, btnRemoveCertServer})
        control->setEnabled(s && u);
    // Turning security off clears both dependent check boxes. Their click handlers run, so
    // certificate-update controls get disabled and the selected upgrade record's SecuEnabled
    // becomes false.
    if (!s) {
        // Changing a check box from code runs its click handler, as a click would.
        chkCertUpdateEnabled->setChecked(false);
        chkUpgradeSecuEnabled->setChecked(false);
    }
}

void TfrmSysConfig::cbbCertTypeChange(Component*) {
    applyUserCertRule();
}

// Uses the same condition as the security handler for the certificate-server controls, and adds
// the certificate time-out.
void TfrmSysConfig::chkCertUpdateEnabledClick(Component*) {
    const bool enabled = securityOn() && chkCertUpdateEnabled->checked();
    for (Control* control : std::initializer_list<Control*>{
             lstCertServerList, edtCertServerName, edtCertServerHost, edtCertServerPort, btnAppendCertServer,
             btnRemoveCertServer, edtCertTimeout})
        control->setEnabled(enabled);
}

void TfrmSysConfig::edtUserCertAltBtnClick(Component*) {
    // Without a dialog service the button does nothing.
    if (!lxfw::Services::dialogs) return;
    const QString file = lxfw::Services::dialogs->openFileName(
        QStringLiteral("选择用户证书"),
        QStringLiteral("用户证书文件(*.cer;*.pfx;*.p12)|*.cer;*.pfx;*.p12|所有文件(*.*)|*.*"));
    // A cancelled dialog returns an empty name, and the typed path is kept.
    if (!file.isEmpty()) edtUserCert->setText(file);
}

void TfrmSysConfig::edtRootCertAltBtnClick(Component*) {
    if (!lxfw::Services::dialogs) return;
    const QString file = lxfw::Services::dialogs->openFileName(
        QStringLiteral("选择根证书"),
        QStringLiteral("根证书文件(*.cer;*.pfx;*.pem)|*.cer;*.pfx;*.pem|所有文件(*.*)|*.*"));
    if (!file.isEmpty()) edtRootCert->setText(file);
}

// Always returns false, so CheckData can return it directly and the void handlers wrap it in
// void(). Pages holding the control are revealed first. With onlyIfFocusable, a control that
// cannot take focus, such as a disabled certificate field, is shown but not focused.
bool TfrmSysConfig::fail(const QString& message, Control* focus, bool onlyIfFocusable) {
    LxMessageInformation(message, false);
    if (focus) {
        focus->revealPages();
        if (!onlyIfFocusable || focus->canFocus()) focus->setFocus();
    }
    return false;
}

// ---- trade servers ----

void TfrmSysConfig::lstServerListClick(Component*) {
    // Fields are cleared before being refilled, so with nothing selected they end up empty instead
    // of showing the last server.
    attachServerHandlers(false);
    for (Edit* e : {edtServerName, edtServerHost, edtTradePort, edtFilePort})
        e->setText(QString());
    if (lstServerList->itemIndex() >= 0) {
        const auto* server = lstServerList->record<TServerInfo>(lstServerList->itemIndex());
        edtServerName->setText(server->Name);
        edtServerHost->setText(server->Host);
        // A stored port of 0 shows as an empty field.
        edtTradePort->setText(decimalUnlessZero(server->TradePort));
        edtFilePort->setText(decimalUnlessZero(server->FilePort));
    }
    attachServerHandlers(true);
}

void TfrmSysConfig::btnAppendClick(Component*) {
    // Read before the checks, but dereferenced only after isPort has accepted each value.
    const auto tradePort = fieldNumber(edtTradePort);
    const auto filePort = fieldNumber(edtFilePort);
    if (trimmed(edtServerName->text()).isEmpty())
        return void(fail(QStringLiteral("服务器名称不能为空！"), edtServerName));
    if (trimmed(edtServerHost->text()).isEmpty())
        return void(fail(QStringLiteral("服务器地址不能为空！"), edtServerHost));
    if (trimmed(edtTradePort->text()).isEmpty())
        return void(fail(QStringLiteral("交易端口不能为空！"), edtTradePort));
    if (!isPort(tradePort))
        return void(fail(QStringLiteral("交易端口范围必须在1 - 65535之间！"), edtTradePort));
    if (trimmed(edtFilePort->text()).isEmpty())
        return void(fail(QStringLiteral("文件端口不能为空！"), edtFilePort));
    if (!isPort(filePort))
        return void(fail(QStringLiteral("文件端口范围必须在1 - 65535之间！"), edtFilePort));
    // Example: trade 8000 and file 8000 are refused, with focus on the file port.
    if (*tradePort == *filePort)
        return void(fail(QStringLiteral("文件端口与交易端口不能相同！"), edtFilePort));
    TServerInfo server{trimmed(edtServerName->text()), trimmed(edtServerHost->text()), *tradePort, *filePort};
    // The new record is appended from the trimmed texts and selected, so further typing edits it
    // through the change handlers.
    lstServerList->setItemIndex(lstServerList->addItem(server.Name, server));
    edtServerName->setFocus();
}

void TfrmSysConfig::btnRemoveClick(Component* sender) {
    if (lstServerList->itemIndex() < 0)
        return void(fail(QStringLiteral("请先选择需要移除的服务器！"), lstServerList));
    // The selection is cleared and the click handler called, which empties the fields so they no
    // longer show the removed server.
    lstServerList->deleteItem(lstServerList->itemIndex());
    lstServerList->setItemIndex(-1);
    lstServerListClick(sender);
}

void TfrmSysConfig::edtServerNameChange(Component*) {
    const int index = lstServerList->itemIndex();
    const QString name = trimmed(edtServerName->text());
    // An empty name is ignored, so the list never shows a blank item and the record keeps its last
    // non-empty name.
    if (index < 0 || name.isEmpty()) return;
    lstServerList->record<TServerInfo>(index)->Name = name;
    lstServerList->setItemText(index, name);
}

void TfrmSysConfig::edtServerHostChange(Component*) {
    const int index = lstServerList->itemIndex();
    const QString host = trimmed(edtServerHost->text());
    // Empty host text leaves the record's previous host in place.
    if (index >= 0 && !host.isEmpty()) lstServerList->record<TServerInfo>(index)->Host = host;
}

void TfrmSysConfig::edtTradePortChange(Component*) {
    const int index = lstServerList->itemIndex();
    const auto port = fieldNumber(edtTradePort);
    // Only an in-range value is written. Typing "8080" stores 8, 80, 808 and then 8080, while
    // "70000" leaves the last valid port in the record.
    if (index >= 0 && isPort(port)) lstServerList->record<TServerInfo>(index)->TradePort = *port;
}

void TfrmSysConfig::edtFilePortChange(Component*) {
    const int index = lstServerList->itemIndex();
    const auto port = fieldNumber(edtFilePort);
    // Compared with the trade port as text: "080" differs from "80".
    if (index >= 0 && isPort(port) && trimmed(edtFilePort->text()) != trimmed(edtTradePort->text()))
        lstServerList->record<TServerInfo>(index)->FilePort = *port;
}

// ---- certificate-update servers ----

void TfrmSysConfig::lstCertServerListClick(Component*) {
    // Same detach, clear and refill pattern as the trade-server list.
    attachCertServerHandlers(false);
    for (Edit* e : {edtCertServerName, edtCertServerHost, edtCertServerPort})
        e->setText(QString());
    if (lstCertServerList->itemIndex() >= 0) {
        const auto* server = lstCertServerList->record<TCertServerInfo>(lstCertServerList->itemIndex());
        edtCertServerName->setText(server->Name);
        edtCertServerHost->setText(server->Host);
        edtCertServerPort->setText(decimalUnlessZero(server->Port));
    }
    attachCertServerHandlers(true);
}

void TfrmSysConfig::btnAppendCertServerClick(Component*) {
    const auto port = fieldNumber(edtCertServerPort);
    if (trimmed(edtCertServerName->text()).isEmpty())
        return void(fail(QStringLiteral("证书更新服务器名称不能为空！"), edtCertServerName));
    if (trimmed(edtCertServerHost->text()).isEmpty())
        return void(fail(QStringLiteral("证书更新服务器地址不能为空！"), edtCertServerHost));
    if (trimmed(edtCertServerPort->text()).isEmpty())
        return void(fail(QStringLiteral("证书更新端口不能为空！"), edtCertServerPort));
    if (!isPort(port))
        return void(fail(QStringLiteral("证书更新端口范围必须在1 - 65535之间！"), edtCertServerPort));
    // Only name, host and port are kept for a certificate-update server.
    TCertServerInfo server{trimmed(edtCertServerName->text()), trimmed(edtCertServerHost->text()), *port};
    lstCertServerList->setItemIndex(lstCertServerList->addItem(server.Name, server));
    edtCertServerName->setFocus();
}

void TfrmSysConfig::btnRemoveCertServerClick(Component* sender) {
    if (lstCertServerList->itemIndex() < 0)
        return void(fail(QStringLiteral("请先选择需要移除的证书更新服务器！"), lstCertServerList));
    lstCertServerList->deleteItem(lstCertServerList->itemIndex());
    lstCertServerList->setItemIndex(-1);
    lstCertServerListClick(sender);
}

void TfrmSysConfig::edtCertServerNameChange(Component*) {
    const int index = lstCertServerList->itemIndex();
    const QString name = trimmed(edtCertServerName->text());
    // As with trade servers, an empty name keeps the record's old name and item text.
    if (index < 0 || name.isEmpty()) return;
    lstCertServerList->record<TCertServerInfo>(index)->Name = name;
    lstCertServerList->setItemText(index, name);
}

void TfrmSysConfig::edtCertServerHostChange(Component*) {
    const int index = lstCertServerList->itemIndex();
    // Unlike the trade-server host, empty text is written too, so the record's host can become
    // empty.
    if (index >= 0)
        lstCertServerList->record<TCertServerInfo>(index)->Host = trimmed(edtCertServerHost->text());
}

void TfrmSysConfig::edtCertServerPortChange(Component*) {
    const int index = lstCertServerList->itemIndex();
    if (index < 0) return;
    const auto port = fieldNumber(edtCertServerPort);
    // An emptied field stores 0, which loads back as blank. Non-empty text outside 1..65535, such
    // as "0", leaves the previous port.
    if (trimmed(edtCertServerPort->text()).isEmpty())
        lstCertServerList->record<TCertServerInfo>(index)->Port = 0;
    else if (isPort(port))
        lstCertServerList->record<TCertServerInfo>(index)->Port = *port;
}

// ---- upgrade servers ----

void TfrmSysConfig::lstUpgradeListClick(Component*) {
    attachUpgradeHandlers(false);
    // The check box is reset to the security state before anything else, so with nothing selected
    // a new entry starts secure whenever security is on.
    chkUpgradeSecuEnabled->setChecked(securityOn());
    // The path field is not cleared here, so with nothing selected it keeps its last text; the
    // remove handler clears it separately.
    for (Edit* e : {edtUpgradeName, edtUpgradeHost, edtUpgradePort})
        e->setText(QString());
    if (lstUpgradeList->itemIndex() >= 0) {
        const auto* server = lstUpgradeList->record<TUpgradeServerInfo>(lstUpgradeList->itemIndex());
        edtUpgradeName->setText(server->Name);
        edtUpgradeHost->setText(server->Host);
        edtUpgradePort->setText(decimalUnlessZero(server->Port));
        edtUpgradePath->setText(server->Path);
        // A record's SecuEnabled shows as checked only while security is on.
        chkUpgradeSecuEnabled->setChecked(server->SecuEnabled && securityOn());
    }
    attachUpgradeHandlers(true);
}

void TfrmSysConfig::btnAppendUpgradeClick(Component*) {
    const auto port = fieldNumber(edtUpgradePort);
    if (trimmed(edtUpgradeName->text()).isEmpty())
        return void(fail(QStringLiteral("升级服务器名称不能为空！"), edtUpgradeName));
    if (trimmed(edtUpgradeHost->text()).isEmpty())
        return void(fail(QStringLiteral("升级服务器地址不能为空！"), edtUpgradeHost));
    if (trimmed(edtUpgradePort->text()).isEmpty())
        return void(fail(QStringLiteral("升级端口不能为空！"), edtUpgradePort));
    if (!isPort(port)) return void(fail(QStringLiteral("升级端口范围必须在1 - 65535之间！"), edtUpgradePort));
    // Path may be empty. SecuEnabled comes from the check box, which is disabled and unchecked
    // when security is off.
    TUpgradeServerInfo server{trimmed(edtUpgradeName->text()), trimmed(edtUpgradeHost->text()), *port,
                              chkUpgradeSecuEnabled->checked(), trimmed(edtUpgradePath->text())};
    lstUpgradeList->setItemIndex(lstUpgradeList->addItem(server.Name, server));
    edtUpgradeName->setFocus();
}

void TfrmSysConfig::btnRemoveUpgradeClick(Component* sender) {
    if (lstUpgradeList->itemIndex() < 0)
        return void(fail(QStringLiteral("请先选择需要移除的升级服务器！"), lstUpgradeList));
    lstUpgradeList->deleteItem(lstUpgradeList->itemIndex());
    lstUpgradeList->setItemIndex(-1);
    // This call leaves the check box set to the security state, and the lines below override it to
    // unchecked.
    lstUpgradeListClick(sender);
    // Nothing of the removed entry may be carried into the next one added.
    attachUpgradeHandlers(false);
    edtUpgradePath->setText(QString());
    chkUpgradeSecuEnabled->setChecked(false);
    attachUpgradeHandlers(true);
}

void TfrmSysConfig::edtUpgradeNameChange(Component*) {
    const int index = lstUpgradeList->itemIndex();
    const QString name = trimmed(edtUpgradeName->text());
    if (index < 0 || name.isEmpty()) return;
    lstUpgradeList->record<TUpgradeServerInfo>(index)->Name = name;
    lstUpgradeList->setItemText(index, name);
}

void TfrmSysConfig::edtUpgradeHostChange(Component*) {
    const int index = lstUpgradeList->itemIndex();
    if (index >= 0) lstUpgradeList->record<TUpgradeServerInfo>(index)->Host = trimmed(edtUpgradeHost->text());
}

void TfrmSysConfig::edtUpgradePortChange(Component*) {
    const int index = lstUpgradeList->itemIndex();
    if (index < 0) return;
    const auto port = fieldNumber(edtUpgradePort);
    if (trimmed(edtUpgradePort->text()).isEmpty())
        lstUpgradeList->record<TUpgradeServerInfo>(index)->Port = 0;
    else if (isPort(port))
        lstUpgradeList->record<TUpgradeServerInfo>(index)->Port = *port;
}

void TfrmSysConfig::edtUpgradePathChange(Component*) {
    const int index = lstUpgradeList->itemIndex();
    // An empty path is stored as well.
    if (index >= 0) lstUpgradeList->record<TUpgradeServerInfo>(index)->Path = trimmed(edtUpgradePath->text());
}

void TfrmSysConfig::chkUpgradeSecuEnabledClick(Component*) {
    const int index = lstUpgradeList->itemIndex();
    // The stored flag can be true only while security is on.
    if (index >= 0)
        lstUpgradeList->record<TUpgradeServerInfo>(index)->SecuEnabled =
            chkUpgradeSecuEnabled->checked() && securityOn();
}

// ---- checking and saving ----

bool TfrmSysConfig::CheckData() {
    // Checks run in a fixed order. The first failure shows its message, focuses the field and
    // returns false, so only one problem is reported per attempt.
    const bool s = securityOn();
    const auto timeout = fieldNumber(edtTimeout);
    if (lstServerList->count() == 0) return fail(QStringLiteral("服务器列表不能为空！"), edtServerName);
    if (trimmed(edtTimeout->text()).isEmpty()) return fail(QStringLiteral("超时时间不能为空！"), edtTimeout);
    // Anything that does not parse counts as 0. Example: "2" fails and "3" passes.
    if (timeout.value_or(0) < 3) return fail(QStringLiteral("超时时间最小为3秒！"), edtTimeout);
    // The corporation or organisation code is required only when security is off.
    if (!s && trimmed(edtCorpCode->text()).isEmpty())
        return fail(OrganisationMode() ? QStringLiteral("机构代码不能为空！")
                                       : QStringLiteral("企业代码不能为空！"),
                    edtCorpCode);
    // The signing fields are checked only while visible, so a hidden field never blocks saving.
    if (s && edtSignHost->visible() && trimmed(edtSignHost->text()).isEmpty())
        return fail(QStringLiteral("签名地址不能为空！"), edtSignHost);
    if (s && edtSignPort->visible() && !isPort(fieldNumber(edtSignPort)))
        return fail(QStringLiteral("签名端口范围必须在1 - 65535之间！"), edtSignPort);
    if (s && edtVerifySignPort->visible() && !isPort(fieldNumber(edtVerifySignPort)))
        return fail(QStringLiteral("验签端口范围必须在1 - 65535之间！"), edtVerifySignPort);
    if (cbbCertType->itemIndex() < 0) return fail(QStringLiteral("请先选择证书类型！"), cbbCertType, true);
    if (s && fileCertificate() && trimmed(edtUserCert->text()).isEmpty())
        return fail(QStringLiteral("请先选择用户证书！"), edtUserCert, true);
    // A bare name is looked up in the user certificate folder and a path is used as typed; either
    // way it must name an existing regular file.
    if (s && fileCertificate() &&
        !QFileInfo(resolveCertificatePath(edtUserCert->text(), userCertFolder())).isFile())
        return fail(QStringLiteral("选择的用户证书文件不存在！"), edtUserCert, true);
    // The root certificate is optional, but when given it must exist, and it is checked even with
    // security off.
    if (!trimmed(edtRootCert->text()).isEmpty() &&
        !QFileInfo(resolveCertificatePath(edtRootCert->text(), rootCertFolder())).isFile())
        return fail(QStringLiteral("选择的根证书文件不存在！"), edtRootCert, true);
    if (cbbProxyType->itemIndex() < 0) return fail(QStringLiteral("请先选择代理类型！"), cbbProxyType, true);
    // Value "0" is the no-proxy item; any other type needs a host. The port may stay empty, and
    // then it is saved as 0.
    const bool proxy = cbbProxyType->value() != QStringLiteral("0");
    if (proxy && trimmed(edtProxyHost->text()).isEmpty())
        return fail(QStringLiteral("代理服务器地址不能为空！"), edtProxyHost, true);
    if (proxy && !trimmed(edtProxyPort->text()).isEmpty() && !isPort(fieldNumber(edtProxyPort)))
        return fail(QStringLiteral("代理服务器端口范围必须在1 - 65535之间！"), edtProxyPort, true);
    // The certificate-update time-out is required even when certificate update is disabled.
    if (trimmed(edtCertTimeout->text()).isEmpty())
        return fail(QStringLiteral("证书更新超时时间不能为空！"), edtCertTimeout, true);
    if (fieldNumber(edtCertTimeout).value_or(0) < 3)
        return fail(QStringLiteral("证书更新超时时间最小为3秒！"), edtCertTimeout, true);
    return true;
}

bool TfrmSysConfig::storeCertificate(Edit* field, const QString& folder, const QString& folderError,
                                     const QString& copyError, QString& fileName) {
    // fileName is cleared first. An empty field therefore succeeds with an empty name, which the
    // caller stores as "no certificate".
    fileName.clear();
    if (trimmed(field->text()).isEmpty()) return true;
    // On failure the message is shown with nothing to focus, and the caller stops without saving.
    if (!LxCreateDirectory(folder)) return fail(folderError, nullptr);
    QString source = resolveCertificatePath(field->text(), folder);
    const QFileInfo sourceInfo(source);
    // QFileInfo::path() has no trailing slash, hence the added "/". A file already directly in the
    // folder is not copied.
    if (sourceInfo.path() + QLatin1Char('/') != folder) {
        // The copy keeps the source's base name. Example: "/media/key/u.pfx" becomes
        // userCertFolder() + "u.pfx".
        const QString target = folder + sourceInfo.fileName();
        // The same file written another way (a link, another spelling) is already in place:
        // replacing the target would destroy the source.
        if (!sameFile(source, target)) {
            // Copied beside the target and renamed over it: a failed copy leaves the certificate
            // the configuration names in place (a read-only one is replaced all the same).
            const QString partial = target + QStringLiteral(".part");
            // A leftover partial file from an earlier failed attempt would make QFile::copy fail,
            // since it does not overwrite.
            QFile::remove(partial);
            // The && skips the rename when the copy fails. rename replaces an existing target in
            // one step.
            const bool copied =
                QFile::copy(source, partial) &&
                ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0;
            if (!copied) {
                QFile::remove(partial);
                return fail(copyError, nullptr);
            }
            // A user certificate holds the private key: for this user's eyes only.
            if (folder == userCertFolder())
                QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // From here the certificate is the copy in the folder, so only its base name is recorded.
        source = target;
    }
    // The configuration stores a name relative to the folder, which resolveCertificatePath puts
    // back together when the form checks it again.
    fileName = QFileInfo(source).fileName();
    return true;
}

void TfrmSysConfig::btnYesClick(Component*) {
    if (!CheckData()) return;
    TLxSysConfig& config = *gLxSysConfig;
    const bool s = securityOn();
    // An empty or unparsable field gives 0, which Init later shows as blank for ports.
    auto number = [](const Edit* edit) { return fieldNumber(edit).value_or(0); };

    TServerList servers;
    for (int i = 0; i < lstServerList->count(); ++i)
        servers.push_back(*lstServerList->record<TServerInfo>(i));
    // CheckData has ensured at least one server, so front() is valid; the first entry also fills
    // the single host and port settings.
    config.SetServerHost(servers.front().Host);
    config.SetTradePort(servers.front().TradePort);
    config.SetFilePort(servers.front().FilePort);
    config.SetServerList(servers);
    config.SetTimeout(number(edtTimeout));
    if (OrganisationMode())
        config.SetOrganCode(trimmed(edtCorpCode->text()));
    else
        config.SetCorpCode(trimmed(edtCorpCode->text()));
    config.SetSecuEnabled(s);
    config.SetSecuSignHost(trimmed(edtSignHost->text()));
    config.SetSecuSignPort(number(edtSignPort));
    config.SetSecuVerifySignPort(number(edtVerifySignPort));
    config.SetSecuCertType(cbbCertType->value().toInt());

    QString fileName;
    // The same fileName variable serves both certificates; storeCertificate clears it on each
    // call.
    if (!storeCertificate(edtUserCert, userCertFolder(), QStringLiteral("创建用户证书目录出错！"),
                          QStringLiteral("复制用户证书文件到证书目录出错！"), fileName))
        return;
    config.SetSecuUserCertFileName(fileName);
    if (!storeCertificate(edtRootCert, rootCertFolder(), QStringLiteral("创建根证书目录出错！"),
                          QStringLiteral("复制根证书文件到证书目录出错！"), fileName))
        return;
    config.SetSecuRootCertFileName(fileName);

    config.SetSecuProxyType(cbbProxyType->value().toInt());
    config.SetSecuProxyHostName(trimmed(edtProxyHost->text()));
    config.SetSecuProxyUserName(trimmed(edtProxyUserName->text()));
    config.SetSecuProxyPassword(trimmed(edtProxyPassword->text()));
    config.SetSecuProxyPort(number(edtProxyPort));
    config.SetSecuCertUpdateEnabled(chkCertUpdateEnabled->checked() && s);

    TCertServerList certServers;
    for (int i = 0; i < lstCertServerList->count(); ++i)
        certServers.push_back(*lstCertServerList->record<TCertServerInfo>(i));
    // With an empty list the single certificate-update host and port are stored as empty and 0.
    config.SetSecuCertUpdateHost(certServers.empty() ? QString() : certServers.front().Host);
    config.SetSecuCertUpdatePort(certServers.empty() ? 0 : certServers.front().Port);
    config.SetSecuCertServerList(certServers);
    config.SetSecuCertUpdateTimeout(number(edtCertTimeout));

    TUpgradeServerList upgrades;
    for (int i = 0; i < lstUpgradeList->count(); ++i) {
        TUpgradeServerInfo entry = *lstUpgradeList->record<TUpgradeServerInfo>(i);
        // With security off every stored upgrade server loses SecuEnabled, whatever its list
        // record says.
        entry.SecuEnabled = entry.SecuEnabled && s;
        upgrades.push_back(entry);
    }
    // The first upgrade server fills the single upgrade settings, or empty values when the list is
    // empty.
    config.SetUpgradeHost(upgrades.empty() ? QString() : upgrades.front().Host);
    config.SetUpgradePort(upgrades.empty() ? 0 : upgrades.front().Port);
    config.SetUpgradePath(upgrades.empty() ? QString() : upgrades.front().Path);
    config.SetUpgradeSecuEnabled(!upgrades.empty() && upgrades.front().SecuEnabled);
    config.SetUpgradeServerList(upgrades);

    QString error;
    // A failed save keeps the form open with the user's edits, so OK can be tried again.
    if (config.SaveToFile(error) < 0) {
        LxMessageError(QStringLiteral("保存系统配置信息出错！"), error);
        return;
    }
    LxMessageInformation(QStringLiteral("系统参数设置成功！"), false);
    close();
}

void TfrmSysConfig::btnNoClick(Component*) {
    // Closes without writing anything into the configuration; the edited list records go away with
    // the form.
    close();
}
