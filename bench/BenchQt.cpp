// Qt benchmarks: drawing the "585001" form offscreen through LxQtUi and scrolling its grid of
// lxsandbox's benchmark account, each against plain Qt doing the same in the same run.

#include "BenchSupport.h"

#include <LxQtGrid.h>
#include <LxQtRenderer.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace lxbench;

namespace {

// Every offscreen picture is taken at this size, so both sides of each comparison draw the same
// number of pixels.
const QSize kFormSize(1200, 800);

// Shows a widget offscreen, lets the event loop lay it out and takes its picture.
void drawOffscreen(QWidget* widget) {
    // The size and the offscreen attribute are set before show(), so the widget is laid out once,
    // at its final size, without ever reaching the screen.
    widget->resize(kFormSize);
    widget->setAttribute(Qt::WA_DontShowOnScreen, true);
    widget->show();
    // Lets the pending show and layout events run, so grab() paints widgets that already have
    // their geometry.
    QCoreApplication::processEvents();
    // The grabbed pixmap goes to DoNotOptimize so the paint work cannot be discarded.
    benchmark::DoNotOptimize(widget->grab());
}

// The same widgets as the form, written by hand in plain Qt.
QWidget* handWrittenForm(const lxui::Form& form) {
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Maps each form component to the Qt widget built for it, so a later child can find its parent
    // widget.
    std::map<const lxui::Component*, QWidget*> widgets;
    // Maps each tab page to its horizontal row layout; only pages are entered here.
    std::map<const QWidget*, QBoxLayout*> pageRows;
    // Returns the row layout of a tab page, or the root's vertical layout for any other host.
    auto boxOf = [&](QWidget* host) -> QBoxLayout* {
        auto it = pageRows.find(host);
        return it == pageRows.end() ? static_cast<QBoxLayout*>(layout) : it->second;
    };
    for (const auto& owned : form.components()) {
        const lxui::Component* c = owned.get();
        auto* control = dynamic_cast<const lxui::Control*>(c);
        // Toolbars are handled before the Control check and always go into the root's vertical
        // layout, in the order the form lists them.
        if (auto* bar = dynamic_cast<const lxui::Toolbar*>(c)) {
            auto* toolbar = new QToolBar(root);
            toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            // Icons are loaded once, as a hand-written program would.
            static const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
            for (const lxui::ToolbarItem* item : bar->items())
                if (item->visible()) toolbar->addAction(icon, item->caption());
            layout->addWidget(toolbar);
            continue;
        }
        // Components that are neither a toolbar nor a Control get no widget.
        if (!control) continue;
        QWidget* parent = root;
        // A control whose parent has no widget in the map (for example a parent listed after it)
        // falls back to the root.
        if (auto it = widgets.find(control->parent()); it != widgets.end()) parent = it->second;
        QWidget* w = nullptr;
        if (auto* grid = dynamic_cast<const lxui::Grid*>(c)) {
            auto* table = new QTableView(parent);
            // The model has zero rows, so the drawn table shows only headers and empty space, with
            // one column per shown grid column.
            auto* model = new QStandardItemModel(0, static_cast<int>(grid->shownColumns().size()), table);
            QStringList headers;
            for (const lxui::GridColumn* column : grid->shownColumns())
                headers << column->header();
            model->setHorizontalHeaderLabels(headers);
            table->setModel(model);
            // The widths the form gives its columns: the same picture, scroll bar included.
            int section = 0;
            for (const lxui::GridColumn* column : grid->shownColumns())
                table->setColumnWidth(section++, column->width());
            table->verticalHeader()->setVisible(false);
            table->setAlternatingRowColors(true);
            w = table;
            // Stretch factor 1 lets the table take the space left after fixed-size siblings in the
            // same layout.
            boxOf(parent)->addWidget(table, 1);
        } else if (dynamic_cast<const lxui::PageControl*>(c)) {
            // Pages as tabs, each laying out its grid and side panel in a row, as the form shows them.
            auto* tabs = new QTabWidget(parent);
            w = tabs;
            boxOf(parent)->addWidget(tabs, 1);
        } else if (auto* sheet = dynamic_cast<const lxui::TabSheet*>(c)) {
            auto* page = new QWidget;
            auto* row = new QHBoxLayout(page);
            row->setContentsMargins(0, 0, 0, 0);
            // Registering the row makes boxOf send later grids, tab controls and panels hosted by
            // this page into the page's horizontal row.
            pageRows[page] = row;
            if (auto* tabs = qobject_cast<QTabWidget*>(parent)) tabs->addTab(page, sheet->caption());
            // Recorded so the sheet's children use the page as parent; continue skips the geometry
            // and visibility steps, because the tab widget manages its pages.
            widgets[c] = page;
            continue;
        } else if (dynamic_cast<const lxui::Panel*>(c)) {
            auto* frame = new QFrame(parent);
            // A panel aligned left or right keeps its form width and stretches along the row; any
            // other alignment keeps its form height instead.
            const bool side = control->align() == lxui::Align::Left || control->align() == lxui::Align::Right;
            if (side)
                frame->setFixedWidth(control->bounds().width);
            else
                frame->setFixedHeight(control->bounds().height);
            w = frame;
            boxOf(parent)->addWidget(frame);
        } else if (auto* label = dynamic_cast<const lxui::Label*>(c)) {
            w = new QLabel(label->caption(), parent);
        } else if (dynamic_cast<const lxui::ButtonEdit*>(c)) {
            auto* edit = new QLineEdit(parent);
            // The button is a child of the edit without a layout, drawn inside the edit's area.
            auto* button = new QToolButton(edit);
            button->setText(QStringLiteral("…"));
            w = edit;
        } else if (dynamic_cast<const lxui::Edit*>(c)) {
            w = new QLineEdit(parent);
        } else if (dynamic_cast<const lxui::DateEdit*>(c)) {
            auto* date = new QDateEdit(parent);
            date->setCalendarPopup(true);
            w = date;
        } else if (auto* button = dynamic_cast<const lxui::Button*>(c)) {
            w = new QPushButton(button->caption(), parent);
        } else if (auto* check = dynamic_cast<const lxui::CheckBox*>(c)) {
            w = new QCheckBox(check->caption(), parent);
        } else if (auto* combo = dynamic_cast<const lxui::ComboBox*>(c)) {
            auto* box = new QComboBox(parent);
            for (const auto& item : combo->items())
                box->addItem(item.text);
            w = box;
        } else {
            w = new QWidget(parent);
        }
        // Only widgets with a non-root parent get the form's bounds; direct children of the root
        // are placed by its vertical layout.
        if (parent != root || !dynamic_cast<QTableView*>(w)) {
            const lxui::Rect& r = control->bounds();
            if (parent != root) w->setGeometry(r.left, r.top, r.width, r.height);
        }
        // Visibility is applied last, after the widget has its parent and geometry.
        w->setVisible(control->visible());
        widgets[c] = w;
    }
    return root;
}

// A minimal model over the same texts the grid shows.
class PlainModel : public QAbstractTableModel {
public:
    // Copies every display text out of the grid once, so data() is a plain vector lookup during
    // scrolling and no grid code runs while painting.
    PlainModel(const lxui::Grid& grid) {
        for (const lxui::GridColumn* column : grid.shownColumns()) {
            headers_ << column->header();
            // Right-aligned grid columns stay right-aligned; every other alignment becomes left,
            // both vertically centred.
            alignments_.push_back(column->alignment() == lxui::Alignment::Right
                                      ? Qt::AlignRight | Qt::AlignVCenter
                                      : Qt::AlignLeft | Qt::AlignVCenter);
        }
        const auto shown = grid.shownColumns();
        rows_ = grid.rowCount();
        // Cells are stored row-major: rowCount times the number of shown columns entries.
        cells_.reserve(static_cast<size_t>(rows_) * shown.size());
        for (int row = 0; row < rows_; ++row)
            for (const lxui::GridColumn* column : shown)
                cells_.push_back(grid.displayText(column, row));
    }
    int rowCount(const QModelIndex& = QModelIndex()) const override { return rows_; }
    int columnCount(const QModelIndex& = QModelIndex()) const override {
        return static_cast<int>(headers_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            return cells_[static_cast<size_t>(index.row()) * headers_.size() +
                          static_cast<size_t>(index.column())];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(alignments_[static_cast<size_t>(index.column())]);
        // Every other role returns an empty QVariant, so the view uses its defaults for fonts,
        // colours and the like.
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // QStringList::value yields an empty string for a section outside the list.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return headers_.value(section);
        return QVariant();
    }

private:
    QStringList headers_;
    std::vector<Qt::Alignment> alignments_;
    std::vector<QString> cells_;
    int rows_ = 0;
};

// Scrolls a table through its rows in `steps` jumps, repainting the visible rows each time.
double scrollThrough(QTableView* table, int steps) {
    QScrollBar* bar = table->verticalScrollBar();
    const double start = threadCpuMs();
    for (int i = 0; i < steps; ++i) {
        // Position i goes to maximum*i/(steps-1), so the first jump is the top and the last the
        // bottom; with maximum 99000 and 200 steps, i=100 gives 9900000/199 = 49748. The product
        // is formed in 64 bits so a large maximum cannot wrap, and steps must be at least 2 to
        // avoid dividing by zero.
        bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / (steps - 1)));
        // repaint() paints at once rather than queueing an update, so the painting cost falls
        // inside the timed span.
        table->viewport()->repaint();
    }
    return threadCpuMs() - start;
}

