#pragma once
// One term-deposit record moved to another sub-account book (调整, akInput, "5040032") or taken
// off its book (注销, akRemove, "5040031"), and the review of such a trade ("514003", "524003").
// Both entries send trade "504003".

#include "LxTermLedgerInterface.h"

class TfrmLogAccTimeApartmentAccAppend : public TfrmDockModuleBase {
public:
    // Throws when an entry kind has no record to work on (CallerData missing).
    TfrmLogAccTimeApartmentAccAppend(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    int UnPackRecord() override;
    bool CheckData() override;
    void FormCloseQuery(lxui::Component* sender, bool& canClose) override;
    void edtNewAsAccNoExit(lxui::Component* sender);

    lxui::Panel* pnlEdit;
    lxui::Label* lblAccNo;
    lxui::Edit* edtAccNo;
    lxui::Label* lblCurrType;
    lxui::ComboBox* cbbCurrType;
    lxui::Label* lblTimeAcc;
    lxui::Edit* edtTimeAcc;
    lxui::Label* lblTimeCurr;
    lxui::ComboBox* cbbTimeCurr;
    lxui::Label* lblSumCode;
    lxui::Edit* edtSumCode;
    lxui::GroupBox* grbRule;
    lxui::Label* lblAccBookCode;
    lxui::Edit* edtAccBookCode;
    lxui::Label* lblAccBookName;
    lxui::Edit* edtAccBookName;
    lxui::Label* lblNewAsAccNo;
    TLxCodeSelect* edtNewAsAccNo;
    lxui::Label* lblNewAsAccName;
    lxui::Edit* edtNewAsAccName;

    TLogAccTimeApartmentSubAccInfo SubAccInfo;

protected:
    void CopyPackageRecord(const void* data) override;
    void AppendBodyFields(TLxXMLDoc& doc) override;
    QString SubmitSuccessText(const QString& serialNo, const QString& status) const override;
    // A submitted entry closes the form.
    void AfterSubmitSuccess() override { ExecCloseClick(); }

private:
    void showNewBook(bool shown);
    void loadNewBookList();
};

extern lxui::FormPointer<TfrmLogAccTimeApartmentAccAppend> frmLogAccTimeApartmentAccAppend;

int LoadLogAccTimeApartmentAccAppend(const TModuleInfo& info, TActionKind kind);
