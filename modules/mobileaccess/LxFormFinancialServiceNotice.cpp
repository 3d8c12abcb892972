/*
 * Builds and runs a dock form that sets which users and accounts of an enterprise are opened for
 * mobile access. The enterprise is picked through edtCorpName, or fixed to the logged-in one off
 * the bank side. The trade 504053 fills the user and account grids; selecting a row copies it into
 * the side panel of its tab, whose save button writes the panel back to the row. Ticking a user
 * requires a verification code sent by the trade 504057, kept as a salted hash together with its
 * phone number, send time and wrong-try count. On submission CheckData requires users and accounts
 * to be ticked together, and only ticked rows go into the trade data file and the body's record
 * count.
 */
#include "LxFormFinancialServiceNotice.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstdlib>

using namespace lxui;

// The loader below passes this pointer, with the module info and action kind, to
// lxfw::loadDockForm.
lxui::FormPointer<TfrmFinancialServiceNotice> frmFinancialServiceNotice;

int LoadFinancialServiceNotice(const TModuleInfo& info, TActionKind kind) {
    return lxfw::loadDockForm(info, kind, frmFinancialServiceNotice);
}

namespace {
// Characters refused by the enterprise box and by every text box that textEdit makes in the
// constructor.
const QString kRefused = QStringLiteral("&\"<>[]|-/");
// The send stamp is written to colSendTime and read back from it in this format; a cell that does
// not parse gives an invalid time, which imposes no wait.
const QString kSendTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
} // namespace

