// Text helpers of the trade server: GBK conversion, batch data files, dates.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lxsb {

class TextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GBK bytes to UTF-8; throws TextError on a byte sequence that is not GBK.
std::string gbkToUtf8(std::string_view gbk);
// UTF-8 to GBK bytes; throws TextError on a character that GBK cannot hold.
std::string utf8ToGbk(std::string_view utf8);

// A batch data file: a header line of field names, then one line per row; every field is
// followed by "|" and every line ends with CR LF.
struct DataFile {
    std::vector<std::string> fields;
    // Each data row as its line within `text`; a value is cut out when asked for, so a large file
    // costs one buffer rather than a string per field.
    struct Line {
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    std::vector<Line> rows;
    std::string text;

    // Index of a field (exact name, or case-insensitive when no exact match), or -1.
    int fieldIndex(std::string_view name) const;
    // The value of a field in a row, empty when the field does not exist.
    std::string value(std::size_t row, std::string_view field) const;
};

// Bounds of a data file: fields per line, bytes per line, data rows.
inline constexpr std::size_t kDataFileMaxFields = 64;
inline constexpr std::size_t kDataFileMaxLineBytes = 16 * 1024;
inline constexpr std::size_t kDataFileMaxRows = 100000;

// Parses data file text (already UTF-8) within the bounds above; throws TextError with a Chinese message on a
// malformed layout (missing header, a line without its final "|", a row whose field count
// differs from the header's, a line not ended by CR LF). A file read back from XML has lost
// its CRs; `crLf` false accepts LF line ends too.
DataFile parseDataFile(std::string_view text, bool crLf = true);

// Lower-case ASCII copy.
std::string asciiLower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);

std::string hexEncode(std::string_view bytes);

// Calendar helpers on local time.
std::string formatDate(std::time_t t);     // yyyyMMdd
std::string formatDateTime(std::time_t t); // yyyy-MM-dd HH:mm:ss
// Days from one yyyyMMdd date to another (negative when `to` is earlier); nullopt on a bad date.
std::optional<std::int64_t> daysBetween(std::string_view from, std::string_view to);

// An amount in cents: "1234", "-12.5", "0.00" (at most two decimals); nullopt for anything else.
std::optional<std::int64_t> parseCents(const std::string& text);

} // namespace lxsb
