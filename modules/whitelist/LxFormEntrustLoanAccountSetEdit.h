#pragma once
// The edit dialog of one whitelist row: the internal entrusted-deposit (内部委存) and
// entrusted-loan (内部委贷) accounts attached to an enterprise account.

#include "LxWhitelistInterface.h"

class TfrmEntrustLoanAccountSetEdit : public TfrmModalModuleBase {
public:
    TfrmEntrustLoanAccountSetEdit(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    int UnPackRecord() override;
    int PackRecord() override;
    bool CheckData();
    // The entrusted-deposit side's look-up conditions; CheckCondition1 the entrusted-loan side's.
    bool CheckCondition();
    bool CheckCondition1();
    // The host's name of an account (trade "808020").
    int QueryHostData(const QString& accNo, const QString& currCode, QString& accName, QString& text,
                      QString& detail);

    void btnSaveClick(lxui::Component* sender);
    void btnCrHostQueryClick(lxui::Component* sender);
    void btnDrHostQueryClick(lxui::Component* sender);
    void edtCrAccNoChange(lxui::Component* sender);
    void edtDrAccNoChange(lxui::Component* sender);
    void edtCrAccNoExit(lxui::Component* sender);
    void edtDrAccNoExit(lxui::Component* sender);

    lxui::Panel* pnlEdit;
    lxui::Label* lblAccNo;
    lxui::Edit* edtAccNo;
    lxui::Label* lblAccName;
    lxui::Edit* edtAccName;
    lxui::Label* lblSalesRate;
    lxui::NumberEdit* edtSalesRate;
    lxui::Label* lblSalesExRate;
    lxui::NumberEdit* edtSalesExRate;
    lxui::Label* lblStampRate;
    lxui::NumberEdit* edtStampRate;
    lxui::GroupBox* bvlCr; // horizontal rules
    lxui::Label* lblCrAccNo;
    lxui::Edit* edtCrAccNo;
    lxui::Label* lblCrCurrType;
    lxui::ComboBox* cbbCrCurrType;
    lxui::Button* btnCrHostQuery;
    lxui::Label* lblCrAccName;
    lxui::Edit* edtCrAccName;
    lxui::GroupBox* bvlDr;
    lxui::Label* lblDrAccNo;
    lxui::Edit* edtDrAccNo;
    lxui::Label* lblDrCurrType;
    lxui::ComboBox* cbbDrCurrType;
    lxui::Button* btnDrHostQuery;
    lxui::Label* lblDrAccName;
    lxui::Edit* edtDrAccName;
    lxui::Button* btnSave;

    TEntrustLoanAccountInfo AccountInfo;
    QString CrAccConfirmed;
    QString DrAccConfirmed;
    bool CrAccChanged = false;
    bool DrAccChanged = false;

private:
    // One side's host look-up: conditions, "808020", then the name and the confirmed number.
    void hostQuery(bool creditSide);
};

extern lxui::FormPointer<TfrmEntrustLoanAccountSetEdit> frmEntrustLoanAccountSetEdit;

// Shows the dialog for `record`; 0 and the edited record on OK, -1 and the record untouched
// otherwise.
int LoadEntrustLoanAccountSetEdit(TActionKind kind, TEntrustLoanAccountInfo& record);
