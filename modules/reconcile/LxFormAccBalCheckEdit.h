/*
 * Declares the balance-confirmation form: the public control members that the constructor builds,
 * the CheckAccountInfo record it edits, and the overrides the dock-module base calls for loading,
 * validating, building the request body and finishing a submit.
 */
#pragma once
// The corporation's confirmation of one issued balance (相符 / 不符), a workflow trade.

#include "LxReconcileInterface.h"

class TAccBalCheckEdit : public TfrmDockModuleBase {
public:
    TAccBalCheckEdit(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckData() override;
    int UnPackRecord() override;
    void cbbCheckResultChange(lxui::Component* sender);

    lxui::Panel* pnlEdit;
    lxui::Label* lblCheckMonth;
    lxui::Edit* edtCheckMonth;
    lxui::Label* lblAccNo;
    lxui::Edit* edtAccNo;
    lxui::Label* lblAccName;
    lxui::Edit* edtAccName;
    lxui::Label* lblBalance;
    lxui::NumberEdit* edtBalance;
    lxui::Label* lblCheckResult;
    lxui::ComboBox* cbbCheckResult;
    lxui::Label* lblDifference;
    lxui::NumberEdit* edtDifference;
    lxui::Label* lblDiffReason;
    lxui::Edit* edtDiffReason;
    lxui::Panel* pnlHint;
    lxui::Label* lblHint;

    // The record being confirmed: copied in for a new entry, and the source of the currency that
    // is sent.
    TCheckAccountInfo CheckAccountInfo;

protected:
    void CopyPackageRecord(const void* data) override;
    // Only new and modify count as entry kinds, which gates CheckData.
    bool IsEntryKind() const override { return ActionKind() == akNew || ActionKind() == akModify; }
    void AppendBodyFields(TLxXMLDoc& doc) override;
    // After a successful submit the form closes itself.
    void AfterSubmitSuccess() override { ExecCloseClick(); }

private:
    // Difference and reason are open only while the result is not "相符".
    void followCheckResult();
};

extern lxui::FormPointer<TAccBalCheckEdit> AccBalCheckEdit;

// Opens the form in the given action kind through the shared form pointer.
int LoadAccBalanceCheckEdit(const TModuleInfo& info, TActionKind kind);
