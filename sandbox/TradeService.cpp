#include "TradeService.h"

#include "BenchData.h"
#include "Crypto.h"

#include <iostream>

namespace lxsb {

void TradeRegistry::insert(TradeDef def) {
    const std::string code = def.code;
    if (!trades_.emplace(code, std::move(def)).second)
        throw std::logic_error("trade registered twice: " + code);
}

void TradeRegistry::add(const std::string& code, const std::string& name, TradeHandler handler,
                        bool needsSession) {
    insert(TradeDef{code, name, needsSession, std::move(handler), std::nullopt});
}

void TradeRegistry::addWorkflow(const std::string& code, const std::string& name, WorkflowSpec flow) {
    insert(TradeDef{code, name, true, nullptr, std::move(flow)});
}

const TradeDef* TradeRegistry::find(const std::string& code) const {
    const auto it = trades_.find(code);
    return it == trades_.end() ? nullptr : &it->second;
}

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
    registerAllTrades(registry_);
}

void TradeService::open() {
    std::lock_guard lock(mutex_);
    db_.open(options_.dbPath);
    for (const char* sql : registry_.schemas())
        db_.execScript(sql);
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
    if (name.empty() || name.size() > 100 || name.find("..") != std::string::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

UploadResult TradeService::handleUpload(const std::string& fileName, std::string_view bytes) {
    if (!validFileName(fileName))
        return {400, errorReply(ret::kDataFile,
                                "数据文件名不合法：只允许字母、数字、“.”、“_”和“-”，且不能含“..”")};
    if (bytes.size() > options_.maxFileBytes) return {413, errorReply(ret::kDataFile, "数据文件过大")};
    const std::string digest = sha256Hex(bytes);
    try {
        std::lock_guard lock(mutex_);
        const std::time_t now = options_.clock();
        Transaction tx(db_);
        db_.run("DELETE FROM upload WHERE created < ?",
                static_cast<std::int64_t>(now - options_.uploadKeepSeconds));
        db_.prepare(
               "INSERT OR REPLACE INTO upload(file_name, data, size, sha256, created) VALUES (?, ?, ?, ?, ?)")
            .bind(1, fileName)
            .bindBlob(2, bytes)
            .bind(3, static_cast<std::int64_t>(bytes.size()))
            .bind(4, digest)
            .bind(5, static_cast<std::int64_t>(now))
            .run();
        tx.commit();
    } catch (const std::exception& e) {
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
    if (ctx.now - lastSeen > options_.sessionIdleSeconds) {
        // Removed in a transaction of its own, so the removal outlives this refusal.
        throw TradeError(ret::kNoSession, "会话已过期，请重新登录！");
    }
    const std::string headCorp = ctx.request.head("corp_code");
    const std::string headUser = ctx.request.head("user_code");
    if ((!headCorp.empty() && headCorp != corp) || (!headUser.empty() && headUser != user))
        throw TradeError(ret::kNoSession, "会话与请求的企业或用户不符，请重新登录！");
    db_.run("UPDATE session SET last_seen = ? WHERE token_hash = ?", static_cast<std::int64_t>(ctx.now),
            tokenHash);

    Stmt who = db_.query(
        "SELECT user_name, user_level, roles FROM users WHERE corp_code = ? AND user_code = ?", corp, user);
    if (!who.step()) throw TradeError(ret::kNoSession, "用户不存在，请重新登录！");
    ctx.session = Session{corp, user, who.text(0), who.text(1), who.text(2), corp == kBankCorpCode};
}

void TradeService::takeDataFile(TradeContext& ctx) {
    if (ctx.request.head("file_flag") != "1") return;
    const std::string name = ctx.request.body("file_name");
    // A query may ask for its reply as a file without sending one: no name, no data file.
    if (name.empty()) return;
    Stmt stmt = db_.query("SELECT data, sha256 FROM upload WHERE file_name = ?", name);
    if (!stmt.step()) throw TradeError(ret::kDataFile, "数据文件【" + name + "】未上传或已失效！");
    const std::string expected = ctx.request.head("file_sha256");
    if (!expected.empty() && asciiLower(expected) != stmt.text(1))
        throw TradeError(ret::kDataFile, "数据文件【" + name + "】与上传时的摘要不符，请重新提交！");
    try {
        ctx.dataFileText = gbkToUtf8(stmt.text(0));
        ctx.dataFile = parseDataFile(ctx.dataFileText);
    } catch (const TextError& e) {
        throw TradeError(ret::kDataFile, "数据文件【" + name + "】错误：" + e.what());
    }
    ctx.dataFileName = name;
    // An upload serves one trade; it goes when the trade is committed.
    db_.run("DELETE FROM upload WHERE file_name = ?", name);
}

std::string TradeService::handleTrade(std::string_view requestXml) {
    if (requestXml.size() > options_.maxRequestBytes) return errorReply(ret::kMalformed, "请求报文过大");
    std::lock_guard lock(mutex_);
    try {
        const Request request(requestXml);
        const std::string trCode = request.head("tr_code");
        const TradeDef* def = registry_.find(trCode);
        if (!def) throw TradeError(ret::kUnknownTrade, "不支持的交易码：" + trCode);

        Reply reply;
        reply.rows(); // the trade's own rows come first
        TradeContext ctx{db_, registry_, options_, request, reply};
        ctx.now = options_.clock();
        ctx.accountingDate = formatDate(ctx.now);

        Transaction tx(db_);
        try {
            if (def->needsSession) openSession(ctx);
        } catch (const TradeError& e) {
            if (e.code() == ret::kNoSession)
                db_.run("DELETE FROM session WHERE last_seen < ?",
                        static_cast<std::int64_t>(ctx.now - options_.sessionIdleSeconds));
            tx.commit();
            throw;
        }
        takeDataFile(ctx);
        if (def->workflow)
            runWorkflowEntry(ctx, *def);
        else
            def->handler(ctx);
        tx.commit();
        return reply.serialize();
    } catch (const TradeError& e) {
        return errorReply(e.code(), e.what());
    } catch (const std::exception& e) {
        std::cerr << "lxsandbox: trade failed: " << e.what() << '\n';
        return errorReply(ret::kInternal, "服务器内部错误，请稍后重试");
    }
}

} // namespace lxsb
