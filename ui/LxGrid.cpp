/*
 * Keeps a grid's columns and rows, and implements cell access, selection, footer totals, sorting
 * and the clicks of a person. Each row is one record in a single byte arena: a varint count of
 * slots, one varint per slot (a dictionary index when the slot is coded, a byte length when it is
 * plain), then the plain bytes in slot order. rows_ holds each record's offset and size, and
 * selected_ holds one flag per row in the same order. Every write goes through encodeRecord, and
 * reads locate cells with RecordCursor. Any change to arena_ or rows_ must reset decodedRow_, the
 * row whose cells are cached.
 */
#include "LxGrid.h"

#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace lxui {

namespace {

// Writes seven bits per byte, low bits first, and sets the high bit on every byte except the last.
// For example, 300 becomes 0xAC 0x02.
void putVarint(std::string& out, uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Reads back what putVarint wrote and advances p past it. It stops at the first byte whose high
// bit is clear.
uint32_t getVarint(const char*& p) {
    uint32_t value = 0;
    int shift = 0;
    while (true) {
        auto byte = static_cast<uint8_t>(*p++);
        value |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
        shift += 7;
    }
}

// Compares without regard to case against lowercase words, so "TRUE", "Yes" and "1" count as true
// and "2" does not.
bool textIsTrue(std::string_view text) {
    auto equals = [&](std::string_view word) {
        return text.size() == word.size() &&
               std::equal(text.begin(), text.end(), word.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    return equals("true") || equals("1") || equals("y") || equals("t") || equals("yes");
}

// A 128-bit integer holds the exact sums in millionths. __extension__ keeps GCC's pedantic
// warnings off this type.
__extension__ typedef __int128 Int128;

// Exact sum of decimal texts with up to six places; falls back to doubles beyond that.
class DecimalSum {
public:
    // While exact, the text is parsed into millionths. "1,234.5" gives units 12345 with one place,
    // which is scaled to 1234500000. approximate_ is kept alongside the exact sum, so a later
    // fall-back to doubles keeps what was already added.
    void add(std::string_view text) {
        if (exact_) {
            bool negative = false;
            if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
                negative = text.front() == '-';
                text.remove_prefix(1);
            }
            Int128 units = 0;
            int places = -1;
            bool ok = !text.empty();
            for (char c : text) {
                // Only the first point starts the decimals. A second point makes the text invalid
                // for exact summing.
                if (c == '.' && places < 0) {
                    places = 0;
                } else if (c >= '0' && c <= '9') {
                    units = units * 10 + (c - '0');
                    if (places >= 0) ++places;
                    // Stops before the 128 bits could overflow (a value beyond 10^30).
                    if (units > kLimit) ok = false;
                } else if (c != ',') {
                    ok = false;
                }
                if (!ok) break;
            }
            // More than six decimals cannot be held in millionths, so such a text goes to the
            // double path.
            if (places > kScale) ok = false;
            if (ok) {
                for (int i = std::max(places, 0); i < kScale; ++i)
                    units *= 10;
                const Int128 signedUnits = negative ? -units : units;
                // The overflow is checked before adding, so sum_ itself never goes beyond ±2^125.
                if ((signedUnits > 0 && sum_ > kSumLimit - signedUnits) ||
                    (signedUnits < 0 && sum_ < -kSumLimit - signedUnits)) {
                    exact_ = false; // the total itself is beyond what is summed exactly
                } else {
                    sum_ += signedUnits;
                }
                // After a total overflow exact_ is false, so this skips the return below, and the
                // value already added here is not added twice.
                approximate_ += static_cast<double>(signedUnits) / 1e6;
                if (exact_) return;
            } else {
                exact_ = false;
            }
            // The sign was stripped above and is put back so that parseNumber sees the whole text.
            if (!ok) approximate_ += approximateValue(negative ? "-" + std::string(text) : std::string(text));
            return;
        }
        // Once exact summing has stopped, every later value is added as a double only.
        approximate_ += approximateValue(std::string(text));
    }
    // Works from the exact sum when possible, from the double total when the sum only fell back,
    // and shows "###" when any value failed to parse.
    QString format(const QString& mask) const {
        // A value that is no number, or a total beyond what doubles hold to the cent, is shown as
        // such, never as a figure with made-up digits.
        if (invalid_ || (!exact_ && !(std::fabs(approximate_) < 1e15))) return QStringLiteral("###");
        if (!exact_) return formatFloat(mask, approximate_);
        // Build the exact decimal text and let the mask round it.
        Int128 magnitude = sum_ < 0 ? -sum_ : sum_;
        std::string digits;
        do {
            // Writes the decimal digits of the magnitude, most significant first.
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
            magnitude /= 10;
        } while (magnitude > 0);
        // Pads with zeros so there is at least one digit before the point. A sum of 5 millionths
        // becomes "0000005" and then "0.000005".
        while (digits.size() <= kScale)
            digits.insert(digits.begin(), '0');
        std::string text = (sum_ < 0 ? "-" : "") + digits.substr(0, digits.size() - kScale) + "." +
                           digits.substr(digits.size() - kScale);
        // Trailing zeros are dropped and then a bare point, so 1234500000 becomes "1234.5" and
        // 2000000 becomes "2".
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
        return formatDecimal(mask, text);
    }

private:
    // A text that parseNumber rejects marks the whole total invalid and adds nothing.
    double approximateValue(const std::string& text) {
        const auto parsed = parseNumber(QString::fromStdString(text));
        if (!parsed) invalid_ = true;
        return parsed.value_or(0.0);
    }
    // Exact sums count in millionths.
    static constexpr int kScale = 6;
    // A bound on one value's units, checked digit by digit, so that multiplying by ten cannot
    // overflow.
    static constexpr Int128 kLimit = Int128(1) << 100;
    // A bound on the running total that leaves headroom below the 128-bit limit.
    static constexpr Int128 kSumLimit = Int128(1) << 125;
    Int128 sum_ = 0;
    double approximate_ = 0;
    bool exact_ = true;
    bool invalid_ = false;
};

} // namespace

// ---- GridColumn ----

GridColumn::GridColumn(Grid* grid, QString name, ColumnKind kind, QString header, int slot)
    : grid_(grid), name_(std::move(name)), kind_(kind), header_(std::move(header)), slot_(slot) {
    // Numbers align right. Check boxes and image indexes are centred, and other kinds keep the
    // field's initial alignment.
    if (kind == ColumnKind::Number) alignment_ = Alignment::Right;
    if (kind == ColumnKind::CheckBox || kind == ColumnKind::ImageIndex) alignment_ = Alignment::Center;
}

// Searches the grid's current order, so the result changes with moveColumn. It returns -1 when the
// column is not in the grid.
int GridColumn::index() const {
    for (int i = 0; i < grid_->columnCount(); ++i)
        if (grid_->column(i) == this) return i;
    return -1;
}

// Every column change is reported to the grid as a change of its columns.
void GridColumn::changed() {
    grid_->changed(Change::Columns);
}

// Each generated setter stores the value and always reports a change, even when the value is
// unchanged, and returns the column for chaining.
#define LX_COLUMN_SETTER(Setter, member, Type)                                                               \
    GridColumn& GridColumn::Setter(Type value) {                                                             \
        member = value;                                                                                      \
        changed();                                                                                           \
        return *this;                                                                                        \
    }
LX_COLUMN_SETTER(setHeader, header_, const QString&)
LX_COLUMN_SETTER(setFieldName, fieldName_, const QString&)
LX_COLUMN_SETTER(setFieldKeyValue, fieldKeyValue_, const QString&)
LX_COLUMN_SETTER(setAlwaysHide, alwaysHide_, bool)
LX_COLUMN_SETTER(setVisible, visible_, bool)
LX_COLUMN_SETTER(setHideWhenEmpty, hideWhenEmpty_, bool)
LX_COLUMN_SETTER(setDefaultValue, defaultValue_, const QString&)
LX_COLUMN_SETTER(setWidth, width_, int)
LX_COLUMN_SETTER(setAlignment, alignment_, Alignment)
LX_COLUMN_SETTER(setFormatMask, formatMask_, const QString&)
LX_COLUMN_SETTER(setEditable, editable_, bool)
#undef LX_COLUMN_SETTER

GridColumn& GridColumn::setFooter(FooterKind kind, const QString& caption, const QString& mask) {
    // A new footer kind or caption makes the cached footer texts stale. They are recalculated the
    // next time they are read.
    footerKind_ = kind;
    footerCaption_ = caption;
    footerMask_ = mask;
    grid_->footerStale_ = true;
    changed();
    return *this;
}

// Hidden-when-empty is checked by scanning every row, so this costs a pass over the column.
bool GridColumn::shown() const {
    if (!visible_ || alwaysHide_) return false;
    return !hideWhenEmpty_ || !grid_->columnIsEmpty(this);
}

// ---- Grid: columns ----

Grid::Grid(Container* parent, QString name) : Control(parent, std::move(name)) {}

Grid::~Grid() = default;

// Every column gets a new slot that is never reused. Records written earlier hold fewer slots and
// read the new one as empty, so no row has to be rewritten. A new slot starts out
// dictionary-coded.
GridColumn* Grid::addColumn(const QString& name, ColumnKind kind, const QString& header) {
    columns_.push_back(std::make_unique<GridColumn>(this, name, kind, header, slotCount_++));
    dictionaries_.emplace_back();
    coded_.push_back(1);
    decodedRow_ = -1;
    footerStale_ = true;
    changed(Change::Columns);
    return columns_.back().get();
}

GridColumn* Grid::column(const QString& name) const {
    for (const auto& column : columns_)
        if (column->name() == name) return column.get();
    return nullptr;
}

// Only the order of columns_ changes. Slots stay fixed, so the stored records remain valid, and an
// out-of-range or equal pair does nothing.
void Grid::moveColumn(int from, int to) {
    if (from < 0 || from >= columnCount() || to < 0 || to >= columnCount() || from == to) return;
    auto moved = std::move(columns_[from]);
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(moved));
    changed(Change::Columns);
}

// Lists only the columns that are shown, in their current order. With hide-when-empty this scans
// rows.
std::vector<GridColumn*> Grid::shownColumns() const {
    std::vector<GridColumn*> result;
    for (const auto& column : columns_)
        if (column->shown()) result.push_back(column.get());
    return result;
}

// ---- Grid: row storage ----

std::string_view Grid::cellUtf8(const GridColumn* column, int row) const {
    // A column reads its data through its fixed slot, not its current index.
    const int slot = column->slot_;
    // Cells are mostly read a row at a time (data files, exports, prints, drawing): the last row
    // read stays located until the rows change. A row is located only as far as the slots asked
    // for, and a dictionary value is looked up when its cell is asked for, so a pass over one
    // column (a filter, a sort key) pays for little more than that column.
    startRowCursor(row);
    rowCursor_.locateThrough(slot, decoded_, coded_);
    return resolve(decoded_[slot], slot);
}

// The caller gets values in column order. rowCodes_ and rowBySlot_ are reused buffers, and the
// views stay valid only until the row or a dictionary changes.
void Grid::rowUtf8(int row, std::vector<std::string_view>& values) const {
    // One pass over the record's varints, one over its plain bytes (they follow in slot order).
    const char* p = arena_.data() + rows_.at(row).offset;
    // A record holds as many slots as existed when it was written. Slots beyond that count read as
    // empty.
    const uint32_t count = getVarint(p);
    const auto stored = static_cast<int>(std::min(count, static_cast<uint32_t>(slotCount_)));
    rowCodes_.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        rowCodes_[i] = getVarint(p);
    rowBySlot_.resize(slotCount_);
    for (int slot = 0; slot < slotCount_; ++slot) {
        if (slot >= stored) {
            rowBySlot_[slot] = {};
        } else if (coded_[slot]) {
            rowBySlot_[slot] = dictionaries_[slot].views[rowCodes_[slot]];
        } else {
            rowBySlot_[slot] = std::string_view(p, rowCodes_[slot]);
            p += rowCodes_[slot];
        }
    }
    values.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i)
        values[i] = rowBySlot_[columns_[i]->slot_];
}

