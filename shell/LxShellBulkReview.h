#pragma once
// The bulk review window: the to-do trades chosen for one step (check or approve), each
// verified as its review form would verify it, with the few fields that matter for the trade.
// Ticked trades are passed or returned with one opinion; a result table then shows what became
// of each. The window only shows and drives lxfw::TLxBulkReview.
//
// Keyboard: Space ticks the current trade, Ctrl+A ticks all, Enter opens the current trade
// alone, Alt+P passes, Alt+R returns, Esc closes.

#include <LxBulkReview.h>

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace lxshell {

class BulkReviewWindow : public QDialog {
public:
    // `openOne` opens one trade alone, as the to-do list opens it.
    BulkReviewWindow(std::function<int(const TTradeSerialInfo&)> openOne, QWidget* parent = nullptr);

    // Verifies the trades (the progress bar runs) and lists them.
    void load(const std::vector<TTradeSerialInfo>& trades, const std::vector<int>& daysPending,
              const lxfw::TLxBulkReview::SummaryLookup& summaries);
    // 通过 / 退回 on the ticked trades, then the result table.
    bool apply(bool pass);
    // Opens the current trade alone (Enter).
    int openCurrent();

    lxfw::TLxBulkReview& model() { return model_; }
    QTableWidget* itemTable() const { return items_; }
    QTableWidget* resultTable() const { return results_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* passButton() const { return pass_; }
    QPushButton* returnButton() const { return return_; }
    bool showingResults() const;

    // Column of the tick box and of the verification note in the item table.
    static constexpr int kTickColumn = 0;
    static constexpr int kVerifyColumn = 7;

private:
    void fillItems();
    void fillResults();
    void syncTicks();
    void updateCounts();
    void showProgress(int done, int total);

    lxfw::TLxBulkReview model_;
    std::function<int(const TTradeSerialInfo&)> openOne_;
    QLabel* caption_;
    QStackedWidget* pages_;
    QTableWidget* items_;
    QTableWidget* results_;
    QProgressBar* progress_;
    QPushButton* pass_;
    QPushButton* return_;
    QPushButton* open_;
    bool filling_ = false;
};

// "label：value；label：value" of a trade's summary.
QString summaryText(const std::vector<std::pair<QString, QString>>& summary);

} // namespace lxshell
