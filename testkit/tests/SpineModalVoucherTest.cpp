// The modal module dialog (load, OK/cancel panel) and the voucher table, which the packages with
// edit dialogs and vouchers share.
#include "SpineTestSupport.h"

#include <LxVoucher.h>

using namespace lxtest;
using namespace lxui;

namespace {

// Number is never touched by the dialog, which lets the test check that fields it leaves alone
// come back unchanged.
struct TNoteRecord {
    QString Text;
    int Number = 0;
};

class TfrmNoteEdit : public TfrmModalModuleBase {
public:
    TfrmNoteEdit(const TModuleInfo& info, TActionKind kind)
        : TfrmModalModuleBase(QStringLiteral("frmNoteEdit"), info, kind) {
        // The throw happens before ++instances, so a failed creation leaves the count at zero. The
        // loader reports the exception text after its own message.
        if (failCreate) throw std::runtime_error("没有窗体资源");
        setBounds(0, 0, 400, 200);
        edtText = add<Edit>(QStringLiteral("edtText"));
        btnSave = AddOkButton(QStringLiteral("btnSave"), QStringLiteral("确定(&O)"));
        btnSave->OnClick = [this](Component*) {
            // Text that is blank after trimming returns without a modal result, so the modal loop
            // keeps running.
            if (trimmed(edtText->text()).isEmpty()) return; // the dialog stays
            Note.Text = trimmed(edtText->text());
            // Only this path ends with OK, and only OK hands Note back to the caller's record.
            CloseWithOk();
        };
        // instances counts the live dialogs so the tests can check that each one was freed after
        // its call.
        ++instances;
    }
    ~TfrmNoteEdit() override { --instances; }
    QString Init() override {
        const QString error = TfrmModalModuleBase::Init();
        edtText->setReadOnly(false);
        // Note already holds the caller's record when Init runs, so the edit opens showing it.
        edtText->setText(Note.Text);
        return error;
    }

    Edit* edtText;
    Button* btnSave;
    TNoteRecord Note;
    static inline int instances = 0;
    // Static so a test can set it before the loader builds the dialog. ModalDialogTest::TearDown
    // resets it.
    static inline bool failCreate = false;
};

// This holds the dialog only while its modal run lasts, and it is empty again once the call
// returns.
FormPointer<TfrmNoteEdit> frmNoteEdit;

int LoadNoteEdit(TActionKind kind, TNoteRecord& record) {
    // The record is copied into Note through the member pointer before the dialog is shown. The
    // call returns 0 on OK and copies Note back, and returns -1 on cancel or on a failed creation,
    // which also logs the load error.
    return lxfw::loadModalDialog(QStringLiteral("备注 - 维护"), kind, record, &TfrmNoteEdit::Note,
                                 frmNoteEdit, QStringLiteral("加载备注编辑窗体出错！"));
}

class ModalDialogTest : public SpineTest {
protected:
    void TearDown() override {
        // Reset so later tests can build the dialog normally.
        TfrmNoteEdit::failCreate = false;
        SpineTest::TearDown();
    }
};

} // namespace

