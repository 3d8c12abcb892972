/*
 * Tests the Grid through a fixture that sets up four columns fresh for each test: a check box
 * defaulting to "True", an account text with a count footer, an amount with a ",0.00" mask and a
 * sum footer, and a date. Rows are appended as UTF-8 texts and read back as text, numbers, dates
 * and booleans. Cells are followed through edits, deletions, sorting, column moves and clearing,
 * and footers, selection events and storage size are checked along the way.
 */
#include "UiTestForm.h"

using namespace lxui;

namespace {
struct GridFixture : UiTest {
    void SetUp() override {
        form = new UiTestForm;
        grid = form->grdList;
        colSelect =
            grid->addColumn(QStringLiteral("colSelect"), ColumnKind::CheckBox, QStringLiteral("选择"));
        // The column setters return the column, so the calls chain.
        colSelect->setDefaultValue(QStringLiteral("True")).setEditable(true);
        colAccNo = grid->addColumn(QStringLiteral("colAccNo"), ColumnKind::Text, QStringLiteral("账号"));
        colAccNo->setFieldName(QStringLiteral("ACNO"))
            .setFooter(FooterKind::Count, QStringLiteral("记录数: "));
        colAmount = grid->addColumn(QStringLiteral("colAmount"), ColumnKind::Number, QStringLiteral("金额"));
        colAmount->setFormatMask(QStringLiteral(",0.00"))
            .setFooter(FooterKind::Sum, QStringLiteral("合计: "), QStringLiteral(",0.00"));
        colDate = grid->addColumn(QStringLiteral("colDate"), ColumnKind::Date, QStringLiteral("日期"));
    }
    // The texts go to appendRowUtf8 in the order the columns were added in SetUp, and the check
    // box cell is always "True".
    int addRow(const char* acno, const char* amount, const char* date) {
        return grid->appendRowUtf8({"True", acno, amount, date});
    }
    UiTestForm* form;
    Grid* grid;
    GridColumn* colSelect;
    GridColumn* colAccNo;
    GridColumn* colAmount;
    GridColumn* colDate;
};
} // namespace

using UiGrid = GridFixture;

TEST_F(UiGrid, NewRowsTakeDefaultsAndCellsReadAsEveryType) {
    // With no values given, the check box takes its default "True" and the other cells are empty.
    int row = grid->addRow();
    EXPECT_TRUE(grid->cellBool(colSelect, row));
    EXPECT_EQ(grid->cell(colAccNo, row), QString());
    grid->setCell(colAccNo, row, QStringLiteral("6222中文|账号"));
    grid->setCellNumber(colAmount, row, 12.345);
    grid->setCellDate(colDate, row, QDate(2015, 2, 28));
    grid->setCellBool(colSelect, row, false);
    EXPECT_EQ(grid->cell(colAccNo, row), QStringLiteral("6222中文|账号"));
    // The cell keeps the full 12.345; only displayText applies the mask, giving "12.35" with no
    // grouping because the value is below 1000.
    EXPECT_DOUBLE_EQ(grid->cellNumber(colAmount, row), 12.345);
    EXPECT_EQ(grid->displayText(colAmount, row), QStringLiteral("12.35"));
    EXPECT_EQ(grid->cellDate(colDate, row), QDate(2015, 2, 28));
    EXPECT_EQ(grid->displayText(colDate, row), QStringLiteral("2015-02-28"));
    EXPECT_FALSE(grid->cellBool(colSelect, row));
    // Booleans are stored as the texts "True" and "False".
    EXPECT_EQ(grid->cell(colSelect, row), QStringLiteral("False"));

    // A column added later reads empty in old rows; cells of other rows are untouched by edits.
    addRow("2", "1", "20150101");
    auto* colLate = grid->addColumn(QStringLiteral("colLate"), ColumnKind::Text, QStringLiteral("后加"));
    EXPECT_EQ(grid->cell(colLate, 0), QString());
    grid->setCell(colLate, 1, QStringLiteral("x"));
    EXPECT_EQ(grid->cell(colAccNo, 1), QStringLiteral("2"));
    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("6222中文|账号"));
}

