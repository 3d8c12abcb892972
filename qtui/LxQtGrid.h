#pragma once
// A grid control drawn as a table view over the grid itself: the model reads cells on demand
// (nothing is copied, so 100,000 rows cost the view nothing), typed delegates draw check boxes,
// change marks and links, a footer row shows the grid's footer texts, a header click sorts
// through the grid, and selection goes both ways.

#include "LxQtUi_export.h"

#include "LxGrid.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

namespace lxqt {

// The image index values of change marks in grids.
enum ChangeMark { MarkAdded = 31, MarkChanged = 32, MarkDeleted = 33 };

// Table model over a grid's shown columns. Row and column counts are what the view was last
// told; the grid is read live for every cell.
class LXQTUI_EXPORT GridModel : public QAbstractTableModel {
public:
    explicit GridModel(lxui::Grid* grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    lxui::Grid* grid() const { return grid_; }
    // The grid column shown at a model column (null when out of range).
    lxui::GridColumn* columnAt(int section) const;
    int sectionOf(const lxui::GridColumn* column) const;
    // Takes over the grid's rows and columns: a reset when the shown columns changed or the
    // rows changed, else a change of every cell.
    void refresh(bool rows, bool columns, bool cells);
    // The grid is going away: forget it.
    void detach();

private:
    lxui::Grid* grid_;
    std::vector<lxui::GridColumn*> shown_;
    int rows_ = 0;
};

class LXQTUI_EXPORT GridView : public QWidget {
public:
    explicit GridView(lxui::Grid* grid, QWidget* parent = nullptr);
    ~GridView() override;

    QTableView* table() const { return table_; }
    GridModel* model() const { return model_; }
    lxui::Grid* grid() const { return grid_; }
    // The footer text drawn under a model column (empty without a footer).
    QString footerTextAt(int section) const;
    bool footerShown() const;

    // Told by the renderer what changed in the grid; the update is applied on the next turn of
    // the event loop (or by flush), so a loop that fills or selects row by row costs one update.
    void notify(lxui::Change what);
    void flush();
    void detach();

private:
    class Table;
    class Footer;
    class Delegate;
    void applyColumns();
    void syncSelection();
    void headerClicked(int section);

    lxui::Grid* grid_;
    GridModel* model_;
    QTableView* table_;
    Footer* footer_;
    bool pending_ = false;
    bool rowsDirty_ = false;
    bool columnsDirty_ = false;
    bool cellsDirty_ = false;
    bool selectionDirty_ = false;
    bool footerDirty_ = false;
    bool flushing_ = false;
    bool applyingWidths_ = false;
};

} // namespace lxqt
