/*
 * Keeps a request or reply as a pugixml document shared by pointer, made empty (root with head and
 * body) on first use, and reads reply rows out of it. TLxXMLDoc's setters and getters all go
 * through node(), which walks a slash-separated path from root and creates missing elements only
 * for setters. TLxStrQuery::assign keeps the reply's document alive through its own shared pointer
 * and stores raw handles of one rows set's row elements. Its readers turn those handles back into
 * nodes and look fields up among their attributes. Every name handed to pugixml is first made a
 * UTF-8 C string by Utf8Text.
 */
#include "LxXmlDoc.h"

#include <QStringTokenizer>
#include <QVarLengthArray>
#include <pugixml.hpp>

#include <cstring>
#include <strings.h>

namespace {
// toStdString encodes as UTF-8, the encoding every pugixml call here expects.
std::string utf8(const QString& text) {
    return text.toStdString();
}
QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

// A name or value as a UTF-8 C string: short ASCII texts (element names, codes, numbers) are
// copied into the object itself, others converted. Every request field passes through here.
class Utf8Text {
public:
    // Texts shorter than the 64-byte buffer leave room for the terminator: "body" (4 characters)
    // is copied byte for byte. A text of 64 or more characters, or one holding a character of 0x80
    // or above such as a Chinese name, goes through toUtf8, and data_ then points into converted_.
    explicit Utf8Text(QStringView text) {
        if (text.size() < static_cast<qsizetype>(sizeof small_)) {
            char* out = small_;
            for (const QChar c : text) {
                if (c.unicode() >= 0x80) {
                    // A null out marks the fallback; the bytes already copied are ignored, because
                    // data_ is redirected below.
                    out = nullptr;
                    break;
                }
                *out++ = static_cast<char>(c.unicode());
            }
            if (out) {
                *out = '\0';
                return;
            }
        }
        converted_ = text.toUtf8();
        data_ = converted_.constData();
    }
    // Copying is deleted because data_ may point into the object's own small_ buffer, and a copy
    // would still point at the original's.
    Utf8Text(const Utf8Text&) = delete;
    Utf8Text& operator=(const Utf8Text&) = delete;
    const char* c_str() const { return data_; }

private:
    char small_[64];
    QByteArray converted_;
    // Defaults to the inline buffer; only the converting path redirects it.
    const char* data_ = small_;
};
} // namespace

TLxXMLDoc::TLxXMLDoc(const QString&, const QString&, const QString&, const QString&) {}

TLxXMLDoc::~TLxXMLDoc() = default;

namespace {
// The minimal document every form starts from; Clear and made() both use it, so a cleared or
// untouched document serialises as root with an empty head and body.
std::shared_ptr<pugi::xml_document> emptyDocument() {
    auto doc = std::make_shared<pugi::xml_document>();
    auto root = doc->append_child("root");
    root.append_child("head");
    root.append_child("body");
    return doc;
}
} // namespace

// Replaces the document rather than emptying it, so a TLxStrQuery that took rows from the old one
// keeps that one alive through its own pointer.
void TLxXMLDoc::Clear() {
    doc_ = emptyDocument();
}

// Lazy creation happens in a const method, hence the mutable doc_; document() calls this, so even
// a reader of a never-filled document gets the empty one.
const std::shared_ptr<pugi::xml_document>& TLxXMLDoc::made() const {
    if (!doc_) doc_ = emptyDocument();
    return doc_;
}

