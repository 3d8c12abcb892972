// End to end: the term-ledger forms against the lxsandbox program through the real HTTP
// channel. The maker moves a deposit to another book and cancels another one; the checker and
// the approver take the trades from their to-do lists (the form refilled from the saved
// request); the lists then show the server's new state.
#include "TermLedgerSupport.h"

#include <LxEndToEnd.h>

using namespace lxtest;

namespace {

// The account every step works on, and two of its books, kept as the full hyphenated codes that
// the select entries are matched against.
const QString kAccount = QStringLiteral("310100100000001");
const QString kBook1 = QStringLiteral("310100100000001-01-01");
const QString kBook2 = QStringLiteral("310100100000001-01-02");

class TermLedgerEndToEnd : public LxEndToEndEnvironment {
public:
    // The package's LoadModule is registered with the host after the environment is up, so open()
    // and the to-do entries can reach its functions.
    void SetUp() override {
        LxEndToEndEnvironment::SetUp();
        host.packages.push_back(LoadModule);
    }

    // How many entries of trade "504003" the logged-in user's to-do list offers.
    int todoCount() {
        // Query rows are numbered from 1 here. Each row whose tr_code is "504003" adds the bool
        // result 1 to the count.
        TLxStrQuery list;
        QString text;
        QString detail;
        EXPECT_EQ(lxfw::LxLoadTodoList(list, text, detail), 0) << detail.toStdString();
        int count = 0;
        for (int row = 1; row <= list.RowCount(); ++row)
            count += list.GetFieldValue(QStringLiteral("tr_code"), row) == QStringLiteral("504003");
        return count;
    }

    // The logged-in reviewer opens the waiting trade from the to-do list and passes it.
    void reviewFromTodo(const char* expectedFunc, lxui::ToolbarItem* TfrmDockModuleBase::*command,
                        const QString& status,
                        const std::function<void(TfrmLogAccTimeApartmentAccAppend*)>& inspect) {
        // The waiting "504003" entry is taken from the to-do list. Its FuncCode tells whether the
        // check (514003) or the approve (524003) step is due. The form opens with the trade as
        // caller data. inspect runs before the review command is clicked, and status is the
        // outcome text that review expects.
        TTradeSerialInfo trade = todoEntry("504003");
        EXPECT_EQ(trade.FuncCode, QString::fromLatin1(expectedFunc));
        auto* form = open<TfrmLogAccTimeApartmentAccAppend>(LoadModule, trade.FuncCode, &trade);
        ASSERT_NE(form, nullptr) << dialogs.log().join('\n').toStdString();
        inspect(form);
        review(form, form->*command, status);
    }

    // The term-deposit accounts the maintenance list shows for the account (and a book).
    QStringList listed(const QString& book = {}) {
        // The query list (504006) is opened on every call. It picks the account and, if given, a
        // book by its code, then queries and collects the colacctno cell of each row. The list is
        // closed before returning, so each call starts from a new form.
        auto* list = open<TfrmLogAccTimeApartmentAccList>(LoadModule, QStringLiteral("504006"));
        EXPECT_NE(list, nullptr);
        if (!list) return {};
        chooseAccount(list);
        if (!book.isEmpty()) {
            // Focus moves to the name box after the choice, so leaving the book select fills the
            // book name before Query is clicked.
            list->edtAccBookCode->setFocus();
            int index = -1;
            for (int i = 0; i < list->edtAccBookCode->Count(); ++i)
                if (list->edtAccBookCode->entries()[i].code == book) index = i;
            // A book that is not offered leaves index -1. The failure is recorded, but the choice
            // is still attempted.
            EXPECT_GE(index, 0) << book.toStdString();
            list->edtAccBookCode->userChoose(index);
            list->edtAccBookName->setFocus();
        }
        list->tbnQuery->click();
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
        QStringList rows;
        for (int row = 0; row < list->grdList->rowCount(); ++row)
            rows << list->grdList->cell(list->colacctno, row);
        list->tbnClose->click();
        processMessages();
        return rows;
    }

