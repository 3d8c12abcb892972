#pragma once
// The settings window of the configuration tool: trade servers and time-out, corporation or
// organisation code, security (signing service, certificates, proxy), certificate-update
// servers and upgrade servers. Every value is read and written through gLxSysConfig.

#include <LxBaseForms.h>

class TfrmSysConfig : public TfrmBase {
public:
    TfrmSysConfig();

    QString Init() override;
    void ChangeSkinScheme(int scheme) override;
    bool CheckData();

    // Organisation mode: the configured corporation code is the bank's.
    static bool OrganisationMode();

    // Handlers.
    void chkSecuEnabledClick(lxui::Component* sender);
    void cbbCertTypeChange(lxui::Component* sender);
    void chkCertUpdateEnabledClick(lxui::Component* sender);
    void chkUpgradeSecuEnabledClick(lxui::Component* sender);
    void edtUserCertAltBtnClick(lxui::Component* sender);
    void edtRootCertAltBtnClick(lxui::Component* sender);
    void lstServerListClick(lxui::Component* sender);
    void lstCertServerListClick(lxui::Component* sender);
    void lstUpgradeListClick(lxui::Component* sender);
    void btnAppendClick(lxui::Component* sender);
    void btnAppendCertServerClick(lxui::Component* sender);
    void btnAppendUpgradeClick(lxui::Component* sender);
    void btnRemoveClick(lxui::Component* sender);
    void btnRemoveCertServerClick(lxui::Component* sender);
    void btnRemoveUpgradeClick(lxui::Component* sender);
    void edtServerNameChange(lxui::Component* sender);
    void edtServerHostChange(lxui::Component* sender);
    void edtTradePortChange(lxui::Component* sender);
    void edtFilePortChange(lxui::Component* sender);
    void edtCertServerNameChange(lxui::Component* sender);
    void edtCertServerHostChange(lxui::Component* sender);
    void edtCertServerPortChange(lxui::Component* sender);
    void edtUpgradeNameChange(lxui::Component* sender);
    void edtUpgradeHostChange(lxui::Component* sender);
    void edtUpgradePortChange(lxui::Component* sender);
    void edtUpgradePathChange(lxui::Component* sender);
    void btnYesClick(lxui::Component* sender);
    void btnNoClick(lxui::Component* sender);

    lxui::PageControl* pgcData;
    lxui::TabSheet* tsCommSet;
    lxui::TabSheet* tsSecuSet;
    lxui::TabSheet* tsCertUpdate;
    lxui::TabSheet* tsUpgrade;
    lxui::Panel* pnlControl;
    lxui::Button* btnYes;
    lxui::Button* btnNo;
    // Page 0
    lxui::GroupBox* grbCommSet;
    lxui::ListBox* lstServerList;
    lxui::Edit* edtServerName;
    lxui::Edit* edtServerHost;
    lxui::Edit* edtTradePort;
    lxui::Edit* edtFilePort;
    lxui::Button* btnAppend;
    lxui::Button* btnRemove;
    lxui::Edit* edtTimeout;
    lxui::GroupBox* grbCorpSet;
    lxui::Label* lblCorpCode;
    lxui::Edit* edtCorpCode;
    // Page 1
    lxui::CheckBox* chkSecuEnabled;
    lxui::GroupBox* grbSecuCert;
    lxui::Edit* edtSignHost;
    lxui::Edit* edtSignPort;
    lxui::Edit* edtVerifySignPort;
    lxui::ComboBox* cbbCertType;
    lxui::ButtonEdit* edtUserCert;
    lxui::ButtonEdit* edtRootCert;
    lxui::GroupBox* grbProxy;
    lxui::ComboBox* cbbProxyType;
    lxui::Edit* edtProxyHost;
    lxui::Edit* edtProxyPort;
    lxui::Edit* edtProxyUserName;
    lxui::Edit* edtProxyPassword;
    lxui::Label* lblSecretStore; // where saved passwords live: keyring or key file
    // Page 2
    lxui::CheckBox* chkCertUpdateEnabled;
    lxui::GroupBox* grbCertUpdate;
    lxui::ListBox* lstCertServerList;
    lxui::Edit* edtCertServerName;
    lxui::Edit* edtCertServerHost;
    lxui::Edit* edtCertServerPort;
    lxui::Button* btnAppendCertServer;
    lxui::Button* btnRemoveCertServer;
    lxui::Edit* edtCertTimeout;
    // Page 3
    lxui::GroupBox* grbUpgrade;
    lxui::ListBox* lstUpgradeList;
    lxui::Edit* edtUpgradeName;
    lxui::Edit* edtUpgradeHost;
    lxui::Edit* edtUpgradePort;
    lxui::Edit* edtUpgradePath;
    lxui::CheckBox* chkUpgradeSecuEnabled;
    lxui::Button* btnAppendUpgrade;
    lxui::Button* btnRemoveUpgrade;

protected:
    void tmrCloseTimer(lxui::Component* sender) override;

private:
    bool securityOn() const { return chkSecuEnabled->checked(); }
    bool fileCertificate() const { return cbbCertType->value() == QStringLiteral("0"); }
    // Shows a message, brings the field's page to the front and focuses it.
    bool fail(const QString& message, lxui::Control* focus, bool onlyIfFocusable = false);
    void attachServerHandlers(bool attach);
    void attachCertServerHandlers(bool attach);
    void attachUpgradeHandlers(bool attach);
    void applyUserCertRule();
    void setEnabledWithButton(lxui::Control* control, bool enabled);
    // Copies a certificate into its folder and returns the bare file name to store; false with
    // the message shown when the folder cannot be made or the copy fails.
    bool storeCertificate(lxui::Edit* field, const QString& folder, const QString& folderError,
                          const QString& copyError, QString& fileName);
};

// The file a certificate field names: its text when that has a directory part, otherwise the
// name inside the certificate folder.
QString resolveCertificatePath(const QString& fieldText, const QString& folder);
QString userCertFolder();
QString rootCertFolder();