TEST_F(UiGrid, FootersCountAndSumExactlyWithTheirMasks) {
    EXPECT_EQ(grid->footerText(colAccNo), QStringLiteral("记录数: 0"));
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: 0.00"));
    // Sum: 0.10 + 0.20 + 1234567.005 = 1234567.305, rounded half away from zero to 1,234,567.31.
    // The empty amount of row four adds nothing, yet the count footer still counts that row,
    // giving 4.
    addRow("1", "0.10", "");
    addRow("2", "0.20", "");
    addRow("3", "1234567.005", "");
    addRow("4", "", "");
    EXPECT_EQ(grid->footerText(colAccNo), QStringLiteral("记录数: 4"));
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: 1,234,567.31"));
    // Deleting the third row leaves 0.10 + 0.20 = 0.30; setting the first amount to -0.30 then
    // gives -0.30 + 0.20 = -0.10.
    grid->deleteRow(2);
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: 0.30"));
    grid->setCell(colAmount, 0, QStringLiteral("-0.30"));
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: -0.10"));
}

TEST_F(UiGrid, FootersOfAbsurdTextsNeitherOverflowNorLie) {
    addRow("1", "1.00", "");
    addRow("2", (std::string(40, '9') + ".50").c_str(), ""); // beyond the exact range
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: ###")) << "no total with made-up digits";
    grid->setCell(colAmount, 1, QString(400, QLatin1Char('9'))); // beyond any double
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: ###"));
    // Exponent forms are not numbers to the grid's parsing, so this row still blocks the total.
    grid->setCell(colAmount, 1, QStringLiteral("1e5"));
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: ###")) << "no number is never summed as 0";
    // With both amounts readable again, 1.00 - 0.25 = 0.75.
    grid->setCell(colAmount, 1, QStringLiteral("-0.25"));
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: 0.75"));
    for (int i = 0; i < 40; ++i)
        addRow("n", "999999999999999999999.999999", ""); // large, yet summed exactly
    // Each added row is 10^21 - 0.000001. Forty of them make 4×10^22 - 0.00004, and adding 0.75
    // gives 40000000000000000000000.74996, which is shown rounded to .75.
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: 40,000,000,000,000,000,000,000.75"));
}

TEST_F(UiGrid, SelectionEventsFollowChangesOfTheSelectedRow) {
    for (int i = 0; i < 3; ++i)
        addRow("x", "1", "");
    std::vector<int> seen;
    grid->OnAfterSelectRow = [&](Grid* g) { seen.push_back(g->selectedRow()); };
    grid->setSelectedRow(1);
    grid->setSelectedRow(1); // the same row again: no event
    grid->deleteRow(0);      // row moves up, same row stays selected: no event
    EXPECT_EQ(grid->selectedRow(), 0);
    grid->deleteRow(0); // the selected row goes: the next row takes its place
    grid->clearRows();
    // Trace: selecting 1 reports 1, and the repeat is silent. Deleting row 0 moves the selected
    // record to index 0 without an event. Deleting that record makes the next one selected at
    // index 0, reporting 0. Clearing reports -1.
    EXPECT_EQ(seen, (std::vector<int>{1, 0, -1}));
}

TEST_F(UiGrid, CheckBoxClicksTickOneRowOrTheWholeMultipleSelection) {
    grid->multiSelect = true;
    for (int i = 0; i < 4; ++i)
        addRow("x", "1", "");
    std::vector<std::pair<int, int>> clicks;
    grid->OnCellClick = [&](Grid*, int column, int row) { clicks.push_back({column, row}); };

    // Column 1 is the account column, so these clicks only select: row 1, then the range from 1 to
    // 3.
    grid->userClickCell(1, 1);
    grid->userClickCell(1, 3, Grid::SelectMode::Range);
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{1, 2, 3}));
    grid->userClickCell(colSelect->index(), 2); // inside the selection: all three untick
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{1, 2, 3}));
    for (int row : {1, 2, 3})
        EXPECT_FALSE(grid->cellBool(colSelect, row));
    EXPECT_TRUE(grid->cellBool(colSelect, 0));
    grid->userClickCell(colSelect->index(), 0); // outside: that row alone
    EXPECT_FALSE(grid->cellBool(colSelect, 0));
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{0}));
    // Every userClickCell raised OnCellClick, whether or not it landed on the check box column.
    EXPECT_EQ(clicks.size(), 4u);

    grid->setReadOnly(true); // a read-only grid keeps its ticks
    grid->userClickCell(colSelect->index(), 0);
    EXPECT_FALSE(grid->cellBool(colSelect, 0));
}

