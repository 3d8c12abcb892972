/*
 * A non-modal dialog for acting on many pending workflow trades at once. load hands the trades to
 * the model while the progress bar follows its progress, then fillItems lists them with a tick box
 * that only verified trades can use. Ticks flow both ways. Key presses and the tick column change
 * the model, and syncTicks copies the model back into the check boxes under the filling_ guard, so
 * the itemChanged signals this raises are ignored. Pass and return call apply on the model and
 * switch to a results page, after which the open, pass and return buttons stay disabled. A single
 * trade is opened through the openOne callback given to the constructor.
 */
#include "LxShellBulkReview.h"

#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace lxshell {

namespace {

const QColor kTamperedBackground(0xFF, 0xE0, 0xE0);

// The item table: Space ticks the current row, Ctrl+A ticks all, Enter opens the current row.
class ItemTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    std::function<void(int)> onToggle;
    std::function<void()> onTickAll;
    std::function<void(int)> onOpen;

protected:
    // A key is consumed only when its callback is set and, for Space and Enter, a row is current.
    // Any other case falls through to the default handling, so Ctrl+A ticks all trades instead of
    // selecting.
    void keyPressEvent(QKeyEvent* event) override {
        const int row = currentRow();
        if (event->key() == Qt::Key_Space && row >= 0 && onToggle) {
            onToggle(row);
            return;
        }
        if (event->matches(QKeySequence::SelectAll) && onTickAll) {
            onTickAll();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && row >= 0 && onOpen) {
            onOpen(row);
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

// Shared setup for both pages: read-only cells and single whole-row selection. The same pointer is
// returned so it can be assigned directly.
QTableWidget* makeTable(QTableWidget* table, const QStringList& headers) {
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->setWordWrap(false);
    return table;
}

QTableWidgetItem* cell(const QString& text, const QString& tip = {}) {
    auto* item = new QTableWidgetItem(text);
    // Word wrap is off, so cut-off cell text can still be read from the tooltip, which defaults to
    // the text itself.
    item->setToolTip(tip.isEmpty() ? text : tip);
    return item;
}

} // namespace

// Joins label/value pairs. For example, {{"金额","100"},{"币种","01"}} gives "金额：100；币种：01". An empty
// summary gives an empty string.
QString summaryText(const std::vector<std::pair<QString, QString>>& summary) {
    QStringList parts;
    for (const auto& [label, value] : summary)
        parts << QStringLiteral("%1：%2").arg(label, value);
    return parts.join(QStringLiteral("；"));
}

BulkReviewWindow::BulkReviewWindow(std::function<int(const TTradeSerialInfo&)> openOne, QWidget* parent)
    : QDialog(parent), openOne_(std::move(openOne)) {
    setObjectName(QStringLiteral("frmBulkReview"));
    setWindowTitle(QStringLiteral("批量处理"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("lblCaption"));
    layout->addWidget(caption_);

    pages_ = new QStackedWidget(this);
    auto* table = new ItemTable(pages_);
    // fillItems reads texts[column - 1] for columns 1 to kVerifyColumn, so these headers and that
    // constant must stay in step.
    items_ = makeTable(table, {QString(), QStringLiteral("功能"), QStringLiteral("流水号"),
                               QStringLiteral("制单人"), QStringLiteral("录入日期"),
                               QStringLiteral("滞留天数"), QStringLiteral("摘要"), QStringLiteral("核验")});
    items_->setObjectName(QStringLiteral("grdItems"));
    items_->setColumnWidth(kTickColumn, 28);
    items_->setColumnWidth(1, 130);
    items_->setColumnWidth(2, 140);
    items_->setColumnWidth(3, 120);
    items_->setColumnWidth(4, 90);
    items_->setColumnWidth(5, 64);
    items_->setColumnWidth(6, 470);
    items_->horizontalHeader()->setStretchLastSection(true);
    // Out-of-range rows leave the model untouched, but the boxes and counts are still re-synced.
    table->onToggle = [this](int row) {
        if (row < static_cast<int>(model_.items().size()))
            model_.setTicked(row, !model_.items()[static_cast<size_t>(row)].ticked);
        syncTicks();
    };
    table->onTickAll = [this] {
        model_.tickAll(true);
        syncTicks();
    };
    table->onOpen = [this](int) { openCurrent(); };
    // itemChanged also fires for check states set by code. filling_ filters those out, and only
    // the tick column feeds the model.
    connect(items_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != kTickColumn) return;
        model_.setTicked(item->row(), item->checkState() == Qt::Checked);
        syncTicks();
    });
    connect(items_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { openCurrent(); });
    pages_->addWidget(items_);
    results_ = makeTable(new QTableWidget(pages_),
                         {QStringLiteral("功能"), QStringLiteral("流水号"), QStringLiteral("制单人"),
                          QStringLiteral("摘要"), QStringLiteral("处理结果")});
    results_->setObjectName(QStringLiteral("grdResults"));
    results_->setColumnWidth(0, 130);
    results_->setColumnWidth(1, 140);
    results_->setColumnWidth(2, 120);
    results_->setColumnWidth(3, 480);
    results_->horizontalHeader()->setStretchLastSection(true);
    pages_->addWidget(results_);
    layout->addWidget(pages_, 1);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("pbProgress"));
    progress_->setTextVisible(true);
    // The bar shows done over total, for example "3 / 10".
    progress_->setFormat(QStringLiteral("%v / %m"));
    progress_->setValue(0);
    layout->addWidget(progress_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes the dialog's default when it gets focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    open_ = button("btnOpen", QStringLiteral("单笔打开(&O)"));
    pass_ = button("btnPass", QStringLiteral("通过(&P)"));
    return_ = button("btnReturn", QStringLiteral("退回(&R)"));
    QPushButton* close = button("btnClose", QStringLiteral("关闭(&C)"));
    connect(open_, &QPushButton::clicked, this, [this] { openCurrent(); });
    connect(pass_, &QPushButton::clicked, this, [this] { apply(true); });
    connect(return_, &QPushButton::clicked, this, [this] { apply(false); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addLayout(buttons);
    resize(1180, 560);
}

void BulkReviewWindow::showProgress(int done, int total) {
    // The range is set on every call, so one bar serves both loading and applying even when their
    // totals differ.
    progress_->setRange(0, total);
    progress_->setValue(done);
    // The bar moves while the trades go; the person's input waits until they are done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void BulkReviewWindow::load(const std::vector<TTradeSerialInfo>& trades, const std::vector<int>& daysPending,
                            const lxfw::TLxBulkReview::SummaryLookup& summaries) {
    caption_->setText(QStringLiteral("正在核验交易内容……"));
    pages_->setCurrentWidget(items_);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    model_.load(trades, daysPending, summaries, [this](int done, int total) { showProgress(done, total); });
    QApplication::restoreOverrideCursor();
    setWindowTitle(QStringLiteral("批量%1").arg(model_.stepName()));
    fillItems();
    items_->setFocus();
    // Column 1 is chosen so the focus starts on the function name rather than the tick box.
    if (items_->rowCount() > 0) items_->setCurrentCell(0, 1);
}

void BulkReviewWindow::fillItems() {
    // setItem and setCheckState emit itemChanged, which the guard keeps from being read back into
    // the model.
    filling_ = true;
    const auto& list = model_.items();
    items_->setRowCount(static_cast<int>(list.size()));
    for (int row = 0; row < static_cast<int>(list.size()); ++row) {
        const auto& item = list[static_cast<size_t>(row)];
        auto* tick = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Unverified trades can't be ticked by the user, but their box still shows the model's
        // ticked state.
        if (item.verified()) flags |= Qt::ItemIsUserCheckable;
        tick->setFlags(flags);
        tick->setCheckState(item.ticked ? Qt::Checked : Qt::Unchecked);
        items_->setItem(row, kTickColumn, tick);
        // A trade that did not verify shows why where its summary would stand.
        const QString summary = item.verified() ? summaryText(item.summary) : item.verification.problem;
        const QString note = item.verified() ? QStringLiteral("一致")
                             : item.verification.state == lxfw::TradeVerification::Tampered
                                 ? QStringLiteral("内容不一致")
                                 : QStringLiteral("无法核验");
        const QStringList texts = {item.funcName,
                                   item.trade().SerialNo,
                                   item.maker,
                                   item.entryDate,
                                   QString::number(item.daysPending),
                                   summary,
                                   note};
        for (int column = 1; column <= kVerifyColumn; ++column) {
            QTableWidgetItem* text = cell(texts[column - 1]);
            // Column 5 holds the pending day count and is right-aligned like a number.
            if (column == 5) text->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!item.verified()) text->setBackground(kTamperedBackground);
            items_->setItem(row, column, text);
        }
        if (!item.verified()) tick->setBackground(kTamperedBackground);
    }
    filling_ = false;
    updateCounts();
}

void BulkReviewWindow::syncTicks() {
    filling_ = true;
    const auto& list = model_.items();
    // Only the check states are refreshed; the rows are not rebuilt. The loop stops at whichever
    // of the table and the model is shorter.
    for (int row = 0; row < items_->rowCount() && row < static_cast<int>(list.size()); ++row)
        if (QTableWidgetItem* tick = items_->item(row, kTickColumn))
            tick->setCheckState(list[static_cast<size_t>(row)].ticked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    updateCounts();
}

void BulkReviewWindow::updateCounts() {
    const auto& list = model_.items();
    const auto refused = std::count_if(list.begin(), list.end(), [](const auto& i) { return !i.verified(); });
    // For example, 5 trades, 2 ticked and 1 unverified give "待…交易 5 笔，已勾选 2 笔；1
    // 笔内容不一致或无法核验，只能单笔打开".
    QString text = QStringLiteral("待%1交易 %2 笔，已勾选 %3 笔")
                       .arg(model_.stepName())
                       .arg(list.size())
                       .arg(model_.tickedCount());
    if (refused > 0) text += QStringLiteral("；%1 笔内容不一致或无法核验，只能单笔打开").arg(refused);
    caption_->setText(text);
    const bool open = !model_.applied();
    // Pass and return are enabled only before the model has applied and while at least one trade
    // is ticked.
    pass_->setEnabled(open && model_.tickedCount() > 0);
    return_->setEnabled(open && model_.tickedCount() > 0);
}

bool BulkReviewWindow::apply(bool pass) {
    // When the model refuses, the window stays on the list page unchanged.
    if (!model_.apply(pass, [this](int done, int total) { showProgress(done, total); })) return false;
    fillResults();
    return true;
}

void BulkReviewWindow::fillResults() {
    const auto& list = model_.items();
    results_->setRowCount(0);
    int succeeded = 0;
    int refused = 0;
    for (const auto& item : list) {
        // Only trades the model marked done are listed. Here refused counts failed results, not
        // unverified trades as in updateCounts.
        if (!item.done) continue;
        const int row = results_->rowCount();
        results_->insertRow(row);
        const QString result = item.succeeded ? QStringLiteral("成功，交易状态：%1").arg(item.newStatus)
                                              : QStringLiteral("失败：%1").arg(item.refusal);
        const QStringList texts = {item.funcName, item.trade().SerialNo, item.maker,
                                   summaryText(item.summary), result};
        for (int column = 0; column < texts.size(); ++column) {
            QTableWidgetItem* text = cell(texts[column]);
            if (!item.succeeded) text->setForeground(QColor(0xC0, 0, 0));
            results_->setItem(row, column, text);
        }
        (item.succeeded ? succeeded : refused) += 1;
    }
    pages_->setCurrentWidget(results_);
    caption_->setText(QStringLiteral("处理完成：成功 %1 笔，失败 %2 笔").arg(succeeded).arg(refused));
    pass_->setEnabled(false);
    return_->setEnabled(false);
    open_->setEnabled(false);
    results_->setFocus();
}

bool BulkReviewWindow::showingResults() const {
    return pages_->currentWidget() == results_;
}

int BulkReviewWindow::openCurrent() {
    const int row = items_->currentRow();
    // Returns 0 when the results page is showing, no row is current, or there is no callback;
    // otherwise it returns the callback's result.
    if (showingResults() || row < 0 || row >= static_cast<int>(model_.items().size()) || !openOne_) return 0;
    return openOne_(model_.items()[static_cast<size_t>(row)].trade());
}

} // namespace lxshell
