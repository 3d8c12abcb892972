// Headless benchmarks: query to grid, grid memory and the growth curve (a "585001" reply of
// lxsandbox's benchmark account), the batch data file, opening a form. Each goal is a ratio
// against an anchor measured side by side in the same run (see README, "Benchmarks").

#include "BenchSupport.h"

#include <channel/LxHttpChannel.h>

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <map>
#include <unistd.h>

using namespace lxbench;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed steady-clock time since start, in fractional milliseconds.
double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// LXBENCH_ROWS sets the query size; unset or empty gives 100000, and text that is not a number
// gives 0 through toLong.
long rowsFromEnvironment() {
    const QByteArray text = qgetenv("LXBENCH_ROWS");
    return text.isEmpty() ? 100000 : text.toLong();
}

// Keeps the last request that went through the real channel.
class RecordingChannel : public lxfw::TradeChannel {
public:
    // Does not own inner, which must outlive the recorder.
    explicit RecordingChannel(lxfw::TradeChannel* inner) : inner_(inner) {}
    lxfw::TradeReply send(const QByteArray& requestXml, const QString& dataFilePath) override {
        // Each send replaces the last, so after a query this holds its final request.
        request = requestXml;
        return inner_->send(requestXml, dataFilePath);
    }
    QByteArray request;

private:
    lxfw::TradeChannel* inner_;
};

// A "585001" reply of the benchmark account with `rows` rows, recorded from lxsandbox.
struct Capture {
    QByteArray request;
    QByteArray reply;
    double liveMs = 0;    // the query through the form against lxsandbox itself
    double sandboxMs = 0; // a plain client's POST of the same request to lxsandbox
};

// Results are cached per row count in a static map, so a second call for the same size starts no
// sandbox; references into the map stay valid as other sizes are added.
const Capture& capture(long rows) {
    static std::map<long, Capture> captures;
    auto found = captures.find(rows);
    if (found != captures.end()) return found->second;
    Capture& c = captures[rows];
    // The sandbox lives only within this call; everything afterwards replays the recorded bytes.
    Sandbox sandbox(rows);
    useServer(sandbox.tradePort(), sandbox.filePort());
    loginBankSide();
    lxfw::TradeChannel* http = lxfw::Services::channel;
    RecordingChannel recorder(http);
    // The recorder sits in front of the HTTP channel for the three queries, and the original
    // channel is put back before returning.
    lxfw::Services::channel = &recorder;
    std::vector<double> live;
    std::vector<double> plain;
    for (int i = 0; i < 3; ++i) {
        lxui::Application::instance().destroyAllForms();
        TfrmDockModuleBase* form = openDetailQuery();
        auto start = Clock::now();
        runQuery(form);
        live.push_back(millisecondsSince(start));
        start = Clock::now();
        // Sends the form's own request as a plain POST; the reply is overwritten each pass and the
        // last one is kept.
        c.reply = plainPost(sandbox.tradePort(), recorder.request); // the bytes the query got
        plain.push_back(millisecondsSince(start));
    }
    lxui::Application::instance().destroyAllForms();
    lxfw::Services::channel = http;
    c.request = recorder.request;
    c.liveMs = median(live);
    c.sandboxMs = median(plain);
    return c;
}

// The query through the form and its anchor against a replay of a recorded reply.
class ReplayedQuery {
public:
    // Holds a reference to the capture, which capture()'s static cache keeps alive; the replay
    // server answers with the recorded reply.
    explicit ReplayedQuery(const Capture& c) : capture_(c), replay_(c.reply) {}

