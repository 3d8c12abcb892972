// The trade server without its transport: request text in, reply text out.
#pragma once

#include "Crypto.h"
#include "Db.h"
#include "Options.h"
#include "TradeRegistry.h"

#include <mutex>
#include <string>
#include <string_view>

namespace lxsb {

// Outcome of a data file upload.
struct UploadResult {
    int httpStatus = 200;
    std::string body; // reply XML
};

class TradeService {
public:
    explicit TradeService(Options options);

    // Opens the database, creates missing tables and writes seed data not yet written.
    void open();

    // One trade request (POST /lx/trade) from `peer` (the client's address); always returns a
    // reply document.
    std::string handleTrade(std::string_view requestXml, const std::string& peer = {});
    // One data file upload (PUT /lx/files/{name}) by the session whose token is given.
    UploadResult handleUpload(const std::string& fileName, std::string_view bytes,
                              const std::string& sessionToken);

    const Options& options() const { return options_; }

    // Whether a data file name is acceptable: letters, digits, ".", "_" and "-", no "..".
    static bool validFileName(const std::string& name);

private:
    void openSession(TradeContext& ctx);
    void takeDataFile(TradeContext& ctx, const TradeDef& def);
    // The stored hash of a live session's token, empty when there is none.
    std::string sessionOwner(const std::string& token);
    void dropUpload(const std::string& owner, const std::string& fileName);
    // The login's password check: the stored hash (a dummy one for an unknown user) is read and
    // the failure counters consulted under the lock, the hash is computed outside it. Empty when
    // the password is right, else the refusal to answer.
    std::string verifyLogin(const Request& request, const std::string& peer);
    // Whether a counter key is locked now (or, with `backOff`, still backing off); records nothing.
    bool loginBlocked(const std::string& key, int failuresBeforeLock, bool backOff, std::time_t now);
    void recordLoginFailure(const std::string& key, int failuresBeforeLock, std::time_t now);

    Options options_;
    PasswordHash dummyHash_; // verified for unknown users
    TradeRegistry registry_;
    Db db_;
    std::mutex mutex_; // one request at a time on the one connection
};

} // namespace lxsb
