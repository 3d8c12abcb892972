/*
 * Shows an lxui::Grid in a Qt table. GridModel answers the view from the grid, using its own copy
 * of the shown columns and row count, which changes only in refresh or detach. GridView holds a
 * table and a footer: the table passes clicks, double clicks and key moves to the grid, which owns
 * selection and sorting, and its delegate draws check boxes and change marks centred. The grid
 * reports changes through notify, which sets dirty flags and queues one flush. flush refreshes the
 * model, reapplies widths and the sort indicator, copies the grid's selection into the view and
 * repaints the footer; detach drops the grid and empties the view.
 */
#include "LxQtGrid.h"

#include "LxQtIcons.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace lxqt {

namespace {

// The text colour of Link cells; FontRole underlines the same cells.
const QColor kLinkColour(0x00, 0x00, 0xee);

// Left, and any value not listed, gives left alignment; every result is vertically centred.
Qt::Alignment toQt(lxui::Alignment alignment) {
    switch (alignment) {
    case lxui::Alignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case lxui::Alignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case lxui::Alignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

// ---- GridModel ----

GridModel::GridModel(lxui::Grid* grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {
    // The model keeps its own copy of the columns and row count, so the view sees steady counts
    // until refresh replaces them inside a model reset.
    shown_ = grid_->shownColumns();
    rows_ = grid_->rowCount();
}

// A flat table: an item has no children.
int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

// Out-of-range sections give nullptr (for example -1 from an invalid index), and callers check for
// it.
lxui::GridColumn* GridModel::columnAt(int section) const {
    return section >= 0 && section < static_cast<int>(shown_.size()) ? shown_[section] : nullptr;
}

// Linear search; -1 when the column is not among the shown ones, such as a hidden sorted column.
int GridModel::sectionOf(const lxui::GridColumn* column) const {
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i] == column) return static_cast<int>(i);
    return -1;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    lxui::GridColumn* column = columnAt(index.column());
    const int row = index.row();
    // The view may ask before a deferred update reached it: rows that went away read as empty.
    if (!grid_ || !column || row < 0 || row >= grid_->rowCount()) return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Check box and change-mark cells have no text or tooltip; the delegate draws their
        // content.
        if (column->kind() == lxui::ColumnKind::CheckBox || column->kind() == lxui::ColumnKind::ImageIndex)
            return QVariant();
        return grid_->displayText(column, row);
    case Qt::CheckStateRole:
        if (column->kind() != lxui::ColumnKind::CheckBox) return QVariant();
        return grid_->cellBool(column, row) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (column->kind() != lxui::ColumnKind::ImageIndex) return QVariant();
        // A null pixmap for the cell's value means no mark is drawn.
        if (QPixmap mark = changeMarkPixmap(grid_->cellInt(column, row)); !mark.isNull()) return mark;
        return QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(toQt(column->alignment()));
    case Qt::ForegroundRole:
        if (column->kind() == lxui::ColumnKind::Link) return kLinkColour;
        return QVariant();
    case Qt::FontRole:
        if (column->kind() == lxui::ColumnKind::Link) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // Rows are numbered from 1; the view hides this header.
        if (role == Qt::DisplayRole) return section + 1;
        return QVariant();
    }
    lxui::GridColumn* column = columnAt(section);
    if (!column) return QVariant();
    if (role == Qt::DisplayRole) return column->header();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Check boxes are ticked through the grid's click, never by the view itself.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Only Rows or Columns ask the grid for its shown columns again. A row change, or a changed column
// list, resets the whole model. Otherwise Columns repaints the headers and every cell, and Cells
// alone repaints every cell.
void GridModel::refresh(bool rows, bool columns, bool cells) {
    if (!grid_) return;
    std::vector<lxui::GridColumn*> shown = shown_;
    if (columns || rows) shown = grid_->shownColumns(); // hide-when-empty depends on the rows
    if (rows || shown != shown_) {
        beginResetModel();
        shown_ = std::move(shown);
        rows_ = grid_->rowCount();
        endResetModel();
        return;
    }
    // std::max keeps the last section at 0 when no column is shown.
    if (columns) Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    // Skipped when the table is empty, so index() is never asked for row or column -1.
    if ((cells || columns) && rows_ > 0 && !shown_.empty())
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

// A reset makes the view drop every index. After it, data() returns empty because grid_ is null.
void GridModel::detach() {
    beginResetModel();
    grid_ = nullptr;
    shown_.clear();
    rows_ = 0;
    endResetModel();
}

// ---- the table, its delegate and its footer ----

class GridView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}

    // Columns other than check boxes and change marks use the default painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        lxui::GridColumn* column = view_->model()->columnAt(index.column());
        if (!column || (column->kind() != lxui::ColumnKind::CheckBox &&
                        column->kind() != lxui::ColumnKind::ImageIndex)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // Check boxes and change marks are drawn centred in the cell.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Without these features and the text, the base drawing paints only the background,
        // selection and focus, not a left-aligned indicator or icon.
        opt.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration);
        opt.text.clear();
        opt.icon = QIcon();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (column->kind() == lxui::ColumnKind::CheckBox) {
            QStyleOptionViewItem check = option;
            const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, opt.widget);
            const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, opt.widget);
            // If the style reports no indicator size, a 13 by 13 box is used.
            check.rect = QRect(0, 0, w > 0 ? w : 13, h > 0 ? h : 13);
            check.rect.moveCenter(option.rect.center());
            // The tick is always drawn as enabled. Only the model's check state picks on or off.
            check.state = QStyle::State_Enabled;
            check.state |=
                index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);
        } else {
            // The delegate reads back the pixmap that data() gave for DecorationRole; an empty
            // value draws nothing.
            const QPixmap mark = index.data(Qt::DecorationRole).value<QPixmap>();
            if (!mark.isNull()) {
                QRect target(QPoint(0, 0), mark.size());
                target.moveCenter(option.rect.center());
                painter->drawPixmap(target, mark);
            }
        }
    }

