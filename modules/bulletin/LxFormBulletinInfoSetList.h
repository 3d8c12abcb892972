#pragma once
// The bulletin maintenance list: the bulletins issued in a date range ("N200602"), added,
// changed and deleted locally (marks 31, 32, 33 in the operation column) and sent as one batch
// workflow trade ("100600") with a data file; the same form serves every workflow step.

#include "LxBulletinInterface.h"

class TfrmBulletinInfoSetList : public TfrmDockModuleBase {
public:
    TfrmBulletinInfoSetList(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckCondition() override;
    int QueryData(QString& message, QString& detail) override;
    bool CheckData() override;
    int PackRecord() override;
    // Writes the marked rows; once the file is written the untouched rows leave the grid.
    int SaveTradeDataToFile(QString& fileName, QString& errorText) override;
    void ExecAddClick() override;
    void ExecEditClick() override;
    void ExecDeleteClick() override;
    void ExecExportClick() override;

    void grdListDblClick(lxui::Component* sender);
    void grdListCellClick(int column, int row);

    lxui::Panel* pnlCondition;
    lxui::Label* lblBulletinTitle;
    lxui::Edit* edtBulletinTitle;
    lxui::Label* lblStartDate;
    lxui::DateEdit* dteStartDate;
    lxui::Label* lblEndDate;
    lxui::DateEdit* dteEndDate;
    lxui::Grid* grdList;
    lxui::GridColumn* colOperate;
    lxui::GridColumn* colBulletinNo;
    lxui::GridColumn* colBulletinTitle;
    lxui::GridColumn* colBulletinContent;
    lxui::GridColumn* colIssueDate;
    lxui::GridColumn* colEndDate;
    lxui::GridColumn* colBulletinLink;

    TBulletinManageInfo BulletinInfo;

protected:
    void FormCreate(lxui::Component* sender) override;
    bool IsBatch() const override { return IsEntryKind(); }
    void AfterSubmitSuccess() override;
    bool KeepsTodoCurrent() const override { return true; }
    QString PrintTitle() const override { return QStringLiteral("公告信息维护表"); }
    TRepVariableList PrintVariables() const override;

private:
    bool marked(int row) const;
    // The bulletin's six fields into the cells of `row`.
    void writeRow(int row, const TBulletinManageInfo& info);
    QString restoreSavedData();
};

extern lxui::FormPointer<TfrmBulletinInfoSetList> frmBulletinInfoSetList;

int LoadBulletinInfoSetList(const TModuleInfo& info, TActionKind kind);
