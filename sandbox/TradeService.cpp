/*
 * Implements the trade registry's storage and the service that runs requests against one database.
 * The constructor fixes the clock and registers every package. open() then runs the packages'
 * schemas, upgrades the system tables and applies each seed once. handleUpload stores a file under
 * the hash of the sender's session token. handleTrade checks a login password outside the lock,
 * then, under mutex_ and in one transaction, runs the session check, replay of a kept reply,
 * rights, the data file, and the handler or workflow.
 */
#include "TradeService.h"

#include "BenchData.h"
#include "Crypto.h"
#include "Rights.h"
#include "SystemSchema.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace lxsb {

// Codes are unique: a second registration of a code throws logic_error instead of replacing the
// first.
void TradeRegistry::insert(TradeDef def) {
    const std::string code = def.code;
    if (!trades_.emplace(code, std::move(def)).second)
        throw std::logic_error("trade registered twice: " + code);
}

void TradeRegistry::add(const std::string& code, const std::string& name, TradeHandler handler,
                        bool needsSession, bool keepsReply) {
    insert(TradeDef{code, name, needsSession, keepsReply, std::move(handler), std::nullopt});
}

void TradeRegistry::addWorkflow(const std::string& code, const std::string& name, WorkflowSpec flow) {
    // Workflow trades always need a session and keep their reply. They carry no handler, because
    // handleTrade sends them to runWorkflowEntry.
    insert(TradeDef{code, name, true, true, nullptr, std::move(flow)});
}

std::vector<std::string> TradeRegistry::codes() const {
    std::vector<std::string> list;
    for (const auto& [code, def] : trades_)
        list.push_back(code);
    return list;
}

const TradeDef* TradeRegistry::find(const std::string& code) const {
    const auto it = trades_.find(code);
    return it == trades_.end() ? nullptr : &it->second;
}

// Packages append schemas and seeds to vectors as they register, so this order is the order in
// which open() creates their tables and seeds their data.
void registerAllTrades(TradeRegistry& registry) {
    registerSystemTrades(registry);
    registerWorkflowTrades(registry);
    registerDemoTrades(registry);
    registerReconcileTrades(registry);
    registerMobileAccessTrades(registry);
    registerWhitelistTrades(registry);
    registerTermLedgerTrades(registry);
    registerBulletinTrades(registry);
}

TradeService::TradeService(Options options) : options_(std::move(options)) {
    if (!options_.clock) options_.clock = [] { return std::time(nullptr); };
    // An unknown user's password is checked against this hash of a random value, made with the
    // configured iterations, so a login for a missing user does the same hashing work as one for a
    // real user.
    dummyHash_ = hashPassword(randomHex(16), options_.passwordIterations);
    registerAllTrades(registry_);
}

void TradeService::open() {
    std::lock_guard lock(mutex_);
    db_.open(options_.dbPath);
    for (const char* sql : registry_.schemas())
        db_.execScript(sql);
    upgradeSystemSchema(db_);
    // Each seed runs in its own transaction together with its meta marker, so the rows and the
    // marker that stops a rerun are committed together; a seed already marked is skipped.
    for (const auto& [name, seed] : registry_.seeds()) {
        Transaction tx(db_);
        const std::string key = "seed:" + name;
        if (db_.scalar("SELECT value FROM meta WHERE key = ?", "", key).empty()) {
            seed(db_, options_);
            db_.run("INSERT INTO meta(key, value) VALUES (?, '1')", key);
        }
        tx.commit();
    }
    seedBenchAccount(db_, options_);
}

