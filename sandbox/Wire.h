// Request and reply documents of the trade port (see PROTOCOL.md).
#pragma once

#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lxsb {

class Stmt;

// Return codes of the trade port; "0000" is success, everything else a refusal.
namespace ret {
inline constexpr const char* kOk = "0000";
inline constexpr const char* kMalformed = "1001";
inline constexpr const char* kUnknownTrade = "1002";
inline constexpr const char* kMissingField = "1003";
inline constexpr const char* kDataFile = "1004";
inline constexpr const char* kBadField = "1005";
inline constexpr const char* kNoSession = "2001";
inline constexpr const char* kBadLogin = "2002";
inline constexpr const char* kForbidden = "2003";
inline constexpr const char* kNoTrade = "3001";
inline constexpr const char* kBadStatus = "3002";
inline constexpr const char* kSameUser = "3003";
inline constexpr const char* kStale = "3004";
inline constexpr const char* kNoAccount = "4001";
inline constexpr const char* kInternal = "9999";
} // namespace ret

// A business refusal: becomes a reply with this ret_code and ret_msg.
class TradeError : public std::runtime_error {
public:
    TradeError(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)) {}
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// Bounds of a request document: nesting of elements (root = 1) and elements in all.
struct RequestLimits {
    int maxDepth = 16;
    int maxElements = 200000;
};

class Request {
public:
    // Parses request XML; throws TradeError(kMalformed) when it is not a request document: not
    // well-formed, no root/head, beyond `limits`, or a head or body field holding elements.
    explicit Request(std::string_view xml, RequestLimits limits = {});
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Text of a head or body field, empty when absent (first element of that name).
    std::string head(const char* name) const;
    std::string body(const char* name) const;
    bool hasBody(const char* name) const;
    // Text of a body field that must be present and not blank; TradeError(kMissingField) otherwise.
    std::string required(const char* name, const char* label) const;

    pugi::xml_node headNode() const { return head_; }
    pugi::xml_node bodyNode() const { return body_; }
    const pugi::xml_document& document() const { return doc_; }

private:
    pugi::xml_document doc_;
    pugi::xml_node head_;
    pugi::xml_node body_;
};

class Reply {
public:
    Reply();
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    void setResult(const std::string& code, const std::string& message);
    void setHead(const char* name, std::string_view value);
    // A single body value; always placed before the row sets.
    void setBody(const char* name, std::string_view value);
    // The row set of that name ("" = the trade's own rows), created on first use.
    pugi::xml_node rows(std::string_view name = {});
    static pugi::xml_node addRow(pugi::xml_node rows);
    static void setField(pugi::xml_node row, const char* name, std::string_view value);
    // Appends one row per result row of the statement, one attribute per column named after it.
    // These rows are written straight into the set's reply text, not kept as elements: a large
    // query answers at the speed of one pass over its rows. They follow any rows the set got
    // from addRow().
    void addRows(Stmt& stmt, std::string_view rowSet = {});

    std::string serialize() const;

private:
    std::string* rowText(pugi::xml_node set);

    pugi::xml_document doc_;
    pugi::xml_node head_;
    pugi::xml_node body_;
    // Row sets' rows written by addRows, as reply text.
    std::vector<std::pair<pugi::xml_node, std::string>> rowTexts_;
};

// The complete reply of a refusal.
std::string errorReply(const std::string& code, const std::string& message);

} // namespace lxsb
