#pragma once
// The grid: typed columns bound to reply fields, rows stored compactly, selection, footers and
// sorting. Cells are kept as UTF-8 in one byte arena per grid (a row is one record in the arena:
// one varint per cell, then the bytes of the cells stored in the row). A column with few
// distinct values (currencies, code-table texts, dates, flags, the account of a statement) is a
// dictionary column: its varint is an index into the column's table of distinct values and the
// row holds no bytes for it, so 100,000 rows cost less than the text of the reply they came from.

#include "LxControls.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lxui {

class Grid;

enum class ColumnKind { Text, Number, Date, Time, CheckBox, ImageIndex, Link };
enum class FooterKind { None, Count, Sum };

class LXUI_EXPORT GridColumn {
public:
    GridColumn(Grid* grid, QString name, ColumnKind kind, QString header, int slot);

    Grid* grid() const { return grid_; }
    const QString& name() const { return name_; }
    ColumnKind kind() const { return kind_; }
    // Position among the grid's columns (display order).
    int index() const;

    const QString& header() const { return header_; }
    GridColumn& setHeader(const QString& header);
    // The reply field the column shows.
    const QString& fieldName() const { return fieldName_; }
    GridColumn& setFieldName(const QString& field);
    // The public code table whose text the column shows for the field's code.
    const QString& fieldKeyValue() const { return fieldKeyValue_; }
    GridColumn& setFieldKeyValue(const QString& table);
    // Never shown, whatever the column settings say.
    bool alwaysHide() const { return alwaysHide_; }
    GridColumn& setAlwaysHide(bool hide);
    bool visible() const { return visible_; }
    GridColumn& setVisible(bool visible);
    // Hidden while no row has a value in it.
    bool hideWhenEmpty() const { return hideWhenEmpty_; }
    GridColumn& setHideWhenEmpty(bool hide);
    // The value a new row gets.
    const QString& defaultValue() const { return defaultValue_; }
    GridColumn& setDefaultValue(const QString& value);
    int width() const { return width_; }
    GridColumn& setWidth(int width);
    Alignment alignment() const { return alignment_; }
    GridColumn& setAlignment(Alignment alignment);
    // Number mask (",0.00") or date/time format ("yyyy-MM-dd", "hh:mm:ss").
    const QString& formatMask() const { return formatMask_; }
    GridColumn& setFormatMask(const QString& mask);
    // Cells the person may change (check boxes) when the grid is not read-only.
    bool editable() const { return editable_; }
    GridColumn& setEditable(bool editable);

    FooterKind footerKind() const { return footerKind_; }
    const QString& footerCaption() const { return footerCaption_; }
    const QString& footerMask() const { return footerMask_; }
    // Footer: the row count or the column's sum, after a caption ("记录数: ").
    GridColumn& setFooter(FooterKind kind, const QString& caption = QString(),
                          const QString& mask = QString());

    // Visible and not always hidden (and not empty when it hides when empty).
    bool shown() const;

private:
    friend class Grid;
    void changed();
    Grid* grid_;
    QString name_;
    ColumnKind kind_;
    QString header_;
    QString fieldName_;
    QString fieldKeyValue_;
    QString defaultValue_;
    QString formatMask_;
    QString footerCaption_;
    QString footerMask_;
    FooterKind footerKind_ = FooterKind::None;
    Alignment alignment_ = Alignment::Left;
    int width_ = 80;
    int slot_;
    bool alwaysHide_ = false;
    bool visible_ = true;
    bool hideWhenEmpty_ = false;
    bool editable_ = false;
};

class LXUI_EXPORT Grid : public Control {
public:
    Grid(Container* parent, QString name);
    ~Grid() override;
    bool isFocusKind() const override { return true; }
    bool isDataKind() const override { return true; }

    // ---- columns ----
    GridColumn* addColumn(const QString& name, ColumnKind kind, const QString& header);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    GridColumn* column(int index) const { return columns_.at(index).get(); }
    GridColumn* column(const QString& name) const;
    // Moves a column to another display position.
    void moveColumn(int from, int to);
    // The shown columns in display order.
    std::vector<GridColumn*> shownColumns() const;

