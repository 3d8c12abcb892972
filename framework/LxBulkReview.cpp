/*
 * Verifies trades waiting in the to-do list and reviews a batch of them with one workflow action.
 * verifyTrade loads each trade's own form while QuietLoadScope swaps in QuietDialogs, makes every
 * modal dialog end with cancel and captures the first shown form. The form then rebuilds the entry
 * from its refilled controls and compares it with the stored one. summarizeTrade builds label/text
 * pairs from the stored request body and data file. TLxBulkReview expects load first, then
 * ticking, then one apply; after apply, ticking and applying are refused until the next load.
 */
#include "LxBulkReview.h"

#include "LxBaseForms.h"

#include <QSet>
#include <algorithm>
#include <pugixml.hpp>
#include <set>

namespace lxfw {

namespace {

// What a form would have shown while it was loaded for a verification: the first error or
// information is kept as the reason, questions are answered No and nothing else is asked.
class QuietDialogs : public Dialogs {
public:
    // The first error or information text a load produced, with its detail on a second line; it
    // stays empty when nothing was shown.
    QString firstBox;
    void information(const QString& text, bool) override { keep(text, QString()); }
    int question(const QString&, bool) override { return IdNo; }
    // The extended question gets Cancel rather than No, so a three-way prompt takes neither of its
    // action branches.
    int questionEx(const QString&, bool) override { return IdCancel; }
    void error(const QString& text, const QString& detail) override { keep(text, detail); }
    // Wait windows report success without appearing, so a form's query sequence runs on to the end
    // during a verification.
    int openWaitWindow(lxui::Form*, const QString&, QString&) override { return 0; }
    int closeWaitWindow(QString&) override { return 0; }
    // Every choice a form could offer (file names, rows, columns, links, text input) comes back as
    // declined.
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString openFileName(const QString&, const QString&) override { return {}; }
    int chooseRow(const QString&, const QStringList&, const std::vector<QStringList>&) override { return -1; }
    bool chooseColumns(const QString&, std::vector<ColumnChoice>&) override { return false; }
    bool openLink(const QString&) override { return false; }
    bool inputText(const QString&, const QString&, QString&) override { return false; }
    void showHelp(const QString&, const QString&) override {}
    void showRows(const QString&, const QStringList&, const std::vector<QStringList>&) override {}

private:
    // Only the first message is kept, because later boxes tend to follow from the first failure.
    void keep(const QString& text, const QString& detail) {
        if (firstBox.isEmpty()) firstBox = detail.isEmpty() ? text : text + QStringLiteral("\n") + detail;
    }
};

// Puts the services and hooks of the application back when the verification ends.
class QuietLoadScope {
public:
    // The current dialogs service, show hook and modal runner are saved before being replaced, and
    // the destructor puts them back. Copying is deleted because the show hook captures `this`, and
    // a second copy would restore the same state twice.
    explicit QuietLoadScope(QuietDialogs& dialogs)
        : app_(lxui::Application::instance()), showHook_(app_.showHook), modalRunner_(app_.modalRunner),
          dialogs_(Services::dialogs) {
        Services::dialogs = &dialogs;
        // Any modal dialog a form opens while loading ends at once with the cancel result.
        app_.modalRunner = [](lxui::Form&) { return static_cast<int>(lxui::mrCancel); };
        // The first form shown is taken as the loaded form and is not passed to the application's
        // own hook. Every later form goes to the saved hook, if there is one.
        app_.showHook = [this](lxui::Form& form) {
            if (!shown_) {
                shown_ = &form;
                token_ = form.lifeToken();
            } else if (showHook_) {
                showHook_(form); // not ours: a form the person opened meanwhile is docked as ever
            }
        };
    }
    ~QuietLoadScope() {
        app_.showHook = showHook_;
        app_.modalRunner = modalRunner_;
        Services::dialogs = dialogs_;
    }
    QuietLoadScope(const QuietLoadScope&) = delete;
    QuietLoadScope& operator=(const QuietLoadScope&) = delete;
    // The form the load showed, while it lives.
    lxui::Form* shown() const { return token_.expired() ? nullptr : shown_; }

private:
    lxui::Application& app_;
    std::function<void(lxui::Form&)> showHook_;
    std::function<int(lxui::Form&)> modalRunner_;
    Dialogs* dialogs_;
    lxui::Form* shown_ = nullptr;
    // Tied to the captured form's lifetime: once the form is freed, shown() gives null instead of
    // a dangling pointer.
    std::weak_ptr<void> token_;
};

// Detail goes on its own line after the text; an empty detail gives the text alone, the same rule
// keep() uses.
QString joined(const QString& text, const QString& detail) {
    return detail.isEmpty() ? text : text + QStringLiteral("\n") + detail;
}

// A data-file line's values (each value is followed by "|").
QStringList lineValues(const QString& line) {
    // For example, "A|B|" splits into "A", "B" and "" and ends as "A", "B". Only one trailing
    // empty value is dropped, so "A||" keeps "A" and "". An empty line gives no values.
    QStringList values = line.split(QLatin1Char('|'));
    if (!values.isEmpty() && values.last().isEmpty()) values.removeLast();
    return values;
}

// Turns a stored value into display text. A null or empty rule returns the value unchanged. A rule
// starting with '#' names a public code table, and the raw value is kept when the table gives no
// text. Otherwise the rule is "code=text" pairs separated by "|". With "1=Yes|2=No", "2" gives
// "No" and "3" stays "3". A pair with nothing before "=" never matches.
QString translated(const QString& value, const char* values) {
    if (!values || !*values) return value;
    const QString rule = QString::fromUtf8(values);
    if (rule.startsWith(QLatin1Char('#'))) {
        const QString text = LxGetPubCodeText(rule.mid(1), value);
        return text.isEmpty() ? value : text;
    }
    for (const QString& pair : rule.split(QLatin1Char('|'))) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        if (at > 0 && pair.left(at) == value) return pair.mid(at + 1);
    }
    return value;
}

} // namespace

