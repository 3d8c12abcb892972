#pragma once
// The main window of the client and the host the framework talks to: the function tree grouped
// by package, the to-do list of workflow trades, module forms docked as tabs, and a status bar
// with the user, the corporation, the accounting date and the server that answered.

#include "LxShellBulkReview.h"
#include "LxShellPackages.h"

#include <LxFramework.h>

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

namespace lxfw {
class HttpTradeChannel;
}
namespace lxqt {
class FormRenderer;
}

namespace lxshell {

class MainWindow : public QMainWindow, public lxfw::Host {
public:
    // `channel` (may be null) tells which server answered last.
    MainWindow(PackageRegistry& packages, lxfw::HttpTradeChannel* channel, QWidget* parent = nullptr);
    ~MainWindow() override;

    // After the login: the function tree, the to-do list and the status bar from the session.
    void showSession();

    // Opens a function of the tree (FuncName from the function list).
    int openFunction(const QString& funcCode);
    // Opens the trade of a row of the to-do table as shown (sorted, filtered): its
    // TTradeSerialInfo, completed by the trade's details, is the CallerData of its function code.
    // Returns LoadModule's result, -1 when the details could not be read.
    int openTodoRow(int tableRow);
    // Opens a workflow trade for its function code: its details are read first ("000011").
    int openTrade(TTradeSerialInfo trade);
    // 全选: selects every shown to-do row of the current row's function.
    int selectTodoFunction();
    // 批量处理: the selected to-do rows, when they wait for one step, in the bulk review window
    // (verified there); otherwise an information box says why. Returns the window, or null.
    BulkReviewWindow* bulkReview();
    BulkReviewWindow* bulkReviewWindow() const { return bulk_; }
    // Reloads the to-do list; a failure is shown as an error box when `showErrors`, else in the
    // status bar.
    bool reloadTodo(bool showErrors);

    // Closes a form tab as its close button does: the form's close rules decide.
    bool closeTab(int index);
    // Closes every docked form; false when one refused.
    bool closeAllForms();
    // 注销: closes every form (each asks about unsent changes), ends the session and closes the
    // window; the program then shows the login again. False when a form refused to close.
    bool logout();
    bool loggedOut() const { return loggedOut_; }

    // The docked form of a tab (null for the to-do list's tab).
    lxui::Form* formAt(int index) const;
    int tabOf(const lxui::Form* form) const;

    QTreeWidget* functionTree() const { return tree_; }
    QTableWidget* todoTable() const { return todo_; }
    QLineEdit* todoFilter() const { return todoFilter_; }
    QTabWidget* tabs() const { return tabs_; }
    QString statusText() const;

    // lxfw::Host
    void dockForm(lxui::Form& form) override;
    void dockCaptionChanged(lxui::Form& form, const QString& caption) override;
    int loadModule(TModuleInfo* info) override;
    void refreshTodo(const TTradeSerialInfo& trade) override;
    void showStatusMessage(const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Docked {
        lxui::Form* form;
        std::weak_ptr<void> token;
        QPointer<QWidget> widget;
        QPointer<lxqt::FormRenderer> renderer;
    };
    void buildFunctionTree();
    void fillTodo();
    // Hides the to-do rows whose trade name does not contain the filter text.
    void applyTodoFilter();
    void updateStatus();
    void removeFormTab(QWidget* widget);
    Docked* dockedOf(const lxui::Form* form);
    QString tabTextOf(lxui::Form& form) const;

    PackageRegistry& packages_;
    lxfw::HttpTradeChannel* channel_;
    QTreeWidget* tree_;
    QTabWidget* tabs_;
    QWidget* todoPage_;
    QTableWidget* todo_;
    QLineEdit* todoFilter_;
    QLabel* userLabel_;
    QLabel* corpLabel_;
    QLabel* dateLabel_;
    QLabel* serverLabel_;
    QLabel* securityLabel_; // a lasting warning while the connection is not encrypted
    QTimer* statusTimer_;
    bool loggedOut_ = false;
    std::vector<Docked> docked_;
    std::deque<TTradeSerialInfo> trades_; // CallerData of trades opened from the to-do list
    QPointer<BulkReviewWindow> bulk_;
};

} // namespace lxshell