// decodedRow_ is reset before rows_.at, which throws for a bad row, so a failed start leaves no
// row marked as cached.
void Grid::startRowCursor(int row) const {
    if (row == decodedRow_) return;
    decodedRow_ = -1;
    decoded_.resize(slotCount_);
    rowCursor_.start(arena_.data() + rows_.at(row).offset, slotCount_);
    decodedRow_ = row;
}

// The loop skips the count varints by counting their final bytes, the bytes whose high bit is
// clear. That finds where the plain bytes begin without decoding any values.
void Grid::RecordCursor::start(const char* p, int slotCount) {
    const uint32_t count = getVarint(p);
    varint = p;
    stored = std::min(count, static_cast<uint32_t>(slotCount));
    located = 0;
    // The bytes of the plain slots follow the varints, in slot order.
    for (uint32_t left = count; left > 0; ++p)
        if (!(static_cast<uint8_t>(*p) & 0x80)) --left;
    bytes = p;
}

// Picks up from the last located slot, so asking for slot 5 after slot 2 of the same row only
// reads slots 3 to 5. A slot already located costs nothing.
void Grid::RecordCursor::locateThrough(int slot, std::vector<LocatedCell>& cells,
                                       const std::vector<uint8_t>& coded) {
    for (; static_cast<int>(located) <= slot; ++located) {
        // Slots that the record does not store are left default.
        if (located >= stored) {
            cells[located] = LocatedCell{};
            continue;
        }
        LocatedCell& cell = cells[located];
        cell.code = getVarint(varint);
        cell.coded = coded[located] != 0;
        cell.bytes = nullptr;
        // Plain cells take their bytes in slot order. Every earlier plain slot must already have
        // been located so that the bytes pointer has advanced past them.
        if (!cell.coded) {
            cell.bytes = bytes;
            bytes += cell.code;
        }
    }
}