TfrmFinancialServiceNotice::TfrmFinancialServiceNotice(const TModuleInfo& info, TActionKind kind)
    : TfrmDockModuleBase(QStringLiteral("frmFinancialServiceNotice"), info, kind) {
    setCaption(QStringLiteral("小企业移动端开通设置"));
    // The standard add, edit, delete and print items are hidden.
    for (ToolbarItem* item : {tbnAdd, tbnEdit, tbnDelete, tbsEdit, tbsSubmit, tbnPrint})
        item->setVisible(false);
    // Withdrawal and the flow are offered: "504054U" withdraws through tbnUndo.
    for (ToolbarItem* item : {tbnAbort, tbnExport, tbnUndo, tbnFlow, tbsFlow})
        item->setVisible(true);
    // tbnSync is added hidden, and nothing here shows it again.
    tbnSync = tbrMain->addItem(QStringLiteral("tbnSync"), QStringLiteral("同步(&B)"));
    tbnSync->setVisible(false);

    pnlCondition = add<Panel>(QStringLiteral("pnlCondition"));
    pnlCondition->setAlign(Align::Top);
    pnlCondition->setBounds(0, 0, 800, 40);
    lblCorpName = pnlCondition->add<Label>(QStringLiteral("lblCorpName"));
    lblCorpName->setCaption(QStringLiteral("企    业:"));
    lblCorpName->setBounds(12, 12, 60, 16);
    edtCorpName = pnlCondition->add<ButtonEdit>(QStringLiteral("edtCorpName"));
    edtCorpName->setBounds(76, 8, 320, 22);
    edtCorpName->setMaxLength(1024);
    edtCorpName->setRefusedChars(kRefused);
    // The find button opens the enterprise selection through OnFindClick; Init enables it only on
    // the bank side of an editable form.
    edtCorpName->findButton.visible = true;
    edtCorpName->findButton.shortcut = QStringLiteral("Alt+Down");
    // Hidden holder of the chosen enterprise's organ code, set together with the enterprise.
    edtOrganCode = pnlCondition->add<Edit>(QStringLiteral("edtOrganCode"));
    edtOrganCode->setVisible(false);

    pgcData = add<PageControl>(QStringLiteral("pgcData"));
    pgcData->setAlign(Align::Client);
    ts_user = pgcData->addPage(QStringLiteral("ts_user"), QStringLiteral("用户信息"));
    ts_acc = pgcData->addPage(QStringLiteral("ts_acc"), QStringLiteral("账户信息"));

    // Both grids are read-only: edits go through the side panel and its save button.
    auto grid = [](TabSheet* page, const QString& name) {
        Grid* g = page->add<Grid>(name);
        g->setAlign(Align::Client);
        g->rowSelect = true;
        g->multiSelect = true;
        g->showFooter = true;
        g->setReadOnly(true);
        return g;
    };
    auto panel = [](TabSheet* page, const QString& name) {
        Panel* p = page->add<Panel>(name);
        p->setAlign(Align::Right);
        p->setBounds(0, 0, 280, 0);
        return p;
    };
    // Shared vertical cursor for the panel helpers: each control is placed at top, and every
    // helper except button moves it down 32. With top reset to 12, the user panel gets its check
    // box at 12, user number at 44, name at 76, phone at 108, link label at 140, code at 164 and
    // save button at 196.
    int top = 0;
    // A label sits 4 pixels lower than the control at the same top.
    auto label = [&top](Panel* parent, const QString& name, const QString& caption) {
        Label* l = parent->add<Label>(name);
        l->setCaption(caption);
        l->setBounds(12, top + 4, 64, 16);
    };
    // Each entry with its label in front ("lblUserNo" before "edtUserNo").
    auto textEdit = [&top, &label](Panel* parent, const QString& labelName, const QString& name,
                                   const QString& caption, int maxLength) {
        label(parent, labelName, caption);
        Edit* e = parent->add<Edit>(name);
        e->setBounds(80, top, 180, 22);
        e->setMaxLength(maxLength);
        e->setRefusedChars(kRefused);
        top += 32;
        return e;
    };
    // A 16-character number box, capped just under 10^13 and shown with thousands separators and
    // two decimals.
    auto limitEdit = [&top, &label](Panel* parent, const QString& labelName, const QString& name,
                                    const QString& caption) {
        label(parent, labelName, caption);
        NumberEdit* e = parent->add<NumberEdit>(name);
        e->setBounds(80, top, 180, 22);
        e->setMaxLength(16);
        // No minus sign: a limit is never negative.
        e->setAllowedChars(QStringLiteral("0123456789,.+Ee"));
        e->maxValue = 9999999999999.99;
        e->displayFormat = QStringLiteral(",0.00");
        top += 32;
        return e;
    };
    auto checkBox = [&top, &label](Panel* parent, const QString& labelName, const QString& name) {
        label(parent, labelName, QStringLiteral("是否开通:"));
        CheckBox* c = parent->add<CheckBox>(name);
        c->setBounds(80, top, 60, 22);
        top += 32;
        return c;
    };
    // Leaves top as it is, because the button ends its panel.
    auto button = [&top](Panel* parent, const QString& name, const QString& caption) {
        Button* b = parent->add<Button>(name);
        b->setCaption(caption);
        b->setBounds(180, top, 80, 26);
        return b;
    };

    // Users.
    grdList_user = grid(ts_user, QStringLiteral("grdList_user"));
    // The tick column has no field name; QueryData sets it from sign_flag, and SaveTradeDataToFile
    // writes only ticked rows.
    colUserOpenFlag = grdList_user->addColumn(QStringLiteral("colUserOpenFlag"), ColumnKind::CheckBox,
                                              QStringLiteral("是否开通"));
    colUserOpenFlag->setDefaultValue(QStringLiteral("False")).setWidth(60);
    colUserNo =
        grdList_user->addColumn(QStringLiteral("colUserNo"), ColumnKind::Text, QStringLiteral("用户号"));
    // The count footer shows the number of users.
    colUserNo->setFieldName(QStringLiteral("user_no"))
        .setWidth(150)
        .setFooter(FooterKind::Count, QStringLiteral("记录数："));
    colUserName =
        grdList_user->addColumn(QStringLiteral("colUserName"), ColumnKind::Text, QStringLiteral("用户名称"));
    colUserName->setFieldName(QStringLiteral("user_name")).setWidth(100);
    colPhoneNo =
        grdList_user->addColumn(QStringLiteral("colPhoneNo"), ColumnKind::Text, QStringLiteral("手机号码"));
    colPhoneNo->setFieldName(QStringLiteral("phone_no")).setWidth(150);
    // Hidden column with no field name that holds the time of the last code sent for each row;
    // lblHintClick reads it.
    colSendTime =
        grdList_user->addColumn(QStringLiteral("colSendTime"), ColumnKind::Text, QStringLiteral("发送时间"));
    colSendTime->setAlwaysHide(true);
    pnl_user_edit = panel(ts_user, QStringLiteral("pnl_user_edit"));
    top = 12;
    chkUserOpenFlag =
        checkBox(pnl_user_edit, QStringLiteral("lblUserOpenFlag"), QStringLiteral("chkUserOpenFlag"));
    edtUserNo = textEdit(pnl_user_edit, QStringLiteral("lblUserNo"), QStringLiteral("edtUserNo"),
                         QStringLiteral("用 户 号:"), 60);
    edtUserName = textEdit(pnl_user_edit, QStringLiteral("lblUserName"), QStringLiteral("edtUserName"),
                           QStringLiteral("用户名称:"), 60);
    edtPhoneNo = textEdit(pnl_user_edit, QStringLiteral("lblPhoneNo"), QStringLiteral("edtPhoneNo"),
                          QStringLiteral("手机号码:"), 11);
    lblHint = pnl_user_edit->add<LinkLabel>(QStringLiteral("lblHint"));
    lblHint->setCaption(QStringLiteral("发送验证码"));
    lblHint->setBounds(80, top, 80, 16);
    top += 24;
    edtCode = textEdit(pnl_user_edit, QStringLiteral("lblCode"), QStringLiteral("edtCode"),
                       QStringLiteral("验 证 码:"), 60);
    // The typed code is left out of the form data.
    edtCode->excludedFromFormData = true;
    BtnAddUser = button(pnl_user_edit, QStringLiteral("BtnAddUser"), QStringLiteral("保存(&M)"));

    // Accounts.
    grdList_acc = grid(ts_acc, QStringLiteral("grdList_acc"));
    colAccOpenFlag = grdList_acc->addColumn(QStringLiteral("colAccOpenFlag"), ColumnKind::CheckBox,
                                            QStringLiteral("是否开通"));
    colAccOpenFlag->setDefaultValue(QStringLiteral("False")).setWidth(60);
    colAccount_No =
        grdList_acc->addColumn(QStringLiteral("colAccount_No"), ColumnKind::Text, QStringLiteral("账号"));
    colAccount_No->setFieldName(QStringLiteral("account_no"))
        .setWidth(150)
        .setFooter(FooterKind::Count, QStringLiteral("记录数："));
    colAccount_Name =
        grdList_acc->addColumn(QStringLiteral("colAccount_Name"), ColumnKind::Text, QStringLiteral("户名"));
    colAccount_Name->setFieldName(QStringLiteral("account_name")).setWidth(150);
    colPrivateFlag = grdList_acc->addColumn(QStringLiteral("colPrivateFlag"), ColumnKind::Text,
                                            QStringLiteral("公私标志"));
    colPrivateFlag->setFieldName(QStringLiteral("prv_flag"))
        .setFieldKeyValue(QStringLiteral("651"))
        .setWidth(100);
    // Number columns default to 0, show two decimals and are summed in the footer.
    auto limitColumn = [this](const QString& name, const QString& header, const QString& field) {
        GridColumn* column = grdList_acc->addColumn(name, ColumnKind::Number, header);
        column->setFieldName(field)
            .setDefaultValue(QStringLiteral("0"))
            .setFormatMask(QStringLiteral(",0.00"))
            .setWidth(120)
            .setFooter(FooterKind::Sum, QString(), QStringLiteral(",0.00"));
        return column;
    };
    colLimit_Single = limitColumn(QStringLiteral("colLimit_Single"), QStringLiteral("单笔限额"),
                                  QStringLiteral("limit_single"));
    colLimit_day = limitColumn(QStringLiteral("colLimit_day"), QStringLiteral("日支付限额"),
                               QStringLiteral("limit_day"));
    colSpay_amt = limitColumn(QStringLiteral("colSpay_amt"), QStringLiteral("前端单笔限额"),
                              QStringLiteral("spay_amt"));
    colDpay_limit = limitColumn(QStringLiteral("colDpay_limit"), QStringLiteral("前端日支付限额"),
                                QStringLiteral("dpay_limit"));
    // The front-end limits stay in the grid, hidden and not summed, as caps for CheckAccData.
    for (GridColumn* hidden : {colSpay_amt, colDpay_limit})
        hidden->setFooter(FooterKind::None).setVisible(false);
    pnl_acc_edit = panel(ts_acc, QStringLiteral("pnl_acc_edit"));
    top = 12;
    chkAccOpenFlag =
        checkBox(pnl_acc_edit, QStringLiteral("lblAccOpenFlag"), QStringLiteral("chkAccOpenFlag"));
    edtAccNo = textEdit(pnl_acc_edit, QStringLiteral("lblAccNo"), QStringLiteral("edtAccNo"),
                        QStringLiteral("账    号:"), 60);
    edtAccName = textEdit(pnl_acc_edit, QStringLiteral("lblAccName"), QStringLiteral("edtAccName"),
                          QStringLiteral("户    名:"), 60);
    edtLimitSingle = limitEdit(pnl_acc_edit, QStringLiteral("lblLimitSingle"),
                               QStringLiteral("edtLimitSingle"), QStringLiteral("单笔限额:"));
    edtLimitDay = limitEdit(pnl_acc_edit, QStringLiteral("lblLimitDay"), QStringLiteral("edtLimitDay"),
                            QStringLiteral("日 限 额:"));
    BtnAddAcc = button(pnl_acc_edit, QStringLiteral("BtnAddAcc"), QStringLiteral("保存(&U)"));
    // The base form's list grid; the grids' Enter handlers switch it between the two grids.
    ListGrid = grdList_user;

    // Panel filling, ticking, saving and code sending are wired to the handlers below.
    edtCorpName->OnFindClick = [this](Component* sender) { edtCorpNameAltBtnClick(sender); };
    grdList_user->OnAfterSelectRow = [this](Grid* sender) { grdList_userAfterSelectRow(sender); };
    grdList_acc->OnAfterSelectRow = [this](Grid* sender) { grdList_accAfterSelectRow(sender); };
    grdList_user->OnCellClick = [this](Grid* sender, int, int) { grdList_userClick(sender); };
    grdList_acc->OnCellClick = [this](Grid* sender, int, int) { grdList_accClick(sender); };
    grdList_user->OnEnter = [this](Component* sender) { grdList_userEnter(sender); };
    grdList_acc->OnEnter = [this](Component* sender) { grdList_accEnter(sender); };
    chkUserOpenFlag->OnClick = [this](Component* sender) { chkUserOpenFlagClick(sender); };
    chkAccOpenFlag->OnClick = [this](Component* sender) { chkAccOpenFlagClick(sender); };
    BtnAddUser->OnClick = [this](Component* sender) { BtnAddUserClick(sender); };
    BtnAddAcc->OnClick = [this](Component* sender) { BtnAddAccClick(sender); };
    lblHint->OnClick = [this](Component* sender) { lblHintClick(sender); };
}