    // The account is matched by code among the select's entries. Moving focus to the name box
    // afterwards is the exit that loads the account's name and books.
    void chooseAccount(TfrmLogAccTimeApartmentAccList* list) {
        list->edtAccNo->setFocus();
        int index = -1;
        for (int i = 0; i < list->edtAccNo->Count(); ++i)
            if (list->edtAccNo->entries()[i].code == kAccount) index = i;
        ASSERT_GE(index, 0);
        list->edtAccNo->userChoose(index);
        list->edtAccName->setFocus();
    }

    // Opens the maintenance list of the account and selects the deposit.
    TfrmLogAccTimeApartmentAccList* selectDeposit(const QString& acctno) {
        // The maintenance list (504003) is used because its toolbar carries Draw and Delete. The
        // row whose term account matches is selected; if several match, the last one wins.
        auto* list = open<TfrmLogAccTimeApartmentAccList>(LoadModule, QStringLiteral("504003"));
        EXPECT_NE(list, nullptr);
        if (!list) return nullptr;
        chooseAccount(list);
        list->tbnQuery->click();
        for (int row = 0; row < list->grdList->rowCount(); ++row)
            if (list->grdList->cell(list->colacctno, row) == acctno) list->grdList->setSelectedRow(row);
        EXPECT_EQ(list->grdList->cell(list->colacctno, list->grdList->selectedRow()), acctno);
        return list;
    }

    // Exactly two boxes are expected: the question and a success text that starts with the
    // function's name. The form must be gone after the message loop, and the log is cleared for
    // the next step.
    void submit(TfrmLogAccTimeApartmentAccAppend* form, const QString& funcName) {
        dialogs.answers = {lxfw::IdYes};
        form->tbnSubmit->click();
        ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.log().join('\n').toStdString();
        EXPECT_TRUE(
            dialogs.boxes[1].text.startsWith(funcName + QStringLiteral("交易提交成功！\r\n交易流水号：")))
            << dialogs.boxes[1].text.toStdString();
        processMessages();
        EXPECT_FALSE(isAlive(form));
        dialogs.clear();
    }
};

} // namespace