// Drawing the heaviest form of every package against the same widgets written by hand.
void BM_DrawForm(benchmark::State& state) {
    for (auto _ : state) {
        for (const Package& package : packages()) {
            const HeaviestForm heaviest = heaviestForm(package);
            InstantChannel channel;
            // Clears any forms left from earlier work, so only the opened form exists while it is
            // measured.
            lxui::Application::instance().destroyAllForms();
            TfrmDockModuleBase* form = openFunction(heaviest.funcCode, QString(), &package);
            // The LxQtUi renderer and the hand-written form are measured as a pair for 15 rounds,
            // with 1.5 as the goal factor and ms as the unit.
            measureGoal(
                "draw " + package.name, 15,
                [&] {
                    const double start = threadCpuMs();
                    lxqt::FormRenderer* renderer = lxqt::FormRenderer::render(*form);
                    // The renderer is flushed before drawing, so the picture is taken of a fully
                    // built widget tree.
                    renderer->flush();
                    drawOffscreen(renderer->widget());
                    // The clock stops before the delete, so tearing down the widgets is not
                    // counted; the processEvents after it runs any deletions the delete leaves
                    // queued, before the next round.
                    const double ms = threadCpuMs() - start;
                    delete renderer->widget();
                    QCoreApplication::processEvents();
                    return ms;
                },
                [&] {
                    const double start = threadCpuMs();
                    QWidget* plain = handWrittenForm(*form);
                    drawOffscreen(plain);
                    const double ms = threadCpuMs() - start;
                    delete plain;
                    QCoreApplication::processEvents();
                    return ms;
                },
                1.5, "ms");
            lxui::Application::instance().destroyAllForms();
        }
    }
}
BENCHMARK(BM_DrawForm)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollGrid(benchmark::State& state) {
    const QByteArray rowsText = qgetenv("LXBENCH_ROWS");
    // Defaults to 100000 rows; a value that is not a number reads as 0.
    const long rows = rowsText.isEmpty() ? 100000 : rowsText.toLong();
    for (auto _ : state) {
        // A fresh sandbox holding that many rows is built each iteration, and the client is logged
        // in against it before the query form is opened.
        Sandbox sandbox(rows);
        useServer(sandbox.tradePort(), sandbox.filePort());
        loginBankSide();
        lxui::Application::instance().destroyAllForms();
        TfrmDockModuleBase* form = openDetailQuery();
        runQuery(form);
        lxui::Grid* grid = listGrid(form);
        lxqt::FormRenderer* renderer = lxqt::FormRenderer::render(*form);
        renderer->flush();
        drawOffscreen(renderer->widget());
        QTableView* table = renderer->gridView(QStringLiteral("grdList"))->table();

        auto* plain = new QTableView;
        // The model lives on the stack and must outlive the plain view, which is why the view is
        // deleted before the iteration ends.
        PlainModel model(*grid);
        plain->setModel(&model);
        plain->setWordWrap(false);
        plain->setAlternatingRowColors(true);
        plain->verticalHeader()->setVisible(false);
        // A fixed row height copied from the rendered table makes both views show the same number
        // of rows per screen and the same scroll range.
        plain->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        plain->verticalHeader()->setDefaultSectionSize(table->verticalHeader()->defaultSectionSize());
        for (int col = 0; col < model.columnCount(); ++col)
            plain->setColumnWidth(col, table->columnWidth(col));
        plain->setAttribute(Qt::WA_DontShowOnScreen, true);
        // Same size, column widths and row height, so each repaint covers the same visible cells
        // in both views.
        plain->resize(table->size());
        plain->show();
        QCoreApplication::processEvents();

        // Both tables scroll in 200 jumps per round, with 1.2 as the goal factor.
        measureGoal(
            "scroll the grid", kRounds, [&] { return scrollThrough(table, 200); },
            [&] { return scrollThrough(plain, 200); }, 1.2, "ms");
        char line[200];
        // snprintf truncates the line at 199 characters if the counts make it longer.
        std::snprintf(
            line, sizeof line, "scroll the grid: %d rows, %d shown columns, 200 repaints of a %dx%d view",
            grid->rowCount(), model.columnCount(), table->viewport()->width(), table->viewport()->height());
        reportInfo(line);
        delete plain;
        delete renderer->widget();
        lxui::Application::instance().destroyAllForms();
    }
}
BENCHMARK(BM_ScrollGrid)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // An already set platform is kept; otherwise Qt draws offscreen, needing no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    quietQtMessages();
    // The QApplication must exist before any widget is created in the benchmarks.
    QApplication app(argc, argv);
    Environment environment;
    {
        Sandbox sandbox(1000);
        useServer(sandbox.tradePort(), sandbox.filePort());
        loginBankSide();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The exit status is 1 when any goal was missed.
    const int missed = printGoals();
    return missed > 0 ? 1 : 0;
}
