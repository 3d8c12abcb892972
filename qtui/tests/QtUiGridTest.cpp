/*
 * Checks the Qt grid view against the framework's Grid. The model reads cells, formats, marks and
 * footers from the grid, header clicks sort through the grid, selection and check boxes flow
 * between view and grid, and large row counts are served. The fixture renders the sample form and
 * picks up its grid, view and model. Changes made from code reach the view only after
 * renderer->flush, so the tests flush after filling or editing. Columns are looked up by name
 * through sectionOf, since hidden columns are left out of the model.
 */
#include "QtUiTestSupport.h"

#include "LxQtDialogs.h"
#include "LxQtGrid.h"
#include "LxQtIcons.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

using namespace lxui;

namespace {

struct QtUiGridFixture : QtUiTest {
    void SetUp() override {
        // renderSample fills in form and returns its renderer; the grid's view is then found by
        // the grid's name.
        renderer = renderSample(form);
        grid = form->grdList;
        view = renderer->gridView(QStringLiteral("grdList"));
        ASSERT_NE(view, nullptr);
        model = view->model();
    }
    // Fills the grid with `rows` rows: account "A<n>" with amount n * 1.5, dates counting down.
    void fill(int rows) {
        // Brackets the clear and the appends; the view sees the result after the flush below.
        grid->beginUpdate();
        grid->clearRows();
        for (int i = 0; i < rows; ++i) {
            const std::string acc = "A" + std::to_string(100000 + i);
            const std::string amount = std::to_string(i) + (i % 2 ? ".5" : "");
            const std::string date =
                QDate(2024, 1, 1).addDays(-i).toString(QStringLiteral("yyyyMMdd")).toStdString();
            grid->appendRowUtf8(
                {i % 3 == 0 ? "31" : "0", i % 2 ? "True" : "False", acc, amount, date, "回  签", ""});
        }
        grid->endUpdate();
        renderer->flush();
    }
    QString text(int row, int section) const { return model->index(row, section).data().toString(); }
    int section(const char* column) const {
        // Maps a grid column to its model section; the two differ because hidden columns have no
        // section.
        return model->sectionOf(grid->column(QString::fromLatin1(column)));
    }
    QPoint cellCentre(int row, int sectionIndex) const {
        // Scroll first, because the visualRect of a row outside the viewport is no point a click
        // can reach.
        view->table()->scrollTo(model->index(row, sectionIndex));
        return view->table()->visualRect(model->index(row, sectionIndex)).center();
    }

    SampleForm* form = nullptr;
    lxqt::FormRenderer* renderer = nullptr;
    Grid* grid = nullptr;
    lxqt::GridView* view = nullptr;
    lxqt::GridModel* model = nullptr;
};

} // namespace

using QtUiGrid = QtUiGridFixture;