void Grid::locateRecord(const char* p, std::vector<LocatedCell>& cells,
                        const std::vector<uint8_t>& coded) const {
    cells.resize(slotCount_);
    RecordCursor cursor;
    cursor.start(p, slotCount_);
    cursor.locateThrough(slotCount_ - 1, cells, coded);
}

void Grid::decodeRow(int row, std::vector<std::string_view>& cells) const {
    decodeRecord(arena_.data() + rows_.at(row).offset, cells, coded_);
}

// Uses the given coding flags, not coded_, so that retireCrowdedDictionaries can read records
// written under the old flags.
void Grid::decodeRecord(const char* p, std::vector<std::string_view>& cells,
                        const std::vector<uint8_t>& coded) const {
    locateRecord(p, locateScratch_, coded);
    cells.resize(slotCount_);
    for (int i = 0; i < slotCount_; ++i)
        cells[i] = resolve(locateScratch_[i], i);
}

// Writes the slot count, then one varint per slot, then the plain bytes. A coded cell that is not
// yet in its slot's dictionary is added to it here.
void Grid::encodeRecord(std::string& out, const std::vector<std::string_view>& cellsBySlot,
                        const std::vector<uint8_t>& coded) {
    putVarint(out, static_cast<uint32_t>(cellsBySlot.size()));
    for (size_t i = 0; i < cellsBySlot.size(); ++i) {
        const std::string_view cell = cellsBySlot[i];
        if (!coded[i]) {
            putVarint(out, static_cast<uint32_t>(cell.size()));
            continue;
        }
        Dictionary& d = dictionaries_[i];
        // d.last remembers the previous index, so a run of equal values, such as one status
        // repeated down a column, skips the hash lookup.
        if (d.last >= d.views.size() || d.views[d.last] != cell) {
            const auto found = d.index.find(cell);
            if (found != d.index.end()) {
                d.last = found->second;
            } else {
                d.last = static_cast<uint32_t>(d.values.size());
                // Values are held through unique_ptr, so the views and index keys keep pointing at
                // the same text when the vector grows.
                const std::string& stored = *d.values.emplace_back(std::make_unique<const std::string>(cell));
                d.views.emplace_back(stored);
                d.index.emplace(stored, d.last);
                // Growing beyond kFewValues marks the grid, and the caller then decides whether
                // any dictionary should be dropped.
                if (d.values.size() > kFewValues) crowded_ = true;
            }
        }
        putVarint(out, d.last);
    }
    for (size_t i = 0; i < cellsBySlot.size(); ++i)
        if (!coded[i]) out.append(cellsBySlot[i]);
}

