/*
 * Parses trade request XML into a pugixml document and builds reply documents. Request checks, in
 * its constructor, that the text is well-formed, within size and depth limits, has root and head,
 * and holds only text in its fields, so later head() and body() reads see only plain text. Reply
 * keeps the head and the single body values as elements. It lets addRows stream database rows as
 * ready-made text for each row set. serialize() then joins the head, the body values, the element
 * rows and that text into one document; errorReply uses the same path for a refusal.
 */
#include "Wire.h"

#include "Db.h"

#include <algorithm>
#include <vector>

namespace lxsb {

namespace {

std::string childText(pugi::xml_node parent, const char* name) {
    // A missing element, or a missing parent node, gives an empty string, so an absent field and
    // an empty field read the same.
    return parent.child(name).text().get();
}

bool isBlank(std::string_view text) {
    // Only space, tab, CR and LF count as blank; an empty string is blank too.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

} // namespace

namespace {

// Walks the document without recursion; false when it nests deeper or holds more elements than
// allowed.
bool withinLimits(const pugi::xml_document& doc, const RequestLimits& limits) {
    // depth counts levels below the top-level element, so the root is at depth 0 and counts as
    // level 1 against maxDepth; with maxDepth 16, an element 17 levels down is refused.
    int depth = 0;
    int elements = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        // Only elements are counted; text, comment and declaration nodes are walked but cost
        // nothing.
        if (node.type() == pugi::node_element) {
            if (++elements > limits.maxElements || depth + 1 > limits.maxDepth) return false;
        }
        // Descends first, then moves to the next sibling, climbing while a node has none; reaching
        // the document node means every node has been visited.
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
    // Only the direct children of each field are checked, so text and comments inside a field are
    // allowed; an absent part (no body) has no children and passes.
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
    // Limits are checked before anything else reads the tree.
    if (!withinLimits(doc_, limits))
        throw TradeError(ret::kMalformed, "请求报文格式错误：节点层次或数量超出限制");
    const pugi::xml_node root = doc_.child("root");
    head_ = root.child("head");
    // body may be absent: body_ is then an empty node, body() returns empty text and hasBody() is
    // false.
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
    // The value is returned untrimmed; only an empty or all-whitespace value is refused.
    if (isBlank(value)) throw TradeError(ret::kMissingField, std::string(label) + "不能为空！");
    return value;
}

Reply::Reply() {
    pugi::xml_node root = doc_.append_child("root");
    head_ = root.append_child("head");
    body_ = root.append_child("body");
    // Head fields are created up front so they always appear in this order, whenever they are set;
    // other head names passed to setHead are appended after them.
    for (const char* name : {"ret_code", "ret_msg", "serial_no", "jnl_stat", "tr_acdt"})
        head_.append_child(name);
    // A new reply reads as success until a handler or errorReply sets another result.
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
        // A new body field goes in front of the first row set, so single values come before rows
        // in whatever order a handler sets them; an existing field is overwritten in place.
        node = firstRows ? body_.insert_child_before(name, firstRows) : body_.append_child(name);
    }
    node.text().set(std::string(value).c_str());
}

pugi::xml_node Reply::rows(std::string_view name) {
    for (pugi::xml_node node : body_.children("rows")) {
        // A missing name attribute reads as empty, so the unnamed set matches name "" and is
        // created without the attribute.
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
    // Setting a field twice overwrites it rather than adding a second attribute.
    if (!attr) attr = row.append_attribute(name);
    attr.set_value(std::string(value).c_str());
}

namespace {

// Writes XML text into a string (pugixml's output for the parts kept as elements).
struct StringWriter : pugi::xml_writer {
    explicit StringWriter(std::string& out) : out(out) {}
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
    std::string& out;
};

// An attribute value as the XML writer escapes it: markup characters as entities, control
// characters (tab and line ends included, which a reader would turn into blanks) as character
// references.
void appendAttributeValue(std::string& out, std::string_view value) {
    // Unescaped bytes are copied in runs, from `plain` up to the next special character, not one
    // by one.
    std::size_t plain = 0; // start of the run not yet copied
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        const char* entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        default:
            // Bytes from 0x20 up, UTF-8 multibyte bytes included, pass through unchanged;
            // apostrophes need no escape because values are written in double quotes.
            if (c >= 0x20) continue;
        }
        out.append(value.data() + plain, i - plain);
        if (entity) {
            out += entity;
        } else {
            out += "&#";
            // Control characters become decimal references: tab (9) gives &#9; and line feed (10)
            // gives &#10;.
            if (c >= 10) out += static_cast<char>('0' + c / 10);
            out += static_cast<char>('0' + c % 10);
            out += ';';
        }
        plain = i + 1;
    }
    out.append(value.data() + plain, value.size() - plain);
}

} // namespace

std::string* Reply::rowText(pugi::xml_node set) {
    // Searches by node and creates an empty entry on first use; the pointer points into the vector
    // and may move when another entry is added, so callers use it at once.
    for (auto& [node, text] : rowTexts_)
        if (node == set) return &text;
    rowTexts_.emplace_back(set, std::string());
    return &rowTexts_.back().second;
}

void Reply::addRows(Stmt& stmt, std::string_view rowSet) {
    // rows() creates the set element if needed, so serialize() meets it at its place among the
    // body children; `out` is used only within this call.
    std::string& out = *rowText(rows(rowSet));
    const int columns = stmt.columnCount();
    std::vector<std::string> names; // ` name="` per column
    // Each column's ` name="` prefix is built once and reused for every row.
    for (int i = 0; i < columns; ++i)
        names.push_back(" " + stmt.columnName(i) + "=\"");
    while (stmt.step()) {
        out += "<row";
        for (int i = 0; i < columns; ++i) {
            out += names[static_cast<std::size_t>(i)];
            appendAttributeValue(out, stmt.textView(i));
            out += '"';
        }
        out += "/>";
    }
}

std::string Reply::serialize() const {
    std::string out = "<?xml version=\"1.0\"?><root>";
    StringWriter writer(out);
    // The head is printed by pugixml, while the body is printed child by child so that row sets
    // with streamed text can be merged in.
    head_.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    out += "<body>";
    for (pugi::xml_node part : body_.children()) {
        const auto written = std::find_if(rowTexts_.begin(), rowTexts_.end(),
                                          [&part](const auto& entry) { return entry.first == part; });
        // Body fields, and sets without streamed text, are printed as they are, an empty set
        // included.
        if (written == rowTexts_.end() || written->second.empty()) {
            part.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            continue;
        }
        out += "<rows";
        for (pugi::xml_attribute attribute : part.attributes()) {
            out += ' ';
            out += attribute.name();
            out += "=\"";
            appendAttributeValue(out, attribute.value());
            out += '"';
        }
        out += '>';
        // Rows added with addRow come first, then the streamed rows from addRows.
        for (pugi::xml_node row : part.children())
            row.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        out += written->second;
        out += "</rows>";
    }
    out += "</body></root>";
    return out;
}

std::string errorReply(const std::string& code, const std::string& message) {
    Reply reply;
    reply.setResult(code, message);
    // Creates the empty unnamed row set so that a refusal has the same body shape as a trade
    // reply.
    reply.rows();
    return reply.serialize();
}

} // namespace lxsb