private:
    GridView* view_;
};

class GridView::Table : public QTableView {
public:
    explicit Table(GridView* view) : QTableView(view), view_(view) { setMouseTracking(true); }

protected:
    // The base handler runs first, so Qt's current index is set before the grid acts. Ctrl wins
    // over Shift when both are held.
    void mousePressEvent(QMouseEvent* event) override {
        QTableView::mousePressEvent(event);
        if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
        const QModelIndex index = indexAt(event->position().toPoint());
        lxui::Grid* grid = view_->grid();
        if (!grid || !index.isValid()) return;
        lxui::Grid::SelectMode mode = lxui::Grid::SelectMode::Single;
        if (event->modifiers() & Qt::ControlModifier)
            mode = lxui::Grid::SelectMode::Toggle;
        else if (event->modifiers() & Qt::ShiftModifier)
            mode = lxui::Grid::SelectMode::Range;
        lxui::GridColumn* column = view_->model()->columnAt(index.column());
        if (event->button() == Qt::RightButton) {
            // A right click only moves the selection to the row under the pointer.
            if (!grid->rowSelected(index.row())) grid->setSelectedRow(index.row());
        } else {
            // A section without a column is passed as column -1.
            grid->userClickCell(column ? column->index() : -1, index.row(), mode);
        }
        // Flushing at once shows the grid's reaction to the click without waiting for the queued
        // flush.
        view_->flush();
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QTableView::mouseDoubleClickEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        lxui::Grid* grid = view_->grid();
        if (!grid || !index.isValid() || event->button() != Qt::LeftButton) return;
        lxui::GridColumn* column = view_->model()->columnAt(index.column());
        grid->userDblClickCell(column ? column->index() : -1, index.row());
        view_->flush();
    }

    // The hand cursor appears only over Link cells that have text.
    void mouseMoveEvent(QMouseEvent* event) override {
        QTableView::mouseMoveEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        lxui::GridColumn* column = view_->model()->columnAt(index.column());
        const bool overLink = column && column->kind() == lxui::ColumnKind::Link &&
                              !index.data(Qt::DisplayRole).toString().isEmpty();
        if (overLink)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    }

    // Comparing the current row before and after lets only real row moves reach the grid, so Left
    // and Right keys select nothing.
    void keyPressEvent(QKeyEvent* event) override {
        const int before = currentIndex().row();
        QTableView::keyPressEvent(event);
        lxui::Grid* grid = view_->grid();
        const int after = currentIndex().row();
        if (!grid || after == before || after < 0) return;
        // Moving with the keys selects the row the cursor moved to (no click events run).
        grid->userSelectRow(after, (event->modifiers() & Qt::ShiftModifier) ? lxui::Grid::SelectMode::Range
                                                                            : lxui::Grid::SelectMode::Single);
        view_->flush();
    }

private:
    GridView* view_;
};

