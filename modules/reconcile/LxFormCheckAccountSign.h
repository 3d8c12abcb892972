/*
 * Declares the signing/release form: the widgets that Init and the handlers share, the workflow
 * overrides the base form calls, and the signing_ flag that useLayout sets. corpCode() reads the
 * code from edtCorpName's data, so every trade and check uses whatever the picker or Init last
 * stored there.
 */
#pragma once
// Signing accounts up for electronic reconciliation (585004) and releasing them (585005): batch
// workflow trades whose rows travel as a data file.

#include "LxReconcileInterface.h"

class TfrmCheckAccountSign : public TfrmDockModuleBase {
public:
    TfrmCheckAccountSign(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckCondition() override;
    int QueryData(QString& message, QString& detail) override;
    bool CheckData() override;
    int SaveTradeDataToFile(QString& fileName, QString& errorText) override;
    int AddAccNo(QString& message, QString& detail);

    void btnAddClick(lxui::Component* sender);
    void edtCorpNameAltBtnClick(lxui::Component* sender);
    void grdListCellClick(lxui::Component* sender, int column, int row);
    void tbnSelClick(lxui::Component* sender);
    void tbnUnSelClick(lxui::Component* sender);

    // The signing layout (account row shown) or the release layout.
    bool IsSigningLayout() const { return signing_; }

    lxui::Panel* pnlCondition;
    lxui::Label* lblCorpName;
    lxui::ButtonEdit* edtCorpName; // text: the corporation's name; data: its code
    lxui::Edit* edtOrganCode;
    lxui::Edit* edtLinkInfo;
    lxui::Edit* edtCurrCode;
    lxui::Label* lblAccNo;
    lxui::Edit* edtAccNo;
    lxui::Button* btnAdd;
    lxui::Grid* grdList;
    lxui::GridColumn* colSelect;
    lxui::GridColumn* colAccNo;
    lxui::GridColumn* colCurrCode;
    lxui::GridColumn* colCurrName;
    lxui::Panel* pnlHint;
    lxui::Label* lblHint;
    lxui::PopupMenu* tpmGrid;
    lxui::ToolbarItem* tbnSel;
    lxui::ToolbarItem* tbnUnSel;

protected:
    bool IsEntryKind() const override;
    // Batch handling is on exactly in the entry kinds input, remove and modify.
    bool IsBatch() const override { return IsEntryKind(); }
    void AppendBodyFields(TLxXMLDoc& doc) override;
    void AfterSubmitSuccess() override;
    QString PrintTitle() const override;
    TRepVariableList PrintVariables() const override;

private:
    QString corpCode() const { return edtCorpName->data(); }
    void useLayout(bool signing);
    // Starts true, so the signing layout and the btnAdd rule apply until useLayout is called with
    // false.
    bool signing_ = true;
};

extern lxui::FormPointer<TfrmCheckAccountSign> frmCheckAccountSign;

int LoadCheckAccountSign(const TModuleInfo& info, TActionKind kind);
