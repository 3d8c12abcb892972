#pragma once
// The request/reply document and the reply rows.
//
// A request is <root><head>…</head><body>…</body><formdata>…</formdata></root>; a reply
// carries its single values under head and body and its rows as body/rows/row elements with
// one attribute per field (see sandbox/PROTOCOL.md).

#include "LxFramework_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
} // namespace pugi

class LXFRAMEWORK_EXPORT TLxXMLDoc {
public:
    // The four texts of the original constructor are accepted and ignored.
    explicit TLxXMLDoc(const QString& = {}, const QString& = {}, const QString& = {}, const QString& = {});
    ~TLxXMLDoc();
    TLxXMLDoc(const TLxXMLDoc&) = delete;
    TLxXMLDoc& operator=(const TLxXMLDoc&) = delete;

    // An empty document: root with an empty head and body.
    void Clear();
    // Appends a child element with a text under `parent` ("head", "body", "formdata" or a
    // path such as "body/rows"); the parent is created when missing.
    bool AppendChildNode(const QString& parent, const QString& name, const QString& value);
    // Sets the text of the first (or `childIndex`-th) child `name` of `parent`; created when
    // missing.
    bool UpdateChildNodeText(const QString& parent, const QString& name, const QString& value,
                             int parentIndex = 0, int childIndex = 0);
    QString GetChildNodeText(const QString& parent, const QString& name, int parentIndex = 0,
                             int childIndex = 0) const;
    bool ChildNodeIsExists(const QString& parent, const QString& name, int parentIndex = 0,
                           int childIndex = 0) const;

    QByteArray toXml() const;
    // Replaces the document with a parsed one; false with an error text when not well-formed.
    bool loadXml(const QByteArray& xml, QString& error);
    // Takes a document parsed elsewhere (false when it has no root).
    bool adopt(std::shared_ptr<pugi::xml_document> doc);

    std::shared_ptr<pugi::xml_document> document() const { return made(); }

private:
    pugi::xml_node node(const QString& path, int index, bool create) const;
    // The document, the empty one made at its first use: every form holds a document that its
    // first request replaces.
    const std::shared_ptr<pugi::xml_document>& made() const;
    mutable std::shared_ptr<pugi::xml_document> doc_;
};

// Reply rows, read by field name (without regard to letter case) and row number from 1.
class LXFRAMEWORK_EXPORT TLxStrQuery {
public:
    // The part of a field name that is matched against reply fields: trailing blanks are not
    // part of it (some grid columns name their field "strbal " while the server sends "strbal").
    static std::string_view MatchedFieldName(std::string_view field);

    TLxStrQuery();
    ~TLxStrQuery();
    TLxStrQuery(const TLxStrQuery&);
    TLxStrQuery& operator=(const TLxStrQuery&);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Empty when the field or the row does not exist. Trailing blanks of `field` are ignored.
    QString GetFieldValue(const QString& field, int row) const;
    bool HasField(const QString& field) const;
    // The field names of the first row, in reply order.
    QStringList FieldNames() const;
    void Clear();

    // Takes the rows of `rowsName` ("" = the unnamed row set) of a reply document.
    void assign(const TLxXMLDoc& reply, const QString& rowsName = {});
    // For fast readers: the UTF-8 value of a field in a row (0-based), with the field's
    // attribute position as a hint that is updated when it missed.
    std::string_view valueUtf8(int row0, std::string_view field, int& positionHint) const;
    // Every value and name of a row (0-based) in attribute order, in one walk.
    void rowUtf8(int row0, std::vector<std::string_view>& names, std::vector<std::string_view>& values) const;
    // The same for a row that lists exactly `names` in that order (as rows of one reply do):
    // `values` gets the text of each field, without its length. False, with `values` undefined,
    // when the row lists other names.
    bool rowValuesInLayout(int row0, const std::vector<std::string>& names,
                           std::vector<const char*>& values) const;

private:
    std::shared_ptr<pugi::xml_document> doc_;
    std::vector<const void*> rows_; // pugi node handles of the rows
};