// Issue 16: a deposit moves from "-01" to "-02" through maker, checker and approver; an approved
// cancellation takes another deposit out of every list.
TEST_F(TermLedgerEndToEnd, AdjustAndCancelGoThroughTheWorkflowIntoTheLists) {
    // Users of login group "1001" take the three roles: maker1 enters, checker1 checks and
    // approver1 approves.
    login("1001", "maker1");
    const QStringList onBook1 = listed(kBook1);
    const QString moved = QStringLiteral("3101001000000019001");
    ASSERT_TRUE(onBook1.contains(moved)) << onBook1.join(' ').toStdString();
    EXPECT_FALSE(listed().contains(QStringLiteral("3101001000000019005")))
        << "a deposit on no book is not listed";

    TfrmLogAccTimeApartmentAccList* list = selectDeposit(moved);
    ASSERT_NE(list, nullptr);
    // Draw hands the selected deposit to 5040032. The opened form is reached through the global
    // frmLogAccTimeApartmentAccAppend pointer.
    list->tbnDraw->click();
    TfrmLogAccTimeApartmentAccAppend* adjust = frmLogAccTimeApartmentAccAppend.get();
    ASSERT_NE(adjust, nullptr) << dialogs.log().join('\n').toStdString();
    EXPECT_EQ(adjust->edtAccBookCode->text(), kBook1);
    int book2 = -1;
    for (int i = 0; i < adjust->edtNewAsAccNo->Count(); ++i)
        if (adjust->edtNewAsAccNo->entries()[i].code == kBook2) book2 = i;
    ASSERT_GE(book2, 0) << "the account's books are offered with their numbers unchanged";
    adjust->edtNewAsAccNo->setFocus();
    adjust->edtNewAsAccNo->userChoose(book2);
    submit(adjust, QStringLiteral("多级账簿定期信息调整"));
    // After the adjustment is submitted, its review step is not offered to the maker.
    EXPECT_EQ(todoCount(), 0) << "the maker is offered no step of trade 504003";

    // While the adjustment waits, the deposit cannot be handed in again.
    list->tbnQuery->click();
    // Row 0 is selected first, so Delete has a row even if the deposit is not found. The requery
    // shows the deposit again, because the pending adjustment has not changed the server's lists
    // yet.
    list->grdList->setSelectedRow(0);
    for (int row = 0; row < list->grdList->rowCount(); ++row)
        if (list->grdList->cell(list->colacctno, row) == moved) list->grdList->setSelectedRow(row);
    list->tbnDelete->click();
    TfrmLogAccTimeApartmentAccAppend* again = frmLogAccTimeApartmentAccAppend.get();
    dialogs.answers = {lxfw::IdYes};
    // The server refuses the cancellation of a deposit that already has a pending trade, and the
    // error detail says so.
    again->tbnSubmit->click();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].kind, Box::Error);
    EXPECT_TRUE(dialogs.boxes[1].detail.contains(QStringLiteral("已有待审核的交易")))
        << dialogs.boxes[1].detail.toStdString();
    // Both forms are closed and the loop is run before the next login, so no form of the maker is
    // left open.
    again->tbnClose->click();
    list->tbnClose->click();
    processMessages();
    dialogs.clear();

    login("1001", "checker1");
    // The checker's to-do entry opens as 514003 with both books and the new book's name refilled.
    // Passing it leaves the trade awaiting approval; the approver's 524003 pass then completes it.
    reviewFromTodo("514003", &TfrmDockModuleBase::tbnCheck, QStringLiteral("交易状态：待审批"),
                   [&](TfrmLogAccTimeApartmentAccAppend* form) {
                       EXPECT_EQ(form->edtTimeAcc->text(), moved);
                       EXPECT_EQ(form->edtAccBookCode->text(), kBook1);
                       EXPECT_EQ(form->edtNewAsAccNo->text(), kBook2);
                       EXPECT_EQ(form->edtNewAsAccName->text(), QStringLiteral("专项资金账簿"));
                       EXPECT_TRUE(form->edtNewAsAccNo->visible());
                   });
    login("1001", "approver1");
    reviewFromTodo("524003", &TfrmDockModuleBase::tbnAuditing, QStringLiteral("交易状态：交易成功"),
                   [](TfrmLogAccTimeApartmentAccAppend*) {});

    login("1001", "maker1");
    // The deposit moves only after approval: it now lists on book 2 and no longer on book 1.
    EXPECT_TRUE(listed(kBook2).contains(moved));
    EXPECT_FALSE(listed(kBook1).contains(moved));

    // The cancellation of another deposit.
    const QString cancelled = QStringLiteral("3101001000000019003");
    // The cancellation goes through the same maker, check and approve steps. Its form never shows
    // a new book.
    list = selectDeposit(cancelled);
    ASSERT_NE(list, nullptr);
    list->tbnDelete->click();
    TfrmLogAccTimeApartmentAccAppend* cancel = frmLogAccTimeApartmentAccAppend.get();
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->edtNewAsAccNo->visible());
    submit(cancel, QStringLiteral("多级账簿定期信息注销"));
    list->tbnClose->click();
    processMessages();

    login("1001", "checker1");
    reviewFromTodo("514003", &TfrmDockModuleBase::tbnCheck, QStringLiteral("交易状态：待审批"),
                   [&](TfrmLogAccTimeApartmentAccAppend* form) {
                       EXPECT_EQ(form->edtTimeAcc->text(), cancelled);
                       EXPECT_FALSE(form->edtNewAsAccNo->visible()) << "a cancellation names no new book";
                   });
    login("1001", "approver1");
    reviewFromTodo("524003", &TfrmDockModuleBase::tbnAuditing, QStringLiteral("交易状态：交易成功"),
                   [](TfrmLogAccTimeApartmentAccAppend*) {});

    // A different maker sees the cancelled deposit in no list, with or without a book, including a
    // third book. The moved deposit is still listed, and no "504003" step is left waiting.
    login("1001", "maker2");
    EXPECT_FALSE(listed().contains(cancelled));
    for (const QString& book : {kBook1, kBook2, QStringLiteral("310100100000001-01-03")})
        EXPECT_FALSE(listed(book).contains(cancelled)) << book.toStdString();
    EXPECT_TRUE(listed().contains(moved));
    EXPECT_EQ(todoCount(), 0);
}