    // The query through the "585001" form (opened untimed), in ms.
    double figureMs() {
        // Trade and file traffic both go to the replay server, so the figure no longer includes
        // lxsandbox's own work.
        useServer(replay_.port(), replay_.port());
        lxui::Application::instance().destroyAllForms();
        TfrmDockModuleBase* form = openDetailQuery();
        const auto start = Clock::now();
        runQuery(form);
        const double ms = millisecondsSince(start);
        // A grid that does not hold every row of the reply ends the run, since its time would not
        // be comparable.
        if (static_cast<size_t>(listGrid(form)->rowCount()) != rows()) {
            std::fprintf(stderr, "bench: the grid holds %d rows, the reply %zu\n", listGrid(form)->rowCount(),
                         rows());
            std::exit(2);
        }
        lxui::Application::instance().destroyAllForms();
        return ms;
    }
    // A plain POST and a pugixml parse that copies every value, in ms.
    double anchorMs() {
        const auto start = Clock::now();
        const QByteArray body = plainPost(replay_.port(), capture_.request);
        // Stores the counts that rows() and rawBytes() return; sink_ receives the copied values.
        parsed_ = parseAndCopy(body, sink_);
        return millisecondsSince(start);
    }
    size_t rows() {
        // Runs the anchor once if nothing was parsed yet; a reply with zero rows runs it again on
        // each call.
        if (!parsed_.rows) anchorMs();
        return parsed_.rows;
    }
    size_t rawBytes() {
        if (!parsed_.rows) anchorMs();
        return parsed_.valueBytes;
    }

private:
    const Capture& capture_;
    ReplayServer replay_;
    ParsedCopy parsed_;
    std::string sink_;
};

// Where the figure's time goes, step by step, on the same replay.
std::string queryStages(const Capture& c) {
    // Each stage is timed on its own on the same replayed reply; opening the form falls outside
    // the timed spans.
    ReplayServer replay(c.reply);
    useServer(replay.port(), replay.port());
    std::vector<double> send, load, fill, footer;
    for (int i = 0; i < 3; ++i) {
        TfrmDockModuleBase* form = openDetailQuery();
        lxui::Grid* grid = listGrid(form);
        auto start = Clock::now();
        lxfw::TradeReply reply = lxfw::Services::channel->send(c.request, QString());
        send.push_back(millisecondsSince(start));
        start = Clock::now();
        TLxXMLDoc doc;
        // adopt takes over the document the channel already parsed, so load times only turning it
        // into rows.
        doc.adopt(reply.document);
        TLxStrQuery rows;
        rows.assign(doc);
        load.push_back(millisecondsSince(start));
        start = Clock::now();
        lxfw::fillGrid(*grid, rows);
        fill.push_back(millisecondsSince(start));
        start = Clock::now();
        grid->calculateFooter();
        footer.push_back(millisecondsSince(start));
        // Forms are destroyed after each pass so the three passes start alike.
        lxui::Application::instance().destroyAllForms();
    }
    char line[300];
    std::snprintf(
        line, sizeof line,
        "query to grid, steps: channel (HTTP and the parse of the reply) %.0f ms, its rows %.0f ms, "
        "grid fill with footers %.0f ms (footers alone %.0f ms)",
        median(send), median(load), median(fill), median(footer));
    return line;
}

struct GridMemory {
    size_t resident = 0;
    size_t heap = 0;
    size_t storage = 0;
    double allocationsPerCell = 0;
};

// Resident memory a fresh grdList gains when the reply fills it (the rule LxSubmitTrade applies).
GridMemory gridMemory(const Capture& c) {
    // The reply is parsed and turned into rows before the baselines are taken, so only fillGrid's
    // cost is counted.
    TfrmDockModuleBase* form = openDetailQuery();
    lxui::Grid* grid = listGrid(form);
    TLxXMLDoc doc;
    QString error;
    doc.loadXml(c.reply, error);
    TLxStrQuery rows;
    rows.assign(doc);
    // Called before the baselines, so the resident figure starts from a trimmed heap.
    trimHeap();
    const size_t resident = residentBytes();
    const size_t heap = heapInUse();
    const uint64_t allocations = allocationCount();
    lxfw::fillGrid(*grid, rows);
    GridMemory m;
    // New allocations during the fill divided by cells; e.g. 50,000 allocations over 100,000 rows
    // of 20 columns give 0.025 per cell.
    m.allocationsPerCell = static_cast<double>(allocationCount() - allocations) /
                           (static_cast<double>(grid->rowCount()) * grid->columnCount());
    m.resident = residentBytes() - resident;
    m.heap = heapInUse() - heap;
    m.storage = grid->storageBytes();
    lxui::Application::instance().destroyAllForms();
    return m;
}

// Bytes per mebibyte, for printing sizes in MB.
constexpr double kMB = 1024.0 * 1024.0;

