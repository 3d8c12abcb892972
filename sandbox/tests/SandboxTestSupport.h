// In-process sandbox server on free loopback ports and a small client for the tests.
#pragma once

#include "SandboxServer.h"

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace lxsb::test {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Row = std::map<std::string, std::string>;

// A parsed reply document.
struct ReplyDoc {
    int httpStatus = 0;
    std::string text;
    pugi::xml_document doc;

    std::string head(const char* name) const {
        return doc.child("root").child("head").child(name).text().get();
    }
    std::string body(const char* name) const {
        return doc.child("root").child("body").child(name).text().get();
    }
    std::string code() const { return head("ret_code"); }
    std::string msg() const { return head("ret_msg"); }
    std::vector<Row> rows(const std::string& name = {}) const {
        std::vector<Row> out;
        for (pugi::xml_node set : doc.child("root").child("body").children("rows")) {
            if (name != set.attribute("name").value()) continue;
            for (pugi::xml_node row : set.children("row")) {
                Row r;
                for (pugi::xml_attribute a : row.attributes())
                    r[a.name()] = a.value();
                out.push_back(std::move(r));
            }
        }
        return out;
    }
};

struct Login {
    std::string session;
    std::string corp;
    std::string user;
};

// A fresh request number per request, as the client makes them (a repeated number in a session
// gets the first reply of a trade that changes data).
inline std::string nextReqNo() {
    static std::atomic<long> counter{0};
    return std::to_string(++counter);
}

inline std::string buildRequest(const std::string& trCode, const Login& who, const Fields& body,
                                const std::string& fileFlag = "0", const std::string& formdata = {},
                                const std::string& fileSha256 = {}, const std::string& reqNo = nextReqNo()) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("root");
    pugi::xml_node head = root.append_child("head");
    const std::pair<const char*, std::string> headFields[] = {
        {"req_no", reqNo},           {"tr_code", trCode},     {"file_flag", fileFlag},
        {"session_id", who.session}, {"corp_code", who.corp}, {"user_code", who.user}};
    for (const auto& [name, value] : headFields)
        head.append_child(name).text().set(value.c_str());
    if (!fileSha256.empty()) head.append_child("file_sha256").text().set(fileSha256.c_str());
    pugi::xml_node b = root.append_child("body");
    for (const auto& [name, value] : body)
        b.append_child(name.c_str()).text().set(value.c_str());
    pugi::xml_node form = root.append_child("formdata");
    if (!formdata.empty()) form.append_buffer(formdata.data(), formdata.size());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    return out.str();
}

class SandboxTest : public ::testing::Test {
protected:
    // Local noon of a fixed day, so dates do not depend on when the tests run.
    static std::time_t startTime() {
        std::tm tm{};
        tm.tm_year = 2026 - 1900;
        tm.tm_mon = 4;
        tm.tm_mday = 11;
        tm.tm_hour = 12;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }

    void SetUp() override { startServer(":memory:"); }

    void startServer(const std::string& dbPath) {
        Options o;
        o.dbPath = dbPath;
        o.passwordIterations = 1000; // the stored hashes keep their own round count
        o.maxRequestBytes = 1 << 20;
        o.maxFileBytes = 1 << 20;
        auto clock = now_;
        o.clock = [clock] { return clock->load(); };
        o.smsOutbox = smsOutbox_;
        server_ = std::make_unique<SandboxServer>(o);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
    }

    void advance(std::time_t seconds) { *now_ += seconds; }

    // Where the server writes the verification codes it sends (set before startServer).
    std::string smsOutbox_;

    ReplyDoc send(const std::string& xml) {
        httplib::Client client("127.0.0.1", server_->tradePort());
        return parse(client.Post("/lx/trade", xml, "application/xml; charset=utf-8"));
    }

    // A trade as the client sends it: with a data file named in the body, the head names the
    // digest of what was uploaded under that name.
    ReplyDoc trade(const std::string& trCode, const Login& who, const Fields& body = {},
                   const std::string& fileFlag = "0", const std::string& formdata = {}) {
        std::string digest;
        for (const auto& [name, value] : body)
            if (name == "file_name" && fileFlag == "1" && digests_.count(value)) digest = digests_[value];
        return send(buildRequest(trCode, who, body, fileFlag, formdata, digest));
    }

    // An upload by the session of `who` (the file port takes uploads of a session only).
    ReplyDoc upload(const Login& who, const std::string& name, const std::string& bytes) {
        httplib::Client client("127.0.0.1", server_->filePort());
        httplib::Headers headers;
        if (!who.session.empty()) headers.emplace("X-Lx-Session", who.session);
        ReplyDoc r =
            parse(client.Put(("/lx/files/" + name).c_str(), headers, bytes, "application/octet-stream"));
        if (r.code() == "0000") digests_[name] = r.body("sha256");
        return r;
    }

    // The revision "000011" shows `who` for the trade (empty when it shows nothing).
    std::string revisionOf(const Login& who, const std::string& serial, const std::string& acdt) {
        return trade("000011", who, {{"serial_no", serial}, {"tr_acdt", acdt}}).body("revision");
    }

    // A workflow action as the client sends it: on the revision the trade has when the user opens it.
    ReplyDoc act(const Login& who, const std::string& serial, const std::string& acdt,
                 const std::string& flowno, const std::string& action, const std::string& opinion = {}) {
        return trade("000020", who,
                     {{"serial_no", serial},
                      {"tr_acdt", acdt},
                      {"flowno", flowno},
                      {"action", action},
                      {"opinion", opinion},
                      {"revision", revisionOf(who, serial, acdt)}});
    }

    Login login(const std::string& corp, const std::string& user, const std::string& password = "123456") {
        const ReplyDoc r =
            trade("000001", {}, {{"corp_code", corp}, {"user_code", user}, {"password", password}});
        EXPECT_EQ(r.code(), "0000") << r.msg();
        return {r.head("session_id"), corp, user};
    }

    static ReplyDoc parse(const httplib::Result& result) {
        ReplyDoc r;
        if (!result) {
            ADD_FAILURE() << "request failed: " << httplib::to_string(result.error());
            return r;
        }
        r.httpStatus = result->status;
        r.text = result->body;
        r.doc.load_string(r.text.c_str());
        return r;
    }

    std::map<std::string, std::string> digests_; // file name -> SHA-256 of its last upload
    std::shared_ptr<std::atomic<std::time_t>> now_ = std::make_shared<std::atomic<std::time_t>>(startTime());
    std::unique_ptr<SandboxServer> server_;
};

} // namespace lxsb::test