void Grid::retireCrowdedDictionaries() {
    decodedRow_ = -1;
    crowded_ = false;
    // A dictionary pays off while its values are few against the rows (an index of one or two
    // bytes stands for a whole text); a column of mostly distinct values is cheaper plain.
    std::vector<uint8_t> coded = coded_;
    bool retire = false;
    for (int slot = 0; slot < slotCount_; ++slot) {
        const size_t distinct = dictionaries_[slot].values.size();
        if (coded_[slot] && distinct > kFewValues &&
            (distinct * 8 > rows_.size() || distinct > kManyValues)) {
            coded[slot] = 0;
            retire = true;
        }
    }
    if (!retire) return;
    std::string packed;
    packed.reserve(arena_.capacity());
    std::vector<std::string_view> cells;
    for (RowRef& ref : rows_) {
        // Every row is read with the old flags and rewritten with the new ones. The views from
        // decoding point into the old arena and dictionaries, which stay intact until the loop
        // ends.
        decodeRecord(arena_.data() + ref.offset, cells, coded_);
        const uint64_t offset = packed.size();
        encodeRecord(packed, cells, coded);
        ref = RowRef{offset, static_cast<uint32_t>(packed.size() - offset)};
    }
    arena_.swap(packed);
    // The packed arena holds only live records, so no garbage is left.
    garbage_ = 0;
    for (int slot = 0; slot < slotCount_; ++slot)
        if (coded_[slot] && !coded[slot]) dictionaries_[slot] = Dictionary();
    coded_.swap(coded);
}

void Grid::storeRow(int row, const std::vector<std::string_view>& cellsBySlot, bool append) {
    decodedRow_ = -1;
    // cellsBySlot may point into the arena: the record goes in only once it is encoded.
    std::string record;
    encodeRecord(record, cellsBySlot, coded_);
    // Replacing a row appends a new record and leaves the old one in place as garbage.
    RowRef ref{arena_.size(), static_cast<uint32_t>(record.size())};
    arena_.append(record);
    if (append) {
        rows_.push_back(ref);
        selected_.push_back(0);
    } else {
        garbage_ += rows_[row].size;
        rows_[row] = ref;
    }
    if (crowded_) retireCrowdedDictionaries();
}