void BM_QueryToGrid(benchmark::State& state) {
    const long rows = rowsFromEnvironment();
    for (auto _ : state) {
        // capture() records once per size; the goals and lines below all reuse that reply.
        const Capture& c = capture(rows);
        ReplayedQuery query(c);
        // Figure: the form query on the replay; anchor: a plain POST plus a pugixml copy of the
        // same reply; 1.2 is the goal passed for the pair.
        measureGoal(
            "query to grid", kRounds, [&] { return query.figureMs(); }, [&] { return query.anchorMs(); }, 1.2,
            "ms");
        char line[256];
        std::snprintf(
            line, sizeof line,
            "query to grid: %zu rows, reply %.1f MB, raw field bytes %.1f MB; against lxsandbox itself "
            "%.0f ms, of which the server (a plain POST) %.0f ms",
            query.rows(), c.reply.size() / kMB, query.rawBytes() / kMB, c.liveMs, c.sandboxMs);
        reportInfo(line);
        reportInfo(queryStages(c));

        GridMemory last;
        // Compares the grid's resident growth with the reply's raw field bytes, both in MB, with
        // goal 1.0; last keeps the final round's breakdown for the line below.
        measureGoal(
            "grid memory", kRounds,
            [&] {
                last = gridMemory(c);
                return last.resident / kMB;
            },
            [&] { return query.rawBytes() / kMB; }, 1.0, "MB");
        std::snprintf(line, sizeof line,
                      "grid memory: heap %.1f MB, cell storage %.1f MB, %.3f allocations per cell "
                      "(a QString per cell would be >= 1)",
                      last.heap / kMB, last.storage / kMB, last.allocationsPerCell);
        reportInfo(line);
    }
}
BENCHMARK(BM_QueryToGrid)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Time per row of query to grid at 100k rows against 10k rows, interleaved; the information
// line gives the whole curve (1k, 10k, 100k) with the grid's resident memory.
void BM_Growth(benchmark::State& state) {
    for (auto _ : state) {
        const long sizes[] = {1000, 10000, 100000};
        // All three sizes are captured up front, so starting sandboxes falls outside the timed
        // goal.
        std::map<long, std::unique_ptr<ReplayedQuery>> queries;
        std::map<long, std::vector<double>> times;
        for (long rows : sizes)
            queries[rows] = std::make_unique<ReplayedQuery>(capture(rows));
        // Turns a query time into nanoseconds per row and keeps the ms for the curve: 1200 ms for
        // 100000 rows gives 12000 ns per row.
        auto perRowNs = [&](long rows) {
            const double ms = queries[rows]->figureMs();
            times[rows].push_back(ms);
            return ms * 1e6 / static_cast<double>(rows);
        };
        measureGoal(
            "growth", kRounds, [&] { return perRowNs(100000); }, [&] { return perRowNs(10000); }, 1.2, "ns");
        std::string curve = "growth (query to grid, replayed, time per row in ns):";
        for (long rows : sizes) {
            // The 1k size is not part of the goal, so it is measured once here to give the curve a
            // time.
            if (times[rows].empty()) perRowNs(rows);
            char part[160];
            std::snprintf(part, sizeof part, " %ldk rows %.1f ms %.1f MB;", rows / 1000, median(times[rows]),
                          gridMemory(capture(rows)).resident / kMB);
            curve += part;
        }
        reportInfo(curve);
    }
}
BENCHMARK(BM_Growth)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- batch data file ----

// A batch entry form as the packages write them: the rows of its grid go to the data file.
class BatchForm : public TfrmDockModuleBase {
public:
    // An input form whose grdList holds the eight text columns batchRows fills, in the same order.
    explicit BatchForm(const TModuleInfo& info)
        : TfrmDockModuleBase(QStringLiteral("frmBenchBatch"), info, akInput) {
        grdList = add<lxui::Grid>(QStringLiteral("grdList"));
        for (const char* name :
             {"ACNO", "ACNAME", "CUR_CODE", "AMT", "OPP_ACNO", "OPP_ACNAME", "PURPOSE", "REMARK"})
            grdList->addColumn(QString::fromLatin1(name), lxui::ColumnKind::Text, QString::fromLatin1(name));
    }
    // The header is the column names in grid order; each row reaches the writer as UTF-8 views
    // filled by rowUtf8.
    int SaveTradeDataToFile(QString& fileName, QString& errorText) override {
        QStringList header;
        for (int col = 0; col < grdList->columnCount(); ++col)
            header << grdList->column(col)->name();
        return WriteTradeDataFileUtf8(
            fileName, errorText, header, grdList->rowCount(),
            [this](int row, std::vector<std::string_view>& values) { grdList->rowUtf8(row, values); });
    }
    lxui::Grid* grdList;
};