    // ---- rows and cells ----
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Appends a row filled with the columns' default values; returns its index.
    int addRow();
    int insertRow(int at);
    void deleteRow(int row);
    // Removes every row `drop` names, in one pass; the selected row stays selected when kept,
    // otherwise the first remaining row is selected.
    void deleteRowsWhere(const std::function<bool(int row)>& drop);
    void clearRows();
    // Appends a row from UTF-8 values in column order (missing values are empty): the fast path
    // for filling a grid from a reply. The values must not point into this grid's own cells.
    int appendRowUtf8(const std::vector<std::string_view>& values) {
        return appendRowUtf8(values.data(), values.size());
    }
    int appendRowUtf8(const std::string_view* values, size_t count);
    void reserveRows(int rows, size_t bytes);

    QString cell(const GridColumn* column, int row) const;
    QString cell(int column, int row) const { return cell(columns_.at(column).get(), row); }
    std::string_view cellUtf8(const GridColumn* column, int row) const;
    // Every cell of a row in column order, as cellUtf8 gives them (valid until the rows change).
    void rowUtf8(int row, std::vector<std::string_view>& values) const;
    void setCell(const GridColumn* column, int row, const QString& value);
    void setCell(int column, int row, const QString& value) {
        setCell(columns_.at(column).get(), row, value);
    }
    // Typed access: numbers parse the text (0 when empty or not a number), booleans are
    // "True"/"1"/"Y"/"T" (any case), dates use parseDate.
    double cellNumber(const GridColumn* column, int row) const;
    void setCellNumber(const GridColumn* column, int row, double value);
    bool cellBool(const GridColumn* column, int row) const;
    void setCellBool(const GridColumn* column, int row, bool value);
    QDate cellDate(const GridColumn* column, int row) const;
    void setCellDate(const GridColumn* column, int row, const QDate& date);
    int cellInt(const GridColumn* column, int row) const;
    // The cell as the grid shows it (masks and formats applied; check boxes "√" or empty).
    QString displayText(const GridColumn* column, int row) const;
    bool columnIsEmpty(const GridColumn* column) const;

    // ---- selection ----
    int selectedRow() const { return selectedRow_; }
    // OnAfterSelectRow runs when the selected row changes (not when the same row is selected
    // again). -1 clears the selection.
    void setSelectedRow(int row);
    bool multiSelect = false;
    bool rowSelect = true;
    bool rowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    std::vector<int> selectedRows() const;
    void clearSelection();

    // ---- footer ----
    bool showFooter = false;
    // The footer text of a column ("记录数: 3", "合计: 1,234.50"); recalculated when stale.
    QString footerText(const GridColumn* column) const;
    void calculateFooter();

    // ---- sorting ----
    // Stable sort by a column, compared as its kind (numbers by value, dates by date, text by
    // text, check boxes unticked first).
    void sortByColumn(const GridColumn* column, bool ascending = true);
    // The column the rows were last sorted by (null once the rows are cleared for a refill).
    const GridColumn* sortedColumn() const { return sortedColumn_; }
    bool sortedAscending() const { return sortedAscending_; }

    // ---- updates ----
    // Between begin and end no change is reported to the view; end reports the rows once.
    void beginUpdate();
    void endUpdate();

    // ---- a person's actions ----
    enum class SelectMode { Single, Toggle, Range };
    // A click on a cell: selects the row, toggles an editable check box cell, runs OnCellClick.
    bool userClickCell(int column, int row, SelectMode mode = SelectMode::Single);
    bool userDblClickCell(int column, int row);
    // The person moves the selection with the keyboard: no cell is clicked, nothing is ticked.
    bool userSelectRow(int row, SelectMode mode = SelectMode::Single);

    std::function<void(Grid*, int column, int row)> OnCellClick;
    std::function<void(Grid*, int column, int row)> OnCellDblClick;
    std::function<void(Grid*)> OnAfterSelectRow;
    // The person changed a cell (ticked a check box).
    std::function<void(Grid*, int column, int row)> OnAfterEdit;

