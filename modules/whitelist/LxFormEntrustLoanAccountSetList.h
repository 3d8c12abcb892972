/*
 * Declares the whitelist form, a dock module whose base-class overrides handle the query
 * condition, the query, the row checks, packing, writing the trade file, editing a row and the
 * voucher. The condition panel takes the enterprise account through one of two controls, picked by
 * login kind, plus a currency; the grid shows one row per whitelist entry. EditRecord has the row
 * type that the edit dialog's loader takes by reference. The private counters and voucher strings
 * sit on the form instance, so every method reads and writes the same copies.
 */
#pragma once
// The whitelist of internal entrusted-deposit and entrusted-loan accounts of an enterprise
// account and currency: queried (504050), maintained row by row in the edit dialog and sent as
// a batch workflow trade (504051) with a data file, with its vouchers.

#include "LxWhitelistInterface.h"

// The grid columns follow the fields of TEntrustLoanAccountInfo in order, and the three rate
// columns hold percentages.
class TfrmEntrustLoanAccountSetList : public TfrmDockModuleBase {
public:
    TfrmEntrustLoanAccountSetList(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckCondition() override;
    int QueryData(QString& message, QString& detail) override;
    bool CheckData() override;
    int PackRecord() override;
    // Base-class form of the file write; the four-argument overload below also returns the field
    // and record counts.
    int SaveTradeDataToFile(QString& fileName, QString& errorText) override;
    // Writes the maintained rows; the untouched rows leave the grid first.
    int SaveTradeDataToFile(int& fieldCount, int& recordCount, QString& fileName, QString& detail);
    void ExecEditClick() override;
    void ExecVoucherClick() override;

    void edtAccNoButtonClick(lxui::Component* sender);
    void edtAccNoAltBtnClick(lxui::Component* sender);
    void edtAccNo2Exit(lxui::Component* sender);
    void cbbCurrTypeChange(lxui::Component* sender);
    void grdListDblClick(lxui::Component* sender);

    // Chooses between edtAccNo and edtAccNo2, as the comments on those fields note.
    bool BankSide() const;
    // The account control of the login kind.
    lxui::Edit* AccountControl() const;

    lxui::Panel* pnlCondition;
    lxui::Label* lblAccNo;
    lxui::ButtonEdit* edtAccNo; // bank-side login
    TLxCodeSelect* edtAccNo2;   // enterprise-side login
    lxui::Label* lblCurrType;
    lxui::ComboBox* cbbCurrType;
    lxui::Label* lblAccName;
    lxui::Edit* edtAccName;
    lxui::Grid* grdList;
    lxui::GridColumn* colControlFlag;
    lxui::GridColumn* colAccNo;
    lxui::GridColumn* colCurrTypeCode;
    lxui::GridColumn* colCurrTypeName;
    lxui::GridColumn* colAccName;
    lxui::GridColumn* colGatherTypeCode;
    lxui::GridColumn* colGatherTypeName;
    lxui::GridColumn* colConsignFlagCode;
    lxui::GridColumn* colConsignFlagName;
    lxui::GridColumn* colCrAccNo;
    lxui::GridColumn* colCrAccName;
    lxui::GridColumn* colDrAccNo;
    lxui::GridColumn* colDrAccName;
    lxui::GridColumn* colSalesRate;
    lxui::GridColumn* colSalesExRate;
    lxui::GridColumn* colStampRate;

    QString QueriedAccNo;
    QString QueriedCurrCode;
    TAccountInfoList AccountList;
    TEntrustLoanAccountInfo EditRecord;

protected:
    void FormCreate(lxui::Component* sender) override;
    // Only input and modify count as entry kinds; check, approve, withdraw, submit, view and query
    // do not.
    bool IsEntryKind() const override { return ActionKind() == akInput || ActionKind() == akModify; }
    // A batch trade is built only in the entry kinds, so the other kinds never produce one.
    bool IsBatch() const override { return IsEntryKind(); }
    void AppendBodyFields(TLxXMLDoc& doc) override;
    void AfterSubmitSuccess() override;
    // Returns true unconditionally, unlike the entry-kind checks above.
    bool KeepsTodoCurrent() const override { return true; }
    bool OffersVoucher() const override { return true; }
    QString PrintTitle() const override { return QStringLiteral("内部委存委贷账户维护"); }
    // Supplies the print variables for the report that carries PrintTitle.
    TRepVariableList PrintVariables() const override;

private:
    bool maintained(int row) const;
    void unlockAccount();
    void lockAccount();
    void loadAccounts();
    void selectDefaultCurrency();
    void focusAccount();
    QString restoreSavedData();
    // The field and record counts of the last file written, kept on the form so later steps can
    // read them.
    int fieldCount_ = 0;
    int recordCount_ = 0;
    QString voucherText_;
    QString voucherDetail_;
};

extern lxui::FormPointer<TfrmEntrustLoanAccountSetList> frmEntrustLoanAccountSetList;

int LoadEntrustLoanAccountSetList(const TModuleInfo& info, TActionKind kind);
