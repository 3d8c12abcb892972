// Bulk review against lxsandbox: 100 bulletin batches verified and approved in one bulk review,
// against 100 single approvals through the review form as the desktop runs them (opened from
// the to-do list and drawn in its tab, approved, the to-do list reloaded after each). Same server,
// same kind of trade, one workflow action per trade either way.

#include "BenchSupport.h"

#include <LxBulkReview.h>
#include <LxQtRenderer.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <dlfcn.h>

using namespace lxbench;
using Clock = std::chrono::steady_clock;

namespace {

// Trades per way in each round; both lists found on the to-do list are checked against this count.
constexpr int kTrades = 100;

// Every setup failure prints its text and ends the process with status 2, so no figures are
// reported from a half-prepared round.
void fail(const QString& text) {
    std::fprintf(stderr, "bulk review benchmark: %s\n", text.toUtf8().constData());
    std::exit(2);
}

// Opens the bulletin package once per process: the static lambda runs on the first call only, and
// every later call returns the same LoadModule pointer. A missing library or symbol ends the run
// through fail.
LoadModuleFunction bulletinPackage() {
    static LoadModuleFunction load = [] {
        void* handle = dlopen(LXBULLETIN_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!handle) fail(QString::fromLocal8Bit(dlerror()));
        auto function = reinterpret_cast<LoadModuleFunction>(dlsym(handle, "LoadModule"));
        if (!function) fail(QStringLiteral("LoadModule missing in the package"));
        return function;
    }();
    return load;
}

// Every question is answered Yes and every opinion left empty; nothing is shown.
class YesDialogs : public lxfw::Dialogs {
public:
    // Filled by error() with the text and its detail; the final check of each round prints it when
    // trades are left waiting.
    QString lastError;
    void information(const QString&, bool) override {}
    int question(const QString&, bool) override { return lxfw::IdYes; }
    int questionEx(const QString&, bool) override { return lxfw::IdYes; }
    void error(const QString& text, const QString& detail) override {
        lastError = text + QStringLiteral(" ") + detail;
    }
    int openWaitWindow(lxui::Form*, const QString&, QString&) override { return 0; }
    int closeWaitWindow(QString&) override { return 0; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(const QString&, const QString&) override { return {}; }
    // -1 and false mean nothing was chosen, so any flow that asks for a row or for columns takes
    // its cancel path.
    int chooseRow(const QString&, const QStringList&, const std::vector<QStringList>&) override { return -1; }
    bool chooseColumns(const QString&, std::vector<lxfw::ColumnChoice>&) override { return false; }
    bool openLink(const QString&) override { return false; }
};

// The desktop's host: functions go to the bulletin package, a handled trade reloads the to-do list.
class DesktopHost : public lxfw::Host {
public:
    // Set by every docked form; callers clear it before opening a function and read it back to
    // find the form that function showed.
    lxui::Form* lastShown = nullptr;
    // A docked form is drawn as its tab would be (deleted with the form).
    void dockForm(lxui::Form& form) override {
        lastShown = &form;
        // Rendering, flushing and processing events on every dock makes each single approval pay
        // for drawing its tab. WA_DontShowOnScreen keeps the widget off the screen while show()
        // still runs.
        lxqt::FormRenderer* renderer = lxqt::FormRenderer::render(form);
        renderer->flush();
        QWidget* widget = renderer->widget();
        widget->setAttribute(Qt::WA_DontShowOnScreen, true);
        widget->resize(1000, 640);
        widget->show();
        QCoreApplication::processEvents();
    }
    void dockCaptionChanged(lxui::Form&, const QString&) override {}
    int loadModule(TModuleInfo* info) override {
        // The flag's value after the call is ignored; only the package's return value is passed
        // back.
        bool flag = false;
        return bulletinPackage()(info, &flag);
    }
    void refreshTodo(const TTradeSerialInfo&) override {
        TLxStrQuery todo;
        QString text;
        QString detail;
        lxfw::LxLoadTodoList(todo, text, detail);
        lxfw::Session::instance().todo = todo;
    }
};

// Ends the run if the login is refused; each phase logs in as the role it needs (maker, checker,
// approver) before acting.
void login(const char* user) {
    QString text;
    QString detail;
    if (lxfw::LxLogin(QStringLiteral("0000"), QString::fromLatin1(user), QStringLiteral("123456"), text,
                      detail) < 0)
        fail(text + QStringLiteral(" ") + detail);
}

// The maker enters `count` bulletin batches of one new bulletin each through the list form.
void enterBatches(int count, const QString& tag) {
    login("maker1");
    TModuleInfo info;
    info.FuncCode = QStringLiteral("100600");
    info.FuncName = QStringLiteral("公告信息维护");
    // The host installed by BM_BulkReview; the cast relies on that setup having run first.
    DesktopHost* host = static_cast<DesktopHost*>(lxfw::Services::host);
    // Cleared so that a function which shows no form fails the null check below instead of picking
    // up an earlier form.
    host->lastShown = nullptr;
    host->loadModule(&info);
    auto* list = dynamic_cast<TfrmDockModuleBase*>(host->lastShown);
    if (!list) fail(QStringLiteral("100600 did not open"));
    auto* grid = list->find<lxui::Grid>(QStringLiteral("grdList"));
    const QDate today = gLxSysConfig->AccountingDate.date();
    for (int i = 0; i < count; ++i) {
        // One fresh row per submit, so each pass makes one batch holding one bulletin; the title
        // carries the tag and the index.
        grid->clearRows();
        const int row = grid->addRow();
        auto set = [&](const char* column, const QString& value) {
            grid->setCell(grid->column(QString::fromLatin1(column)), row, value);
        };
        set("colOperate", QStringLiteral("31")); // added
        set("colBulletinTitle", QStringLiteral("批量审批测评%1-%2").arg(tag).arg(i));
        set("colBulletinContent", QStringLiteral("测评公告"));
        set("colIssueDate", today.toString(QStringLiteral("yyyy-MM-dd")));
        set("colEndDate", today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
        QString message;
        QString detail;
        if (list->SubmitData(message, detail) < 0) fail(message + QStringLiteral(" ") + detail);
    }
    // Marked unmodified before closing, since every row was already submitted.
    list->Modified = false;
    list->close();
    // Runs pending messages so the close takes effect before the next phase logs in as another
    // user.
    lxui::Application::instance().processMessages();
}

std::vector<TTradeSerialInfo> todoOf(const QString& tag) {
    TLxStrQuery todo;
    QString text;
    QString detail;
    if (lxfw::LxLoadTodoList(todo, text, detail) < 0) fail(text + QStringLiteral(" ") + detail);
    lxfw::Session::instance().todo = todo;
    std::vector<TTradeSerialInfo> trades;
    // Rows of the to-do query count from 1 through RowCount.
    for (int row = 1; row <= todo.RowCount(); ++row) {
        TTradeSerialInfo trade = lxfw::todoTrade(todo, row);
        // Keeps only trades of function 100600 that still have a review step; every other trade on
        // the list is skipped.
        if (trade.TradeCode != QStringLiteral("100600") ||
            lxfw::reviewStepOf(trade) == lxfw::ReviewStep::None)
            continue;
        // Only this run's batches: their details name the tag.
        if (!tag.isEmpty()) {
            // Details go into a copy so the trade kept in the list stays as the to-do list gave
            // it. An empty tag skips this lookup and keeps every waiting 100600 trade.
            TTradeSerialInfo details = trade;
            QString t;
            QString d;
            lxfw::LxLoadTradeDetail(details, t, d);
            if (!details.StoredFile.contains(tag)) continue;
        }
        trades.push_back(trade);
    }
    return trades;
}

// The checker passes the batches (not measured: both ways start from trades waiting for approval).
void checkAll(const QString& tag) {
    login("checker1");
    // Taken by value because LxLoadTradeDetail fills the trade in place before the check action
    // uses it. With an empty tag this checks both batches of the round at once, plus any other
    // waiting ones.
    for (TTradeSerialInfo trade : todoOf(tag)) {
        QString text;
        QString detail;
        TLxXMLDoc doc;
        TLxStrQuery rows;
        if (lxfw::LxLoadTradeDetail(trade, text, detail) < 0 ||
            lxfw::LxWorkflowAction(doc, rows, trade, QStringLiteral("check"), QString(), text, detail) < 0)
            fail(text + QStringLiteral(" ") + detail);
    }
}

// One approval as the desktop runs it: details, the review form, its approve command (question,
// opinion, action, success box, to-do reload, close).
void approveThroughForm(TTradeSerialInfo trade) {
    QString text;
    QString detail;
    // Same order as the desktop: details first, then the module opened with the filled trade as
    // its caller data.
    if (lxfw::LxLoadTradeDetail(trade, text, detail) < 0) fail(text + QStringLiteral(" ") + detail);
    TModuleInfo info;
    info.FuncCode = trade.FuncCode;
    info.FuncName = LxGetModuleName(trade.FuncCode);
    // Points at this function's copy, so the form can use it only while this call runs.
    info.CallerData = &trade;
    auto* host = static_cast<DesktopHost*>(lxfw::Services::host);
    host->lastShown = nullptr;
    host->loadModule(&info);
    auto* form = dynamic_cast<TfrmDockModuleBase*>(host->lastShown);
    // A non-empty ReviewMismatch means the form did not verify the trade; that approval would not
    // be comparable, so the run stops.
    if (!form || !form->ReviewMismatch().isEmpty()) fail(QStringLiteral("the review form did not verify"));
    // The click runs the whole approve command; YesDialogs answers its question and the host's
    // refreshTodo reloads the to-do list.
    form->tbnAuditing->click();
    lxui::Application::instance().processMessages();
    // Runs pending deleteLater deletions now, so each closed review form and its widgets are freed
    // before the next of the 100 approvals.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_BulkReview(benchmark::State& state) {
    const QString dbPath = QStringLiteral(LXBENCH_DATA_DIR "/sandbox-9.db");
    // Removing sandbox 9's database before it starts gives a fresh one, so the final empty to-do
    // check sees only this run's trades.
    QFile::remove(dbPath); // a fresh demo database: no trades of earlier runs
    Sandbox sandbox(9);
    if (!sandbox.running()) fail(QStringLiteral("lxsandbox did not start"));
    useServer(sandbox.tradePort(), sandbox.filePort());
    YesDialogs dialogs;
    DesktopHost host;
    // The previous dialogs and host are kept and put back after the loop.
    lxfw::Dialogs* savedDialogs = lxfw::Services::dialogs;
    lxfw::Host* savedHost = lxfw::Services::host;
    lxfw::Services::dialogs = &dialogs;
    lxfw::Services::host = &host;
    auto& app = lxui::Application::instance();
    // Every form the application shows is docked and drawn like a desktop tab.
    app.showHook = [&host](lxui::Form& form) { host.dockForm(form); };

    // Three rounds, each on trades of its own, the order of the two ways alternating; medians.
    std::vector<double> singleMs;
    std::vector<double> bulkMs;
    std::vector<double> verifyMs;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            // The millisecond clock plus the round number keeps tags apart across rounds and runs;
            // the s and b suffixes split the round's trades between the two ways.
            const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch()) + QString::number(round);
            const QString singleTag = tag + QStringLiteral("s");
            const QString bulkTag = tag + QStringLiteral("b");
            enterBatches(kTrades, singleTag);
            enterBatches(kTrades, bulkTag);
            checkAll(QString());
            login("approver1");
            const std::vector<TTradeSerialInfo> single = todoOf(singleTag);
            const std::vector<TTradeSerialInfo> bulkTrades = todoOf(bulkTag);
            // Exactly kTrades of each tag must be waiting: fewer means a submit or check went
            // missing, more means another run's trades matched the tag.
            if (single.size() != kTrades || bulkTrades.size() != kTrades)
                fail(QStringLiteral("expected %1 batches waiting, found %2 and %3")
                         .arg(kTrades)
                         .arg(single.size())
                         .arg(bulkTrades.size()));
            // Times the 100 form approvals as one span, from the first detail load to the last
            // deferred deletion.
            auto runSingle = [&] {
                const Clock::time_point start = Clock::now();
                for (const TTradeSerialInfo& trade : single)
                    approveThroughForm(trade);
                singleMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            };
            auto runBulk = [&] {
                const Clock::time_point start = Clock::now();
                lxfw::TLxBulkReview bulk;
                // load verifies every trade; a tickedCount below kTrades means some failed to
                // verify, and the round stops.
                bulk.load(bulkTrades, {}, {});
                if (bulk.tickedCount() != kTrades) fail(QStringLiteral("not every batch verified"));
                // Time up to here is verification alone; apply's share is the total minus this.
                const double verified =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                bulk.apply(true);
                bulkMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                verifyMs.push_back(verified);
                // Refusals are checked after the clock stops, so the check adds nothing to the
                // figure.
                for (const auto& item : bulk.items())
                    if (!item.succeeded) fail(QStringLiteral("a bulk approval was refused: ") + item.refusal);
            };
            // Rounds 0 and 2 run single approvals first and round 1 runs bulk first, so neither
            // way always meets the warmer server.
            if (round % 2 == 0) {
                runSingle();
                runBulk();
            } else {
                runBulk();
                runSingle();
            }
            // After both ways, no bulletin trade may still be waiting for review.
            if (!todoOf(QString()).empty()) fail(QStringLiteral("trades left waiting: ") + dialogs.lastError);
        }
    }
    // Medians of the three rounds, e.g. bulk totals of 300, 320 and 310 ms give 310.
    const double figure = median(bulkMs);
    const double verified = median(verifyMs);
    // The bulk median is reported against the single-approval median, with 0.5 passed as the goal.
    reportGoal("bulk review", figure, median(singleMs), 0.5, "ms");
    char line[256];
    // The approve part printed is the bulk median minus the verify median, a difference of medians
    // rather than a median of differences.
    std::snprintf(line, sizeof line,
                  "bulk review: 100 bulletin batches verified (%.1f ms) and approved (%.1f ms) in one bulk "
                  "review, against 100 approvals through the review form drawn in its tab, each followed by "
                  "a to-do reload "
                  "(medians of 3 rounds)",
                  verified, figure - verified);
    reportInfo(line);
    // Puts the show hook and the global services back as they were before this benchmark.
    app.showHook = nullptr;
    lxfw::Services::dialogs = savedDialogs;
    lxfw::Services::host = savedHost;
}

} // namespace

// One iteration; the three rounds inside do the repeating.
BENCHMARK(BM_BulkReview)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