    // Bytes used by the cell storage (benchmarks).
    size_t storageBytes() const;
    size_t arenaBytes() const { return arena_.size(); }

private:
    friend class GridColumn;
    struct RowRef {
        uint64_t offset;
        uint32_t size;
    };
    // The distinct values of a dictionary slot; a plain slot keeps its bytes in the rows. Every
    // slot starts as a dictionary and becomes plain for good (until the rows are cleared) once
    // its distinct values are too many to pay off; the rows are then encoded again.
    struct Dictionary {
        // Each value in a block of its own, so the views of `index` stay valid as the table grows
        // (and an empty table, as most grids have until they are filled, allocates nothing).
        std::vector<std::unique_ptr<const std::string>> values;
        std::vector<std::string_view> views; // of `values`, by index: a cell reads its value in one step
        std::unordered_map<std::string_view, uint32_t> index;
        uint32_t last = 0; // the index of the last value stored (runs of equal values are common)
    };
    static constexpr size_t kFewValues = 255;    // a dictionary of at most this many always stays
    static constexpr size_t kManyValues = 65535; // beyond this many a dictionary never pays off
    // A cell of a record as its varint gives it: the index into the slot's dictionary, or the
    // size of its bytes in the record.
    struct LocatedCell {
        const char* bytes = nullptr;
        uint32_t code = 0;
        bool coded = false;
    };
    // Walks a record's varints as far as the slots asked for.
    struct RecordCursor {
        const char* varint = nullptr; // the next varint to read
        const char* bytes = nullptr;  // the bytes of the next plain slot
        uint32_t stored = 0;          // slots the record holds (later columns are empty)
        uint32_t located = 0;         // slots located so far
        void start(const char* record, int slotCount);
        void locateThrough(int slot, std::vector<LocatedCell>& cells, const std::vector<uint8_t>& coded);
    };
    // Points rowCursor_ at `row` unless it already is.
    void startRowCursor(int row) const;
    void locateRecord(const char* p, std::vector<LocatedCell>& cells,
                      const std::vector<uint8_t>& coded) const;
    std::string_view resolve(const LocatedCell& cell, int slot) const {
        if (cell.coded) return dictionaries_[slot].views[cell.code];
        return std::string_view(cell.bytes, cell.code);
    }
    void decodeRow(int row, std::vector<std::string_view>& cells) const;
    // Reads a record whose dictionary slots are those `coded` marks.
    void decodeRecord(const char* p, std::vector<std::string_view>& cells,
                      const std::vector<uint8_t>& coded) const;
    // Appends a record to `out`, the slots `coded` marks as indexes into their dictionaries.
    void encodeRecord(std::string& out, const std::vector<std::string_view>& cellsBySlot,
                      const std::vector<uint8_t>& coded);
    // Turns the dictionary slots that hold too many distinct values into plain slots.
    void retireCrowdedDictionaries();
    void storeRow(int row, const std::vector<std::string_view>& cellsBySlot, bool append);
    void rowsChanged();
    void cellsChanged();
    void compactIfWasteful();
    // The selection a person's click or key gives (single, Ctrl toggles, Shift extends).
    void selectByUser(int row, SelectMode mode);

    std::vector<std::unique_ptr<GridColumn>> columns_;
    int slotCount_ = 0;
    std::vector<RowRef> rows_;
    std::string arena_;
    std::vector<Dictionary> dictionaries_; // by slot
    std::vector<uint8_t> coded_;           // by slot: 1 = a dictionary slot
    mutable std::vector<LocatedCell> locateScratch_;
    mutable int decodedRow_ = -1; // the row decoded_ locates (-1: none)
    mutable std::vector<LocatedCell> decoded_;
    mutable RecordCursor rowCursor_;
    mutable std::vector<uint32_t> rowCodes_;          // rowUtf8's scratch: varints of the record
    mutable std::vector<std::string_view> rowBySlot_; // and its cells by slot
    bool crowded_ = false;                            // a dictionary has grown past its use
    std::vector<std::string_view> scratch_;
    size_t garbage_ = 0;
    std::vector<uint8_t> selected_;
    int selectedRow_ = -1;
    const GridColumn* sortedColumn_ = nullptr;
    bool sortedAscending_ = true;
    int selectionAnchor_ = -1;
    int updateDepth_ = 0;
    bool pendingRowsChange_ = false;
    mutable bool footerStale_ = true;
    mutable std::vector<QString> footerTexts_;
};

} // namespace lxui