void Grid::compactIfWasteful() {
    decodedRow_ = -1;
    // Compacts only when at least 1 MiB is garbage and that garbage is at least half the arena.
    // With a 3 MiB arena, 1.5 MiB of garbage compacts, while 1 MiB does not.
    if (garbage_ < (1u << 20) || garbage_ * 2 < arena_.size()) return;
    std::string packed;
    packed.reserve(arena_.size() - garbage_);
    for (RowRef& ref : rows_) {
        uint64_t offset = packed.size();
        // Copies live records in row order, so the records end up in the same order as the rows.
        packed.append(arena_, ref.offset, ref.size);
        ref.offset = offset;
    }
    arena_.swap(packed);
    garbage_ = 0;
}

void Grid::reserveRows(int rows, size_t bytes) {
    decodedRow_ = -1; // the arena may move
    rows_.reserve(rows);
    selected_.reserve(rows);
    arena_.reserve(bytes);
}

// Values are given in column order and are placed by slot. Values beyond the column count are
// ignored, and columns without a value stay empty.
int Grid::appendRowUtf8(const std::string_view* values, size_t count) {
    // Encoded straight into the arena (the values come from outside the grid).
    scratch_.assign(slotCount_, std::string_view());
    for (int i = 0; i < columnCount() && i < static_cast<int>(count); ++i)
        scratch_[columns_[i]->slot_] = values[i];
    decodedRow_ = -1;
    const uint64_t offset = arena_.size();
    encodeRecord(arena_, scratch_, coded_);
    rows_.push_back(RowRef{offset, static_cast<uint32_t>(arena_.size() - offset)});
    selected_.push_back(0);
    if (crowded_) retireCrowdedDictionaries();
    rowsChanged();
    return rowCount() - 1;
}

int Grid::addRow() {
    return insertRow(rowCount());
}

// The new row is appended and then rotated into place. With five rows and at = 2, the record
// appended at index 5 moves to index 2. A selected row at 3 or beyond shifts down by one.
int Grid::insertRow(int at) {
    at = std::clamp(at, 0, rowCount());
    // defaults owns the texts that bySlot views, so it must outlive storeRow.
    std::vector<std::string> defaults(slotCount_);
    std::vector<std::string_view> bySlot(slotCount_);
    for (const auto& column : columns_) {
        defaults[column->slot_] = column->defaultValue().toStdString();
        bySlot[column->slot_] = defaults[column->slot_];
    }
    storeRow(rowCount(), bySlot, true);
    if (at != rowCount() - 1) {
        std::rotate(rows_.begin() + at, rows_.end() - 1, rows_.end());
        std::rotate(selected_.begin() + at, selected_.end() - 1, selected_.end());
        if (selectedRow_ >= at) ++selectedRow_;
    }
    rowsChanged();
    return at;
}

// drop is called with the row indices from before the delete. If no row is dropped, nothing
// changes and no notification is sent.
void Grid::deleteRowsWhere(const std::function<bool(int)>& drop) {
    std::vector<RowRef> kept;
    std::vector<uint8_t> keptSelection;
    kept.reserve(rows_.size());
    keptSelection.reserve(rows_.size());
    int selected = -1;
    for (int row = 0; row < rowCount(); ++row) {
        if (drop(row)) {
            garbage_ += rows_[row].size;
            continue;
        }
        if (row == selectedRow_) selected = static_cast<int>(kept.size());
        kept.push_back(rows_[row]);
        keptSelection.push_back(selected_[row]);
    }
    if (kept.size() == rows_.size()) return;
    // The selection counts as kept when the selected row survived or when no row was selected.
    const bool selectedKept = selected >= 0 || selectedRow_ < 0;
    rows_.swap(kept);
    selected_.swap(keptSelection);
    compactIfWasteful();
    rowsChanged();
    if (selectedKept) {
        selectedRow_ = selected;
        selectionAnchor_ = selected;
        changed(Change::Selection);
    } else {
        // Reset first so that setSelectedRow sees a change. When no row is left,
        // setSelectedRow(-1) would return early, so the change is reported and OnAfterSelectRow
        // fired here.
        selectedRow_ = -1;
        setSelectedRow(rowCount() > 0 ? 0 : -1);
        if (rowCount() == 0) {
            changed(Change::Selection);
            fire(OnAfterSelectRow, this);
        }
    }
}

void Grid::deleteRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    garbage_ += rows_[row].size;
    rows_.erase(rows_.begin() + row);
    selected_.erase(selected_.begin() + row);
    compactIfWasteful();
    rowsChanged();
    if (selectedRow_ > row) {
        --selectedRow_;
    } else if (selectedRow_ == row) {
        // The selected row went away: the row that takes its place (or the new last row) is
        // selected, which is a change of the selected row.
        selectedRow_ = -1;
        // Deleting the last row while it was selected selects the new last row. For example,
        // deleting row 4 of five selects row 3.
        const int next = std::min(row, rowCount() - 1);
        if (next >= 0) {
            setSelectedRow(next);
        } else {
            changed(Change::Selection);
            fire(OnAfterSelectRow, this);
        }
    }
}