// Uses the body and data file already held on the trade when StoredKnown is set. Otherwise it
// parses SavedRequest: each element child of root/body becomes a name/text pair in document order,
// and root/datafile's text becomes the file.
void storedContent(const TTradeSerialInfo& trade, std::vector<std::pair<QString, QString>>& body,
                   QString& file) {
    if (trade.StoredKnown) {
        body = trade.StoredBody;
        file = trade.StoredFile;
        return;
    }
    body.clear();
    pugi::xml_document saved;
    const QByteArray text = trade.SavedRequest.toUtf8();
    saved.load_buffer(text.constData(), static_cast<size_t>(text.size()));
    const pugi::xml_node root = saved.child("root");
    for (pugi::xml_node field : root.child("body").children())
        if (field.type() == pugi::node_element)
            body.emplace_back(QString::fromUtf8(field.name()), QString::fromUtf8(field.text().get()));
    file = QString::fromUtf8(root.child("datafile").text().get());
}

// One pair is produced for each field whose tradeCode equals the trade's code, even when its text
// is empty. A null field table gives no pairs.
std::vector<std::pair<QString, QString>> summarizeTrade(const SummaryField* fields, size_t count,
                                                        const TTradeSerialInfo& trade) {
    std::vector<std::pair<QString, QString>> summary;
    if (!fields) return summary;
    std::vector<std::pair<QString, QString>> body;
    QString file;
    storedContent(trade, body, file);
    const QStringList lines = lxfw::dataFileLines(file);
    const QStringList header = lines.isEmpty() ? QStringList() : lineValues(lines.first());
    for (size_t i = 0; i < count; ++i) {
        const SummaryField& field = fields[i];
        if (trade.TradeCode != QLatin1String(field.tradeCode)) continue;
        const QString source = QString::fromLatin1(field.source);
        QString text;
        // "@lines" counts the data lines after the header. A header and three lines give 3, and a
        // file with no lines at all is held at 0 instead of -1.
        if (source == QStringLiteral("@lines")) {
            text = QString::number(std::max<qsizetype>(lines.size() - 1, 0));
        } else if (source.startsWith(QLatin1Char('@'))) {
            // A batch may hold many thousand lines: the first values are named, the rest counted.
            constexpr qsizetype kNamed = 10;
            QStringList distinct;
            QSet<QString> seen;
            // Only the first header whose name matches the source without regard to case is read.
            // Lines too short for that column give an empty value and are skipped.
            for (qsizetype at = 0; at < header.size(); ++at)
                if (header[at].compare(source.mid(1), Qt::CaseInsensitive) == 0) {
                    for (qsizetype line = 1; line < lines.size(); ++line) {
                        const QStringList values = lineValues(lines[line]);
                        const QString value =
                            at < values.size() ? translated(values[at], field.values) : QString();
                        if (value.isEmpty() || seen.contains(value)) continue;
                        seen.insert(value);
                        if (distinct.size() < kNamed) distinct << value;
                    }
                    break;
                }
            text = distinct.join(QStringLiteral("、"));
            // With 12 distinct values, the first 10 in order of appearance are joined, followed by
            // " 等12个". Exactly 10 distinct values get no count.
            if (seen.size() > kNamed) text += QStringLiteral(" 等%1个").arg(seen.size());
        } else {
            // Any other source names a body field; the first field with exactly that name is used,
            // and a missing field leaves the text empty.
            for (const auto& [name, value] : body)
                if (name == source) {
                    text = translated(value, field.values);
                    break;
                }
        }
        summary.emplace_back(QString::fromUtf8(field.label), text);
    }
    return summary;
}