TEST_F(UiGrid, SortingComparesByColumnKindAndKeepsTheSelectedRow) {
    addRow("b", "10", "20150301");
    addRow("a", "9", "20150102");
    addRow("c", "100", "20141231");
    grid->setSelectedRow(0); // "b"
    // Compared as numbers, 9, 10 and 100 give a, b, c, where text order would put "100" before
    // "9". The selection follows record "b" to its new index.
    grid->sortByColumn(colAmount);
    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("a"));
    EXPECT_EQ(grid->cell(colAccNo, 2), QStringLiteral("c")) << "100 after 10 as numbers, not as text";
    EXPECT_EQ(grid->cell(colAccNo, grid->selectedRow()), QStringLiteral("b"));
    // Descending by date: b (20150301), then a (20150102), then c (20141231).
    grid->sortByColumn(colDate, false);
    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("b"));
    grid->sortByColumn(colAccNo);
    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("a"));
}

TEST_F(UiGrid, ShownColumnsHonourAlwaysHideAndHideWhenEmpty) {
    colDate->setHideWhenEmpty(true);
    colAmount->setAlwaysHide(true);
    addRow("1", "1", "");
    // colDate is empty in its only row, so it hides; colAmount is always hidden.
    EXPECT_EQ(grid->shownColumns(), (std::vector<GridColumn*>{colSelect, colAccNo}));
    grid->setCell(colDate, 0, QStringLiteral("20150101"));
    grid->moveColumn(colDate->index(), 0);
    // Once its cell is filled, the date column is shown, and after the move it comes first.
    EXPECT_EQ(grid->shownColumns(), (std::vector<GridColumn*>{colDate, colSelect, colAccNo}));
}

TEST_F(UiGrid, ManyEditsKeepTheArenaCompact) {
    // 2000 rows times 100 rounds make 200,000 replacements, and size_t(4) << 20 is 4 MiB.
    for (int i = 0; i < 2000; ++i)
        addRow("6222000000000000", "1.00", "20150101");
    for (int round = 0; round < 100; ++round)
        for (int row = 0; row < grid->rowCount(); ++row)
            grid->setCell(colAccNo, row, QStringLiteral("账号%1-%2").arg(round).arg(row));
    EXPECT_EQ(grid->cell(colAccNo, 1999), QStringLiteral("账号99-1999"));
    EXPECT_LT(grid->storageBytes(), size_t(4) << 20) << "replaced rows are reclaimed";
}

