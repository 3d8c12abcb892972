/*
 * The main window of a session: a function tree, a tab widget whose first tab is the to-do list,
 * tabs for docked forms, and a status bar refreshed every two seconds. Its data comes from
 * lxfw::Session (the function list and the to-do query); showSession fills the tree, the to-do
 * table and the status. Functions and to-do rows open through PackageRegistry::open, a to-do row
 * after its trade detail is loaded and passed as CallerData. dockForm renders each form into a
 * scrolling tab and records it in docked_ with the form's life token, so forms that are gone are
 * skipped. Closing a tab, closing all, logging out and closing the window all pass through
 * closeTab, where a form's close rules can refuse.
 */
#include "LxShellMainWindow.h"
#include "LxShellSystem.h"

#include <LxBaseForms.h>
#include <LxHttpChannel.h>
#include <LxQtRenderer.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace lxshell {

namespace {

enum ItemRole { CodeRole = Qt::UserRole + 1, TodoRowRole };

// The package's display name from the login's function list, else the shell's own.
QString packageTitle(const lxfw::FunctionInfo& function) {
    return function.packageName.isEmpty() ? packageDisplayName(function.package) : function.packageName;
}

// yyyyMMdd becomes yyyy-MM-dd; text that is not a valid date, empty included, is shown unchanged.
QString formatDate(const QString& yyyymmdd) {
    const QDate date = QDate::fromString(yyyymmdd, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : yyyymmdd;
}

// The to-do table: Enter opens the current row like a double click.
class TodoTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    std::function<void(int)> onOpen;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Enter is taken only with a current row and a handler set; any other key, or Enter
        // without them, gets the default handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0 &&
            onOpen) {
            onOpen(currentRow());
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

} // namespace

MainWindow::MainWindow(PackageRegistry& packages, lxfw::HttpTradeChannel* channel, QWidget* parent)
    : QMainWindow(parent), packages_(packages), channel_(channel) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(lxui::Application::instance().title.isEmpty() ? QApplication::applicationDisplayName()
                                                                 : lxui::Application::instance().title);

