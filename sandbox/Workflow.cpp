// The maker / checker / approver workflow: entries, actions, to-do list, details, history.
//
// Statuses: "1" waiting for check, "2" waiting for approval, "3" returned by the checker,
// "4" returned by the approver, "0" withdrawn (waiting for the maker to submit again),
// "8" aborted, "9" done (the business effect applied).
#include "Db.h"
#include "TradeRegistry.h"

#include <sstream>

namespace lxsb {

namespace {

// Gives the display label of a status code; any code not listed gets the unknown-status label.
const char* statusName(const std::string& status) {
    if (status == "0") return "待提交";
    if (status == "1") return "待复核";
    if (status == "2") return "待审批";
    if (status == "3") return "复核退回";
    if (status == "4") return "审批退回";
    if (status == "8") return "已作废";
    if (status == "9") return "交易成功";
    return "未知状态";
}

TradeRecord loadTrade(Db& db, const std::string& serialNo, const std::string& trAcdt) {
    // Both the serial number and the accounting date must match; the column order here is the
    // TradeRecord field order used below.
    Stmt stmt = db.query("SELECT serial_no, tr_acdt, flowno, tr_code, corp_code, maker, checker, jnl_stat, "
                         "saved_request, revision FROM trade WHERE serial_no = ? AND tr_acdt = ?",
                         serialNo, trAcdt);
    if (!stmt.step()) throw TradeError(ret::kNoTrade, "交易【" + serialNo + "】不存在！");
    return TradeRecord{stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4),
                       stmt.text(5), stmt.text(6), stmt.text(7), stmt.text(8), stmt.int64(9)};
}

// The trade named by body serial_no / tr_acdt (and flowno when given), visible to the session:
// a trade belongs to the corporation of its maker; bank-side users may view any trade.
TradeRecord requestedTrade(TradeContext& ctx, bool forAction) {
    const std::string serialNo = ctx.request.required("serial_no", "流水号");
    const std::string trAcdt = ctx.request.required("tr_acdt", "交易日期");
    TradeRecord trade = loadTrade(ctx.db, serialNo, trAcdt);
    const bool sameCorp = trade.corpCode == ctx.session.corpCode;
    // A trade of another corporation is refused with the same code and message as a trade that
    // does not exist; only a view (forAction false) by a bank-side session gets past.
    if (!sameCorp && (forAction || !ctx.session.bankSide))
        throw TradeError(ret::kNoTrade, "交易【" + serialNo + "】不存在！");
    const std::string flowNo = ctx.request.body("flowno");
    // flowno is optional; when it is sent, it must equal the stored one.
    if (!flowNo.empty() && flowNo != trade.flowNo)
        throw TradeError(ret::kBadField, "流程号【" + flowNo + "】与交易【" + serialNo + "】不符！");
    return trade;
}

std::string userName(Db& db, const std::string& corp, const std::string& user) {
    // Empty when no user row matches.
    return db.scalar("SELECT user_name FROM users WHERE corp_code = ? AND user_code = ?", "", corp, user);
}

void addStep(TradeContext& ctx, const std::string& serialNo, const std::string& action,
             const std::string& opinion, const std::string& status) {
    // Step numbers run from 1 for each serial number: with steps 1 and 2 stored, the next is 3.
    const std::string next =
        ctx.db.scalar("SELECT COALESCE(MAX(step), 0) + 1 FROM trade_step WHERE serial_no = ?", "1", serialNo);
    // The step records the acting session user, the request time and the status the trade moves
    // to.
    ctx.db.run(
        "INSERT INTO trade_step(serial_no, step, action, user_code, user_name, time, opinion, jnl_stat) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        serialNo, std::stoll(next), action, ctx.session.userCode, ctx.session.userName,
        static_cast<std::int64_t>(ctx.now), opinion, status);
}

const char* actionName(const std::string& action) {
    if (action == "entry") return "录入";
    if (action == "rework") return "修改";
    if (action == "check") return "复核通过";
    if (action == "uncheck") return "复核退回";
    if (action == "approve") return "审批通过";
    if (action == "reject") return "审批退回";
    if (action == "withdraw") return "撤回";
    if (action == "submit") return "提交";
    if (action == "abort") return "作废";
    // An unknown action gets an empty name.
    return "";
}

// The function code that opens the trade for this user's next step, or empty when the trade
// waits for nothing from them.
std::string stepFunction(const TradeContext& ctx, const TradeRecord& trade, const WorkflowSpec& flow) {
    const Session& s = ctx.session;
    // A trade of another corporation never waits for this user, bank-side or not.
    if (trade.corpCode != s.corpCode) return {};
    const bool isMaker = trade.maker == s.userCode;
    const std::string& st = trade.jnlStat;
    // A maker step exists only when the flow serves that letter ('U' pairs with withdraw, 'E' with
    // rework, 'S' with submit); its function code is makerFunc with the letter appended.
    auto makerStep = [&](char step) { return flow.serves(step) ? flow.makerFunc + step : std::string(); };
    // In status 1 the maker gets only the withdraw step, even if they also hold role C; any other
    // user needs role C to get the check function.
    if (st == "1") return isMaker ? makerStep('U') : s.hasRole('C') ? flow.checkFunc : "";
    // Approval is offered to holders of role A who are neither the maker nor the checker of this
    // trade, the same people workflowAction lets approve.
    if (st == "2") return !isMaker && trade.checker != s.userCode && s.hasRole('A') ? flow.approveFunc : "";
    if ((st == "3" || st == "4") && isMaker) return makerStep('E');
    if (st == "0" && isMaker) return makerStep('S');
    return {};
}

// The saved request: the request as received, without the session token, with the data file's
// text (UTF-8) in a <datafile name="..."> element under the root.
std::string buildSavedRequest(const TradeContext& ctx) {
    pugi::xml_document doc;
    // Works on a copy of the parsed request, so ctx.request itself keeps the token.
    doc.reset(ctx.request.document());
    pugi::xml_node root = doc.child("root");
    // Only the first session_id in the head is removed.
    root.child("head").remove_child("session_id");
    if (ctx.dataFile) {
        // datafile goes under root, outside head and body, so the text-only field check of Request
        // never sees it; tradeDetails and savedDataFile read it back from there.
        pugi::xml_node file = root.append_child("datafile");
        file.append_attribute("name").set_value(ctx.dataFileName.c_str());
        file.text().set(ctx.dataFileText.c_str());
    }
    std::ostringstream out;
    // Raw output without a declaration; this string is parsed again by Request when the trade is
    // approved or shown.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string nextNumber(Db& db, const char* key) {
    // A counter kept as text in meta, read as 0 when absent: stored 41 gives back, and stores, 42;
    // the first use gives 1.
    const std::string current = db.scalar("SELECT value FROM meta WHERE key = ?", "0", key);
    const std::int64_t next = std::stoll(current) + 1;
    db.run("INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)", key, std::to_string(next));
    return std::to_string(next);
}

std::string zeroPad(const std::string& digits, std::size_t width) {
    // Left-pads with zeros and keeps a longer value whole: ("42", 8) gives 00000042.
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

void setTradeHead(TradeContext& ctx, const TradeRecord& trade, const std::string& status) {
    ctx.reply.setHead("serial_no", trade.serialNo);
    // The revision in the body is the one the client must send back with its next action.
    ctx.reply.setHead("jnl_stat", status);
    ctx.reply.setHead("tr_acdt", trade.trAcdt);
    ctx.reply.setBody("flowno", trade.flowNo);
    ctx.reply.setBody("revision", std::to_string(trade.revision));
}

// An action names the revision of the trade its user opened; any change since then (another
// reviewer's action, a rework, a withdrawal) refuses it, so nobody acts on what they did not see.
void requireOpenedRevision(const TradeContext& ctx, const TradeRecord& trade) {
    // Compared as decimal text: a stored revision of 3 accepts "3" but refuses "03".
    const std::string sent = ctx.request.required("revision", "交易版本号");
    if (sent != std::to_string(trade.revision))
        throw TradeError(ret::kStale,
                         "交易【" + trade.serialNo + "】已被他人处理或修改，请刷新待办事项后重新打开！");
}

[[noreturn]] void refuseStatus(const TradeRecord& trade, const char* verb) {
    throw TradeError(ret::kBadStatus,
                     std::string("交易当前状态为【") + statusName(trade.jnlStat) + "】，不能" + verb + "！");
}

// "000020": one workflow action on a trade.
void workflowAction(TradeContext& ctx) {
    // With forAction true, only trades of the session's own corporation are found, even for
    // bank-side users.
    TradeRecord trade = requestedTrade(ctx, true);
    const std::string action = ctx.request.required("action", "操作类型");
    const std::string opinion = ctx.request.body("opinion");
    const Session& s = ctx.session;
    const bool isMaker = trade.maker == s.userCode;
    const TradeDef* def = ctx.registry.find(trade.trCode);
    if (!def || !def->workflow) throw TradeError(ret::kUnknownTrade, "不支持的交易码：" + trade.trCode);
    // The revision check comes before any status or role check, so a stale action is refused as
    // stale.
    requireOpenedRevision(ctx, trade);

    std::string next;
    std::string checker = trade.checker;
    if (action == "check" || action == "uncheck") {
        if (trade.jnlStat != "1") refuseStatus(trade, "复核");
        if (isMaker) throw TradeError(ret::kSameUser, "制单人不能复核本人录入的交易！");
        if (!s.hasRole('C')) throw TradeError(ret::kForbidden, "您没有复核权限！");
        // check moves the trade to approval (2) and uncheck returns it to the maker (3); either
        // way the acting user is recorded as checker.
        next = action == "check" ? "2" : "3";
        checker = s.userCode;
    } else if (action == "approve" || action == "reject") {
        if (trade.jnlStat != "2") refuseStatus(trade, "审批");
        if (isMaker) throw TradeError(ret::kSameUser, "制单人不能审批本人录入的交易！");
        if (trade.checker == s.userCode) throw TradeError(ret::kSameUser, "复核人不能审批本人复核的交易！");
        if (!s.hasRole('A')) throw TradeError(ret::kForbidden, "您没有审批权限！");
        // The checker from the check step stays on the trade through approval or rejection.
        next = action == "approve" ? "9" : "4";
    } else if (action == "withdraw") {
        if (!def->workflow->serves('U')) throw TradeError(ret::kForbidden, "该交易不能撤回！");
        if (!isMaker) throw TradeError(ret::kForbidden, "只有制单人可以撤回交易！");
        if (trade.jnlStat != "1") refuseStatus(trade, "撤回");
        // Withdrawal (status 1 to 0) is allowed only when the flow serves the maker's 'U' step.
        next = "0";
    } else if (action == "submit") {
        if (!def->workflow->serves('S')) throw TradeError(ret::kForbidden, "该交易不能重新提交！");
        if (!isMaker) throw TradeError(ret::kForbidden, "只有制单人可以提交交易！");
        if (trade.jnlStat != "0") refuseStatus(trade, "提交");
        next = "1";
        // Resubmission starts a new check round, so the previous checker is cleared.
        checker.clear();
    } else if (action == "abort") {
        if (isMaker) {
            // The maker may abort only a trade back in their hands: withdrawn (0) or returned (3,
            // 4); no role is needed.
            if (trade.jnlStat != "0" && trade.jnlStat != "3" && trade.jnlStat != "4")
                refuseStatus(trade, "作废");
        } else {
            // Another user may abort a trade waiting for them (1 or 2) only when their
            // corporation's reviewer_abort reads "1" (it reads "0" when nothing is found), and
            // only with the role of the pending step: C in status 1, A in status 2.
            const bool reviewerAbort = ctx.db.scalar("SELECT reviewer_abort FROM corp WHERE corp_code = ?",
                                                     "0", trade.corpCode) == "1";
            if (trade.jnlStat != "1" && trade.jnlStat != "2") refuseStatus(trade, "作废");
            if (!reviewerAbort) throw TradeError(ret::kForbidden, "复核、审批人员不能作废交易！");
            if (!s.hasRole(trade.jnlStat == "1" ? 'C' : 'A'))
                throw TradeError(ret::kForbidden, "您没有作废该交易的权限！");
        }
        next = "8";
    } else {
        throw TradeError(ret::kBadField, "不支持的操作类型：" + action);
    }

    // The business effect runs from the saved request before the status update; if it throws, this
    // function neither changes the status nor writes a step.
    if (next == "9" && def->workflow->onApprove) {
        const Request saved(trade.savedRequest);
        def->workflow->onApprove(ctx, trade, saved);
    }
    ctx.db.run("UPDATE trade SET jnl_stat = ?, checker = ?, last_time = ?, revision = revision + 1 "
               "WHERE serial_no = ?",
               next, checker, static_cast<std::int64_t>(ctx.now), trade.serialNo);
    // Matches the revision + 1 just stored, so the reply carries the revision the client must send
    // next.
    ++trade.revision;
    addStep(ctx, trade.serialNo, action, opinion, next);
    setTradeHead(ctx, trade, next);
}

// "000010": the trades waiting for the logged-in user.
void todoList(TradeContext& ctx) {
    Stmt stmt =
        ctx.db.query("SELECT serial_no, tr_acdt, flowno, tr_code, corp_code, maker, checker, jnl_stat, "
                     "entry_time, last_time, revision FROM trade WHERE corp_code = ? AND jnl_stat IN "
                     "('0', '1', '2', '3', '4') ORDER BY entry_time, serial_no",
                     ctx.session.corpCode);
    pugi::xml_node rows = ctx.reply.rows();
    while (stmt.step()) {
        const TradeRecord trade{stmt.text(0), stmt.text(1), stmt.text(2), stmt.text(3), stmt.text(4),
                                stmt.text(5), stmt.text(6), stmt.text(7), {},           stmt.int64(10)};
        const TradeDef* def = ctx.registry.find(trade.trCode);
        // Trades whose code is not a registered workflow trade, or that wait for nothing from this
        // user, are left out of the list.
        if (!def || !def->workflow) continue;
        const std::string func = stepFunction(ctx, trade, *def->workflow);
        if (func.empty()) continue;
        // Days pending are counted from the date of the last action (last_time) to the accounting
        // date, and are 0 when daysBetween gives no value.
        const std::string waitingSince = formatDate(static_cast<std::time_t>(stmt.int64(9)));
        const auto pending = daysBetween(waitingSince, ctx.accountingDate);
        pugi::xml_node row = Reply::addRow(rows);
        Reply::setField(row, "serial_no", trade.serialNo);
        Reply::setField(row, "tr_acdt", trade.trAcdt);
        Reply::setField(row, "flowno", trade.flowNo);
        Reply::setField(row, "tr_code", trade.trCode);
        Reply::setField(row, "func_code", func);
        Reply::setField(row, "tr_name", def->name);
        Reply::setField(row, "maker", trade.maker);
        // The maker's name is looked up once per listed row and is empty when the user is not
        // found.
        Reply::setField(row, "maker_name", userName(ctx.db, trade.corpCode, trade.maker));
        Reply::setField(row, "jnl_stat", trade.jnlStat);
        // entry_date and entry_time both come from the entry_time column.
        Reply::setField(row, "entry_date", formatDate(static_cast<std::time_t>(stmt.int64(8))));
        Reply::setField(row, "entry_time", formatDateTime(static_cast<std::time_t>(stmt.int64(8))));
        Reply::setField(row, "days_pending", std::to_string(pending ? *pending : 0));
        Reply::setField(row, "revision", std::to_string(trade.revision));
    }
}

// "000011": one trade with its saved request.
void tradeDetails(TradeContext& ctx) {
    // With forAction false, bank-side sessions may view trades of any corporation.
    const TradeRecord trade = requestedTrade(ctx, false);
    const TradeDef* def = ctx.registry.find(trade.trCode);
    std::string func;
    if (def && def->workflow) {
        func = stepFunction(ctx, trade, *def->workflow);
        // When the trade waits for nothing from this user, a flow serving 'V' offers its view
        // function instead; otherwise func_code stays empty.
        if (func.empty() && def->workflow->serves('V')) func = def->workflow->makerFunc + "V";
    }
    // setTradeHead also writes flowno and revision into the body, ahead of the fields below.
    setTradeHead(ctx, trade, trade.jnlStat);
    ctx.reply.setBody("serial_no", trade.serialNo);
    ctx.reply.setBody("tr_acdt", trade.trAcdt);
    ctx.reply.setBody("tr_code", trade.trCode);
    // A trade code not found in the registry is shown by its code.
    ctx.reply.setBody("tr_name", def ? def->name : trade.trCode);
    ctx.reply.setBody("func_code", func);
    ctx.reply.setBody("jnl_stat", trade.jnlStat);
    ctx.reply.setBody("maker", trade.maker);
    ctx.reply.setBody("maker_name", userName(ctx.db, trade.corpCode, trade.maker));
    ctx.reply.setBody("saved_request", trade.savedRequest);
    // What takes effect on approval, as stored: the body fields in order and the data file.
    const Request saved(trade.savedRequest);
    pugi::xml_node stored = ctx.reply.rows("stored_body");
    // Only element children become rows, in stored order, each as a name/value pair.
    for (pugi::xml_node field : saved.bodyNode().children()) {
        if (field.type() != pugi::node_element) continue;
        pugi::xml_node row = Reply::addRow(stored);
        Reply::setField(row, "name", field.name());
        Reply::setField(row, "value", field.text().get());
    }
    const pugi::xml_node file = saved.document().child("root").child("datafile");
    // Without a stored data file both fields are empty, because the absent node gives an empty
    // name and empty text.
    ctx.reply.setBody("stored_file_name", file.attribute("name").value());
    ctx.reply.setBody("stored_file", file.text().get());
}

// "000021": the steps of a trade, oldest first.
void flowHistory(TradeContext& ctx) {
    const TradeRecord trade = requestedTrade(ctx, false);
    // Steps are numbered by addStep for each serial number, so ordering by step lists the oldest
    // first.
    Stmt stmt =
        ctx.db.query("SELECT step, action, user_code, user_name, time, opinion, jnl_stat FROM trade_step "
                     "WHERE serial_no = ? ORDER BY step",
                     trade.serialNo);
    pugi::xml_node rows = ctx.reply.rows();
    while (stmt.step()) {
        pugi::xml_node row = Reply::addRow(rows);
        const std::string action = stmt.text(1);
        const std::string status = stmt.text(6);
        Reply::setField(row, "step", stmt.text(0));
        Reply::setField(row, "action", action);
        // An action that actionName does not know gets an empty action_name.
        Reply::setField(row, "action_name", actionName(action));
        Reply::setField(row, "user", stmt.text(2));
        Reply::setField(row, "user_name", stmt.text(3));
        Reply::setField(row, "time", formatDateTime(static_cast<std::time_t>(stmt.int64(4))));
        Reply::setField(row, "opinion", stmt.text(5));
        Reply::setField(row, "jnl_stat", status);
        Reply::setField(row, "jnl_stat_name", statusName(status));
    }
    // The head is set after the rows; setBody still places flowno and revision before the row set.
    setTradeHead(ctx, trade, trade.jnlStat);
}

} // namespace

void runWorkflowEntry(TradeContext& ctx, const TradeDef& def) {
    const WorkflowSpec& flow = *def.workflow;
    // A non-empty org_serial_no makes this a rework of that trade; otherwise it is a new entry.
    const std::string orgSerial = ctx.request.body("org_serial_no");
    TradeRecord trade;
    std::string action;
    if (!orgSerial.empty()) {
        // Rework of a returned trade: same serial number, new saved request, back to check.
        trade = loadTrade(ctx.db, orgSerial, ctx.request.required("org_tr_acdt", "原交易日期"));
        const std::string flowNo = ctx.request.body("flowno");
        // A trade of another corporation, or with another trade code, is refused as if it did not
        // exist.
        if (trade.corpCode != ctx.session.corpCode || trade.trCode != def.code)
            throw TradeError(ret::kNoTrade, "交易【" + orgSerial + "】不存在！");
        if (!flowNo.empty() && flowNo != trade.flowNo)
            throw TradeError(ret::kBadField, "流程号【" + flowNo + "】与交易【" + orgSerial + "】不符！");
        if (trade.maker != ctx.session.userCode)
            throw TradeError(ret::kForbidden, "只有制单人可以修改交易！");
        // Rework needs the flow to serve the maker's 'E' step and the trade to be returned (status
        // 3 or 4).
        if (!flow.serves('E') || (trade.jnlStat != "3" && trade.jnlStat != "4")) refuseStatus(trade, "修改");
        // The maker reworks the version they opened (the head names it; older clients send none).
        const std::string opened = ctx.request.head("revision");
        // Here the revision comes from the head and may be absent; when it is absent, no staleness
        // check is made.
        if (!opened.empty() && opened != std::to_string(trade.revision))
            throw TradeError(ret::kStale,
                             "交易【" + trade.serialNo + "】已被他人处理或修改，请刷新待办事项后重新打开！");
        action = "rework";
    } else {
        // A new entry needs role M, while a rework only needs the session user to be the maker.
        if (!ctx.session.hasRole('M')) throw TradeError(ret::kForbidden, "您没有录入交易的权限！");
        // The serial number is the accounting date followed by an eight-digit counter, so counter
        // 42 gives the date then 00000042; flowno comes from a separate ten-digit counter. Both
        // counters advance before validate runs.
        trade.serialNo = ctx.accountingDate + zeroPad(nextNumber(ctx.db, "serial_no"), 8);
        trade.trAcdt = ctx.accountingDate;
        trade.flowNo = zeroPad(nextNumber(ctx.db, "flowno"), 10);
        trade.trCode = def.code;
        trade.corpCode = ctx.session.corpCode;
        trade.maker = ctx.session.userCode;
        action = "entry";
    }
    // Set before validate, so the trade's own check can see the serial number this entry will
    // carry.
    ctx.entrySerialNo = trade.serialNo;
    if (flow.validate) flow.validate(ctx);

    // Built only after validate has passed; this text is what approval later applies.
    const std::string saved = buildSavedRequest(ctx);
    const auto now = static_cast<std::int64_t>(ctx.now);
    if (action == "entry") {
        // A new trade starts in status 1 (waiting for check) with no checker; revision is not set
        // here.
        ctx.db.run(
            "INSERT INTO trade(serial_no, tr_acdt, flowno, tr_code, corp_code, maker, checker, jnl_stat, "
            "saved_request, entry_time, last_time) VALUES (?, ?, ?, ?, ?, ?, '', '1', ?, ?, ?)",
            trade.serialNo, trade.trAcdt, trade.flowNo, trade.trCode, trade.corpCode, trade.maker, saved, now,
            now);
    } else {
        // Rework replaces the saved request and starts a new check round: status 1, checker
        // cleared, revision up by one.
        ctx.db.run("UPDATE trade SET saved_request = ?, jnl_stat = '1', checker = '', last_time = ?, "
                   "revision = revision + 1 WHERE serial_no = ?",
                   saved, now, trade.serialNo);
        ++trade.revision;
    }
    // Both entry and rework record a step ending in status 1.
    addStep(ctx, trade.serialNo, action, ctx.request.body("opinion"), "1");
    setTradeHead(ctx, trade, "1");
}

std::optional<DataFile> savedDataFile(const Request& saved) {
    const pugi::xml_node file = saved.document().child("root").child("datafile");
    // No datafile element in the saved request means no data file.
    if (!file) return std::nullopt;
    return parseDataFile(file.text().get(), false);
}

void registerWorkflowTrades(TradeRegistry& registry) {
    // Registers the trade codes of the workflow's own functions; 000020 is the only one registered
    // with both extra flags set.
    registry.add("000010", "待办事项", todoList);
    registry.add("000011", "交易详情", tradeDetails);
    registry.add("000020", "流程处理", workflowAction, true, true);
    registry.add("000021", "流程历史", flowHistory);
}

} // namespace lxsb
