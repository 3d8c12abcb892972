#pragma once
// A small package that exists only in tests: it proves the module spine (dispatch, base forms,
// standard sequences) without any business package.

#include <LxBaseForms.h>

// Function codes: "900001" entry (batch), "910001" check, "920001" approve, "900001E/U/S/V",
// "900002" query, "900003" a form that cannot be created, "900004" a form whose Init fails,
// "900005" a form whose Init throws, "900006" a form whose package record cannot be read.
int SpineLoadModule(TModuleInfo* info, bool* flag);

class TfrmSpine : public TfrmDockModuleBase {
public:
    TfrmSpine(const TModuleInfo& info, TActionKind kind);
    QString Init() override;
    bool CheckCondition() override;
    int QueryData(QString& message, QString& detail) override;
    bool CheckData() override;
    int SaveTradeDataToFile(QString& fileName, QString& errorText) override;

    lxui::Panel* pnlTop;
    lxui::Label* lblAccNo;
    lxui::Edit* edtAccNo;
    lxui::ComboBox* cbbCurr;
    lxui::DateEdit* dteDate;
    lxui::CheckBox* chkFlag;
    lxui::NumberEdit* edtAmount;
    lxui::ButtonEdit* edtCorp;
    TLxCodeSelect* cdsAcc;
    lxui::ListBox* lstItems;
    lxui::Memo* memNote;
    lxui::Grid* grdList;
    lxui::GridColumn* colSelect;
    lxui::GridColumn* colAccNo;
    lxui::GridColumn* colCurrCode;
    lxui::GridColumn* colCurrName;
    lxui::GridColumn* colAmount;
    bool failInit = false;
    bool offersVoucher = false;
    bool keepsTodoCurrent = false;
    int voucherClicks = 0;
    void ExecVoucherClick() override { ++voucherClicks; }
    // When set, the success message of a submission: %1 the function's name, %2 the serial number.
    QString successFormat;

protected:
    bool OffersVoucher() const override { return offersVoucher; }
    bool KeepsTodoCurrent() const override { return keepsTodoCurrent; }
    bool IsBatch() const override { return ActionKind() == akInput || ActionKind() == akModify; }
    void AppendBodyFields(TLxXMLDoc& doc) override;
    QString SubmitSuccessText(const QString& serialNo, const QString& status) const override;
    QString PrintTitle() const override { return QStringLiteral("测试报表"); }
    TRepVariableList PrintVariables() const override;
};

extern lxui::FormPointer<TfrmSpine> frmSpine;
