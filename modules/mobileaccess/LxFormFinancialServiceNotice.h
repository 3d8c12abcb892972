#pragma once
// Opening an enterprise's users and accounts to the mobile terminal (504054): the users with
// their mobile numbers, confirmed by a verification code, and the accounts with their limits,
// submitted as one batch workflow trade.

#include "LxMobileAccessInterface.h"

#include <QDateTime>

#include <functional>

class TfrmFinancialServiceNotice : public TfrmDockModuleBase {
public:
    TfrmFinancialServiceNotice(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckCondition() override { return true; }
    int QueryData(QString& message, QString& detail) override;
    bool CheckData() override;
    int SubmitData(QString& message, QString& detail) override;
    int SaveTradeDataToFile(QString& fileName, QString& errorText) override;
    void ExecQueryClick() override;
    void ExecPrintClick() override;
    void ExecVoucherClick() override;
    void FormCloseQuery(lxui::Component* sender, bool& canClose) override;

    void edtCorpNameAltBtnClick(lxui::Component* sender);
    void grdList_userAfterSelectRow(lxui::Component* sender);
    void grdList_accAfterSelectRow(lxui::Component* sender);
    void grdList_userClick(lxui::Component* sender);
    void grdList_accClick(lxui::Component* sender);
    void grdList_userEnter(lxui::Component* sender);
    void grdList_accEnter(lxui::Component* sender);
    void chkUserOpenFlagClick(lxui::Component* sender);
    void chkAccOpenFlagClick(lxui::Component* sender);
    void BtnAddUserClick(lxui::Component* sender);
    void BtnAddAccClick(lxui::Component* sender);
    void lblHintClick(lxui::Component* sender);
    bool CheckUserData();
    bool CheckAccData();
    int GetVerifyCode(QString& message, QString& detail);

    lxui::Panel* pnlCondition;
    lxui::Label* lblCorpName;
    lxui::ButtonEdit* edtCorpName; // text: the enterprise's name; data: its code
    lxui::Edit* edtOrganCode;
    lxui::PageControl* pgcData;
    lxui::TabSheet* ts_user;
    lxui::Grid* grdList_user;
    lxui::GridColumn* colUserOpenFlag;
    lxui::GridColumn* colUserNo;
    lxui::GridColumn* colUserName;
    lxui::GridColumn* colPhoneNo;
    lxui::GridColumn* colSendTime;
    lxui::Panel* pnl_user_edit;
    lxui::CheckBox* chkUserOpenFlag;
    lxui::Edit* edtUserNo;
    lxui::Edit* edtUserName;
    lxui::Edit* edtPhoneNo;
    lxui::LinkLabel* lblHint;
    lxui::Edit* edtCode;
    lxui::Button* BtnAddUser;
    lxui::TabSheet* ts_acc;
    lxui::Grid* grdList_acc;
    lxui::GridColumn* colAccOpenFlag;
    lxui::GridColumn* colAccount_No;
    lxui::GridColumn* colAccount_Name;
    lxui::GridColumn* colPrivateFlag;
    lxui::GridColumn* colLimit_Single;
    lxui::GridColumn* colLimit_day;
    lxui::GridColumn* colSpay_amt;
    lxui::GridColumn* colDpay_limit;
    lxui::Panel* pnl_acc_edit;
    lxui::CheckBox* chkAccOpenFlag;
    lxui::Edit* edtAccNo;
    lxui::Edit* edtAccName;
    lxui::NumberEdit* edtLimitSingle;
    lxui::NumberEdit* edtLimitDay;
    lxui::Button* BtnAddAcc;
    lxui::ToolbarItem* tbnSync;

    // The account grid was the last grid entered (export and column display act on it).
    bool AccGridActive = false;
    // The mobile number the last verification code was sent to.
    QString VerifyPhoneNo;
    // The clock of the code rules (one request a minute per row, codes valid five minutes).
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // A received code is kept only as a salted hash: it is never shown, logged or stored.
    static constexpr int kCodeLifetimeSeconds = 5 * 60;
    static constexpr int kCodeTries = 5;

protected:
    void FormCreate(lxui::Component* sender) override;
    void FormShow(lxui::Component* sender) override;
    bool IsBatch() const override { return tickedUsers() + tickedAccounts() > 0; }
    void AppendBodyFields(TLxXMLDoc& doc) override;
    void AfterSubmitSuccess() override;
    bool KeepsTodoCurrent() const override { return true; }
    bool OffersVoucher() const override { return true; }
    QString PrintTitle() const override { return QStringLiteral("小企业移动端开通设置表"); }

private:
    bool editable() const { return ActionKind() == akInput || ActionKind() == akModify; }
    bool bankSide() const;
    int tickedUsers() const;
    int tickedAccounts() const;
    void clearGrids();
    void rememberCode(const QString& code, const QString& phoneNo);
    void forgetCode();
    QByteArray codeHash(const QString& code) const;

    QByteArray codeSalt_;
    QByteArray codeHash_;
    QDateTime codeSentAt_;
    int wrongTries_ = 0;
    bool codeSpent_ = false; // expired or tried too often: a new code must be requested
};

extern lxui::FormPointer<TfrmFinancialServiceNotice> frmFinancialServiceNotice;

int LoadFinancialServiceNotice(const TModuleInfo& info, TActionKind kind);