TEST_F(ModalDialogTest, EachCallWorksOnAFreshDialogAndOnlyOkHandsTheRecordBack) {
    TNoteRecord record{QStringLiteral("旧备注"), 7};
    std::vector<TfrmNoteEdit*> seen;
    // Each script stands in for the person during one modal run and returns the result that the
    // run ends with.
    modalScripts.push_back([&](Form& form) {
        auto& dialog = dynamic_cast<TfrmNoteEdit&>(form);
        seen.push_back(&dialog);
        EXPECT_EQ(frmNoteEdit.get(), &dialog);
        EXPECT_EQ(dialog.FuncName(), QStringLiteral("备注 - 维护"));
        EXPECT_EQ(dialog.ActionKind(), akInput);
        EXPECT_EQ(dialog.edtText->text(), QStringLiteral("旧备注")) << "the record is there before Init";
        EXPECT_EQ(dialog.btnClose->caption(), QStringLiteral("取消(&C)"));
        EXPECT_EQ(dialog.btnSave->parent(), dialog.pnlControl);
        EXPECT_EQ(dialog.btnClose->parent(), dialog.pnlControl);
        // The surrounding spaces are trimmed by the save handler, so the record receives "新备注".
        dialog.edtText->userReplaceText(QStringLiteral(" 新备注 "));
        dialog.btnSave->click();
        return form.modalResult();
    });
    EXPECT_EQ(LoadNoteEdit(akInput, record), 0);
    EXPECT_EQ(record.Text, QStringLiteral("新备注"));
    EXPECT_EQ(record.Number, 7) << "fields the dialog leaves alone come back as they went";
    EXPECT_EQ(TfrmNoteEdit::instances, 0) << "the dialog is freed";
    EXPECT_FALSE(frmNoteEdit);

    // Cancel, and a dialog that stays open until the person cancels: the record is untouched.
    modalScripts.push_back([&](Form& form) {
        auto& dialog = dynamic_cast<TfrmNoteEdit&>(form);
        seen.push_back(&dialog);
        EXPECT_EQ(dialog.edtText->text(), QStringLiteral("新备注")) << "a fresh dialog with the new record";
        dialog.edtText->userReplaceText(QStringLiteral("不要的"));
        dialog.btnClose->click();
        return form.modalResult();
    });
    // Cancel gives -1, and the record keeps the text from the first call.
    EXPECT_EQ(LoadNoteEdit(akInput, record), -1);
    EXPECT_EQ(record.Text, QStringLiteral("新备注"));
    EXPECT_EQ(TfrmNoteEdit::instances, 0);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.log().join('\n').toStdString();
}

TEST_F(ModalDialogTest, ABusyDialogRefusesToClose) {
    TNoteRecord record;
    modalScripts.push_back([&](Form& form) {
        auto& dialog = dynamic_cast<TfrmNoteEdit&>(form);
        // While Busy is set, the close click leaves the result at mrNone and tryCloseModal refuses
        // to close. After Busy is cleared, the same click closes the dialog.
        dialog.Busy = true;
        dialog.btnClose->click();
        EXPECT_FALSE(dialog.tryCloseModal());
        EXPECT_EQ(dialog.modalResult(), mrNone);
        dialog.Busy = false;
        dialog.btnClose->click();
        EXPECT_TRUE(dialog.tryCloseModal());
        return form.modalResult();
    });
    EXPECT_EQ(LoadNoteEdit(akInput, record), -1);
}

TEST_F(ModalDialogTest, ADialogThatCannotBeCreatedShowsTheLoadErrorAndLeavesTheRecord) {
    TfrmNoteEdit::failCreate = true;
    TNoteRecord record{QStringLiteral("旧备注"), 1};
    // No dialog ever existed, so the record keeps its text and frmNoteEdit stays empty.
    EXPECT_EQ(LoadNoteEdit(akInput, record), -1);
    EXPECT_EQ(record.Text, QStringLiteral("旧备注"));
    EXPECT_EQ(dialogs.log(), QStringList{QStringLiteral("error: 加载备注编辑窗体出错！ | 没有窗体资源")});
    EXPECT_FALSE(frmNoteEdit);
}