bool TfrmFinancialServiceNotice::bankSide() const {
    // The bank side is a login whose corp code equals the bank's corp code in the system
    // parameters.
    return gLxSysConfig->GetCorpCode() == gLxSysParam.BankCorpCode;
}

void TfrmFinancialServiceNotice::FormCreate(Component* sender) {
    TfrmDockModuleBase::FormCreate(sender);
    // A form that cannot be edited hides the code link and both save buttons.
    if (!editable())
        for (Control* control : std::initializer_list<Control*>{lblHint, BtnAddUser, BtnAddAcc})
            control->setVisible(false);
}

void TfrmFinancialServiceNotice::FormShow(Component* sender) {
    TfrmDockModuleBase::FormShow(sender); // the stored settings of ListGrid (the user grid)
    // The base loads stored column settings only for ListGrid, which is the user grid at this
    // point, so the account grid's settings are loaded here.
    for (Grid* grid : {grdList_user, grdList_acc})
        if (grid != ListGrid) LxLoadGridColumnDefaultSet(FormKey, grid->name(), grid);
}

QString TfrmFinancialServiceNotice::Init() {
    QString error = TfrmDockModuleBase::Init();
    if (!error.isEmpty()) return error;
    // Fills the form from the trade's saved request; a negative result turns the loader's detail
    // into Init's error.
    auto refill = [this]() -> QString {
        QString detail;
        return LxLoadFormDataFromXML(this, TradeInfo.SavedRequest, detail, QString(), true, false) < 0
                   ? detail
                   : QString();
    };
    const QString key = QStringLiteral("FinancialServiceNotice");
    // Input starts empty; modify and withdraw set FormKey and refill; every other kind refills and
    // only sets the help keyword.
    switch (ActionKind()) {
    case akInput:
        FormKey = key;
        break;
    case akModify:
    case akWithdraw:
        FormKey = key;
        error = refill();
        break;
    default:
        HelpKeyword = key;
        error = refill();
        break;
    }
    if (!error.isEmpty()) return error;
    // Only an editable bank-side form may choose another enterprise.
    edtCorpName->setFindButtonEnabled(editable() && bankSide());
    // Read-only kinds stop here and keep the refilled state.
    if (!editable()) return {};
    // An editable form starts with the user grid current and both panel ticks cleared.
    chkUserOpenFlag->setReadOnly(false);
    chkAccOpenFlag->setReadOnly(false);
    chkUserOpenFlag->setChecked(false);
    chkAccOpenFlag->setChecked(false);
    AccGridActive = false;
    ListGrid = grdList_user;
    if (ActionKind() == akInput) {
        // Off the bank side the enterprise is the login's own, set before the query so that 504053
        // is sent for it.
        if (!bankSide()) {
            edtCorpName->setData(gLxSysConfig->GetCorpCode());
            edtCorpName->setText(gLxSysConfig->CorpName);
            edtOrganCode->setText(gLxSysConfig->GetOrganCode());
        }
        tbnQuery->click();
        if (edtUserNo->canFocus()) edtUserNo->setFocus();
    } else if (edtCorpName->canFocus()) {
        edtCorpName->setFocus();
    }
    return {};
}

