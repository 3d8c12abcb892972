#include "Wire.h"

#include "Db.h"

#include <sstream>
#include <vector>

namespace lxsb {

namespace {

std::string childText(pugi::xml_node parent, const char* name) {
    return parent.child(name).text().get();
}

bool isBlank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

} // namespace

namespace {

// Walks the document without recursion; false when it nests deeper or holds more elements than
// allowed.
bool withinLimits(const pugi::xml_document& doc, const RequestLimits& limits) {
    int depth = 0;
    int elements = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            if (++elements > limits.maxElements || depth + 1 > limits.maxDepth) return false;
        }
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == doc) return true;
        }
        if (node) node = node.next_sibling();
    }
    return true;
}

// A head or body field is text only: an element inside one is no field value.
void requireTextFields(pugi::xml_node part, const char* partName) {
    for (pugi::xml_node field : part.children())
        for (pugi::xml_node inner : field.children())
            if (inner.type() == pugi::node_element)
                throw TradeError(ret::kMalformed, std::string("请求报文格式错误：") + partName + "字段【" +
                                                      field.name() + "】不能含有子节点");
}

} // namespace

Request::Request(std::string_view xml, RequestLimits limits) {
    const pugi::xml_parse_result result =
        doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) throw TradeError(ret::kMalformed, std::string("请求报文格式错误：") + result.description());
    if (!withinLimits(doc_, limits))
        throw TradeError(ret::kMalformed, "请求报文格式错误：节点层次或数量超出限制");
    const pugi::xml_node root = doc_.child("root");
    head_ = root.child("head");
    body_ = root.child("body");
    if (!root || !head_) throw TradeError(ret::kMalformed, "请求报文格式错误：缺少root/head节点");
    requireTextFields(head_, "head");
    requireTextFields(body_, "body");
}

std::string Request::head(const char* name) const {
    return childText(head_, name);
}

std::string Request::body(const char* name) const {
    return childText(body_, name);
}

bool Request::hasBody(const char* name) const {
    return static_cast<bool>(body_.child(name));
}

std::string Request::required(const char* name, const char* label) const {
    std::string value = body(name);
    if (isBlank(value)) throw TradeError(ret::kMissingField, std::string(label) + "不能为空！");
    return value;
}

Reply::Reply() {
    pugi::xml_node root = doc_.append_child("root");
    head_ = root.append_child("head");
    body_ = root.append_child("body");
    for (const char* name : {"ret_code", "ret_msg", "serial_no", "jnl_stat", "tr_acdt"})
        head_.append_child(name);
    setResult(ret::kOk, "交易成功");
}

void Reply::setResult(const std::string& code, const std::string& message) {
    setHead("ret_code", code);
    setHead("ret_msg", message);
}

void Reply::setHead(const char* name, std::string_view value) {
    pugi::xml_node node = head_.child(name);
    if (!node) node = head_.append_child(name);
    node.text().set(std::string(value).c_str());
}

void Reply::setBody(const char* name, std::string_view value) {
    pugi::xml_node node = body_.child(name);
    if (!node) {
        const pugi::xml_node firstRows = body_.child("rows");
        node = firstRows ? body_.insert_child_before(name, firstRows) : body_.append_child(name);
    }
    node.text().set(std::string(value).c_str());
}

pugi::xml_node Reply::rows(std::string_view name) {
    for (pugi::xml_node node : body_.children("rows")) {
        if (name == node.attribute("name").value()) return node;
    }
    pugi::xml_node node = body_.append_child("rows");
    if (!name.empty()) node.append_attribute("name").set_value(std::string(name).c_str());
    return node;
}

pugi::xml_node Reply::addRow(pugi::xml_node rows) {
    return rows.append_child("row");
}

void Reply::setField(pugi::xml_node row, const char* name, std::string_view value) {
    pugi::xml_attribute attr = row.attribute(name);
    if (!attr) attr = row.append_attribute(name);
    attr.set_value(std::string(value).c_str());
}

void Reply::addRows(Stmt& stmt, std::string_view rowSet) {
    pugi::xml_node set = rows(rowSet);
    const int columns = stmt.columnCount();
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i)
        names.push_back(stmt.columnName(i));
    while (stmt.step()) {
        pugi::xml_node row = addRow(set);
        for (int i = 0; i < columns; ++i)
            setField(row, names[static_cast<std::size_t>(i)].c_str(), stmt.text(i));
    }
}

std::string Reply::serialize() const {
    std::ostringstream out;
    doc_.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::string errorReply(const std::string& code, const std::string& message) {
    Reply reply;
    reply.setResult(code, message);
    reply.rows();
    return reply.serialize();
}

} // namespace lxsb