// Also forgets the sort column. OnAfterSelectRow fires only if a row was selected.
void Grid::clearRows() {
    sortedColumn_ = nullptr; // new rows come in the server's order
    rows_.clear();
    selected_.clear();
    arena_.clear();
    garbage_ = 0;
    // Dictionaries that hold values start afresh; empty ones (those of a grid not filled yet) stay.
    dictionaries_.resize(slotCount_);
    for (Dictionary& dictionary : dictionaries_)
        if (!dictionary.values.empty() || dictionary.last != 0) dictionary = Dictionary();
    // Every slot starts coded again, because the rows that made a dictionary crowded are gone.
    coded_.assign(slotCount_, 1);
    crowded_ = false;
    const bool hadSelection = selectedRow_ != -1;
    selectedRow_ = -1;
    selectionAnchor_ = -1;
    rowsChanged();
    if (hadSelection) fire(OnAfterSelectRow, this);
}

// Between beginUpdate and endUpdate, row changes are only remembered.
void Grid::rowsChanged() {
    decodedRow_ = -1;
    footerStale_ = true;
    if (updateDepth_ > 0)
        pendingRowsChange_ = true;
    else
        changed(Change::Rows);
}

// Inside an update, cell changes are folded into the single Rows change that endUpdate sends.
void Grid::cellsChanged() {
    decodedRow_ = -1;
    footerStale_ = true;
    if (updateDepth_ > 0)
        pendingRowsChange_ = true;
    else
        changed(Change::Cells);
}

void Grid::beginUpdate() {
    ++updateDepth_;
}

// Only the outermost endUpdate reports, and only if something changed. An unmatched call is
// ignored.
void Grid::endUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0 && pendingRowsChange_) {
        pendingRowsChange_ = false;
        changed(Change::Rows);
    }
}

// An estimate of the heap used. Hash nodes count as a pair plus two pointers, and a string with a
// capacity of 15 or less counts as held inside the string object.
size_t Grid::storageBytes() const {
    size_t bytes = arena_.capacity() + rows_.capacity() * sizeof(RowRef) + selected_.capacity();
    for (const Dictionary& d : dictionaries_) {
        bytes += d.index.bucket_count() * sizeof(void*) +
                 d.index.size() * (sizeof(std::pair<std::string_view, uint32_t>) + 2 * sizeof(void*));
        bytes += d.views.capacity() * sizeof(std::string_view);
        for (const auto& value : d.values)
            bytes +=
                sizeof(void*) + sizeof(std::string) + (value->capacity() > 15 ? value->capacity() + 1 : 0);
    }
    return bytes;
}

// ---- Grid: cells ----