// ---- enterprise and query ----

void TfrmFinancialServiceNotice::edtCorpNameAltBtnClick(Component*) {
    // A negative result from the selection leaves the enterprise and the grids untouched; choosing
    // the same enterprise again keeps the rows and their unsubmitted edits.
    QString code, name, organCode, extra1, extra2;
    if (LxLoadCorprationSelect(code, name, organCode, extra1, extra2, false) < 0) return;
    // Rows of the previous enterprise must never go out under the new one.
    if (code != edtCorpName->data()) clearGrids();
    edtCorpName->setData(code);
    edtCorpName->setText(name);
    edtOrganCode->setText(organCode);
    if (edtAccNo->canFocus()) edtAccNo->setFocus();
}

// Empties both grids, then runs the selection handlers so the panels blank out, drops any sent
// code and clears Modified, so emptied grids do not count as unsaved work.
void TfrmFinancialServiceNotice::clearGrids() {
    grdList_user->clearRows();
    grdList_acc->clearRows();
    grdList_userAfterSelectRow(grdList_user);
    grdList_accAfterSelectRow(grdList_acc);
    edtCode->setText(QString());
    forgetCode();
    Modified = false;
}

// Selecting row 0 of each non-empty grid puts that row in its panel; Modified is cleared because
// the rows are fresh from the server.
void TfrmFinancialServiceNotice::ExecQueryClick() {
    QString message;
    QString detail;
    if (QueryData(message, detail) < 0) {
        LxMessageError(message, detail);
        return;
    }
    // The footers follow the rows by themselves: a grid recalculates them as they are read (shown,
    // printed, exported) after its rows changed.
    for (Grid* grid : {grdList_user, grdList_acc})
        if (grid->rowCount() > 0) grid->setSelectedRow(0);
    Modified = false;
}