// Builds a trade from one to-do row's named columns. The fields not read here keep the values of a
// default-constructed trade.
TTradeSerialInfo todoTrade(const TLxStrQuery& todo, int row) {
    auto field = [&todo, row](const char* name) {
        return todo.GetFieldValue(QString::fromLatin1(name), row);
    };
    TTradeSerialInfo trade;
    trade.SerialNo = field("serial_no");
    trade.TradeDate = field("tr_acdt");
    trade.FlowNo = field("flowno");
    trade.FuncCode = field("func_code");
    trade.TradeCode = field("tr_code");
    trade.TradeName = field("tr_name");
    trade.JnlStat = field("jnl_stat");
    trade.MakerCode = field("maker");
    trade.MakerName = field("maker_name");
    trade.EntryDate = field("entry_date");
    trade.Revision = field("revision");
    return trade;
}

// Only six-character function codes ending in a digit are review steps. For example, "ABC123" with
// jnl_stat "1" is Check, "2" is Approve, and any other status, or a code such as "ABC12U", is
// None.
ReviewStep reviewStepOf(const TTradeSerialInfo& trade) {
    // A maker's step on a waiting trade (its withdrawal "…U", a rework "…E") is no review.
    if (trade.FuncCode.size() != 6 || !trade.FuncCode.back().isDigit()) return ReviewStep::None;
    if (trade.JnlStat == QStringLiteral("1")) return ReviewStep::Check;
    if (trade.JnlStat == QStringLiteral("2")) return ReviewStep::Approve;
    return ReviewStep::None;
}

// Returns false when the person cancels the input or leaves a required reason blank. Without a
// dialogs service no input is asked, so a return fails on the empty reason while an approval
// proceeds with no opinion.
bool askWorkflowOpinion(const QString& action, const QString& actionName, QString& opinion) {
    // A return needs its reason (the maker reads it in the flow history); an approval may carry
    // an opinion. Both travel with the action and are kept by the server.
    const bool reasonRequired = action == QStringLiteral("uncheck") || action == QStringLiteral("reject");
    opinion.clear();
    if (Services::dialogs && !Services::dialogs->inputText(
                                 actionName,
                                 reasonRequired ? QStringLiteral("请输入退回原因：")
                                                : QStringLiteral("请输入%1意见（可不填）：").arg(actionName),
                                 opinion))
        return false;
    opinion = lxui::trimmed(opinion);
    if (reasonRequired && opinion.isEmpty()) {
        LxMessageInformation(QStringLiteral("退回时必须填写退回原因！"));
        return false;
    }
    return true;
}