    auto* splitter = new QSplitter(this);
    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName(QStringLiteral("tvFunctions"));
    tree_->setHeaderLabel(QStringLiteral("功能菜单"));
    tree_->setMinimumWidth(200);
    // Group items carry no code, so activating one opens nothing.
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString code = item->data(0, CodeRole).toString();
        if (!code.isEmpty()) openFunction(code);
    });

    tabs_ = new QTabWidget(splitter);
    tabs_->setObjectName(QStringLiteral("pgcForms"));
    tabs_->setDocumentMode(true);
    tabs_->setTabsClosable(true);
    tabs_->setMovable(true);
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int index) { closeTab(index); });

    todoPage_ = new QWidget;
    todoPage_->setObjectName(QStringLiteral("tbsTodo"));
    auto* todoLayout = new QVBoxLayout(todoPage_);
    todoLayout->setContentsMargins(0, 0, 0, 0);
    todoLayout->setSpacing(0);
    auto* todoBar = new QToolBar(todoPage_);
    todoBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* refresh =
        todoBar->addAction(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("刷新"));
    refresh->setObjectName(QStringLiteral("actRefreshTodo"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // With this context F5, like Ctrl+B below, acts only while focus is inside the to-do page.
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // true: a failed refresh from the toolbar or menu shows an error box.
    connect(refresh, &QAction::triggered, this, [this] { reloadTodo(true); });
    QAction* open =
        todoBar->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("处理"));
    open->setObjectName(QStringLiteral("actOpenTodo"));
    connect(open, &QAction::triggered, this, [this] {
        if (todo_->currentRow() >= 0) openTodoRow(todo_->currentRow());
    });
    QAction* selectFunction = todoBar->addAction(QStringLiteral("全选"));
    selectFunction->setObjectName(QStringLiteral("actSelectFunction"));
    selectFunction->setToolTip(QStringLiteral("选中与当前行同一功能的全部待办事项"));
    connect(selectFunction, &QAction::triggered, this, [this] { selectTodoFunction(); });
    QAction* bulk =
        todoBar->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("批量处理"));
    bulk->setObjectName(QStringLiteral("actBulkReview"));
    bulk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    bulk->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(bulk, &QAction::triggered, this, [this] { bulkReview(); });
    todoBar->addSeparator();
    todoBar->addWidget(new QLabel(QStringLiteral(" 交易名称: "), todoBar));
    todoFilter_ = new QLineEdit(todoBar);
    todoFilter_->setObjectName(QStringLiteral("edtTodoFilter"));
    todoFilter_->setPlaceholderText(QStringLiteral("输入交易名称筛选"));
    todoFilter_->setClearButtonEnabled(true);
    todoFilter_->setMaximumWidth(220);
    connect(todoFilter_, &QLineEdit::textChanged, this, [this] { applyTodoFilter(); });
    todoBar->addWidget(todoFilter_);
    todoLayout->addWidget(todoBar);
    auto* table = new TodoTable(todoPage_);
    todo_ = table;
    todo_->setObjectName(QStringLiteral("grdTodo"));
    todo_->setColumnCount(6);
    todo_->setHorizontalHeaderLabels({QStringLiteral("交易名称"), QStringLiteral("流水号"),
                                      QStringLiteral("制单人"), QStringLiteral("状态"),
                                      QStringLiteral("录入日期"), QStringLiteral("滞留天数")});
    todo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    todo_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several trades are chosen with Ctrl and Shift for a bulk review.
    todo_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    todo_->setAlternatingRowColors(true);
    todo_->verticalHeader()->setVisible(false);
    todo_->horizontalHeader()->setStretchLastSection(false);
    todo_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    todo_->setColumnWidth(1, 160);
    todo_->setColumnWidth(2, 150);
    todo_->setColumnWidth(3, 90);
    todo_->setColumnWidth(4, 100);
    todo_->setColumnWidth(5, 80);
    // Server order (oldest first) until the person clicks a header, e.g. 滞留天数.
    todo_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    todo_->horizontalHeader()->setSortIndicatorShown(true);
    todo_->horizontalHeader()->setSectionsClickable(true);
    // Enter and a double click both lead to openTodoRow with the table row.
    table->onOpen = [this](int row) { openTodoRow(row); };
    connect(todo_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openTodoRow(row); });
    todoLayout->addWidget(todo_);
    tabs_->addTab(todoPage_, QStringLiteral("待办事项"));
    // The to-do list stays: no close button on its tab.
    tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    tabs_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);

    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 900});
    setCentralWidget(splitter);

    QMenu* system = menuBar()->addMenu(QStringLiteral("系统(&S)"));
    QAction* refreshMenu = system->addAction(QStringLiteral("刷新待办事项"));
    connect(refreshMenu, &QAction::triggered, this, [this] { reloadTodo(true); });
    QAction* closeAll = system->addAction(QStringLiteral("关闭全部窗口"));
    connect(closeAll, &QAction::triggered, this, [this] { closeAllForms(); });
    system->addSeparator();
    QAction* password = system->addAction(QStringLiteral("修改密码(&P)..."));
    password->setObjectName(QStringLiteral("actChangePassword"));
    connect(password, &QAction::triggered, this, [this] {
        ChangePasswordDialog dialog(this);
        dialog.exec();
    });
    QAction* logoutAction = system->addAction(QStringLiteral("注销(&L)"));
    logoutAction->setObjectName(QStringLiteral("actLogout"));
    connect(logoutAction, &QAction::triggered, this, [this] { logout(); });
    system->addSeparator();
    QAction* about = system->addAction(QStringLiteral("关于(&A)..."));
    about->setObjectName(QStringLiteral("actAbout"));
    connect(about, &QAction::triggered, this, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });
    // Quitting runs each form's own closing question (only a form with unsent changes asks).
    QAction* quit = system->addAction(QStringLiteral("退出(&X)"));
    quit->setObjectName(QStringLiteral("actQuit"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    userLabel_ = new QLabel(this);
    corpLabel_ = new QLabel(this);
    dateLabel_ = new QLabel(this);
    serverLabel_ = new QLabel(this);
    securityLabel_ = new QLabel(this);
    securityLabel_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    // The security warning sits first, ahead of user, corporation, date and server.
    for (QLabel* label : {securityLabel_, userLabel_, corpLabel_, dateLabel_, serverLabel_})
        statusBar()->addPermanentWidget(label);
    statusTimer_ = new QTimer(this);
    connect(statusTimer_, &QTimer::timeout, this, &MainWindow::updateStatus);
    statusTimer_->start(2000);
    resize(1200, 780);
}

MainWindow::~MainWindow() {
    // The tabs' widgets go with the window; each renderer then lets go of its form.
    if (lxfw::Services::host == this) lxfw::Services::host = nullptr;
}

void MainWindow::showSession() {
    buildFunctionTree();
    fillTodo();
    updateStatus();
}

// ---- function tree ----

void MainWindow::buildFunctionTree() {
    tree_->clear();
    const auto& functions = lxfw::Session::instance().functions;
    // Groups are keyed by package name; the first function of a package creates its bold group,
    // titled through packageTitle from that function.
    std::map<QString, QTreeWidgetItem*> groups;
    for (const auto& function : functions) {
        // Functions that are not menu entries, or that no package serves, get no tree item.
        if (!isMenuFunction(function, functions)) continue;
        const Package* package = packages_.packageFor(function.code);
        if (!package) continue;
        QTreeWidgetItem*& group = groups[package->name];
        if (!group) {
            group = new QTreeWidgetItem(tree_, {packageTitle(function)});
            QFont font = group->font(0);
            font.setBold(true);
            group->setFont(0, font);
            // Groups are enabled but not selectable.
            group->setFlags(Qt::ItemIsEnabled);
            group->setToolTip(0, package->name);
        }
        auto* item = new QTreeWidgetItem(group, {function.name});
        item->setData(0, CodeRole, function.code);
        item->setToolTip(0, QStringLiteral("%1 %2").arg(function.code, function.name));
    }
    tree_->expandAll();
}

int MainWindow::openFunction(const QString& funcCode) {
    TModuleInfo info;
    info.FuncCode = funcCode;
    info.FuncName = LxGetModuleName(funcCode);
    return packages_.open(info);
}

// ---- to-do list ----

void MainWindow::fillTodo() {
    const TLxStrQuery& rows = lxfw::Session::instance().todo;
    // Rows are placed unsorted, then sorted as the person last chose (days waiting sort by number).
    todo_->setSortingEnabled(false);
    todo_->clearContents();
    todo_->setRowCount(rows.RowCount());
    auto field = [&rows](const char* name, int row) {
        return rows.GetFieldValue(QString::fromLatin1(name), row);
    };
    // Query rows are 1-based, table rows 0-based, hence row - 1 below.
    for (int row = 1; row <= rows.RowCount(); ++row) {
        const QString maker =
            field("maker_name", row).isEmpty()
                ? field("maker", row)
                : QStringLiteral("%1 %2").arg(field("maker", row), field("maker_name", row));
        const QStringList cells = {field("tr_name", row),
                                   field("serial_no", row),
                                   maker,
                                   LxGetTradeStatName(field("jnl_stat", row)),
                                   formatDate(field("entry_date", row)),
                                   field("days_pending", row)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem;
            if (column == 5) {
                // Stored as a number so sorting is numeric, 9 before 10 rather than after it as
                // text would sort.
                item->setData(Qt::DisplayRole, cells[column].toInt());
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else {
                item->setText(cells[column]);
            }
            // The first column's tooltip holds func_code, which selectTodoFunction compares.
            item->setToolTip(column == 0 ? field("func_code", row) : cells[column]);
            if (column == 0) item->setData(TodoRowRole, row - 1); // the row of the to-do list it shows
            todo_->setItem(row - 1, column, item);
        }
    }
    todo_->setSortingEnabled(true);
    // The filter is applied again because the refill made every row visible.
    applyTodoFilter();
    // The tab shows the count, e.g. "待办事项 (3)", and the plain title when the list is empty.
    tabs_->setTabText(tabs_->indexOf(todoPage_), rows.RowCount() > 0
                                                     ? QStringLiteral("待办事项 (%1)").arg(rows.RowCount())
                                                     : QStringLiteral("待办事项"));
}

void MainWindow::applyTodoFilter() {
    const QString wanted = todoFilter_->text().trimmed();
    for (int row = 0; row < todo_->rowCount(); ++row) {
        const QTableWidgetItem* name = todo_->item(row, 0);
        // A row is hidden when the filter is not empty and its trade name does not contain it,
        // ignoring case; an empty filter shows every row.
        todo_->setRowHidden(row, !wanted.isEmpty() &&
                                     !(name && name->text().contains(wanted, Qt::CaseInsensitive)));
    }
}

bool MainWindow::reloadTodo(bool showErrors) {
    QString text;
    QString detail;
    TLxStrQuery rows;
    if (lxfw::LxLoadTodoList(rows, text, detail) < 0) {
        if (showErrors)
            LxMessageError(text, detail);
        else
            statusBar()->showMessage(QStringLiteral("刷新待办事项失败：%1").arg(text), 10000);
        return false;
    }
    // The session list is replaced only on success, so a failed refresh keeps the table as it was.
    lxfw::Session::instance().todo = rows;
    fillTodo();
    updateStatus();
    return true;
}

int MainWindow::openTodoRow(int tableRow) {
    const TLxStrQuery& rows = lxfw::Session::instance().todo;
    const QTableWidgetItem* item = todo_->item(tableRow, 0);
    const int row = item ? item->data(TodoRowRole).toInt() : -1;
    // A missing item or a row outside the query returns 0 and opens nothing.
    if (row < 0 || row >= rows.RowCount()) return 0;
    return openTrade(lxfw::todoTrade(rows, row + 1));
}

int MainWindow::openTrade(TTradeSerialInfo trade) {
    const QString funcCode = trade.FuncCode;
    QString text;
    QString detail;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The detail load may change the trade, FuncCode included; the code held before the load is
    // preferred when it is not empty.
    const int loaded = lxfw::LxLoadTradeDetail(trade, text, detail);
    QApplication::restoreOverrideCursor();
    if (loaded < 0) {
        LxMessageError(text, detail);
        return -1;
    }
    trades_.push_back(trade);
    TModuleInfo info;
    info.FuncCode = funcCode.isEmpty() ? trade.FuncCode : funcCode;
    info.FuncName = LxGetModuleName(info.FuncCode);
    // The form gets a pointer to the copy kept in trades_, not to the by-value parameter that ends
    // with this call.
    info.CallerData = &trades_.back();
    return packages_.open(info);
}

int MainWindow::selectTodoFunction() {
    // With no current row the item is null and nothing changes.
    const QTableWidgetItem* current = todo_->item(todo_->currentRow(), 0);
    if (!current) return 0;
    const QString funcCode = current->toolTip();
    todo_->clearSelection();
    int selected = 0;
    for (int row = 0; row < todo_->rowCount(); ++row) {
        const QTableWidgetItem* item = todo_->item(row, 0);
        // Hidden rows are skipped, so only trades the filter shows get selected; the match is on
        // the function code kept in the tooltip.
        if (todo_->isRowHidden(row) || !item || item->toolTip() != funcCode) continue;
        todo_->selectionModel()->select(todo_->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ++selected;
    }
    return selected;
}

BulkReviewWindow* MainWindow::bulkReview() {
    const TLxStrQuery& rows = lxfw::Session::instance().todo;
    std::vector<TTradeSerialInfo> trades;
    std::vector<int> days;
    std::vector<int> tableRows;
    for (const QModelIndex& index : todo_->selectionModel()->selectedRows())
        if (!todo_->isRowHidden(index.row())) tableRows.push_back(index.row());
    std::sort(tableRows.begin(), tableRows.end()); // in the order the list shows them
    for (int tableRow : tableRows) {
        const QTableWidgetItem* item = todo_->item(tableRow, 0);
        const int row = item ? item->data(TodoRowRole).toInt() : -1;
        // Rows that no longer map into the query are skipped, keeping trades and days in step.
        if (row < 0 || row >= rows.RowCount()) continue;
        trades.push_back(lxfw::todoTrade(rows, row + 1));
        days.push_back(rows.GetFieldValue(QStringLiteral("days_pending"), row + 1).toInt());
    }
    // A non-empty text is the reason the selection cannot be reviewed together; it is shown and no
    // window opens.
    if (const QString why = lxfw::TLxBulkReview::checkSelection(trades); !why.isEmpty()) {
        LxMessageInformation(why);
        return nullptr;
    }
    // Any earlier bulk window is closed first, so one is open at a time; WA_DeleteOnClose then
    // deletes the window when closed.
    if (bulk_) bulk_->close();
    bulk_ = new BulkReviewWindow([this](const TTradeSerialInfo& trade) { return openTrade(trade); }, this);
    bulk_->setAttribute(Qt::WA_DeleteOnClose);
    // Shown before load so the progress bar is visible while the trades are verified.
    bulk_->show();
    bulk_->load(trades, days, [this](const QString& funcCode) { return packages_.summaryFields(funcCode); });
    return bulk_;
}

// ---- docked forms ----

QString MainWindow::tabTextOf(lxui::Form& form) const {
    // A docked module prefers its dock caption, then its function name; a module its function
    // name; any form its caption, else its name.
    if (auto* dock = dynamic_cast<TfrmDockModuleBase*>(&form)) {
        if (!dock->DockSiteCaption().isEmpty()) return dock->DockSiteCaption();
        if (!dock->FuncName().isEmpty()) return dock->FuncName();
    } else if (auto* module = dynamic_cast<TfrmModuleBase*>(&form); module && !module->FuncName().isEmpty()) {
        return module->FuncName();
    }
    return form.caption().isEmpty() ? form.name() : form.caption();
}

MainWindow::Docked* MainWindow::dockedOf(const lxui::Form* form) {
    // Entries whose form has expired are treated as absent.
    for (Docked& entry : docked_)
        if (entry.form == form && !entry.token.expired()) return &entry;
    return nullptr;
}

void MainWindow::dockForm(lxui::Form& form) {
    Docked* entry = dockedOf(&form);
    // A new renderer and tab are made when the form has no live entry or its renderer or widget is
    // gone; dead entries are removed first.
    if (!entry || !entry->renderer || !entry->widget) {
        std::erase_if(docked_, [](const Docked& d) { return d.token.expired() || !d.widget; });
        lxqt::FormRenderer* renderer = lxqt::FormRenderer::render(form, tabs_);
        // A form larger than the tab scrolls rather than cutting off its fields.
        auto* page = new QScrollArea(tabs_);
        page->setFrameShape(QFrame::NoFrame);
        page->setWidgetResizable(true);
        page->setWidget(renderer->widget());
        docked_.push_back({&form, form.lifeToken(), page, renderer});
        entry = &docked_.back();
        QWidget* widget = page;
        lxui::Form* formPtr = &form;
        // A hidden form leaves its tab; showing it again docks it again (through the show hook).
        connect(renderer, &lxqt::FormRenderer::formVisibilityChanged, this, [this, widget](bool visible) {
            if (!visible) removeFormTab(widget);
        });
        // When the form goes away its tab is removed and the page deleted once control returns to
        // the event loop.
        connect(renderer, &lxqt::FormRenderer::formGone, this, [this, widget] {
            removeFormTab(widget);
            widget->deleteLater();
        });
        connect(renderer, &lxqt::FormRenderer::captionChanged, this, [this, formPtr, widget](const QString&) {
            // Caption changes are ignored once the form is no longer tracked.
            if (!dockedOf(formPtr)) return;
            if (const int index = tabs_->indexOf(widget); index >= 0)
                tabs_->setTabText(index, tabTextOf(*formPtr));
        });
    }
    QWidget* widget = entry->widget;
    int index = tabs_->indexOf(widget);
    // A page removed earlier, e.g. by hiding, is added again here.
    if (index < 0) index = tabs_->addTab(widget, tabTextOf(form));
    tabs_->setTabToolTip(index, tabTextOf(form));
    tabs_->setCurrentIndex(index);
}

void MainWindow::dockCaptionChanged(lxui::Form& form, const QString& caption) {
    Docked* entry = dockedOf(&form);
    if (!entry || !entry->widget) return;
    const int index = tabs_->indexOf(entry->widget);
    if (index < 0) return;
    // An empty caption falls back to the name tabTextOf picks.
    const QString text = caption.isEmpty() ? tabTextOf(form) : caption;
    tabs_->setTabText(index, text);
    tabs_->setTabToolTip(index, text);
}

void MainWindow::removeFormTab(QWidget* widget) {
    const int index = tabs_->indexOf(widget);
    if (index >= 0) tabs_->removeTab(index);
}

lxui::Form* MainWindow::formAt(int index) const {
    QWidget* widget = tabs_->widget(index);
    // The to-do page and any untracked page have no form.
    if (!widget || widget == todoPage_) return nullptr;
    for (const Docked& entry : docked_)
        if (entry.widget == widget && !entry.token.expired()) return entry.form;
    return nullptr;
}

int MainWindow::tabOf(const lxui::Form* form) const {
    for (const Docked& entry : docked_)
        if (entry.form == form && !entry.token.expired() && entry.widget) return tabs_->indexOf(entry.widget);
    return -1;
}

bool MainWindow::closeTab(int index) {
    QWidget* widget = tabs_->widget(index);
    if (!widget || widget == todoPage_) return false;
    for (Docked& entry : docked_) {
        if (entry.widget != widget) continue;
        // A page whose form is gone or never had a renderer closes without asking.
        if (entry.token.expired() || !entry.renderer) {
            removeFormTab(widget);
            return true;
        }
        // When requestClose returns false the tab stays open.
        if (!entry.renderer->requestClose()) return false; // the form's close rules refused
        removeFormTab(widget);
        return true;
    }
    return false;
}

bool MainWindow::logout() {
    if (!closeAllForms()) return false; // a form kept its unsent changes
    QString text;
    QString detail;
    // Whatever LxLogout returns, loggedOut_ is set and the window closes; close runs closeEvent,
    // which finds only the to-do tab left.
    lxfw::LxLogout(text, detail);
    loggedOut_ = true;
    close();
    return true;
}

bool MainWindow::closeAllForms() {
    // Walks from the last tab back so removing one does not shift the indexes still to visit; each
    // tab is made current so its closing question appears over it, and the first refusal stops the
    // walk.
    for (int index = tabs_->count() - 1; index >= 0; --index) {
        if (tabs_->widget(index) == todoPage_) continue;
        tabs_->setCurrentIndex(index);
        if (!closeTab(index)) return false;
    }
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closeAllForms()) {
        // Ignoring the event keeps the window and the remaining forms open.
        event->ignore();
        return;
    }
    event->accept();
}

// ---- host services ----

int MainWindow::loadModule(TModuleInfo* info) {
    // A null request opens nothing and returns 0.
    if (!info) return 0;
    return packages_.open(*info);
}

void MainWindow::refreshTodo(const TTradeSerialInfo& trade) {
    (void)trade;
    // Reloads the whole list whatever the trade; false sends a failure to the status bar instead
    // of an error box.
    reloadTodo(false);
}

// ---- status bar ----

void MainWindow::showStatusMessage(const QString& text) {
    // The message stays for 15 s.
    statusBar()->showMessage(text, 15000);
}

void MainWindow::updateStatus() {
    if (!gLxSysConfig) return;
    const TLxSysConfig& config = *gLxSysConfig;
    // trimmed drops the trailing space when the name is empty.
    userLabel_->setText(QStringLiteral("用户：%1 %2").arg(config.GetUserCode(), config.UserName).trimmed());
    corpLabel_->setText(QStringLiteral("企业：%1 %2").arg(config.GetCorpCode(), config.CorpName).trimmed());
    dateLabel_->setText(QStringLiteral("会计日期：%1")
                            .arg(config.AccountingDate.isValid()
                                     ? config.AccountingDate.date().toString(QStringLiteral("yyyy-MM-dd"))
                                     : QString()));
    // Without a channel, or with no current server, the label shows a dash.
    const QString server = channel_ ? channel_->currentServer() : QString();
    serverLabel_->setText(QStringLiteral("服务器：%1").arg(server.isEmpty() ? QStringLiteral("—") : server));
    const QString warning = lxfw::insecureConnectionWarning(config);
    securityLabel_->setText(warning);
    // The label is hidden when there is no warning.
    securityLabel_->setVisible(!warning.isEmpty());
}

QString MainWindow::statusText() const {
    // The security warning is left out; the four labels are joined with " | ".
    return QStringList{userLabel_->text(), corpLabel_->text(), dateLabel_->text(), serverLabel_->text()}.join(
        QStringLiteral(" | "));
}

} // namespace lxshell