// Sends 504053 with the enterprise code. On failure the old rows stay, because the grids are
// cleared only after a successful reply. StrQuery rows count from 1; each row goes to the user
// grid when data_flag is 0, to the account grid when it is 1, and nowhere otherwise.
int TfrmFinancialServiceNotice::QueryData(QString& message, QString& detail) {
    const int result = RunQuery(
        QStringLiteral("504053"),
        [this](TLxXMLDoc& doc) {
            doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"), edtCorpName->data());
        },
        nullptr, true, message, detail);
    if (result < 0) return result;
    clearGrids();
    auto number = [this](const char* field, int row) {
        bool ok = false;
        const double value = StrQuery.GetFieldValue(QString::fromLatin1(field), row).toDouble(&ok);
        return ok ? value : 0.0; // a limit that is not a number reads as 0
    };
    for (int row = 1; row <= StrQuery.RowCount(); ++row) {
        auto field = [this, row](const char* name) {
            return StrQuery.GetFieldValue(QString::fromLatin1(name), row);
        };
        // sign_flag 0 marks the row as ticked (opened); any other value leaves it unticked.
        const bool opened = field("sign_flag") == QStringLiteral("0");
        const QString kind = field("data_flag");
        if (kind == QStringLiteral("0")) {
            const int r = grdList_user->addRow();
            grdList_user->setCellBool(colUserOpenFlag, r, opened);
            grdList_user->setCell(colUserNo, r, field("user_no"));
            grdList_user->setCell(colUserName, r, field("user_name"));
            grdList_user->setCell(colPhoneNo, r, field("phone_no"));
        } else if (kind == QStringLiteral("1")) {
            const int r = grdList_acc->addRow();
            grdList_acc->setCellBool(colAccOpenFlag, r, opened);
            grdList_acc->setCell(colAccount_No, r, field("account_no"));
            grdList_acc->setCell(colAccount_Name, r, field("account_name"));
            grdList_acc->setCellNumber(colLimit_Single, r, number("limit_single", row));
            grdList_acc->setCellNumber(colLimit_day, r, number("limit_day", row));
            grdList_acc->setCellNumber(colSpay_amt, r, number("spay_amt", row));
            grdList_acc->setCellNumber(colDpay_limit, r, number("dpay_limit", row));
            const QString privateFlag = field("prv_flag");
            // Only prv_flag 0 and 1 get a text; any other value leaves the cell empty.
            grdList_acc->setCell(colPrivateFlag, r,
                                 privateFlag == QStringLiteral("0")   ? QStringLiteral("对公账户 ")
                                 : privateFlag == QStringLiteral("1") ? QStringLiteral("对私账户 ")
                                                                      : QString());
        }
    }
    return 0;
}

// ---- grids and panels ----

void TfrmFinancialServiceNotice::grdList_userAfterSelectRow(Component*) {
    // With no row selected the panel is blanked; otherwise the tick, number, name and phone are
    // copied from the row.
    const int row = grdList_user->selectedRow();
    if (row < 0) {
        chkUserOpenFlag->setChecked(false);
        for (Edit* edit : {edtUserNo, edtUserName, edtPhoneNo})
            edit->setText(QString());
        return;
    }
    chkUserOpenFlag->setChecked(grdList_user->cellBool(colUserOpenFlag, row));
    edtUserNo->setText(grdList_user->cell(colUserNo, row));
    edtUserName->setText(grdList_user->cell(colUserName, row));
    edtPhoneNo->setText(grdList_user->cell(colPhoneNo, row));
}

// Works like the user panel; with no row selected both limits are set to 0.
void TfrmFinancialServiceNotice::grdList_accAfterSelectRow(Component*) {
    const int row = grdList_acc->selectedRow();
    if (row < 0) {
        chkAccOpenFlag->setChecked(false);
        edtAccNo->setText(QString());
        edtAccName->setText(QString());
        edtLimitSingle->setValue(0);
        edtLimitDay->setValue(0);
        return;
    }
    chkAccOpenFlag->setChecked(grdList_acc->cellBool(colAccOpenFlag, row));
    edtAccNo->setText(grdList_acc->cell(colAccount_No, row));
    edtAccName->setText(grdList_acc->cell(colAccount_Name, row));
    edtLimitSingle->setValue(grdList_acc->cellNumber(colLimit_Single, row));
    edtLimitDay->setValue(grdList_acc->cellNumber(colLimit_day, row));
}

// Selecting the only row raises no selection event: a click refills the panel.
void TfrmFinancialServiceNotice::grdList_userClick(Component* sender) {
    if (grdList_user->rowCount() == 1) grdList_userAfterSelectRow(sender);
}

void TfrmFinancialServiceNotice::grdList_accClick(Component* sender) {
    if (grdList_acc->rowCount() == 1) grdList_accAfterSelectRow(sender);
}

// AccGridActive and ListGrid are kept in step with the grid that last got focus.
void TfrmFinancialServiceNotice::grdList_userEnter(Component*) {
    AccGridActive = false;
    ListGrid = grdList_user;
}

void TfrmFinancialServiceNotice::grdList_accEnter(Component*) {
    AccGridActive = true;
    ListGrid = grdList_acc;
}

// ---- editing ----

void TfrmFinancialServiceNotice::chkUserOpenFlagClick(Component*) {
    // Changes only the read-only state of the phone and code boxes; the row itself changes on
    // save.
    if (!editable() || grdList_user->selectedRow() < 0) return;
    const bool open = chkUserOpenFlag->checked();
    edtPhoneNo->setReadOnly(!open);
    edtCode->setReadOnly(!open);
}

// Unticking sets both limits to 0 at once, in the selected row before any save as well as in the
// panel; ticking only unlocks the limit boxes.
void TfrmFinancialServiceNotice::chkAccOpenFlagClick(Component*) {
    const int row = grdList_acc->selectedRow();
    if (!editable() || row < 0) return;
    const bool open = chkAccOpenFlag->checked();
    if (!open) {
        grdList_acc->setCellNumber(colLimit_Single, row, 0);
        grdList_acc->setCellNumber(colLimit_day, row, 0);
        edtLimitSingle->setValue(0);
        edtLimitDay->setValue(0);
    }
    edtLimitSingle->setReadOnly(!open);
    edtLimitDay->setReadOnly(!open);
}

