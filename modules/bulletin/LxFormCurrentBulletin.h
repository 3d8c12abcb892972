#pragma once
// The latest bulletins: the bulletins in force on the accounting date ("200600"), twenty a page,
// for every user. A plain modal window (no toolbar, no action kind, no workflow) with its own
// request document; a double click shows a bulletin in the edit dialog's view, a click on the
// link column opens the link.

#include "LxBulletinInterface.h"

class TfrmCurrentBulletin : public lxui::Form {
public:
    static constexpr int kPageSize = 20;

    TfrmCurrentBulletin();

    // Opening: the first page and the total; the error text, empty for success.
    void Init(QString& error);
    // Fetches page PageNo into the grid and the range labels.
    int QueryData(QString& message, QString& detail);
    // Button states after opening (0) and after Home, Previous, Next, End and Go (1-5).
    void SetEnableQuery(int pageButtonMode);

    void btnHomeClick(lxui::Component* sender);
    void btnBeforeClick(lxui::Component* sender);
    void btnNextClick(lxui::Component* sender);
    void btnEndClick(lxui::Component* sender);
    void btnQueryGoClick(lxui::Component* sender);
    void grdListDblClick(lxui::Component* sender);
    int PackRecord();
    void grdListCellClick(int column, int row);

    lxui::Panel* pnlPageCtrl;
    lxui::Button* btnHome;
    lxui::Button* btnBefore;
    lxui::Label* lblStartCnt;
    lxui::Label* lblEndCnt;
    lxui::Label* Label3;
    lxui::Label* lblPageInfo;
    lxui::Label* Label2;
    lxui::Button* btnNext;
    lxui::Button* btnEnd;
    lxui::Label* lblNo;
    lxui::Edit* edtPageNo;
    lxui::Label* lblPage;
    lxui::Button* btnQueryGo;
    lxui::Label* lbl1;
    lxui::Label* lblRecordCnt;
    lxui::Label* Label1;
    lxui::Grid* grdList;
    lxui::GridColumn* colBulletinTitle;
    lxui::GridColumn* colBulletinContent;
    lxui::GridColumn* colIssueDate;
    lxui::GridColumn* colBulletinLink;
    lxui::GridColumn* colEndDate;

    int PageNo = 0;
    int PageCount = 0;
    bool Busy = false;
    TLxXMLDoc XmlDoc;
    TLxStrQuery StrQuery;
    TBulletinManageInfo BulletinInfo;

private:
    void FormShow();
    // A paging command: fetches `page` (never below 1); a failed fetch keeps the page shown.
    void goToPage(int page, int pageButtonMode);
};

extern lxui::FormPointer<TfrmCurrentBulletin> frmCurrentBulletin;

// Shows the viewer modally; 0 once it closed, -1 when it could not be shown.
int LoadBulletinInfo();
