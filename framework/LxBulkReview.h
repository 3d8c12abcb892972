#pragma once
// Reviewing several to-do trades at once without opening each as a tab.
//
// Each trade is verified by the check every review form runs: its package's form is loaded
// for the trade in its review kind without being docked or drawn, refilled from the saved
// request, rebuilt into the request a submission would send and compared with what the server
// stored. Only verified trades can be ticked; what the list shows of a trade (its summary) is
// read from the verified content, never from the snapshot alone. The chosen action then goes
// to each ticked trade on its own, naming the revision that was verified, and each trade keeps
// its own result; the to-do list is refreshed once at the end and nothing is retried.
//
// The summary fields come from the trade's package (LX_PACKAGE_SUMMARY): the framework knows
// no package's business.

#include "LxFramework.h"

#include <functional>
#include <vector>

namespace lxfw {

// One summary field of a trade code, as a package names it.
//   source: a body field ("account"), "@lines" (the number of data-file lines) or "@" and a
//           data-file column ("@ACNO": its distinct values in file order, the first ten named
//           and the rest counted: "… 等25个");
//   values: null (the value as stored), "#12" (public code table 12) or "0=相符|1=不符".
struct SummaryField {
    const char* tradeCode;
    const char* label;
    const char* source;
    const char* values;
};

// The summary of a trade from its verified content (the stored body and data file): one
// (label, text) pair per field of its trade code, in the package's order.
LXFRAMEWORK_EXPORT std::vector<std::pair<QString, QString>>
summarizeTrade(const SummaryField* fields, size_t count, const TTradeSerialInfo& trade);

// What the server stored for a trade: from its details when they were loaded, else from its
// saved request (body fields in order, the data file's text).
LXFRAMEWORK_EXPORT void storedContent(const TTradeSerialInfo& trade,
                                      std::vector<std::pair<QString, QString>>& body, QString& file);

// A to-do row (1-based) of a "000010" reply as the trade record a form is opened with.
LXFRAMEWORK_EXPORT TTradeSerialInfo todoTrade(const TLxStrQuery& todo, int row);

// The review step a to-do trade is offered for: its checker's or its approver's (a six-character
// reviewer code on a trade waiting for a check or an approval), else none.
enum class ReviewStep { None, Check, Approve };
LXFRAMEWORK_EXPORT ReviewStep reviewStepOf(const TTradeSerialInfo& trade);

// Asks for the opinion of a workflow action: a return ("uncheck", "reject") requires its reason,
// another action may carry one. False (nothing to send) when the person cancelled or gave a
// return no reason ("退回时必须填写退回原因！").
LXFRAMEWORK_EXPORT bool askWorkflowOpinion(const QString& action, const QString& actionName,
                                           QString& opinion);

struct TradeVerification {
    enum State { Verified, Tampered, Failed };
    State state = Failed;
    // Tampered: the first difference; Failed: why the trade could not be verified.
    QString problem;
    // The trade completed by its details: Revision is the one verified, StoredBody/StoredFile
    // the verified content.
    TTradeSerialInfo trade;
};

// Verifies one to-do trade (see the header comment). Nothing is shown: boxes the form would
// show are kept as the problem, questions are answered No. The form is released afterwards.
LXFRAMEWORK_EXPORT TradeVerification verifyTrade(const TTradeSerialInfo& todoEntry);

// The bulk review of trades waiting for one step. Holds no widget: a window shows its items and
// drives it.
class LXFRAMEWORK_EXPORT TLxBulkReview {
public:
    // The package's summary fields for a function code (null/0 when it names none).
    using SummaryLookup = std::function<std::pair<const SummaryField*, size_t>(const QString& funcCode)>;
    // Told after each trade verified or acted on: (done, total).
    using Progress = std::function<void(int done, int total)>;

    struct Item {
        TradeVerification verification;
        QString funcName;
        QString maker;       // code and name
        QString entryDate;   // yyyy-MM-dd
        int daysPending = 0; // as the to-do list gave it
        std::vector<std::pair<QString, QString>> summary;
        bool ticked = false;
        // After the action: done, and either the new status or the server's refusal.
        bool done = false;
        bool succeeded = false;
        QString newStatus;
        QString refusal;

        bool verified() const { return verification.state == TradeVerification::Verified; }
        const TTradeSerialInfo& trade() const { return verification.trade; }
    };

    // Why these to-do rows cannot be reviewed together (empty when they can): none chosen, a
    // trade waiting for no review, or trades waiting for different steps.
    static QString checkSelection(const std::vector<TTradeSerialInfo>& trades);

    // Verifies each trade and reads its summary; every verified trade starts ticked.
    // `daysPending`: the to-do list's days waiting of each trade (may be empty).
    void load(const std::vector<TTradeSerialInfo>& trades, const std::vector<int>& daysPending,
              const SummaryLookup& summaries, const Progress& progress = {});

    const std::vector<Item>& items() const { return items_; }
    ReviewStep step() const { return step_; }
    // "复核" or "审批".
    QString stepName() const;

    // Ticks or unticks an item; a trade that is not verified cannot be ticked (false).
    bool setTicked(int index, bool ticked);
    // Ticks every verified item, or unticks all.
    void tickAll(bool ticked);
    int tickedCount() const;

    // Passes ("通过") or returns ("退回") the ticked items: the question, the opinion (required
    // for a return), one workflow action per item with the revision verified, the to-do list
    // refreshed once. False when nothing was sent (nothing ticked, cancelled, no reason).
    bool apply(bool pass, const Progress& progress = {});
    bool applied() const { return applied_; }

private:
    std::vector<Item> items_;
    ReviewStep step_ = ReviewStep::None;
    bool applied_ = false;
};

} // namespace lxfw

// The summary export of a package beside LoadModule: its table of SummaryField entries.
#define LX_PACKAGE_SUMMARY(summaryTable)                                                                     \
    const lxfw::SummaryField* LxPackageSummary(size_t* count) {                                              \
        *count = std::size(summaryTable);                                                                    \
        return summaryTable;                                                                                 \
    }