// A user saved unticked passes with no checks. For a ticked user the checks run in this order: a
// phone number that is not already in any row of the grid; a code; the phone the code was sent to;
// a code no older than kCodeLifetimeSeconds; and a matching hash. When no code has been sent, the
// check fails as a mismatch without counting a try.
bool TfrmFinancialServiceNotice::CheckUserData() {
    if (!chkUserOpenFlag->checked()) return true;
    const QString phoneNo = trimmed(edtPhoneNo->text());
    if (edtPhoneNo->text().isEmpty()) return FailCheck(QStringLiteral("请先输入手机号"), edtPhoneNo);
    for (int row = 0; row < grdList_user->rowCount(); ++row)
        if (grdList_user->cell(colPhoneNo, row) == phoneNo)
            return FailCheck(QStringLiteral("输入的电话号码在用户列表中已经存在！"), edtPhoneNo);
    if (edtCode->text().isEmpty()) return FailCheck(QStringLiteral("请先输入验证码"), edtCode);
    if (!codeHash_.isEmpty() && phoneNo != VerifyPhoneNo)
        return FailCheck(QStringLiteral("输入的手机号发生改变，请重新输入验证码！"), edtPhoneNo);
    // An expired code is dropped. codeSpent_ is set after forgetCode, which leaves it untouched,
    // so the expiry message shows now and on later tries until a new code is sent.
    if (!codeHash_.isEmpty() && codeSentAt_.secsTo(Now()) >= kCodeLifetimeSeconds) {
        forgetCode();
        codeSpent_ = true;
    }
    if (codeSpent_) return FailCheck(QStringLiteral("验证码已失效，请重新发送验证码！"), edtCode);
    if (codeHash_.isEmpty() || codeHash(edtCode->text()) != codeHash_) {
        // Wrong tries count only against a sent code; the kCodeTries-th wrong entry spends it, so
        // the next check reports an expired code.
        if (!codeHash_.isEmpty() && ++wrongTries_ >= kCodeTries) {
            forgetCode();
            codeSpent_ = true;
        }
        return FailCheck(QStringLiteral("输入的验证码不一致！"), edtCode);
    }
    return true;
}

void TfrmFinancialServiceNotice::BtnAddUserClick(Component* sender) {
    // Busy keeps a save from starting inside another; nothing is saved without a selected row and
    // passing checks.
    const int row = grdList_user->selectedRow();
    if (Busy || row < 0) return;
    if (!CheckUserData()) return;
    Busy = true;
    const bool open = chkUserOpenFlag->checked();
    grdList_user->setCellBool(colUserOpenFlag, row, open);
    grdList_user->setCell(colUserNo, row, trimmed(edtUserNo->text()));
    grdList_user->setCell(colUserName, row, trimmed(edtUserName->text()));
    // An unticked user is stored without a phone number.
    grdList_user->setCell(colPhoneNo, row, open ? trimmed(edtPhoneNo->text()) : QString());
    CustomOnChange(sender);
    edtPhoneNo->setText(QString());
    edtCode->setText(QString());
    if (edtUserNo->canFocus()) edtUserNo->setFocus();
    // Each saved user needs a fresh code.
    forgetCode();
    codeSpent_ = false;
    Busy = false;
}

// Number boxes are checked first. For a ticked account the single limit must be non-zero and not
// above the daily limit, and each front-end limit caps its own limit when it is not 0. For
// example, a single limit of 5000 against a daily limit of 3000 fails, and a front-end single
// limit of 0 imposes no cap. Every account, ticked or not, needs an account number.
bool TfrmFinancialServiceNotice::CheckAccData() {
    if (!CheckNumberEdits(pnl_acc_edit)) return false;
    if (chkAccOpenFlag->checked()) {
        const int row = grdList_acc->selectedRow();
        const double single = edtLimitSingle->value();
        const double day = edtLimitDay->value();
        const double frontSingle = row >= 0 ? grdList_acc->cellNumber(colSpay_amt, row) : 0;
        const double frontDay = row >= 0 ? grdList_acc->cellNumber(colDpay_limit, row) : 0;
        if (single == 0) return FailCheck(QStringLiteral("单笔限额不能为0"), nullptr);
        if (single > day) return FailCheck(QStringLiteral("单笔限额不能大于日支付限额"), nullptr);
        if (frontSingle != 0 && single > frontSingle)
            return FailCheck(QStringLiteral("移动端单笔限额不能大于客户端单笔限额"), nullptr);
        if (frontDay != 0 && day > frontDay)
            return FailCheck(QStringLiteral("移动端日支付限额不能大于客户端日支付限额"), nullptr);
    }
    if (edtAccNo->text().isEmpty()) return FailCheck(QStringLiteral("请先选择帐号"), edtAccNo);
    return true;
}