// Loads the trade's detail first; if that fails, the joined error is the problem and no form is
// opened. Only the Tampered and Verified branches set the state.
TradeVerification verifyTrade(const TTradeSerialInfo& todoEntry) {
    TradeVerification result;
    result.trade = todoEntry;
    QString text;
    QString detail;
    if (LxLoadTradeDetail(result.trade, text, detail) < 0) {
        result.problem = joined(text, detail);
        return result;
    }
    QuietDialogs quiet;
    TfrmDockModuleBase* form = nullptr;
    {
        // The scope ends before the result is judged, so the application's hooks and dialogs are
        // back in place even if later steps show anything.
        QuietLoadScope scope(quiet);
        TModuleInfo info;
        info.FuncCode = result.trade.FuncCode;
        info.FuncName = LxGetModuleName(info.FuncCode);
        // The form receives the detailed trade as CallerData and fills its controls from it.
        info.CallerData = &result.trade;
        try {
            LxLoadModule(&info);
        } catch (const std::exception& e) {
            // A load exception is recorded through the quiet dialogs, so it can become the
            // reported problem like any box a form raised.
            quiet.error(QStringLiteral("加载%1窗体出错！").arg(info.FuncName), QString::fromUtf8(e.what()));
        }
        // Only a docked base form carries ReviewMismatch; any other form that was shown is
        // released at once.
        form = dynamic_cast<TfrmDockModuleBase*>(scope.shown());
        if (!form && scope.shown()) scope.shown()->release();
    }
    // The checks run in order: no form, an init error, a form opened in a kind that does not match
    // the trade's review step, and finally a mismatch with the stored entry.
    const ReviewStep step = reviewStepOf(result.trade);
    if (!form) {
        result.problem = quiet.firstBox.isEmpty()
                             ? QStringLiteral("没有可以打开功能【%1】的功能包！").arg(result.trade.FuncCode)
                             : quiet.firstBox;
    } else if (!form->InitError.isEmpty()) {
        result.problem = form->InitError;
    } else if ((step == ReviewStep::Check && form->ActionKind() != akCheck) ||
               (step == ReviewStep::Approve && form->ActionKind() != akApprove) || step == ReviewStep::None) {
        result.problem = QStringLiteral("交易【%1】不在复核或审批环节！").arg(result.trade.SerialNo);
    } else if (!form->ReviewMismatch().isEmpty()) {
        result.state = TradeVerification::Tampered;
        result.problem = form->ReviewMismatch();
    } else {
        result.state = TradeVerification::Verified;
    }
    // The form is ended in every outcome once its state has been read, so verification leaves
    // nothing open.
    if (form) form->AbandonLoad();
    return result;
}

// ---- the bulk review ----

QString TLxBulkReview::checkSelection(const std::vector<TTradeSerialInfo>& trades) {
    // An empty result means the selection can be reviewed together; otherwise the first reason
    // found is returned: an empty selection, a trade at no review step, or a mix of check and
    // approve trades.
    if (trades.empty()) return QStringLiteral("请先在待办事项中选择需要批量处理的交易！");
    std::set<ReviewStep> steps;
    for (const TTradeSerialInfo& trade : trades) {
        const ReviewStep step = reviewStepOf(trade);
        if (step == ReviewStep::None)
            return QStringLiteral("交易【%1】（%2）不是待复核或待审批的交易，不能批量处理！")
                .arg(trade.SerialNo, trade.TradeName);
        steps.insert(step);
    }
    if (steps.size() > 1)
        return QStringLiteral("所选交易有的待复核、有的待审批，请只选择等待同一环节的交易！");
    return {};
}

QString TLxBulkReview::stepName() const {
    // Any step other than Approve, None included, is named as checking.
    return step_ == ReviewStep::Approve ? QStringLiteral("审批") : QStringLiteral("复核");
}

