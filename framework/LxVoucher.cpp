/*
 * Copies a module form's grid into a hidden grid whose cells all hold finished text, owned by a
 * holder form that remembers the module form. Dates, times and numbers are formatted or blanked
 * per column, and an optional predicate picks the rows. voucherGridOwner maps a grid back to its
 * module form, whether the grid is such a copy or an ordinary grid.
 */
#include "LxVoucher.h"

using namespace lxui;

namespace {

// The hidden form that owns a voucher grid, and the module form the voucher is printed for.
class VoucherHolder : public Form {
public:
    explicit VoucherHolder(TfrmModuleBase& owner) : Form(QStringLiteral("frmVoucherHolder")), owner_(owner) {}
    TfrmModuleBase& owner() const { return owner_; }

private:
    TfrmModuleBase& owner_;
};

// An empty date or time, or the zero one ("0", "00:00:00").
bool readsAsZero(const QString& text) {
    // True when no digit other than 0 appears. Empty text, "0", "00:00:00" and text with no digits
    // at all count as zero.
    for (QChar c : text)
        if (c.isDigit() && c != QLatin1Char('0')) return false;
    return true;
}

QString voucherText(const Grid& source, const GridColumn* column, int row) {
    const QString text = source.cell(column, row);
    switch (column->kind()) {
    case ColumnKind::Date:
    case ColumnKind::Time:
        if (column->hideWhenEmpty() && readsAsZero(text)) return QString();
        return text;
    case ColumnKind::Number: {
        const double value = source.cellNumber(column, row);
        // A zero value is blanked only when the column asks for it. Otherwise the mask formats the
        // value, or the cell's own text is used.
        if (column->hideWhenEmpty() && value == 0) return QString();
        if (!column->formatMask().isEmpty()) return formatFloat(column->formatMask(), value);
        return text;
    }
    case ColumnKind::CheckBox:
        // A checkbox becomes 1 or 0, and an image index becomes its number.
        return source.cellBool(column, row) ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnKind::ImageIndex:
        return QString::number(source.cellInt(column, row));
    default:
        return text;
    }
}

} // namespace

namespace lxfw {

VoucherGrid::VoucherGrid(TfrmModuleBase& form, const Grid& source, const std::function<bool(int)>& take)
    : holder_(std::make_unique<VoucherHolder>(form)) {
    grid_ = holder_->add<Grid>(QStringLiteral("grdVoucher"));
    grid_->setVisible(false);
    for (int c = 0; c < source.columnCount(); ++c) {
        const GridColumn* column = source.column(c);
        // Every column is copied as Text with its layout, because the cells hold finished text.
        // Column c of the copy matches column c of the source.
        grid_->addColumn(column->name(), ColumnKind::Text, column->header())
            ->setVisible(column->visible())
            .setAlwaysHide(column->alwaysHide())
            .setWidth(column->width());
    }
    for (int row = 0; row < source.rowCount(); ++row) {
        // A null take copies every row. Skipped rows shift the later rows up, so row numbers in
        // the copy can differ from the source's.
        if (take && !take(row)) continue;
        const int at = grid_->addRow();
        for (int c = 0; c < source.columnCount(); ++c)
            grid_->setCell(c, at, voucherText(source, source.column(c), row));
    }
}

VoucherGrid::~VoucherGrid() = default;

TfrmModuleBase* voucherGridOwner(const Grid* grid) {
    if (!grid) return nullptr;
    // A voucher grid gives the module form it was built for. Any other grid gives its own form
    // when that is a module form, else null.
    if (auto* holder = dynamic_cast<VoucherHolder*>(grid->form())) return &holder->owner();
    return dynamic_cast<TfrmModuleBase*>(grid->form());
}

} // namespace lxfw