TEST_F(QtUiGrid, TheModelReadsTheGridsCellsAsTheGridShowsThem) {
    EXPECT_EQ(model->columnCount(), 6) << "the always-hidden column is not shown";
    EXPECT_EQ(model->headerData(section("colAccNo"), Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("账号"));
    fill(3000);
    ASSERT_EQ(model->rowCount(), 3000);
    EXPECT_EQ(text(0, section("colAccNo")), QStringLiteral("A100000"));
    EXPECT_EQ(text(2999, section("colAccNo")), QStringLiteral("A102999"));
    // Row 1235 is odd, so its amount is 1235.5, shown with grouping and two places.
    EXPECT_EQ(text(1235, section("colAmount")), QStringLiteral("1,235.50"));
    // Dates are stored as yyyyMMdd and shown with dashes; row 1 is one day before the start date.
    EXPECT_EQ(text(1, section("colDate")), QStringLiteral("2023-12-31"));
    // Row 1 is odd and holds True, so it is ticked; row 2 holds False.
    EXPECT_EQ(model->index(1, section("colSelect")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->index(2, section("colSelect")).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(text(1, section("colSelect")), QString()) << "check boxes are drawn, not written";
    EXPECT_FALSE(model->index(0, section("colMark")).data(Qt::DecorationRole).isNull()) << "31: added";
    EXPECT_TRUE(model->index(1, section("colMark")).data(Qt::DecorationRole).isNull()) << "0: no mark";
    EXPECT_TRUE(model->index(0, section("colLink")).data(Qt::FontRole).value<QFont>().underline());
    EXPECT_EQ(model->index(0, section("colAmount")).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // The footer row shows the grid's own footer texts.
    EXPECT_TRUE(view->footerShown());
    EXPECT_EQ(view->footerTextAt(section("colAccNo")), QStringLiteral("记录数: 3000"));
    EXPECT_EQ(view->footerTextAt(section("colAmount")),
              grid->footerText(grid->column(QStringLiteral("colAmount"))));
    // 3000 rows: the amounts 0 to 2999 sum to 4,498,500, and the 1500 odd rows add 0.5 each, 750
    // in all, for 4,499,250.
    EXPECT_EQ(view->footerTextAt(section("colAmount")), QStringLiteral("合计: 4,499,250.00"));
    EXPECT_EQ(view->footerTextAt(section("colDate")), QString());

    // Cell edits by code show after the deferred update.
    grid->setCell(grid->column(QStringLiteral("colAccNo")), 5, QStringLiteral("改过"));
    renderer->flush();
    EXPECT_EQ(text(5, section("colAccNo")), QStringLiteral("改过"));
    // Hiding a column takes its section out of the model after the flush: 6 becomes 5.
    grid->column(QStringLiteral("colDate"))->setVisible(false);
    renderer->flush();
    EXPECT_EQ(model->columnCount(), 5);
}

TEST_F(QtUiGrid, ChangeMarksAreDistinctIcons) {
    // Codes 31, 32 and 33 each get their own picture; a code with no mark, 7 here, gets a null
    // pixmap.
    const QImage added = lxqt::changeMarkPixmap(31).toImage();
    const QImage changed = lxqt::changeMarkPixmap(32).toImage();
    const QImage deleted = lxqt::changeMarkPixmap(33).toImage();
    EXPECT_FALSE(added.isNull());
    EXPECT_NE(added, changed);
    EXPECT_NE(changed, deleted);
    EXPECT_NE(added, deleted);
    EXPECT_TRUE(lxqt::changeMarkPixmap(7).isNull());
}

TEST_F(QtUiGrid, AHeaderClickSortsThroughTheGridAndASecondClickReverses) {
    fill(2000);
    // Row 10 holds A100010; the test checks that this row stays selected after sorting moves it.
    grid->setSelectedRow(10); // A100010
    renderer->flush();
    QHeaderView* header = view->table()->horizontalHeader();
    const int dateSection = section("colDate");
    // A real click on the date header, 10 pixels into the section and halfway down.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(dateSection) + 10, header->height() / 2));
    // Dates count down with the row number, so ascending order puts the last row, A101999, first.
    EXPECT_EQ(text(0, section("colAccNo")), QStringLiteral("A101999")) << "oldest date first";
    EXPECT_EQ(text(0, dateSection), grid->displayText(grid->column(QStringLiteral("colDate")), 0));
    // After the sort, the grid's selected row index points to where A100010 moved, and the view
    // selects that same row.
    EXPECT_EQ(grid->cell(grid->column(QStringLiteral("colAccNo")), grid->selectedRow()),
              QStringLiteral("A100010"))
        << "the selected row stays selected";
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().value(0).row(), grid->selectedRow());
    // A second click on the same section reverses the order, which puts the newest date, A100000,
    // first.
    Q_EMIT header->sectionClicked(dateSection);
    EXPECT_EQ(text(0, section("colAccNo")), QStringLiteral("A100000"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A new column sorts ascending by numeric value: 0.00, then 1.50.
    Q_EMIT header->sectionClicked(section("colAmount"));
    EXPECT_EQ(text(0, section("colAmount")), QStringLiteral("0.00")) << "numbers by value";
    EXPECT_EQ(text(1, section("colAmount")), QStringLiteral("1.50"));
    EXPECT_TRUE(header->isSortIndicatorShown());
    fill(20); // a new query refills the grid in the server's order
    renderer->flush();
    // Refilling drops the sort, so no indicator is left.
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(QtUiGrid, SelectionGoesBothWaysWithCtrlAndShift) {
    fill(50);
    int selects = 0, clicks = 0;
    grid->OnAfterSelectRow = [&](Grid*) { ++selects; };
    grid->OnCellClick = [&](Grid*, int, int) { ++clicks; };
    QWidget* viewport = view->table()->viewport();
    const int acc = section("colAccNo");
    // A plain click selects row 3 and runs both OnAfterSelectRow and OnCellClick once.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(3, acc));
    EXPECT_EQ(grid->selectedRow(), 3);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(clicks, 1);
    // Selecting from code shows in the view after the flush.
    grid->setSelectedRow(7);
    renderer->flush();
    // The rows the view selects, sorted, since selectedRows gives no order.
    auto selectedInView = [&] {
        std::vector<int> rows;
        for (const QModelIndex& index : view->table()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    EXPECT_EQ(selectedInView(), std::vector<int>{7});

    // With multiSelect, a click on 2, a Shift-click on 4 and a Ctrl-click on 9 give the rows 2, 3,
    // 4 and 9.
    grid->multiSelect = true;
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(2, acc));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, cellCentre(4, acc));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, cellCentre(9, acc));
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{2, 3, 4, 9}));
    EXPECT_EQ(selectedInView(), (std::vector<int>{2, 3, 4, 9}));
    // A Ctrl-click on a selected row takes it out.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, cellCentre(3, acc));
    EXPECT_EQ(selectedInView(), (std::vector<int>{2, 4, 9}));

    // Moving with the keys selects without a click.
    grid->multiSelect = false;
    clicks = 0;
    // clicks is reset after the click that moves to row 20, so the count below sees only the key
    // press.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(20, acc));
    clicks = 0;
    view->table()->setFocus();
    // Down from 20 moves to 21 without running OnCellClick.
    QTest::keyClick(view->table(), Qt::Key_Down);
    EXPECT_EQ(grid->selectedRow(), 21);
    EXPECT_EQ(clicks, 0);
    // With multi-selection, Shift extends from the anchor and a plain move starts afresh.
    grid->multiSelect = true;
    // Shift+Down twice extends from the anchor at 21 to 21, 22 and 23.
    QTest::keyClick(view->table(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view->table(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{21, 22, 23}));
    EXPECT_EQ(selectedInView(), (std::vector<int>{21, 22, 23}));
    // A plain Up moves to 22 and drops the rest.
    QTest::keyClick(view->table(), Qt::Key_Up);
    EXPECT_EQ(grid->selectedRows(), std::vector<int>{22});
    EXPECT_EQ(clicks, 0);
}

TEST_F(QtUiGrid, ACheckBoxClickTicksThroughTheGrid) {
    fill(10);
    int edits = 0;
    grid->OnAfterEdit = [&](Grid*, int, int) { ++edits; };
    auto* select = grid->column(QStringLiteral("colSelect"));
    const bool before = grid->cellBool(select, 4);
    // One real click on the check box inverts the cell and runs OnAfterEdit once.
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cellCentre(4, section("colSelect")));
    EXPECT_EQ(grid->cellBool(select, 4), !before);
    EXPECT_EQ(model->index(4, section("colSelect")).data(Qt::CheckStateRole).toInt(),
              before ? Qt::Unchecked : Qt::Checked);
    EXPECT_EQ(edits, 1);
    // Read-only: the same click leaves the cell as it was.
    grid->setReadOnly(true);
    QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, cellCentre(4, section("colSelect")));
    EXPECT_EQ(grid->cellBool(select, 4), !before) << "a read-only grid keeps its ticks";
}

TEST_F(QtUiGrid, AHundredThousandRowsAreReadOnDemand) {
    fill(100000);
    // The row count and a far row are answered straight after the fill.
    EXPECT_EQ(model->rowCount(), 100000);
    EXPECT_EQ(text(99999, section("colAccNo")), QStringLiteral("A199999"));
    view->table()->scrollToBottom();
    // Rendered after scrolling to the bottom, so the picture shows the last rows.
    EXPECT_TRUE(lxqt::renderFormToPng(*form, outputPath(QStringLiteral("QtUiGrid100k.png"))));
    // Clearing brings the rows and the record count in the footer to 0.
    grid->clearRows();
    renderer->flush();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(view->footerTextAt(section("colAccNo")), QStringLiteral("记录数: 0"));
}

TEST_F(QtUiGrid, TheColumnChooserReordersHidesAndResizes) {
    // Each entry holds a name, a caption, a shown flag and a width; colDate starts hidden.
    std::vector<lxfw::ColumnChoice> columns = {
        {QStringLiteral("colAccNo"), QStringLiteral("账号"), true, 160},
        {QStringLiteral("colAmount"), QStringLiteral("金额"), true, 120},
        {QStringLiteral("colDate"), QStringLiteral("日期"), false, 100},
    };
    lxqt::ColumnChooserDialog dialog(QStringLiteral("列设置"), columns, nullptr);
    EXPECT_EQ(dialog.list()->item(2)->checkState(), Qt::Unchecked);
    // Hide the first, show the third, then move the third up one place: the order becomes
    // colAccNo, colDate, colAmount.
    dialog.list()->item(0)->setCheckState(Qt::Unchecked);
    dialog.list()->item(2)->setCheckState(Qt::Checked);
    dialog.move(2, -1);
    // The width box applies to the current row, here colAccNo, which gets 200; colAmount keeps
    // 120.
    dialog.list()->setCurrentRow(0);
    dialog.widthBox()->setValue(200);
    const auto chosen = dialog.choices();
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0].name, QStringLiteral("colAccNo"));
    EXPECT_FALSE(chosen[0].visible);
    EXPECT_EQ(chosen[0].width, 200);
    EXPECT_EQ(chosen[1].name, QStringLiteral("colDate"));
    EXPECT_TRUE(chosen[1].visible);
    EXPECT_EQ(chosen[2].name, QStringLiteral("colAmount"));
    EXPECT_EQ(chosen[2].width, 120);
    dialog.move(0, -1); // nothing above the first
    EXPECT_EQ(dialog.choices()[0].name, QStringLiteral("colAccNo"));
}
