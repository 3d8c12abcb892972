#pragma once
// The term-deposit records of an account's sub-account books: a list (akQuery, "504006") and the
// starting point of their adjustment and cancellation (akInput, "504003").

#include "LxTermLedgerInterface.h"

class TfrmLogAccTimeApartmentAccList : public TfrmDockModuleBase {
public:
    TfrmLogAccTimeApartmentAccList(const TModuleInfo& info, TActionKind kind);

    QString Init() override;
    bool CheckCondition() override;
    int QueryData(QString& message, QString& detail) override;
    int PackRecord() override;
    void ExecDeleteClick() override;
    void tbnDrawClick(lxui::Component* sender);
    void edtAccNoExit(lxui::Component* sender);
    void edtAccNoAltBtnClick(lxui::Component* sender);
    void edtAccBookCodeExit(lxui::Component* sender);

    lxui::Panel* pnlCondition;
    lxui::Label* lblAccNo;
    TLxCodeSelect* edtAccNo;
    lxui::Label* lblAccName;
    lxui::Edit* edtAccName;
    lxui::Label* lblAccBookCode;
    TLxCodeSelect* edtAccBookCode;
    lxui::Label* lblAccBookName;
    lxui::Edit* edtAccBookName;
    lxui::ToolbarItem* tbnDraw;
    lxui::Grid* grdList;
    lxui::GridColumn* colAccNo;
    lxui::GridColumn* colCurrCode;
    lxui::GridColumn* colAsAccno;
    lxui::GridColumn* colAsAccname;
    lxui::GridColumn* colacctno;
    lxui::GridColumn* colsubacct;
    lxui::GridColumn* colAcctName;
    lxui::GridColumn* colAmt;

    TLogAccTimeApartmentSubAccInfo SubAccRecord;

protected:
    QString PrintTitle() const override { return QStringLiteral("多级账簿定期信息"); }
    TRepVariableList PrintVariables() const override;
    void* CallerRecord() override { return &SubAccRecord; }

private:
    bool bankSide() const;
    // Hands the selected row to another function and takes it out of the list.
    void handOverSelectedRow(const QString& funcCode, const QString& noRowMessage);
};

extern lxui::FormPointer<TfrmLogAccTimeApartmentAccList> frmLogAccTimeApartmentAccList;

int LoadLogAccTimeApartmentAccList(const TModuleInfo& info, TActionKind kind);

// Fills a code select with the sub-account books of an account (trade "200102"); a failed
// look-up leaves the list empty. Used by the list and by the adjust form.
int LxLoadSubAccBookList(TLxCodeSelect* select, const QString& account, const QString& currency);
