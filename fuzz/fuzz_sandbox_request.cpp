// The sandbox's request handler in process, on an in-memory database: whatever arrives on the
// trade port gets a reply document with a return code and never brings the server down. The
// text "SESSION" in an input stands for the session token of a logged-in maker, so inputs reach
// the trades behind the login.
#include "TradeService.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Server {
    std::unique_ptr<lxsb::TradeService> service;
    std::string session;
};

Server& server() {
    static Server s = [] {
        Server fresh;
        lxsb::Options options;
        options.passwordIterations = 1000;
        options.loginLockSeconds = 0; // failed logins of the fuzzer do not lock the maker out
        fresh.service = std::make_unique<lxsb::TradeService>(options);
        fresh.service->open();
        const std::string reply = fresh.service->handleTrade(
            "<root><head><tr_code>000001</tr_code></head><body><corp_code>1001</corp_code>"
            "<user_code>manager</user_code><password>123456</password></body></root>");
        pugi::xml_document doc;
        doc.load_string(reply.c_str());
        fresh.session = doc.child("root").child("head").child("session_id").text().get();
        if (fresh.session.empty()) std::abort();
        return fresh;
    }();
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Server& s = server();
    std::string request(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = request.find("SESSION"); at != std::string::npos; at = request.find("SESSION", at))
        request.replace(at, 7, s.session);
    const std::string reply = s.service->handleTrade(request, "fuzz");
    pugi::xml_document doc;
    if (!doc.load_buffer(reply.data(), reply.size())) std::abort();
    const std::string code = doc.child("root").child("head").child("ret_code").text().get();
    if (code.size() != 4) std::abort();
    if (code == "9999") std::abort(); // a server fault: every request is answered or refused
    return 0;
}