bool TradeService::validFileName(const std::string& name) {
    // Names are 1 to 100 letters, digits, ".", "_" or "-", and never contain "..": "data_01.txt"
    // passes, while "a..b" and "a b" fail.
    if (name.empty() || name.size() > 100 || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string TradeService::sessionOwner(const std::string& token) {
    if (token.empty()) return {};
    const std::string tokenHash = sha256Hex(token);
    // A session idle longer than sessionIdleSeconds gives an empty owner here, the same as an
    // unknown token; an upload does not refresh last_seen.
    const std::int64_t since = static_cast<std::int64_t>(options_.clock()) - options_.sessionIdleSeconds;
    return db_.scalar("SELECT token_hash FROM session WHERE token_hash = ? AND last_seen >= ?", "", tokenHash,
                      since);
}

UploadResult TradeService::handleUpload(const std::string& fileName, std::string_view bytes,
                                        const std::string& sessionToken) {
    if (!validFileName(fileName))
        return {400, errorReply(ret::kDataFile,
                                "数据文件名不合法：只允许字母、数字、“.”、“_”和“-”，且不能含“..”")};
    if (bytes.size() > options_.maxFileBytes) return {413, errorReply(ret::kDataFile, "数据文件过大")};
    const std::string digest = sha256Hex(bytes);
    try {
        std::lock_guard lock(mutex_);
        // An upload belongs to the session that sent it; only its trades can take it.
        const std::string owner = sessionOwner(sessionToken);
        if (owner.empty()) return {403, errorReply(ret::kNoSession, "会话不存在或已过期，请重新登录！")};
        const std::time_t now = options_.clock();
        Transaction tx(db_);
        db_.run("DELETE FROM upload WHERE created < ?",
                static_cast<std::int64_t>(now - options_.uploadKeepSeconds));
        // What the session holds besides an upload of the same name, which this one replaces.
        Stmt held = db_.query("SELECT COUNT(*), COALESCE(SUM(size), 0) FROM upload WHERE owner = ? AND "
                              "file_name <> ?",
                              owner, fileName);
        held.step();
        // With a limit of three uploads, a session holding a, b and c may upload b again. b is
        // left out of the count and is then replaced by the INSERT OR REPLACE on (owner,
        // file_name).
        if (held.int64(0) >= options_.maxUploadsPerSession ||
            static_cast<std::size_t>(held.int64(1)) + bytes.size() > options_.maxUploadBytesPerSession)
            return {413, errorReply(ret::kDataFile, "未使用的上传文件过多，请先提交或稍后重试")};
        db_.prepare("INSERT OR REPLACE INTO upload(owner, file_name, data, size, sha256, created) "
                    "VALUES (?, ?, ?, ?, ?, ?)")
            .bind(1, owner)
            .bind(2, fileName)
            .bindBlob(3, bytes)
            .bind(4, static_cast<std::int64_t>(bytes.size()))
            .bind(5, digest)
            .bind(6, static_cast<std::int64_t>(now))
            .run();
        tx.commit();
    } catch (const std::exception& e) {
        // Any database failure is logged and answered with a status 500 reply, and the transaction
        // is never committed.
        std::cerr << "lxsandbox: upload failed: " << e.what() << '\n';
        return {500, errorReply(ret::kInternal, "服务器内部错误")};
    }
    Reply reply;
    reply.setResult(ret::kOk, "上传成功");
    reply.setBody("file_name", fileName);
    reply.setBody("size", std::to_string(bytes.size()));
    reply.setBody("sha256", digest);
    reply.rows();
    return {200, reply.serialize()};
}

void TradeService::openSession(TradeContext& ctx) {
    const std::string token = ctx.request.head("session_id");
    if (token.empty()) throw TradeError(ret::kNoSession, "尚未登录，请先登录！");
    const std::string tokenHash = sha256Hex(token);
    Stmt stmt =
        db_.query("SELECT corp_code, user_code, last_seen FROM session WHERE token_hash = ?", tokenHash);
    if (!stmt.step()) throw TradeError(ret::kNoSession, "会话不存在或已过期，请重新登录！");
    const std::string corp = stmt.text(0);
    const std::string user = stmt.text(1);
    const std::int64_t lastSeen = stmt.int64(2);
    // An idle session is refused here without being deleted; handleTrade removes sessions idle
    // past the limit when it sees a kNoSession refusal.
    if (ctx.now - lastSeen > options_.sessionIdleSeconds) {
        // Removed in a transaction of its own, so the removal outlives this refusal.
        throw TradeError(ret::kNoSession, "会话已过期，请重新登录！");
    }
    const std::string headCorp = ctx.request.head("corp_code");
    const std::string headUser = ctx.request.head("user_code");
    // The head's corp_code and user_code may be left empty, but if given they must match the
    // session's, so a request cannot name another user than its session's.
    if ((!headCorp.empty() && headCorp != corp) || (!headUser.empty() && headUser != user))
        throw TradeError(ret::kNoSession, "会话与请求的企业或用户不符，请重新登录！");
    db_.run("UPDATE session SET last_seen = ? WHERE token_hash = ?", static_cast<std::int64_t>(ctx.now),
            tokenHash);

    Stmt who = db_.query(
        "SELECT user_name, user_level, roles FROM users WHERE corp_code = ? AND user_code = ?", corp, user);
    if (!who.step()) throw TradeError(ret::kNoSession, "用户不存在，请重新登录！");
    ctx.session = Session{corp, user, who.text(0), who.text(1), who.text(2), corp == kBankCorpCode};
    ctx.sessionOwner = tokenHash;
}

void TradeService::takeDataFile(TradeContext& ctx, const TradeDef& def) {
    if (ctx.request.head("file_flag") != "1") return;
    const std::string name = ctx.request.body("file_name");
    // A query may ask for its reply as a file without sending one: no name, no data file.
    if (name.empty()) return;
    // Only workflow trades whose spec sets dataFile accept a named file; every other trade refuses
    // it.
    if (!def.workflow || !def.workflow->dataFile)
        throw TradeError(ret::kDataFile, "交易【" + def.code + "】不接受数据文件！");
    ctx.dataFileName = name;
    // The lookup is under this session's owner hash, so an upload of the same name by another
    // session is never found.
    Stmt stmt = db_.query("SELECT data, sha256 FROM upload WHERE owner = ? AND file_name = ?",
                          ctx.sessionOwner, name);
    if (!stmt.step()) throw TradeError(ret::kDataFile, "数据文件【" + name + "】未上传或已失效！");
    // The trade names the digest of the file it means; any other bytes under that name are refused.
    const std::string expected = ctx.request.head("file_sha256");
    if (expected.empty())
        throw TradeError(ret::kDataFile, "数据文件【" + name + "】缺少摘要（file_sha256）！");
    // Only the request's digest is lower-cased before it is compared with the stored digest as it
    // is.
    if (asciiLower(expected) != stmt.text(1))
        throw TradeError(ret::kDataFile, "数据文件【" + name + "】与上传时的摘要不符，请重新提交！");
    try {
        // The file is decoded from GBK and parsed with CR LF line ends required; a TextError
        // becomes a kDataFile refusal naming the file.
        ctx.dataFileText = gbkToUtf8(stmt.text(0));
        ctx.dataFile = parseDataFile(ctx.dataFileText);
    } catch (const TextError& e) {
        throw TradeError(ret::kDataFile, "数据文件【" + name + "】错误：" + e.what());
    }
    // An upload serves one trade; it goes when the trade is committed.
    db_.run("DELETE FROM upload WHERE owner = ? AND file_name = ?", ctx.sessionOwner, name);
}

namespace {
const char kLoginRefused[] = "企业号、用户号或密码错误！";
const char kLoginLocked[] = "登录失败次数过多，请稍后再试！";
} // namespace

// The key is blocked while locked_until lies ahead. Once a lock has run out, or for a peer (no
// back-off), it is free. Otherwise failures 3, 4 and 5 wait 1, 2 and 4 seconds after the last
// failure, doubling up to 2^20 seconds; one or two failures wait nothing.
bool TradeService::loginBlocked(const std::string& key, int failuresBeforeLock, bool backOff,
                                std::time_t now) {
    Stmt stmt =
        db_.query("SELECT failures, last_failure, locked_until FROM login_failure WHERE key = ?", key);
    if (!stmt.step()) return false;
    const std::int64_t failures = stmt.int64(0);
    if (stmt.int64(2) > now) return true;
    if (failures >= failuresBeforeLock || !backOff) return false; // the lock has run out
    // Back-off from the third failure: 1, 2, 4 ... seconds after the last one.
    const std::int64_t wait = failures >= 3 ? std::int64_t{1} << std::min<std::int64_t>(failures - 3, 20) : 0;
    return now < stmt.int64(1) + wait;
}

// The count defaults to 0 when the key has no row. With failuresBeforeLock 5, the fifth failure
// sets locked_until to now plus loginLockSeconds. A failure after that lock ran out would be 6 and
// restarts at 1 with no lock.
void TradeService::recordLoginFailure(const std::string& key, int failuresBeforeLock, std::time_t now) {
    const auto at = static_cast<std::int64_t>(now);
    std::int64_t failures =
        std::stoll(db_.scalar("SELECT failures FROM login_failure WHERE key = ?", "0", key)) + 1;
    // A counter whose lock ran out starts again.
    if (failures > failuresBeforeLock) failures = 1;
    const std::int64_t lockedUntil = failures >= failuresBeforeLock ? at + options_.loginLockSeconds : 0;
    db_.run(
        "INSERT OR REPLACE INTO login_failure(key, failures, last_failure, locked_until) VALUES (?, ?, ?, ?)",
        key, failures, at, lockedUntil);
}

// Returns an empty string when the password is right, otherwise the serialized refusal. The
// counters are checked in one locked section and updated in another, with the password check
// between them.
std::string TradeService::verifyLogin(const Request& request, const std::string& peer) {
    const std::string userKey = "user:" + request.body("corp_code") + "/" + request.body("user_code");
    const std::string peerKey = "peer:" + peer;
    PasswordHash stored = dummyHash_;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        const std::time_t now = options_.clock();
        // A user backs off and locks; a peer (many users behind one address) only locks.
        if (loginBlocked(userKey, options_.userFailuresBeforeLock, true, now) ||
            (!peer.empty() && loginBlocked(peerKey, options_.peerFailuresBeforeLock, false, now)))
            return errorReply(ret::kBadLogin, kLoginLocked);
        Stmt who =
            db_.query("SELECT pwd_salt, pwd_hash, pwd_iter FROM users WHERE corp_code = ? AND user_code = ?",
                      request.body("corp_code"), request.body("user_code"));
        if (who.step()) {
            stored = PasswordHash{who.text(0), who.text(1), static_cast<int>(who.int64(2))};
            known = true;
        }
    }
    // The slow part, outside the lock: one login storm does not stall every trade.
    const bool right = verifyPassword(request.body("password"), stored) && known;
    std::lock_guard lock(mutex_);
    const std::time_t now = options_.clock();
    if (right) {
        // Success clears only the user's counter; the peer's counter stays as it is.
        db_.run("DELETE FROM login_failure WHERE key = ?", userKey);
        return {};
    }
    recordLoginFailure(userKey, options_.userFailuresBeforeLock, now);
    if (!peer.empty()) recordLoginFailure(peerKey, options_.peerFailuresBeforeLock, now);
    return errorReply(ret::kBadLogin, kLoginRefused);
}

std::string TradeService::handleTrade(std::string_view requestXml, const std::string& peer) {
    // The size bound is checked before parsing. A request that fails to parse within the element
    // depth and count limits is answered with its TradeError code.
    if (requestXml.size() > options_.maxRequestBytes) return errorReply(ret::kMalformed, "请求报文过大");
    std::unique_ptr<Request> request;
    try {
        request = std::make_unique<Request>(requestXml,
                                            RequestLimits{options_.maxElementDepth, options_.maxElements});
    } catch (const TradeError& e) {
        return errorReply(e.code(), e.what());
    }
    const TradeDef* loginDef = registry_.find(request->head("tr_code"));
    // Any trade registered without a session counts as the login: its password is checked here,
    // and ctx.passwordVerified tells the handler so.
    const bool isLogin = loginDef && !loginDef->needsSession;
    if (isLogin) {
        try {
            const std::string refusal = verifyLogin(*request, peer);
            if (!refusal.empty()) return refusal;
        } catch (const std::exception& e) {
            std::cerr << "lxsandbox: login check failed: " << e.what() << '\n';
            return errorReply(ret::kInternal, "服务器内部错误，请稍后重试");
        }
    }
    std::lock_guard lock(mutex_);
    // The upload a refused trade named: removed after the refusal (the trade's changes are undone).
    std::string refusedOwner;
    std::string refusedFile;
    try {
        const std::string trCode = request->head("tr_code");
        const TradeDef* def = registry_.find(trCode);
        if (!def) throw TradeError(ret::kUnknownTrade, "不支持的交易码：" + trCode);

        Reply reply;
        reply.rows(); // the trade's own rows come first
        TradeContext ctx{db_, registry_, options_, *request, reply};
        ctx.now = options_.clock();
        ctx.passwordVerified = isLogin;
        ctx.accountingDate = formatDate(ctx.now);

        Transaction tx(db_);
        try {
            if (def->needsSession) openSession(ctx);
        } catch (const TradeError& e) {
            // On a missing or expired session, sessions idle past the limit are deleted, and that
            // deletion is committed before the refusal is passed on.
            if (e.code() == ret::kNoSession)
                db_.run("DELETE FROM session WHERE last_seen < ?",
                        static_cast<std::int64_t>(ctx.now - options_.sessionIdleSeconds));
            tx.commit();
            throw;
        }
        // A request number seen before in this session: the first reply, nothing entered twice.
        const std::string reqNo = request->head("req_no");
        // A repeated request number returns the stored reply unchanged; the commit still keeps the
        // session's refreshed last_seen.
        if (def->keepsReply && !reqNo.empty()) {
            Stmt kept = db_.query("SELECT reply FROM request_reply WHERE owner = ? AND req_no = ?",
                                  ctx.sessionOwner, reqNo);
            if (kept.step()) {
                const std::string first = kept.text(0);
                tx.commit();
                return first;
            }
        }
        try {
            if (def->needsSession) checkRights(ctx, trCode);
            takeDataFile(ctx, *def);
            if (def->workflow)
                runWorkflowEntry(ctx, *def);
            else
                def->handler(ctx);
        } catch (const TradeError&) {
            // Remembers the upload the refused request named, so the outer handler can remove it
            // after this transaction has gone out of scope.
            refusedOwner = ctx.sessionOwner;
            if (request->head("file_flag") == "1") refusedFile = request->body("file_name");
            throw;
        }
        std::string text = reply.serialize();
        // The reply is stored in the same transaction as the trade's changes, so a kept reply
        // exists only for a committed trade.
        if (def->keepsReply && !reqNo.empty())
            db_.run("INSERT INTO request_reply(owner, req_no, reply, created) VALUES (?, ?, ?, ?)",
                    ctx.sessionOwner, reqNo, text, static_cast<std::int64_t>(ctx.now));
        tx.commit();
        return text;
    } catch (const TradeError& e) {
        if (!refusedFile.empty()) dropUpload(refusedOwner, refusedFile);
        return errorReply(e.code(), e.what());
    } catch (const std::exception& e) {
        std::cerr << "lxsandbox: trade failed: " << e.what() << '\n';
        return errorReply(ret::kInternal, "服务器内部错误，请稍后重试");
    }
}

void TradeService::dropUpload(const std::string& owner, const std::string& fileName) {
    // Runs outside the trade's transaction. A failure is only logged, so the refusal reply still
    // goes out.
    try {
        db_.run("DELETE FROM upload WHERE owner = ? AND file_name = ?", owner, fileName);
    } catch (const std::exception& e) {
        std::cerr << "lxsandbox: removing a refused upload failed: " << e.what() << '\n';
    }
}

} // namespace lxsb
