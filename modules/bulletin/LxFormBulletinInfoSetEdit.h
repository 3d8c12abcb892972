#pragma once
// The edit dialog of one bulletin: entered (akNew), changed (akInput) or shown (akView). It sends
// no request; the loader hands it the bulletin and takes it back when the person confirms.

#include "LxBulletinInterface.h"

class TfrmBulletinInfoSetEdit : public TfrmModalModuleBase {
public:
    TfrmBulletinInfoSetEdit(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckData();
    int PackRecord() override;
    int UnPackRecord() override;
    void btnSaveClick(lxui::Component* sender);

    lxui::Panel* pnlEdit;
    lxui::Label* lblBulletinTitle;
    lxui::Edit* edtBulletinTitle;
    lxui::Label* lblBulletinLink;
    lxui::Edit* edtBulletinLink;
    lxui::Label* lblIssueDate;
    lxui::DateEdit* dteIssueDate;
    lxui::Label* lblEndDate;
    lxui::DateEdit* dteEndDate;
    lxui::Label* lblBulletinContent;
    lxui::Memo* mmoBulletinContent;
    lxui::Button* btnSave;

    TBulletinManageInfo BulletinInfo;

protected:
    void FormCreate(lxui::Component* sender) override;

private:
    void makeWritable();
};

extern lxui::FormPointer<TfrmBulletinInfoSetEdit> frmBulletinInfoSetEdit;

// Shows the dialog for `record`; 0 and the edited record on OK, -1 and the record untouched
// otherwise (always -1 in akView, which offers no OK).
int LoadBulletinInfoSetEdit(TActionKind kind, TBulletinManageInfo& record);