class GridView::Footer : public QWidget {
public:
    explicit Footer(GridView* view) : QWidget(view), view_(view) {
        // Eight pixels over the font height, the same as the table's row height.
        setFixedHeight(fontMetrics().height() + 8);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());
        QTableView* table = view_->table();
        QHeaderView* header = table->horizontalHeader();
        const int offset = table->viewport()->geometry().left();
        p.setPen(palette().color(QPalette::ButtonText));
        const int sections = view_->model()->columnCount();
        // Maps a section to footer coordinates: the viewport offset plus the section's scrolled
        // position keeps footer cells under their columns.
        auto cellOf = [&](int section) {
            return QRect(offset + header->sectionViewportPosition(section), 0, header->sectionSize(section),
                         height());
        };
        for (int section = 0; section < sections; ++section) {
            const QString text = view_->footerTextAt(section);
            if (text.isEmpty()) continue;
            lxui::GridColumn* column = view_->model()->columnAt(section);
            const bool right = column && column->footerKind() == lxui::FooterKind::Sum;
            // A text wider than its column runs into the neighbours that have no footer text.
            QRect cell = cellOf(section);
            const int needed = fontMetrics().horizontalAdvance(text) + 8;
            // Sum texts are right aligned and grow leftwards, others grow rightwards. For example,
            // a Sum at section 3 takes in sections 2, then 1, while they have no text and it is
            // still too narrow.
            for (int next = right ? section - 1 : section + 1;
                 cell.width() < needed && next >= 0 && next < sections && view_->footerTextAt(next).isEmpty();
                 next += right ? -1 : 1) {
                cell = cell.united(cellOf(next));
            }
            // A left-aligned text in the last column may use the rest of the footer's width.
            if (cell.width() < needed && !right && section == sections - 1) cell.setRight(width());
            const QRect inner = cell.adjusted(4, 0, -4, 0);
            // Still too narrow: the figure matters more than its caption.
            QString shown = text;
            // If the caption is "Total " and the text is "Total 1200", only "1200" is drawn;
            // whatever still does not fit is elided.
            if (fontMetrics().horizontalAdvance(shown) > inner.width() && column &&
                !column->footerCaption().isEmpty() && shown.startsWith(column->footerCaption()))
                shown = shown.mid(column->footerCaption().size());
            const Qt::Alignment alignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            p.drawText(inner, static_cast<int>(alignment),
                       fontMetrics().elidedText(shown, Qt::ElideRight, inner.width()));
        }
    }

private:
    GridView* view_;
};

// ---- GridView ----

GridView::GridView(lxui::Grid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    model_ = new GridModel(grid, this);
    table_ = new Table(this);
    table_->setModel(model_);
    table_->setItemDelegate(new Delegate(this));
    table_->setSelectionMode(QAbstractItemView::NoSelection); // the grid decides what is selected
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height from the font; the resize mode above keeps rows from changing it.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSortIndicatorShown(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    footer_ = new Footer(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table_);
    layout->addWidget(footer_);
    setFocusProxy(table_);

    // A header click sorts through the grid instead of through Qt's own sorting.
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, &GridView::headerClicked);
    // A width the person dragged is written to the column. applyingWidths_ stops the view's own
    // resizes from being written back, and makes notify ignore the Columns change this write
    // causes.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                footer_->update();
                if (applyingWidths_ || !grid_) return;
                if (lxui::GridColumn* column = model_->columnAt(section); column && column->width() != size) {
                    applyingWidths_ = true;
                    column->setWidth(size);
                    applyingWidths_ = false;
                }
            });
    // Scrolling moves the sections, so the footer must follow.
    connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    // A reset recreates the header sections, so widths and the sort indicator must be applied
    // again.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { applyColumns(); });
    applyColumns();
    syncSelection();
}

GridView::~GridView() = default;

bool GridView::footerShown() const {
    return grid_ && grid_->showFooter;
}

// An empty text means the footer cell is free, and a neighbour's text may run into it in the
// footer's painting.
QString GridView::footerTextAt(int section) const {
    lxui::GridColumn* column = model_->columnAt(section);
    if (!footerShown() || !column || column->footerKind() == lxui::FooterKind::None) return QString();
    return grid_->footerText(column);
}