TEST_F(SpineTest, AVoucherTableHoldsTheChosenRowsAsTheVoucherPrintsThem) {
    TfrmSpine* form = openSpine(QStringLiteral("900001"));
    Grid* grid = form->grdList;
    GridColumn* colMark =
        grid->addColumn(QStringLiteral("colMark"), ColumnKind::ImageIndex, QStringLiteral("操作"));
    // -1 means the row was not chosen, and the filter below drops those rows.
    colMark->setDefaultValue(QStringLiteral("-1"));
    GridColumn* colRate =
        grid->addColumn(QStringLiteral("colRate"), ColumnKind::Number, QStringLiteral("税率"));
    // With this mask, thousands are grouped and three decimals are kept: 1234.5 becomes 1,234.500
    // and 5 becomes 5.000.
    colRate->setFormatMask(QStringLiteral(",0.000"));
    GridColumn* colFee =
        grid->addColumn(QStringLiteral("colFee"), ColumnKind::Number, QStringLiteral("费用"));
    // Under hide-when-empty, a fee of 0 prints blank in the first chosen row, while 12.5 prints as
    // 12.50.
    colFee->setFormatMask(QStringLiteral(",0.00")).setHideWhenEmpty(true);
    GridColumn* colDate =
        grid->addColumn(QStringLiteral("colDate"), ColumnKind::Date, QStringLiteral("日期"));
    colDate->setHideWhenEmpty(true);
    GridColumn* colTime =
        grid->addColumn(QStringLiteral("colTime"), ColumnKind::Time, QStringLiteral("时间"));
    // Under this flag, 00:00:00 counts as empty and prints blank, just like the missing date.
    colTime->setHideWhenEmpty(true);
    fillTwoRows(form);
    const int third = grid->addRow();
    grid->setCell(form->colAccNo, third, QStringLiteral("6222000033"));
    for (int row : {0, 2})
        grid->setCell(colMark, row, QStringLiteral("32"));
    // Row 1 is marked -1, so the table leaves it out.
    grid->setCell(colMark, 1, QStringLiteral("-1"));
    grid->setCell(colRate, 0, QStringLiteral("5"));
    grid->setCell(colFee, 0, QStringLiteral("0"));
    grid->setCell(colDate, 0, QString());
    grid->setCell(colTime, 0, QStringLiteral("00:00:00"));
    grid->setCell(colRate, 2, QStringLiteral("1234.5"));
    grid->setCell(colFee, 2, QStringLiteral("12.5"));
    grid->setCell(colDate, 2, QStringLiteral("20150316"));
    grid->setCell(colTime, 2, QStringLiteral("12:30:00"));

    // Rows 0 and 2 have a mark of 32 and pass the filter, while row 1 is dropped. This gives two
    // table rows in grid order.
    lxfw::VoucherGrid voucher(*form, *grid, [&](int row) { return grid->cellInt(colMark, row) != -1; });
    const Grid* table = voucher.grid();
    // The copy is hidden and has only Text columns, so each cell holds the string exactly as it
    // was formatted for printing.
    EXPECT_FALSE(table->visible());
    ASSERT_EQ(table->columnCount(), grid->columnCount());
    for (int c = 0; c < grid->columnCount(); ++c) {
        EXPECT_EQ(table->column(c)->name(), grid->column(c)->name());
        EXPECT_EQ(table->column(c)->kind(), ColumnKind::Text);
    }
    ASSERT_EQ(table->rowCount(), 2) << "only the maintained rows";
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->cell(c, r);
        return cells;
    };
    EXPECT_EQ(row(0), (QStringList{"1", "6222000011", "01", "人民币", "100.10", "32", "5.000", "", "", ""}));
    // Grid row 2 becomes table row 1, because the rows are renumbered without the dropped one.
    EXPECT_EQ(row(1), (QStringList{"1", "6222000033", "", "", "0.00", "32", "1,234.500", "12.50", "20150316",
                                   "12:30:00"}));

    // The voucher report carries the form's marker.
    form->VoucherMarker = QStringLiteral("1");
    QString text;
    QString detail;
    ASSERT_EQ(LxPrintTradeVoucher(form->TradeInfo, {}, voucher.grid(), ftVoucher, text, detail, QString()),
              0);
    // The test printer records each report, so exactly one call leaves exactly one entry.
    ASSERT_EQ(printer.reports.size(), 1u);
    EXPECT_EQ(printer.reports[0].voucherMarker, QStringLiteral("1"));
    EXPECT_EQ(printer.reports[0].rows.size(), 2u);
}