void TfrmFinancialServiceNotice::BtnAddAccClick(Component* sender) {
    const int row = grdList_acc->selectedRow();
    if (Busy || row < 0) return;
    if (!CheckAccData()) return;
    Busy = true;
    // The panel is written back as it stands, ticks and limits included; the limit boxes are then
    // reset to 0.
    grdList_acc->setCellBool(colAccOpenFlag, row, chkAccOpenFlag->checked());
    grdList_acc->setCell(colAccount_No, row, trimmed(edtAccNo->text()));
    grdList_acc->setCell(colAccount_Name, row, trimmed(edtAccName->text()));
    grdList_acc->setCellNumber(colLimit_Single, row, edtLimitSingle->value());
    grdList_acc->setCellNumber(colLimit_day, row, edtLimitDay->value());
    CustomOnChange(sender);
    edtLimitSingle->setValue(0);
    edtLimitDay->setValue(0);
    if (edtAccNo->canFocus()) edtAccNo->setFocus();
    Busy = false;
}

// ---- verification code ----

QByteArray TfrmFinancialServiceNotice::codeHash(const QString& code) const {
    // SHA-256 over the salt followed by the code's UTF-8 bytes; when no code is remembered the
    // salt is empty.
    return QCryptographicHash::hash(codeSalt_ + code.toUtf8(), QCryptographicHash::Sha256);
}

void TfrmFinancialServiceNotice::rememberCode(const QString& code, const QString& phoneNo) {
    // Each code sent gets a fresh 16-byte salt, filled as four 32-bit words from the system
    // generator.
    codeSalt_.resize(16);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(codeSalt_.data()), 4);
    codeHash_ = codeHash(code);
    codeSentAt_ = Now();
    // A new code starts unspent with no wrong tries, bound to phoneNo for CheckUserData.
    wrongTries_ = 0;
    codeSpent_ = false;
    VerifyPhoneNo = phoneNo;
}

// Leaves codeSpent_ as it is; callers set it themselves.
void TfrmFinancialServiceNotice::forgetCode() {
    codeSalt_.clear();
    codeHash_.clear();
    codeSentAt_ = QDateTime();
    wrongTries_ = 0;
    VerifyPhoneNo.clear();
}

void TfrmFinancialServiceNotice::lblHintClick(Component*) {
    const int row = grdList_user->selectedRow();
    // Needs an editable form, no send or save already running, a selected row and a phone number.
    if (!editable() || Busy || row < 0) return;
    if (edtPhoneNo->text().isEmpty()) {
        LxMessageInformation(QStringLiteral("请输入手机号码！"), false);
        return;
    }
    const QDateTime now = Now();
    const QDateTime sent = QDateTime::fromString(grdList_user->cell(colSendTime, row), kSendTimeFormat);
    // One send per row per 60 seconds, and std::abs also makes a stamp ahead of the clock count
    // toward the wait. A stamp 45 seconds old is refused; one 60 seconds old is not.
    if (sent.isValid() && std::abs(sent.secsTo(now)) < 60) {
        LxMessageInformation(QStringLiteral("1分钟内只能发送一次验证码！"), false);
        return;
    }
    // Stamped before the request: a failed request also starts the wait.
    grdList_user->setCell(colSendTime, row, now.toString(kSendTimeFormat));
    Busy = true;
    QString message;
    QString detail;
    if (GetVerifyCode(message, detail) < 0)
        LxMessageError(message, detail);
    else
        LxMessageInformation(QStringLiteral("验证码发送成功！"), false);
    Busy = false;
}

// Builds a fresh header in XmlDoc, sends 504057 with the enterprise and the trimmed phone number,
// then reads phone_vercode from XmlDoc's body. On failure it returns -1 before anything is
// remembered, so an earlier code stays in force; on success the new code replaces it and XmlDoc is
// cleared.
int TfrmFinancialServiceNotice::GetVerifyCode(QString& message, QString& detail) {
    message.clear();
    detail.clear();
    if (LxInitXMLHead(XmlDoc, detail) < 0) {
        message = QStringLiteral("初始化报文头出错！");
        return -1;
    }
    const QString phoneNo = trimmed(edtPhoneNo->text());
    XmlDoc.UpdateChildNodeText(QStringLiteral("head"), QStringLiteral("tr_code"), QStringLiteral("504057"));
    XmlDoc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"), edtCorpName->data());
    XmlDoc.AppendChildNode(QStringLiteral("body"), QStringLiteral("corp_cn_name"), edtCorpName->text());
    XmlDoc.AppendChildNode(QStringLiteral("body"), QStringLiteral("phone_no"), phoneNo);
    if (LxSubmitTrade(XmlDoc, StrQuery, message, detail, nullptr, true, nullptr, false) < 0) return -1;
    // The code is kept as a salted hash only, tied to the number it was sent to; the reply
    // that carried it is dropped.
    rememberCode(XmlDoc.GetChildNodeText(QStringLiteral("body"), QStringLiteral("phone_vercode")), phoneNo);
    XmlDoc.Clear();
    return 0;
}

// ---- submission ----

int TfrmFinancialServiceNotice::tickedUsers() const {
    // Counts ticked rows, the same rows that SaveTradeDataToFile writes.
    int count = 0;
    for (int row = 0; row < grdList_user->rowCount(); ++row)
        count += grdList_user->cellBool(colUserOpenFlag, row) ? 1 : 0;
    return count;
}

int TfrmFinancialServiceNotice::tickedAccounts() const {
    int count = 0;
    for (int row = 0; row < grdList_acc->rowCount(); ++row)
        count += grdList_acc->cellBool(colAccOpenFlag, row) ? 1 : 0;
    return count;
}