// Copies the grid's widths to the header while applyingWidths_ is set, so sectionResized does not
// write them back.
void GridView::applyColumns() {
    if (!grid_) return;
    applyingWidths_ = true;
    QHeaderView* header = table_->horizontalHeader();
    for (int section = 0; section < model_->columnCount(); ++section)
        if (lxui::GridColumn* column = model_->columnAt(section);
            header->sectionSize(section) != column->width())
            header->resizeSection(section, column->width());
    // The indicator is hidden when nothing is sorted or the sorted column is not shown.
    const lxui::GridColumn* sorted = grid_->sortedColumn();
    const int sortSection = sorted ? model_->sectionOf(sorted) : -1;
    header->setSortIndicatorShown(sortSection >= 0);
    if (sortSection >= 0)
        header->setSortIndicator(sortSection,
                                 grid_->sortedAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    applyingWidths_ = false;
    footer_->setVisible(grid_->showFooter);
    footer_->update();
}

// Clicking the sorted column reverses its order; any other column sorts ascending.
void GridView::headerClicked(int section) {
    lxui::GridColumn* column = model_->columnAt(section);
    if (!grid_ || !column) return;
    grid_->sortByColumn(column, column == grid_->sortedColumn() ? !grid_->sortedAscending() : true);
    flush();
}

// Changes are only recorded here; one queued flush applies everything reported before it runs.
void GridView::notify(lxui::Change what) {
    if (!grid_) return;
    switch (what) {
    case lxui::Change::Rows:
        rowsDirty_ = true;
        break;
    case lxui::Change::Columns:
        columnsDirty_ = true;
        break;
    case lxui::Change::Cells:
        cellsDirty_ = true;
        break;
    case lxui::Change::Selection:
        selectionDirty_ = true;
        break;
    case lxui::Change::Footer:
        if (flushing_) return; // asking for the footer texts recalculates them
        footerDirty_ = true;
        break;
    default:
        return;
    }
    // applyingWidths_ is set only while widths are applied or written back, so this Columns change
    // describes widths the header already has.
    if (applyingWidths_ && what == lxui::Change::Columns) {
        // The person resized a column: the view already shows it.
        columnsDirty_ = false;
        return;
    }
    // pending_ makes sure only one flush is queued at a time.
    if (!pending_) {
        pending_ = true;
        QMetaObject::invokeMethod(this, &GridView::flush, Qt::QueuedConnection);
    }
}

void GridView::flush() {
    pending_ = false;
    // flushing_ stops a flush from starting inside another when a grid call made during a flush
    // leads back here.
    if (!grid_ || flushing_) return;
    flushing_ = true;
    // The flags are read and cleared before the work. pending_ is already false, so a change
    // reported during refresh queues a new flush and is not lost.
    const bool rows = rowsDirty_, columns = columnsDirty_, cells = cellsDirty_;
    // Rows changing shifts row indices, so the selection is always copied again.
    const bool selection = selectionDirty_ || rows;
    rowsDirty_ = columnsDirty_ = cellsDirty_ = selectionDirty_ = false;
    if (rows || columns || cells) model_->refresh(rows, columns, cells);
    if (columns) applyColumns();
    if (selection) syncSelection();
    // Any change that can move or change footer texts repaints the footer and shows or hides it
    // again.
    if (rows || cells || footerDirty_ || columns) {
        footerDirty_ = false;
        footer_->setVisible(grid_->showFooter);
        footer_->update();
    }
    flushing_ = false;
}

// Copies the grid's selection into the view's selection model in runs. For example, with rows {1,
// 2, 4} selected out of 6, the ranges are rows 1 to 2 and row 4 alone.
void GridView::syncSelection() {
    if (!grid_) return;
    QItemSelectionModel* selection = table_->selectionModel();
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    QItemSelection ranges;
    if (columns > 0) {
        auto addRange = [&](int first, int last) {
            ranges.select(model_->index(first, 0), model_->index(last, columns - 1));
        };
        if (grid_->multiSelect) {
            int start = -1;
            for (int row = 0; row < rows; ++row) {
                const bool selected = grid_->rowSelected(row);
                if (selected && start < 0) start = row;
                if (!selected && start >= 0) {
                    addRange(start, row - 1);
                    start = -1;
                }
            }
            if (start >= 0) addRange(start, rows - 1);
        } else if (grid_->selectedRow() >= 0 && grid_->selectedRow() < rows) {
            addRange(grid_->selectedRow(), grid_->selectedRow());
        }
    }
    // ClearAndSelect replaces the old selection; empty ranges clear it.
    selection->select(ranges, QItemSelectionModel::ClearAndSelect);
    const int current = grid_->selectedRow();
    if (current >= 0 && current < rows && columns > 0) {
        // Keeps the current column, clamped to the columns now shown. For example, column 5
        // becomes 2 when only 3 columns remain.
        const int column = std::max(0, table_->currentIndex().column());
        const QModelIndex index = model_->index(current, std::min(column, columns - 1));
        // NoUpdate moves the current index without changing the selection just set; scrollTo keeps
        // the row in view.
        if (table_->currentIndex() != index) selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        table_->scrollTo(index);
    }
}

// grid_ is cleared first, so notify, flush and the other handlers do nothing from now on; then the
// model is emptied.
void GridView::detach() {
    grid_ = nullptr;
    model_->detach();
    footer_->hide();
}

} // namespace lxqt