// Example: path "body/rows", index 2, create false takes the first body and the third rows under
// it, and gives a null node when there are fewer than three. With create true a missing step
// appends one element, so index 2 with one rows present appends a second rows and returns it. An
// empty path, or one of slashes only, returns root itself.
pugi::xml_node TLxXMLDoc::node(const QString& path, int index, bool create) const {
    pugi::xml_node current = made()->child("root");
    if (!current) {
        if (!create) return {};
        current = doc_->append_child("root");
    }
    // Views into the path, not a list of copies: every field a request sets looks its parent up.
    QVarLengthArray<QStringView, 4> parts;
    // SkipEmptyParts makes "body//rows" the same as "body/rows", and "/body/" the same as "body".
    for (QStringView part : QStringTokenizer(path, QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(part);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Utf8Text name(parts[i]);
        // Only the last part honours index; every earlier part takes its first match.
        const int wanted = i == parts.size() - 1 ? index : 0;
        pugi::xml_node found;
        int seen = 0;
        for (pugi::xml_node child = current.child(name.c_str()); child;
             child = child.next_sibling(name.c_str()))
            if (seen++ == wanted) {
                found = child;
                break;
            }
        if (!found) {
            if (!create) return {};
            found = current.append_child(name.c_str());
        }
        current = found;
    }
    return current;
}

// Always appends, so two calls with the same name give two siblings; false comes only from a
// failed append or a failed text set.
bool TLxXMLDoc::AppendChildNode(const QString& parent, const QString& name, const QString& value) {
    pugi::xml_node p = node(parent, 0, true);
    pugi::xml_node child = p.append_child(Utf8Text(name).c_str());
    return child && child.text().set(Utf8Text(value).c_str());
}

// The childIndex-th child of that name is used, and when it is absent one new child is appended,
// so a childIndex past the end acts like an append.
bool TLxXMLDoc::UpdateChildNodeText(const QString& parent, const QString& name, const QString& value,
                                    int parentIndex, int childIndex) {
    pugi::xml_node p = node(parent, parentIndex, true);
    const Utf8Text childName(name);
    pugi::xml_node child;
    int seen = 0;
    for (pugi::xml_node c = p.child(childName.c_str()); c; c = c.next_sibling(childName.c_str()))
        if (seen++ == childIndex) {
            child = c;
            break;
        }
    if (!child) child = p.append_child(childName.c_str());
    return child.text().set(Utf8Text(value).c_str());
}

// Never creates anything: a missing parent or child gives an empty string, the same as a child
// without text; child_value returns the value of the element's first text child.
QString TLxXMLDoc::GetChildNodeText(const QString& parent, const QString& name, int parentIndex,
                                    int childIndex) const {
    pugi::xml_node p = node(parent, parentIndex, false);
    if (!p) return {};
    const Utf8Text childName(name);
    int seen = 0;
    for (pugi::xml_node c = p.child(childName.c_str()); c; c = c.next_sibling(childName.c_str()))
        if (seen++ == childIndex) return fromUtf8(c.child_value());
    return {};
}

// Same lookup as GetChildNodeText, reporting presence only; an element with empty text still
// counts.
bool TLxXMLDoc::ChildNodeIsExists(const QString& parent, const QString& name, int parentIndex,
                                  int childIndex) const {
    pugi::xml_node p = node(parent, parentIndex, false);
    if (!p) return false;
    const Utf8Text childName(name);
    int seen = 0;
    for (pugi::xml_node c = p.child(childName.c_str()); c; c = c.next_sibling(childName.c_str()))
        if (seen++ == childIndex) return true;
    return false;
}

// pugixml's own declaration is suppressed and this hand-written one is used, so the output is that
// declaration followed by the document on one line without indentation.
QByteArray TLxXMLDoc::toXml() const {
    // Written straight into the request's bytes.
    struct Writer : pugi::xml_writer {
        QByteArray bytes = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        void write(const void* data, size_t size) override {
            bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    made()->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

// Parses into a new document and swaps only on success, so a malformed or rootless text leaves the
// current document untouched. On failure the error holds the parser's description and the byte
// offset.
bool TLxXMLDoc::loadXml(const QByteArray& xml, QString& error) {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result = doc->load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                                                     pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        error =
            QStringLiteral("%1（位置 %2）").arg(QString::fromUtf8(result.description())).arg(result.offset);
        return false;
    }
    if (!doc->child("root")) {
        error = QStringLiteral("缺少根元素 root");
        return false;
    }
    error.clear();
    doc_ = std::move(doc);
    return true;
}

// ---- TLxStrQuery ----

TLxStrQuery::TLxStrQuery() = default;
// Copies share the document and the row handles, and the shared pointer keeps the handles valid in
// every copy.
TLxStrQuery::~TLxStrQuery() = default;
TLxStrQuery::TLxStrQuery(const TLxStrQuery&) = default;
TLxStrQuery& TLxStrQuery::operator=(const TLxStrQuery&) = default;

// After Clear RowCount is 0 and every reader returns empty.
void TLxStrQuery::Clear() {
    rows_.clear();
    doc_.reset();
}

// Only the first rows element under root/body whose name attribute equals rowsName is used, and
// later sets with that name are ignored. A rows element without a name attribute matches "",
// because pugixml gives an empty value for a missing attribute. No matching set leaves zero rows.
void TLxStrQuery::assign(const TLxXMLDoc& reply, const QString& rowsName) {
    Clear();
    doc_ = reply.document();
    const std::string wanted = utf8(rowsName);
    pugi::xml_node body = doc_->child("root").child("body");
    for (pugi::xml_node rows = body.child("rows"); rows; rows = rows.next_sibling("rows")) {
        if (wanted != rows.attribute("name").value()) continue;
        for (pugi::xml_node row = rows.child("row"); row; row = row.next_sibling("row"))
            rows_.push_back(row.internal_object());
        break;
    }
}

// Example: a row with attributes id, name, amt and a positionHint of 1, asked for "AMT". Position
// 1 holds name, a miss, so the full scan finds amt at 2 and sets the hint to 2. The next row asked
// for amt is then answered at position 2 without a scan. A hint past the row's last attribute also
// falls back to the scan.
std::string_view TLxStrQuery::valueUtf8(int row0, std::string_view field, int& positionHint) const {
    if (row0 < 0 || row0 >= RowCount()) return {};
    pugi::xml_node row(static_cast<pugi::xml_node_struct*>(const_cast<void*>(rows_[row0])));
    // Rows of one reply list their fields in the same order: try the last position first.
    int position = 0;
    pugi::xml_attribute attribute = row.first_attribute();
    for (; attribute && position < positionHint; ++position)
        attribute = attribute.next_attribute();
    auto matches = [&](const pugi::xml_attribute& a) {
        const char* name = a.name();
        // Names match case-insensitively and only at full length, so "amt" does not match
        // "amount".
        return std::strlen(name) == field.size() && strncasecmp(name, field.data(), field.size()) == 0;
    };
    if (attribute && matches(attribute)) return attribute.value();
    position = 0;
    for (attribute = row.first_attribute(); attribute; attribute = attribute.next_attribute(), ++position)
        if (matches(attribute)) {
            positionHint = position;
            return attribute.value();
        }
    return {};
}

std::string_view TLxStrQuery::MatchedFieldName(std::string_view field) {
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    return field;
}

// Rows are counted from 1 here: row 1 reads rows_[0]. The std::string owns the bytes the view
// points into for the length of the call, and a fresh hint of 0 tries the first attribute first.
QString TLxStrQuery::GetFieldValue(const QString& field, int row) const {
    int hint = 0;
    const std::string name = utf8(field);
    auto value = valueUtf8(row - 1, MatchedFieldName(name), hint);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Only the first row's names are checked, so with no rows every field is reported missing.
bool TLxStrQuery::HasField(const QString& field) const {
    const std::string wanted = utf8(field);
    const std::string_view key = MatchedFieldName(wanted);
    const QString matched = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    const QStringList names = FieldNames();
    for (const QString& name : names)
        if (name.compare(matched, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The names come from the first row only, not from a union of all rows.
QStringList TLxStrQuery::FieldNames() const {
    QStringList names;
    if (rows_.empty()) return names;
    pugi::xml_node row(static_cast<pugi::xml_node_struct*>(const_cast<void*>(rows_[0])));
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute())
        names << fromUtf8(a.name());
    return names;
}

// The views point into the document held by doc_ and stay valid while this query keeps it.
void TLxStrQuery::rowUtf8(int row0, std::vector<std::string_view>& names,
                          std::vector<std::string_view>& values) const {
    names.clear();
    values.clear();
    if (row0 < 0 || row0 >= RowCount()) return;
    pugi::xml_node row(static_cast<pugi::xml_node_struct*>(const_cast<void*>(rows_[row0])));
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
        names.emplace_back(a.name());
        values.emplace_back(a.value());
    }
}

// Unlike valueUtf8, names compare case-sensitively and by position. Example: names {id, amt}
// against a row id, amt, memo fail at memo; against a row with only id, the loop ends at i 1 and
// the final check fails.
bool TLxStrQuery::rowValuesInLayout(int row0, const std::vector<std::string>& names,
                                    std::vector<const char*>& values) const {
    if (row0 < 0 || row0 >= RowCount()) return false;
    pugi::xml_node row(static_cast<pugi::xml_node_struct*>(const_cast<void*>(rows_[row0])));
    values.resize(names.size());
    size_t i = 0;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute(), ++i) {
        if (i == names.size() || std::strcmp(a.name(), names[i].c_str()) != 0) return false;
        values[i] = a.value();
    }
    return i == names.size();
}

// A null or rootless document is refused, and the current one is kept.
bool TLxXMLDoc::adopt(std::shared_ptr<pugi::xml_document> doc) {
    if (!doc || !doc->child("root")) return false;
    doc_ = std::move(doc);
    return true;
}