// The rows: 8 fields, half of them Chinese.
std::vector<std::vector<std::string>> batchRows(int count) {
    // Four values per text column, picked by i modulo 4 at different offsets, so neighbouring rows
    // differ.
    const char* names[] = {"上海东方精密机械有限公司", "苏州恒通电子科技有限公司", "杭州之江包装材料有限公司",
                           "广州南粤物流股份有限公司"};
    const char* purposes[] = {"原材料采购货款", "物流运输费", "厂房租金", "代发工资"};
    const char* remarks[] = {"二〇二五年第三季度", "合同号甲乙丙", "预付款", "尾款结清"};
    std::vector<std::vector<std::string>> rows;
    rows.reserve(count);
    // For i = 5: account "310100100010005", amount "1005.15", counterparty names[2], counter
    // account "622700102031005", purposes[1], remarks[3].
    for (int i = 0; i < count; ++i)
        rows.push_back({"3101001000" + std::to_string(10000 + i % 90000), names[i % 4], "01",
                        std::to_string(1000 + i % 9000) + "." + std::to_string(10 + i % 90),
                        "62270010203" + std::to_string(1000 + i % 9000), names[(i + 1) % 4], purposes[i % 4],
                        remarks[(i + 2) % 4]});
    return rows;
}

// The anchor's table: GBK bytes of every character of the basic plane.
const std::vector<uint16_t>& anchorTable() {
    // Built once on first use: 65536 entries, one per UCS-2 code, zero where GBK has no two-byte
    // code.
    static std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(0x10000, 0);
        iconv_t cd = iconv_open("GBK", "UCS-2LE");
        // Codes below 0x80 stay zero because utf8ToGbk copies ASCII itself; the surrogate range is
        // skipped as it holds no characters.
        for (uint32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            char out[4];
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = 2;
            size_t outLeft = sizeof out;
            // Resets the converter's state so each character converts on its own.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // outLeft == 2 keeps only results of exactly two bytes from the four-byte buffer; the
            // pair is stored high byte first.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 2)
                t[c] =
                    static_cast<uint16_t>((static_cast<uint8_t>(out[0]) << 8) | static_cast<uint8_t>(out[1]));
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

// UTF-8 to GBK through the table; false on a character GBK cannot hold.
bool utf8ToGbk(const std::string& in, std::string& out) {
    const std::vector<uint16_t>& table = anchorTable();
    // The output never outgrows the input (1 byte to 1, 2 to 2, 3 to 2), so one resize up front
    // suffices and the tail is cut at the end.
    out.resize(in.size());
    size_t o = 0;
    for (size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        uint32_t code;
        if (c < 0x80) {
            out[o++] = static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // Five bits from the lead byte and six from the next, e.g. C2 A0 gives 0xA0.
            code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3Fu);
            i += 2;
        } else if ((c & 0xF0) == 0xE0) {
            code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(in[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<unsigned char>(in[i + 2]) & 0x3Fu);
            i += 3;
        } else {
            // Four-byte leads and stray continuation bytes land here; characters beyond the basic
            // plane have no table entry.
            return false;
        }
        const uint16_t g = table[code];
        // A zero entry means no two-byte GBK code, which also covers any code below 0x80 reached
        // through an over-long two-byte form.
        if (!g) return false;
        out[o++] = static_cast<char>(g >> 8);
        out[o++] = static_cast<char>(g & 0xFF);
    }
    out.resize(o);
    return true;
}

void BM_BatchFile(benchmark::State& state) {
    constexpr int kRows = 100000;
    const auto rows = batchRows(kRows);
    TModuleInfo info;
    info.FuncCode = QStringLiteral("999001");
    info.FuncName = QStringLiteral("批量");
    // Owned here and deleted after the loop.
    auto* form = new BatchForm(info);
    // Rows go in between beginUpdate and endUpdate as UTF-8 views, reusing one eight-slot vector.
    form->grdList->beginUpdate();
    std::vector<std::string_view> values(8);
    for (const auto& row : rows) {
        for (size_t i = 0; i < 8; ++i)
            values[i] = row[i];
        form->grdList->appendRowUtf8(values);
    }
    form->grdList->endUpdate();
    // The same text as UTF-8 in the data file's layout.
    std::string utf8 = "ACNO|ACNAME|CUR_CODE|AMT|OPP_ACNO|OPP_ACNAME|PURPOSE|REMARK|\r\n";
    for (const auto& row : rows) {
        for (const std::string& value : row)
            utf8 += value + "|";
        utf8 += "\r\n";
    }
    // Builds the table now so its one-time iconv pass is not charged to the first anchor round.
    anchorTable();
    const QString anchorPath = LxGetTempPath() + QStringLiteral("anchor.dat");

    auto& app = lxui::Application::instance();
    // qtPump chooses what processMessages runs while the file is written: Qt's event processing,
    // or nothing for the headless case. The time is the thread's CPU time.
    auto runFigure = [&](bool qtPump) {
        app.processMessagesHook =
            qtPump ? std::function<void()>([] { QCoreApplication::processEvents(); }) : nullptr;
        QString fileName = QStringLiteral("bench");
        QString error;
        const double start = threadCpuMs();
        if (form->SaveTradeDataToFile(fileName, error) < 0) {
            std::fprintf(stderr, "bench: %s\n", error.toLocal8Bit().constData());
            std::exit(2);
        }
        const double ms = threadCpuMs() - start;
        app.processMessagesHook = nullptr;
        // The written file is removed under the temp path by the name left in fileName after the
        // save.
        QFile::remove(LxGetTempPath() + fileName);
        return ms;
    };
    for (auto _ : state) {
        size_t gbkBytes = 0;
        measureGoal(
            "batch file", kRounds, [&] { return runFigure(true); },
            [&] {
                // Converts through the table and writes with plain POSIX calls, all on the
                // thread's CPU clock; any failure ends the run with status 2.
                const double start = threadCpuMs();
                std::string gbk;
                if (!utf8ToGbk(utf8, gbk)) std::exit(2);
                const int fd = ::open(anchorPath.toLocal8Bit().constData(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0 || ::write(fd, gbk.data(), gbk.size()) != static_cast<ssize_t>(gbk.size()))
                    std::exit(2);
                ::close(fd);
                const double ms = threadCpuMs() - start;
                // Kept for the information line printed after the goal.
                gbkBytes = gbk.size();
                QFile::remove(anchorPath);
                return ms;
            },
            1.5, "ms");
        // Three more saves with no pump, reported as a median but not part of the goal.
        std::vector<double> headless;
        for (int i = 0; i < 3; ++i)
            headless.push_back(runFigure(false));
        char line[200];
        std::snprintf(line, sizeof line,
                      "batch file: %d rows, %.1f MB GBK; with the headless pump instead of Qt's %.1f ms",
                      kRows, gbkBytes / kMB, median(headless));
        reportInfo(line);
    }
    delete form;
}
BENCHMARK(BM_BatchFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- opening a form ----

// What a form holds, as a plan to build the same controls on a bare base form.
struct ControlPlan {
    // Other covers any component none of planOf's casts matches; buildBare makes it a panel.
    enum Kind {
        Panel,
        Label,
        Edit,
        ButtonEdit,
        CodeSelect,
        NumberEdit,
        DateEdit,
        ComboBox,
        CheckBox,
        Grid,
        Toolbar,
        ToolbarItem,
        Timer,
        Other
    };
    Kind kind;
    QString name;
    // Can point only at earlier entries, since planOf indexes components as it goes.
    int parent; // index in the plan, -1 = the form
    // What the form sets on it, so the bare form shows the same: place, caption, grid columns.
    lxui::Rect bounds;
    lxui::Align align = lxui::Align::None;
    QString caption;
    struct Column {
        QString name, header, fieldName, fieldKeyValue, defaultValue, formatMask, footerCaption, footerMask;
        lxui::ColumnKind kind;
        lxui::FooterKind footerKind;
        lxui::Alignment alignment;
        int width;
        bool alwaysHide, visible, hideWhenEmpty, editable;
    };
    std::vector<Column> columns;
    // A toolbar item's caption, shortcut, image, state and whether it does something.
    struct Item {
        QString shortcut;
        int imageIndex = -1;
        // handled records only whether OnClick was set, not what it does.
        bool separator = false, visible = true, enabled = true, handled = false;
    } item;
};

std::vector<ControlPlan> planOf(const lxui::Form& form) {
    std::vector<ControlPlan> plan;
    std::map<const lxui::Component*, int> index;
    for (const auto& owned : form.components()) {
        const lxui::Component* c = owned.get();
        // Every entry starts as Other with the form as parent.
        ControlPlan p{ControlPlan::Other, c->name(), -1};
        using namespace lxui;
        // The first matching cast sets the kind, and dynamic_cast also matches derived types, so
        // the order of these tests decides the kind of a control that passes more than one.
        if (dynamic_cast<const lxui::CodeSelect*>(c))
            p.kind = ControlPlan::CodeSelect;
        else if (dynamic_cast<const lxui::ButtonEdit*>(c))
            p.kind = ControlPlan::ButtonEdit;
        else if (dynamic_cast<const lxui::NumberEdit*>(c))
            p.kind = ControlPlan::NumberEdit;
        else if (dynamic_cast<const lxui::Edit*>(c))
            p.kind = ControlPlan::Edit;
        else if (dynamic_cast<const lxui::DateEdit*>(c))
            p.kind = ControlPlan::DateEdit;
        else if (dynamic_cast<const lxui::ComboBox*>(c))
            p.kind = ControlPlan::ComboBox;
        else if (dynamic_cast<const lxui::CheckBox*>(c))
            p.kind = ControlPlan::CheckBox;
        else if (auto* g = dynamic_cast<const lxui::Grid*>(c)) {
            p.kind = ControlPlan::Grid;
            for (int col = 0; col < g->columnCount(); ++col) {
                const lxui::GridColumn& k = *g->column(col);
                p.columns.push_back({k.name(), k.header(), k.fieldName(), k.fieldKeyValue(), k.defaultValue(),
                                     k.formatMask(), k.footerCaption(), k.footerMask(), k.kind(),
                                     k.footerKind(), k.alignment(), k.width(), k.alwaysHide(), k.visible(),
                                     k.hideWhenEmpty(), k.editable()});
            }
        } else if (dynamic_cast<const lxui::Label*>(c))
            p.kind = ControlPlan::Label;
        else if (dynamic_cast<const lxui::Panel*>(c))
            p.kind = ControlPlan::Panel;
        else if (dynamic_cast<const lxui::Toolbar*>(c))
            p.kind = ControlPlan::Toolbar;
        else if (dynamic_cast<const lxui::ToolbarItem*>(c))
            p.kind = ControlPlan::ToolbarItem;
        else if (dynamic_cast<const lxui::Timer*>(c))
            p.kind = ControlPlan::Timer;
        // Captions and item settings are read outside the kind chain, so they are filled whenever
        // their cast succeeds.
        if (auto* item = dynamic_cast<const lxui::ToolbarItem*>(c)) {
            p.caption = item->caption();
            p.item = {item->shortcut,  item->imageIndex, item->isSeparator(),
                      item->visible(), item->enabled(),  static_cast<bool>(item->OnClick)};
        }
        if (auto* label = dynamic_cast<const lxui::Label*>(c)) p.caption = label->caption();
        if (auto* check = dynamic_cast<const lxui::CheckBox*>(c)) p.caption = check->caption();
        if (auto* control = dynamic_cast<const lxui::Control*>(c)) {
            p.bounds = control->bounds();
            p.align = control->align();
        }
        // Parents are looked up among components already planned; a parent not found leaves -1,
        // which puts the control on the form.
        if (auto* control = dynamic_cast<const lxui::Control*>(c); control && control->parent() != &form) {
            auto it = index.find(control->parent());
            p.parent = it == index.end() ? -1 : it->second;
        }
        // A toolbar item finds its toolbar by searching the items of toolbars already planned.
        if (p.kind == ControlPlan::ToolbarItem) {
            for (const auto& [component, at] : index)
                if (auto* bar = dynamic_cast<const lxui::Toolbar*>(component))
                    for (const auto* item : bar->items())
                        if (item == c) p.parent = at;
        }
        // Skipped before indexing, so nothing later can name it as a parent.
        if (p.name == QStringLiteral("tmrClose")) continue; // the bare base form has its own
        index[c] = static_cast<int>(plan.size());
        plan.push_back(p);
    }
    return plan;
}

// A bare base form with the controls of the plan, given what the form gives them (place, caption,
// the grids' columns with their settings), built as plainly as the kind allows: no text made, no
// type looked up at run time.
TfrmBase* buildBare(const std::vector<ControlPlan>& plan) {
    auto* form = new TfrmBase(QStringLiteral("frmBare"));
    // Per plan index: the panel built for a Panel or Other entry and the toolbar built for a
    // Toolbar entry; every other kind leaves null.
    std::vector<lxui::Container*> containers(plan.size(), nullptr);
    std::vector<lxui::Toolbar*> toolbars(plan.size(), nullptr);
    for (size_t i = 0; i < plan.size(); ++i) {
        const ControlPlan& p = plan[i];
        lxui::Container* parent = form;
        // A parent that did not become a container, such as a grid, leaves the control on the
        // form.
        if (p.parent >= 0 && containers[static_cast<size_t>(p.parent)])
            parent = containers[static_cast<size_t>(p.parent)];
        lxui::Control* control = nullptr;
        switch (p.kind) {
        case ControlPlan::Panel:
        case ControlPlan::Other:
            control = containers[i] = parent->add<lxui::Panel>(p.name);
            break;
        case ControlPlan::Label:
            control = parent->add<lxui::Label>(p.name);
            static_cast<lxui::Label*>(control)->setCaption(p.caption);
            break;
        case ControlPlan::Edit:
            control = parent->add<lxui::Edit>(p.name);
            break;
        case ControlPlan::ButtonEdit:
            control = parent->add<lxui::ButtonEdit>(p.name);
            break;
        case ControlPlan::CodeSelect:
            control = parent->add<lxui::CodeSelect>(p.name);
            break;
        case ControlPlan::NumberEdit:
            control = parent->add<lxui::NumberEdit>(p.name);
            break;
        case ControlPlan::DateEdit:
            control = parent->add<lxui::DateEdit>(p.name);
            break;
        case ControlPlan::ComboBox:
            control = parent->add<lxui::ComboBox>(p.name);
            break;
        case ControlPlan::CheckBox:
            control = parent->add<lxui::CheckBox>(p.name);
            static_cast<lxui::CheckBox*>(control)->setCaption(p.caption);
            break;
        case ControlPlan::Grid: {
            auto* grid = parent->add<lxui::Grid>(p.name);
            for (const ControlPlan::Column& k : p.columns) {
                grid->addColumn(k.name, k.kind, k.header)
                    ->setFieldName(k.fieldName)
                    .setFieldKeyValue(k.fieldKeyValue)
                    .setDefaultValue(k.defaultValue)
                    .setFormatMask(k.formatMask)
                    .setFooter(k.footerKind, k.footerCaption, k.footerMask)
                    .setAlignment(k.alignment)
                    .setWidth(k.width)
                    .setAlwaysHide(k.alwaysHide)
                    .setVisible(k.visible)
                    .setHideWhenEmpty(k.hideWhenEmpty)
                    .setEditable(k.editable);
            }
            control = grid;
            break;
        }
        case ControlPlan::Toolbar:
            control = toolbars[i] = parent->add<lxui::Toolbar>(p.name);
            break;
        case ControlPlan::ToolbarItem:
            if (p.parent >= 0 && toolbars[static_cast<size_t>(p.parent)]) {
                lxui::Toolbar* bar = toolbars[static_cast<size_t>(p.parent)];
                lxui::ToolbarItem* item = p.item.separator ? bar->addSeparator(p.name)
                                                           : bar->addItem(p.name, p.caption, p.item.shortcut);
                item->imageIndex = p.item.imageIndex;
                if (!p.item.visible) item->setVisible(false);
                if (!p.item.enabled) item->setEnabled(false);
                // A handled item gets a handler of its own, so the bare item also carries an
                // OnClick.
                if (p.item.handled) item->OnClick = [form](lxui::Component*) { form->show(); };
            }
            break;
        case ControlPlan::Timer:
            // Timers are added as components, not controls, so no bounds are set on them below.
            form->addComponent<lxui::Timer>(p.name);
            break;
        }
        // Toolbar items and timers leave control null and skip placement.
        if (control) {
            control->setBounds(p.bounds.left, p.bounds.top, p.bounds.width, p.bounds.height);
            if (p.align != lxui::Align::None) control->setAlign(p.align);
        }
    }
    return form;
}

// A trade a form sends as it opens, as the least client would send it: the same elements built
// into a pugixml document, written out, sent through the same channel and the reply parsed.
struct TradePlan {
    struct Field {
        std::string section;
        std::string name;
        std::string value;
    };
    std::vector<Field> fields;
};

TradePlan planOfRequest(const QByteArray& request) {
    TradePlan plan;
    pugi::xml_document doc;
    // A request pugixml cannot parse ends the run.
    if (!doc.load_buffer(request.constData(), static_cast<size_t>(request.size()))) std::exit(2);
    // Each child of root is a section, and each of its children a field with its text.
    for (pugi::xml_node section : doc.child("root").children())
        for (pugi::xml_node field : section.children())
            plan.fields.push_back({section.name(), field.name(), field.child_value()});
    return plan;
}

void sendLikeTheLeastClient(const TradePlan& plan, lxfw::TradeChannel& channel) {
    struct Writer : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    pugi::xml_document request;
    pugi::xml_node root = request.append_child("root");
    pugi::xml_node head = root.append_child("head");
    pugi::xml_node body = root.append_child("body");
    // Fields of the head section go to head and those of every other section to body, in recorded
    // order.
    for (const TradePlan::Field& field : plan.fields)
        (field.section == "head" ? head : body)
            .append_child(field.name.c_str())
            .text()
            .set(field.value.c_str());
    // format_raw writes no indentation or line breaks.
    request.save(writer, "", pugi::format_raw);
    const lxfw::TradeReply reply = channel.send(writer.bytes, QString());
    std::string sink;
    parseAndCopy(reply.xml, sink);
    // Keeps the copied values used so the parse is not optimised away.
    benchmark::DoNotOptimize(sink);
}

// Opening the heaviest form of every package against a bare base form with the same controls.
// A form that queries as it opens sends its trade; the bare form sends the same request the
// least a client could (a pugixml document, the reply parsed), else the anchor would leave out
// a whole trade the figure pays for.
void BM_OpenForm(benchmark::State& state) {
    for (auto _ : state) {
        for (const Package& package : packages()) {
            // The package's form to time; its code, component count and whether it queries on open
            // go into the line.
            const HeaviestForm heaviest = heaviestForm(package);
            InstantChannel channel;
            // The first open is untimed: it yields the control plan and the requests the channel
            // recorded while the form opened.
            const std::vector<ControlPlan> plan =
                planOf(*openFunction(heaviest.funcCode, QString(), &package));
            lxui::Application::instance().destroyAllForms();
            std::vector<TradePlan> trades;
            for (const QByteArray& request : channel.requests)
                trades.push_back(planOfRequest(request));
            // 21 rounds per package; both sides are thread CPU milliseconds times 1000, in
            // microseconds.
            measureGoal(
                "open " + package.name, 21,
                [&] {
                    const double start = threadCpuMs();
                    TfrmDockModuleBase* form = openFunction(heaviest.funcCode, QString(), &package);
                    const double us = (threadCpuMs() - start) * 1000;
                    // A form that fails to open or reports an InitError ends the run.
                    if (!form || !form->InitError.isEmpty()) std::exit(2);
                    lxui::Application::instance().destroyAllForms();
                    return us;
                },
                [&] {
                    const double start = threadCpuMs();
                    TfrmBase* bare = buildBare(plan);
                    for (const TradePlan& trade : trades)
                        sendLikeTheLeastClient(trade, channel);
                    const double us = (threadCpuMs() - start) * 1000;
                    // Deleted after the clock stops, so teardown falls outside the anchor as
                    // destroyAllForms does for the figure.
                    delete bare;
                    return us;
                },
                1.5, "us");
            char line[160];
            std::snprintf(line, sizeof line, "open %s: \"%s\" holds %zu components%s", package.name.c_str(),
                          heaviest.funcCode.toLatin1().constData(), heaviest.components,
                          heaviest.queriesOnOpen ? "; it queries as it opens (answered at once, no rows)"
                                                 : "");
            reportInfo(line);
        }
    }
}
BENCHMARK(BM_OpenForm)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    quietQtMessages();
    // The Qt core application must exist before sandboxes, channels and forms are used.
    QCoreApplication app(argc, argv);
    Environment environment;
    // The open-a-form figures need a session (code tables): one login to the smallest database.
    {
        // The sandbox ends with this block; the session and its code tables stay for the form
        // benchmarks.
        Sandbox sandbox(1000);
        useServer(sandbox.tradePort(), sandbox.filePort());
        loginBankSide();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Exit status 1 when any goal was missed, else 0.
    const int missed = printGoals();
    return missed > 0 ? 1 : 0;
}