void TLxBulkReview::load(const std::vector<TTradeSerialInfo>& trades, const std::vector<int>& daysPending,
                         const SummaryLookup& summaries, const Progress& progress) {
    // Loading starts a fresh review. The step comes from the first trade, and each trade is
    // verified in turn, which opens its form, so progress is reported after every trade.
    items_.clear();
    applied_ = false;
    step_ = trades.empty() ? ReviewStep::None : reviewStepOf(trades.front());
    const int total = static_cast<int>(trades.size());
    for (int i = 0; i < total; ++i) {
        Item item;
        const TTradeSerialInfo& trade = trades[static_cast<size_t>(i)];
        item.verification = verifyTrade(trade);
        item.funcName = LxGetModuleName(trade.FuncCode);
        if (item.funcName.isEmpty()) item.funcName = trade.TradeName;
        item.maker = lxui::trimmed(trade.MakerCode + QLatin1Char(' ') + trade.MakerName);
        const QDate entered = QDate::fromString(trade.EntryDate, QStringLiteral("yyyyMMdd"));
        item.entryDate = entered.isValid() ? entered.toString(QStringLiteral("yyyy-MM-dd")) : trade.EntryDate;
        // Days pending are matched by position; trades beyond the end of the list get 0.
        item.daysPending = i < static_cast<int>(daysPending.size()) ? daysPending[static_cast<size_t>(i)] : 0;
        // Summaries are built only for verified trades, and only verified items start ticked.
        if (item.verified() && summaries) {
            const auto [fields, count] = summaries(trade.FuncCode);
            item.summary = summarizeTrade(fields, count, item.trade());
        }
        item.ticked = item.verified();
        items_.push_back(std::move(item));
        if (progress) progress(i + 1, total);
    }
}

bool TLxBulkReview::setTicked(int index, bool ticked) {
    // Refused when the index is out of range, after apply has run, or when ticking an unverified
    // item; unticking is otherwise always allowed.
    if (index < 0 || index >= static_cast<int>(items_.size()) || applied_) return false;
    Item& item = items_[static_cast<size_t>(index)];
    if (ticked && !item.verified()) return false;
    item.ticked = ticked;
    return true;
}

void TLxBulkReview::tickAll(bool ticked) {
    // Ticking all leaves unverified items unticked, because setTicked refuses them one by one.
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        setTicked(i, ticked);
}

int TLxBulkReview::tickedCount() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.ticked; }));
}

bool TLxBulkReview::apply(bool pass, const Progress& progress) {
    // Apply runs once per load. It asks one confirmation with the count and one opinion that is
    // shared by every ticked trade.
    if (applied_) return false;
    std::vector<Item*> ticked;
    for (Item& item : items_)
        if (item.ticked && item.verified()) ticked.push_back(&item);
    if (ticked.empty()) {
        LxMessageInformation(QStringLiteral("请先勾选需要处理的交易！"));
        return false;
    }
    // For example, a check step with pass gives "check" and without pass gives "uncheck"; any
    // other step maps to "approve" or "reject".
    const bool check = step_ == ReviewStep::Check;
    const QString action = check ? (pass ? QStringLiteral("check") : QStringLiteral("uncheck"))
                                 : (pass ? QStringLiteral("approve") : QStringLiteral("reject"));
    const QString actionName =
        QStringLiteral("%1%2").arg(stepName(), pass ? QStringLiteral("通过") : QStringLiteral("退回"));
    if (LxMessageQuestion(QStringLiteral("您确定要%1选中的%2笔交易吗？").arg(actionName).arg(ticked.size()),
                          0) != IdYes)
        return false;
    QString opinion;
    if (!askWorkflowOpinion(action, actionName, opinion)) return false;
    const int total = static_cast<int>(ticked.size());
    for (int i = 0; i < total; ++i) {
        Item& item = *ticked[static_cast<size_t>(i)];
        TLxXMLDoc doc;
        TLxStrQuery rows;
        QString text;
        QString detail;
        // The revision verified travels with the action: a trade changed since is refused.
        item.done = true;
        if (LxWorkflowAction(doc, rows, item.trade(), action, opinion, text, detail) < 0) {
            const QString serverText =
                doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("ret_msg"));
            // The server's ret_msg is shown only when the reply head carries a ret_code and the
            // message is non-empty; otherwise the local text and detail are used.
            const bool refusedByServer =
                !doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("ret_code")).isEmpty();
            item.refusal = refusedByServer && !serverText.isEmpty() ? serverText : joined(text, detail);
        } else {
            item.succeeded = true;
            item.newStatus =
                LxGetTradeStatName(doc.GetChildNodeText(QStringLiteral("head"), QStringLiteral("jnl_stat")));
        }
        if (progress) progress(i + 1, total);
    }
    // Set even when every action failed, so the same items cannot be sent twice.
    applied_ = true;
    // The to-do status is updated once, using the first ticked trade.
    LxUpdateTodoTaskStatus(ticked.front()->trade());
    return true;
}

} // namespace lxfw