QString Grid::cell(const GridColumn* column, int row) const {
    auto value = cellUtf8(column, row);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Writing the same text does nothing, not even a notification. Otherwise the whole row is
// rewritten as a new record.
void Grid::setCell(const GridColumn* column, int row, const QString& value) {
    if (row < 0 || row >= rowCount()) return;
    const std::string utf8 = value.toStdString();
    if (cellUtf8(column, row) == utf8) return;
    std::vector<std::string_view> cells;
    decodeRow(row, cells);
    cells[column->slot_] = utf8;
    storeRow(row, cells, false);
    compactIfWasteful();
    cellsChanged();
}

// Text that does not parse reads as 0.
double Grid::cellNumber(const GridColumn* column, int row) const {
    return parseNumber(cell(column, row)).value_or(0.0);
}

void Grid::setCellNumber(const GridColumn* column, int row, double value) {
    setCell(column, row, QString::fromStdString(shortestDecimal(value)));
}

bool Grid::cellBool(const GridColumn* column, int row) const {
    return textIsTrue(cellUtf8(column, row));
}

void Grid::setCellBool(const GridColumn* column, int row, bool value) {
    setCell(column, row, value ? QStringLiteral("True") : QStringLiteral("False"));
}

QDate Grid::cellDate(const GridColumn* column, int row) const {
    return parseDateUtf8(cellUtf8(column, row));
}

// An invalid date clears the cell.
void Grid::setCellDate(const GridColumn* column, int row, const QDate& date) {
    setCell(column, row, date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

// lround rounds halves away from zero, so "2.5" gives 3 and "-2.5" gives -3.
int Grid::cellInt(const GridColumn* column, int row) const {
    return static_cast<int>(std::lround(cellNumber(column, row)));
}

QString Grid::displayText(const GridColumn* column, int row) const {
    const QString raw = cell(column, row);
    switch (column->kind()) {
    case ColumnKind::Number: {
        // A blank number shows blank. Text that does not parse is shown as it stands.
        if (trimmed(raw).isEmpty()) return QString();
        auto value = parseNumber(raw);
        return value ? formatFloat(column->formatMask(), *value) : raw;
    }
    case ColumnKind::Date: {
        QDate date = parseDate(raw);
        if (!date.isValid()) return raw;
        return date.toString(column->formatMask().isEmpty() ? QStringLiteral("yyyy-MM-dd")
                                                            : column->formatMask());
    }
    case ColumnKind::Time: {
        // Colons are removed and the first six digits are read as hhmmss, so "12:34:56" parses.
        // "1234" does not, and is shown raw.
        QString digits = raw;
        digits.remove(QLatin1Char(':'));
        QTime time = QTime::fromString(digits.left(6), QStringLiteral("hhmmss"));
        if (!time.isValid()) return raw;
        return time.toString(column->formatMask().isEmpty() ? QStringLiteral("hh:mm:ss")
                                                            : column->formatMask());
    }
    case ColumnKind::CheckBox:
        return cellBool(column, row) ? QStringLiteral("√") : QString();
    case ColumnKind::ImageIndex:
        return QString();
    case ColumnKind::Link: {
        // A link cell may hold markup (<a href="…">text</a>): the grid shows the link's text.
        QString text = raw;
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return trimmed(text);
    }
    case ColumnKind::Text:
        break;
    }
    return raw;
}

// Reading through cellUtf8 moves the cached row to each row in turn. It stops at the first
// non-empty cell.
bool Grid::columnIsEmpty(const GridColumn* column) const {
    for (int row = 0; row < rowCount(); ++row)
        if (!cellUtf8(column, row).empty()) return false;
    return true;
}

// ---- Grid: selection ----

void Grid::setSelectedRow(int row) {
    // An out-of-range row means no selection. An unchanged row fires nothing. A change also resets
    // the range anchor to the new row.
    if (row < -1 || row >= rowCount()) row = -1;
    if (row == selectedRow_) return;
    selectedRow_ = row;
    selectionAnchor_ = row;
    changed(Change::Selection);
    fire(OnAfterSelectRow, this);
}

bool Grid::rowSelected(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    // With multiSelect the per-row flags decide. Otherwise only the single selected row counts.
    return multiSelect ? selected_[row] != 0 : row == selectedRow_;
}

// Changes the flag only. The selected row and OnAfterSelectRow are left alone.
void Grid::setRowSelected(int row, bool selected) {
    if (row < 0 || row >= rowCount()) return;
    selected_[row] = selected ? 1 : 0;
    changed(Change::Selection);
}

std::vector<int> Grid::selectedRows() const {
    std::vector<int> result;
    for (int row = 0; row < rowCount(); ++row)
        if (rowSelected(row)) result.push_back(row);
    return result;
}

void Grid::clearSelection() {
    std::fill(selected_.begin(), selected_.end(), 0);
    changed(Change::Selection);
}

// ---- Grid: footer ----

void Grid::calculateFooter() {
    // Count footers show the caption followed by the row count. Sum footers are collected and
    // filled in below.
    footerTexts_.assign(slotCount_, QString());
    std::vector<std::pair<const GridColumn*, DecimalSum>> sums;
    for (const auto& column : columns_) {
        switch (column->footerKind()) {
        case FooterKind::None:
            break;
        case FooterKind::Count:
            footerTexts_[column->slot_] = column->footerCaption() + QString::number(rowCount());
            break;
        case FooterKind::Sum:
            sums.emplace_back(column.get(), DecimalSum());
            break;
        }
    }
    if (!sums.empty()) {
        // Each row is read once for all the sums.
        int lastSlot = 0;
        for (const auto& [column, sum] : sums)
            lastSlot = std::max(lastSlot, column->slot_);
        locateScratch_.resize(slotCount_);
        for (int row = 0; row < rowCount(); ++row) {
            RecordCursor cursor;
            cursor.start(arena_.data() + rows_[row].offset, slotCount_);
            cursor.locateThrough(lastSlot, locateScratch_, coded_);
            for (auto& [column, sum] : sums) {
                const std::string_view value = resolve(locateScratch_[column->slot_], column->slot_);
                // Empty cells are skipped, so they neither count as zero nor make the total
                // invalid.
                if (!value.empty()) sum.add(value);
            }
        }
    }
    for (const auto& [column, sum] : sums)
        footerTexts_[column->slot_] = column->footerCaption() + sum.format(column->footerMask());
    footerStale_ = false;
    changed(Change::Footer);
}

// Recalculates on first read after a change, which also reports a Footer change.
QString Grid::footerText(const GridColumn* column) const {
    if (footerStale_) const_cast<Grid*>(this)->calculateFooter();
    return footerTexts_.at(column->slot_);
}

// ---- Grid: sorting ----

void Grid::sortByColumn(const GridColumn* column, bool ascending) {
    const int n = rowCount();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Keys are computed once per row instead of on each comparison. The stable sort keeps rows
    // with equal keys in their current order, in both directions.
    auto compare = [&](auto key) {
        using Key = decltype(key(0));
        std::vector<Key> keys(n);
        for (int row = 0; row < n; ++row)
            keys[row] = key(row);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; });
    };
    switch (column->kind()) {
    case ColumnKind::Number:
    case ColumnKind::ImageIndex:
        compare([&](int row) { return cellNumber(column, row); });
        break;
    case ColumnKind::Date:
        compare([&](int row) { return cellDate(column, row).toJulianDay(); });
        break;
    case ColumnKind::CheckBox:
        compare([&](int row) { return cellBool(column, row) ? 1 : 0; });
        break;
    default:
        // Text, time and link columns sort by the text they display, compared as QString.
        compare([&](int row) { return displayText(column, row); });
        break;
    }
    std::vector<RowRef> rows(n);
    std::vector<uint8_t> selected(n);
    int newSelected = -1;
    for (int i = 0; i < n; ++i) {
        // The selection flags move with their rows.
        rows[i] = rows_[order[i]];
        selected[i] = selected_[order[i]];
        if (order[i] == selectedRow_) newSelected = i;
    }
    rows_.swap(rows);
    selected_.swap(selected);
    // The same row stays selected; only its position moved.
    selectedRow_ = newSelected;
    selectionAnchor_ = newSelected;
    sortedColumn_ = column;
    sortedAscending_ = ascending;
    rowsChanged();
}

// ---- Grid: a person's actions ----

bool Grid::userClickCell(int columnIndex, int row, SelectMode mode) {
    // Returns false when the grid is hidden, disabled or the row is out of range, and then nothing
    // happens.
    if (!showing() || !effectivelyEnabled() || row < 0 || row >= rowCount()) return false;
    GridColumn* column =
        columnIndex >= 0 && columnIndex < columnCount() ? columns_[columnIndex].get() : nullptr;
    const bool checkClick =
        column && column->kind() == ColumnKind::CheckBox && column->editable() && !readOnly();
    // A check-box click inside a multiple selection ticks the whole selection and keeps it.
    const bool keepSelection = checkClick && multiSelect && selected_[row];
    if (keepSelection)
        setSelectedRow(row);
    else
        selectByUser(row, mode);
    if (checkClick) {
        // The clicked row's value decides the new value for every row it applies to. OnAfterEdit
        // fires once per row.
        const bool value = !cellBool(column, row);
        const std::vector<int> rows = keepSelection ? selectedRows() : std::vector<int>{row};
        for (int r : rows) {
            setCellBool(column, r, value);
            fire(OnAfterEdit, this, columnIndex, r);
        }
    }
    // Fires even when the column index is out of range.
    fire(OnCellClick, this, columnIndex, row);
    return true;
}

bool Grid::userSelectRow(int row, SelectMode mode) {
    if (!showing() || !effectivelyEnabled() || row < 0 || row >= rowCount()) return false;
    selectByUser(row, mode);
    return true;
}

// Without multiSelect, a click just selects the row.
void Grid::selectByUser(int row, SelectMode mode) {
    if (!multiSelect) {
        setSelectedRow(row);
        return;
    }
    const int anchor = selectionAnchor_ < 0 ? row : selectionAnchor_;
    if (mode == SelectMode::Toggle) {
        selected_[row] = selected_[row] ? 0 : 1;
    } else {
        std::fill(selected_.begin(), selected_.end(), 0);
        if (mode == SelectMode::Range)
            for (int r = std::min(anchor, row); r <= std::max(anchor, row); ++r)
                selected_[r] = 1;
        else
            selected_[row] = 1;
    }
    // setSelectedRow moves the anchor to this row, so a range click puts the old anchor back. With
    // the anchor at 2, a range click on 5 selects rows 2 to 5, and a later range click on 0
    // selects rows 0 to 2.
    setSelectedRow(row);
    if (mode == SelectMode::Range) selectionAnchor_ = anchor;
    // Sent even when the selected row did not change, because the flags may have.
    changed(Change::Selection);
}

// The row is selected before OnCellDblClick runs, so the handler sees it as the selected row.
bool Grid::userDblClickCell(int column, int row) {
    if (!showing() || !effectivelyEnabled() || row < 0 || row >= rowCount()) return false;
    setSelectedRow(row);
    fire(OnCellDblClick, this, column, row);
    return true;
}

} // namespace lxui