// Columns of few values are kept once per value, columns of many leave their dictionary on the
// way: every cell reads back the same whichever way it is stored, through edits, sorting,
// footers and a refill.
TEST_F(UiGrid, CellsReadTheSameWhetherTheirColumnKeepsADictionaryOrNot) {
    const int rows = 3000;
    auto expected = [](int row, int column) -> std::string {
        switch (column) {
        case 0:
            // Rows divisible by 3 read "False", the others "True".
            return row % 3 ? "True" : "False";
        case 1:
            return "62220000" + std::to_string(row); // distinct: leaves its dictionary
        case 2:
            // Amounts repeat 0.25, 1.25, 2.25, 3.25. Each group of four sums to 7, and 750 groups
            // give 5,250.00.
            return std::to_string(row % 4) + ".25"; // few values, summed
        default:
            // Dates run from 20150101 to 20150107 by row % 7.
            return "2015010" + std::to_string(1 + row % 7);
        }
    };
    for (int row = 0; row < rows; ++row)
        grid->appendRowUtf8({expected(row, 0), expected(row, 1), expected(row, 2), expected(row, 3)});
    const GridColumn* columns[] = {colSelect, colAccNo, colAmount, colDate};
    auto checkAll = [&](const char* when) {
        std::vector<std::string_view> values;
        // Every seventh row is compared both through cellUtf8 and through the whole-row rowUtf8.
        for (int row = 0; row < rows; row += 7) {
            grid->rowUtf8(row, values);
            ASSERT_EQ(values.size(), 4u);
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(grid->cellUtf8(columns[c], row), expected(row, c)) << when << " row " << row;
                ASSERT_EQ(values[c], expected(row, c)) << when << " whole row " << row;
            }
        }
    };
    // A whole row reads as its cells do, in the columns' display order.
    auto rowReadsAsItsCells = [&](int row) {
        std::vector<std::string_view> values;
        grid->rowUtf8(row, values);
        std::vector<std::string_view> cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells.push_back(grid->cellUtf8(grid->column(c), row));
        EXPECT_EQ(values, cells) << "row " << row;
    };
    checkAll("filled");
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: 5,250.00"));
    // The three few-valued columns cost about a byte a cell; the account column its text.
    size_t accountBytes = 0;
    for (int row = 0; row < rows; ++row)
        accountBytes += expected(row, 1).size();
    // The budget is the account texts plus six bytes a row for the three other columns and any
    // overhead.
    EXPECT_LT(grid->arenaBytes(), accountBytes + rows * 6);

    EXPECT_EQ(grid->cell(colDate, 5), QStringLiteral("20150106")); // read just before it changes
    grid->setCell(colDate, 5, QStringLiteral("20991231"));         // a new value in a dictionary column
    grid->setCell(colAccNo, 6, QStringLiteral("中文账号"));
    EXPECT_EQ(grid->cell(colDate, 5), QStringLiteral("20991231"));
    EXPECT_EQ(grid->cell(colAccNo, 6), QStringLiteral("中文账号"));
    // Row 12 has 12 % 7 = 5, the same date row 5 held before its change, and still reads it:
    // editing one cell left the shared value alone.
    EXPECT_EQ(grid->cell(colDate, 12), QStringLiteral("20150106"));

    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("622200000"));
    // Descending by date puts row 5's 20991231 first, and its account is "622200005".
    grid->sortByColumn(colDate, false);
    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("622200005"));
    grid->sortByColumn(colAccNo);
    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("622200000"));
    // The one non-digit account, given to row 6 above, sorts after every digit text.
    EXPECT_EQ(grid->cell(colAccNo, rows - 1), QStringLiteral("中文账号"));

    // A late column of many distinct values, filled by edits: old cells stay where they were.
    auto* colLate = grid->addColumn(QStringLiteral("colLate"), ColumnKind::Text, QStringLiteral("后加"));
    for (int row = 0; row < rows; ++row)
        grid->setCell(colLate, row, QString::number(row * 31));
    for (int row = 0; row < rows; row += 11) {
        EXPECT_EQ(grid->cell(colLate, row), QString::number(row * 31));
        // Filling the late column left the amount cells as they were.
        EXPECT_EQ(grid->cell(colAmount, row).right(3), QStringLiteral(".25"));
    }
    // rowUtf8 follows the display order, so the late column is moved to the front for the check,
    // then moved back.
    grid->moveColumn(4, 0);
    for (int row : {0, 1, rows - 1})
        rowReadsAsItsCells(row);
    grid->moveColumn(0, 4);

    // A refill starts the dictionaries afresh.
    grid->clearRows();
    // After clearRows the new row carries only the four fixture columns; colLate was never set on
    // it.
    addRow("1", "1.00", "20150101");
    EXPECT_EQ(grid->cell(colAccNo, 0), QStringLiteral("1"));
    EXPECT_EQ(grid->cell(colLate, 0), QString());
    rowReadsAsItsCells(0); // a record without the late column's slot
    // The footer now sums only the one new row.
    EXPECT_EQ(grid->footerText(colAmount), QStringLiteral("合计: 1.00"));
}
