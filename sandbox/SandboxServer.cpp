/*
 * Puts a TradeService behind two cpp-httplib servers, one taking trade POSTs and one taking file
 * PUTs, each running its listen loop in its own thread. start opens the service, sets body limits
 * and routes, binds both ports, then starts both loops and waits until they run; stop halts both
 * servers and joins their threads. Impl holds all of this, and the handlers capture it by
 * reference, so it must outlive the threads, which the destructor's call to stop ensures.
 */
#include "SandboxServer.h"

#include "TradeService.h"

#include <chrono>
#include <httplib.h>
#include <thread>

namespace lxsb {

namespace {

constexpr const char* kXmlType = "application/xml; charset=utf-8";

// Binds to the given port, or to any free one for 0; returns the port or -1.
int bindServer(httplib::Server& server, const std::string& host, int port) {
    // bind_to_any_port returns the port it picked, which tradePort and filePort then report.
    if (port == 0) return server.bind_to_any_port(host);
    return server.bind_to_port(host, port) ? port : -1;
}

} // namespace

struct SandboxServer::Impl {
    explicit Impl(Options o) : service(std::move(o)) {}

    TradeService service;
    httplib::Server trade;
    httplib::Server files;
    std::thread tradeThread;
    std::thread fileThread;
    int tradePort = 0;
    int filePort = 0;
    bool running = false;
};

SandboxServer::SandboxServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

SandboxServer::~SandboxServer() {
    stop();
}

bool SandboxServer::start(std::string& error) {
    Impl& d = *impl_;
    // A second start while running does nothing and reports success.
    if (d.running) return true;
    try {
        // A service that fails to open is reported through error before any route is set or port
        // bound.
        d.service.open();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    const Options& o = d.service.options();

    // The body limit is checked by the server before a handler runs (413 Payload Too Large).
    d.trade.set_payload_max_length(o.maxRequestBytes);
    d.trade.set_keep_alive_timeout(2);
    d.trade.Post("/lx/trade", [&d](const httplib::Request& req, httplib::Response& res) {
        // Moved, not copied: a large query's reply is tens of megabytes.
        res.body = d.service.handleTrade(req.body, req.remote_addr);
        res.set_header("Content-Type", kXmlType);
    });

    d.files.set_payload_max_length(o.maxFileBytes);
    d.files.set_keep_alive_timeout(2);
    // Capture group 1 is everything after /lx/files/, passed on as the file name; a missing
    // X-Lx-Session header arrives as an empty string.
    d.files.Put(R"(/lx/files/(.*))", [&d](const httplib::Request& req, httplib::Response& res) {
        const UploadResult result =
            d.service.handleUpload(req.matches[1].str(), req.body, req.get_header_value("X-Lx-Session"));
        // The service chooses the status; bodies over maxFileBytes are refused by the server
        // before this runs.
        res.status = result.httpStatus;
        res.set_content(result.body, kXmlType);
    });

    d.tradePort = bindServer(d.trade, o.host, o.tradePort);
    if (d.tradePort < 0) {
        error = "cannot listen on " + o.host + " trade port " + std::to_string(o.tradePort);
        return false;
    }
    d.filePort = bindServer(d.files, o.host, o.filePort);
    if (d.filePort < 0) {
        error = "cannot listen on " + o.host + " file port " + std::to_string(o.filePort);
        d.trade.stop();
        return false;
    }
    // listen_after_bind blocks its thread until the server is stopped.
    d.tradeThread = std::thread([&d] { d.trade.listen_after_bind(); });
    d.fileThread = std::thread([&d] { d.files.listen_after_bind(); });
    // stop() only reaches a server whose loop has started, so wait for both loops.
    while (!d.trade.is_running() || !d.files.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set only after both loops run, so stop joins threads that exist.
    d.running = true;
    return true;
}

void SandboxServer::stop() {
    Impl& d = *impl_;
    if (!d.running) return;
    d.trade.stop();
    d.files.stop();
    d.tradeThread.join();
    d.fileThread.join();
    d.running = false;
}

// 0 before start; -1 when binding that port failed.
int SandboxServer::tradePort() const {
    return impl_->tradePort;
}

int SandboxServer::filePort() const {
    return impl_->filePort;
}

} // namespace lxsb