// Users and accounts must be ticked together or not at all; two grids with no ticks pass.
bool TfrmFinancialServiceNotice::CheckData() {
    if (!editable()) return true;
    const bool users = tickedUsers() > 0;
    const bool accounts = tickedAccounts() > 0;
    if (users && !accounts)
        return FailCheck(QStringLiteral("请选择开通移动端的账户信息，并设置交易限额！"), nullptr);
    if (accounts && !users)
        return FailCheck(QStringLiteral("请选择开通移动端的用户信息，并设置手机号码！"), nullptr);
    // An account unticked in the panel but not saved keeps its tick with its limits set to 0.
    for (int row = 0; row < grdList_acc->rowCount(); ++row) {
        if (grdList_acc->cellBool(colAccOpenFlag, row) &&
            grdList_acc->cellNumber(colLimit_Single, row) == 0) {
            // Shows the offending row before failing.
            pgcData->setActivePage(ts_acc);
            grdList_acc->setSelectedRow(row);
            return FailCheck(QStringLiteral("单笔限额不能为0"), nullptr);
        }
    }
    return true;
}

int TfrmFinancialServiceNotice::SubmitData(QString& message, QString& detail) {
    const int result = TfrmDockModuleBase::SubmitData(message, detail);
    // This form's text of the failure has no final "！".
    if (result < 0 && message == QStringLiteral("加载系统等待窗体出错！"))
        message = QStringLiteral("加载系统等待窗体出错");
    return result;
}

// Writes one line per ticked row, users first, each with the eight fields named below. Users fill
// the flag and the next three fields; accounts fill the flag and the last four. For example, two
// ticked users and one ticked account give three lines. Limits go through formatAmount.
int TfrmFinancialServiceNotice::SaveTradeDataToFile(QString& fileName, QString& errorText) {
    std::vector<QStringList> lines;
    for (int row = 0; row < grdList_user->rowCount(); ++row)
        if (grdList_user->cellBool(colUserOpenFlag, row))
            lines.push_back({QStringLiteral("0"), grdList_user->cell(colUserNo, row),
                             grdList_user->cell(colUserName, row), grdList_user->cell(colPhoneNo, row),
                             QString(), QString(), QString(), QString()});
    for (int row = 0; row < grdList_acc->rowCount(); ++row)
        if (grdList_acc->cellBool(colAccOpenFlag, row))
            lines.push_back({QStringLiteral("1"), QString(), QString(), QString(),
                             grdList_acc->cell(colAccount_No, row), grdList_acc->cell(colAccount_Name, row),
                             formatAmount(grdList_acc->cellNumber(colLimit_Single, row)),
                             formatAmount(grdList_acc->cellNumber(colLimit_day, row))});
    return WriteTradeDataFile(fileName, errorText,
                              {QStringLiteral("data_flag"), QStringLiteral("user_no"),
                               QStringLiteral("user_name"), QStringLiteral("phone_no"),
                               QStringLiteral("account_no"), QStringLiteral("account_name"),
                               QStringLiteral("limit_single"), QStringLiteral("limit_day")},
                              static_cast<int>(lines.size()), [&lines](int i) { return lines[i]; });
}

void TfrmFinancialServiceNotice::AppendBodyFields(TLxXMLDoc& doc) {
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("zpm_corp_no"), edtCorpName->data());
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("corp_cn_name"), edtCorpName->text());
    // record_num matches the line count of the data file, because both count ticked rows.
    doc.AppendChildNode(QStringLiteral("body"), QStringLiteral("record_num"),
                        QString::number(tickedUsers() + tickedAccounts()));
}

void TfrmFinancialServiceNotice::AfterSubmitSuccess() {
    // Input stays open and queries again; every other kind closes the form.
    if (ActionKind() == akInput)
        tbnQuery->click(); // the grids are queried afresh
    else
        ExecCloseClick();
}

void TfrmFinancialServiceNotice::FormCloseQuery(Component*, bool& canClose) {
    // Saved rows that were not submitted are not asked about.
    if (Busy) canClose = false;
}

// ---- printing ----

void TfrmFinancialServiceNotice::ExecPrintClick() {
    // Both grids must have rows, though only the user grid is printed.
    if (grdList_user->rowCount() == 0 || grdList_acc->rowCount() == 0) {
        LxMessageInformation(QStringLiteral("没有记录需要打印，请先进行查询！"), false);
        return;
    }
    TModuleInfo info;
    info.FuncCode = FuncCode();
    info.FuncName = PrintTitle();
    info.PrintParam = PrintParam();
    LxPrintSimpleReport(info, {}, grdList_user, 1, 1, QString(), QString(), QString());
}

void TfrmFinancialServiceNotice::ExecVoucherClick() {
    // The voucher takes its serial number and accounting date from XmlDoc's head and lists the
    // account grid under the enterprise name.
    TTradeSerialInfo trade = TradeInfo;
    trade.FuncCode = FuncCode();
    trade.SerialNo = XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("serial_no"));
    trade.TradeDate = XmlDoc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("tr_acdt"));
    QString message;
    QString detail;
    if (LxPrintTradeVoucher(trade, {{QStringLiteral("企    业:"), edtCorpName->text()}}, grdList_acc,
                            ftVoucher, message, detail) < 0)
        LxMessageError(message, detail);
}
