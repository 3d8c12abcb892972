/*
 * Declares the dock form for the detail reconciliation query. Its condition panel holds two
 * account controls, one for the corporate login and one for the bank-side login, plus currency,
 * month, serial number, certificate number, trade date range, amount range, trade type and
 * counterparty account filters. QueryData fills grdList with the results.
 */
#pragma once
// The detail reconciliation query: the transactions of an account and currency in a month.

#include "LxReconcileInterface.h"

class TfrmAccDetailCheckQuery : public TfrmDockModuleBase {
public:
    TfrmAccDetailCheckQuery(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckCondition() override;
    int QueryData(QString& message, QString& detail) override;
    // Reports errors through the message and detail out-parameters in the same way as QueryData.
    // It returns an int status rather than a bool.
    int QueryCorpAccount(QString& message, QString& detail);

    void edtAccNo2Exit(lxui::Component* sender);
    void edtAccNoAltBtnClick(lxui::Component* sender);
    void edtAccNoButtonClick(lxui::Component* sender);
    void cbbCurrTypeChange(lxui::Component* sender);
    void cbbCheckMonthChange(lxui::Component* sender);

    lxui::Panel* pnlCondition;
    lxui::Label* lblAccNo;
    // Two account controls of different types cover the two login kinds. bankSide and
    // visibleAccountControl are declared to work with them.
    TLxCodeSelect* edtAccNo2;   // corporate login
    lxui::ButtonEdit* edtAccNo; // bank-side login
    lxui::Label* lblAccName;
    lxui::Edit* edtAccName;
    lxui::Label* lblCurrType;
    lxui::ComboBox* cbbCurrType;
    lxui::Label* lblCheckMonth;
    lxui::ComboBox* cbbCheckMonth;
    lxui::Label* lblSerialNo;
    lxui::Edit* edtSerialNo;
    lxui::Label* lblCertNo;
    lxui::Edit* edtCertNo;
    lxui::Label* lblTradeDate;
    lxui::DateEdit* dteStartDate;
    lxui::Label* lblDateTo;
    lxui::DateEdit* dteEndDate;
    lxui::Label* lblAmount;
    lxui::NumberEdit* edtStartAmount;
    lxui::Label* lblAmountTo;
    lxui::NumberEdit* edtEndAmount;
    lxui::Label* lblTradeType;
    lxui::ComboBox* cbbTradeType;
    lxui::Label* lblOppAccInfo;
    lxui::Edit* edtOppAccInfo;
    lxui::Grid* grdList;

    // Keeps the account information list on the form instance, apart from the combo and grid
    // contents.
    TAccountInfoList AccountList;

protected:
    void FormCreate(lxui::Component* sender) override;
    // The fixed title is used when the list is printed. PrintVariables supplies the condition
    // captions and values printed beside it.
    QString PrintTitle() const override { return QStringLiteral("明细对账信息表"); }
    TRepVariableList PrintVariables() const override;

private:
    bool bankSide() const;
    lxui::Edit* visibleAccountControl() const;
    QDate checkMonthFirstDay() const;
};

// The loader function and this global pointer are how the module is opened as a dock form.
extern lxui::FormPointer<TfrmAccDetailCheckQuery> frmAccDetailCheckQuery;

int LoadAccDetailCheckQuery(const TModuleInfo& info, TActionKind kind);
