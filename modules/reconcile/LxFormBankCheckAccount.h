/*
 * Declares the dock form that lists issued balances for one account and month. In the tests it
 * offers the corporation's signed accounts from a 585010 look-up at start-up and queries the
 * chosen account and month. Its link column then opens the confirmation with the clicked row.
 */
#pragma once
// The balance reconciliation list: balances issued for an account and month (akInitiate, with
// the confirm link) or the results of the reconciliation (akResult).

#include "LxReconcileInterface.h"

class TfrmBankCheckAccount : public TfrmDockModuleBase {
public:
    TfrmBankCheckAccount(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckCondition() override;
    int QueryData(QString& message, QString& detail) override;
    int PackRecord() override;
    int QueryCorpAccount(QString& message, QString& detail);
    void colOperateClick(lxui::Component* sender);

    lxui::Panel* pnlCondition;
    lxui::Label* lblAccNo;
    TLxCodeSelect* edtAccNo;
    lxui::Label* lblCheckMonth;
    lxui::ComboBox* cbbCheckMonth;
    lxui::Grid* grdList;
    lxui::GridColumn* colAccNo;
    lxui::GridColumn* colCurrName;
    lxui::GridColumn* colCheckMonth;
    lxui::GridColumn* colBalance;
    lxui::GridColumn* colOperate;
    lxui::GridColumn* colCheckResult;
    lxui::GridColumn* colDifference;
    lxui::GridColumn* colReason;
    lxui::GridColumn* colHandleInfo;
    lxui::GridColumn* colCurrcode;

    TCheckAccountInfo CheckAccountInfo;

protected:
    void FormCreate(lxui::Component* sender) override;
    QString PrintTitle() const override { return QStringLiteral("余额对账信息表"); }
    TRepVariableList PrintVariables() const override;
    // Hands the confirmation a pointer to CheckAccountInfo. The tests show the confirmation
    // keeping its own copy, so later changes to this member do not reach an open confirmation.
    void* CallerRecord() override { return &CheckAccountInfo; }
};

extern lxui::FormPointer<TfrmBankCheckAccount> frmBankCheckAccount;

int LoadBankCheckAccount(const TModuleInfo& info, TActionKind kind);
