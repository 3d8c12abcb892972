#pragma once
// Trade data files: GBK text, a header line of field names, one line per row, every field
// followed by "|", CR LF after every line. A value that would break the format (a "|", a line
// break, a character GBK cannot hold) is refused, never written as "?" or as a broken line.

#include "LxFramework_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

namespace lxfw {

// Converts text to GBK; false with the first character that GBK cannot hold.
LXFRAMEWORK_EXPORT bool toGbk(const QString& text, QByteArray& out, QString* unmappable = nullptr);
// Converts GBK bytes to text (undecodable bytes become U+FFFD).
LXFRAMEWORK_EXPORT QString fromGbk(const QByteArray& bytes);
// The lines of a data file's text without their line ends (CR LF or LF), trailing empty lines
// dropped.
LXFRAMEWORK_EXPORT QStringList dataFileLines(QString text);

} // namespace lxfw

class LXFRAMEWORK_EXPORT TLxTradeDataFile {
public:
    explicit TLxTradeDataFile(const QStringList& fieldNames);
    // Appends a row (one value per field). False with an error text naming the row (from 1) and
    // field when a value cannot be written.
    bool AddRow(const QStringList& values, QString& error);
    // The same from UTF-8 values (straight from grid cells), converted through the GBK table.
    bool AddRowUtf8(const std::vector<std::string_view>& values, QString& error);
    int RowCount() const { return rows_; }
    // The number of rows about to be added, so the text is sized once rather than grown.
    void ExpectRows(int rows) { expectedRows_ = rows; }
    // Writes the file under a temporary name and renames it, so no half-written file is ever
    // sent. `path` is the full file name.
    bool SaveToFile(const QString& path, QString& error) const;
    const QByteArray& bytes() const { return bytes_; }

private:
    bool appendLine(const QStringList& values, int row, QString& error);
    QStringList fields_;
    QByteArray bytes_;
    int rows_ = 0;
    qsizetype expectedRows_ = 0;
};
