/*
 * Converts text between GBK and UTF-8 through iconv, and splits pipe-delimited batch data files
 * into one shared buffer plus row offsets. It also supplies small helpers for ASCII case, hex,
 * local-time dates, day differences and amounts in cents. DataFile::value cuts a field out of a
 * stored row on demand, using fieldIndex to find the column. Layout and encoding errors surface as
 * TextError, while dates and amounts that do not parse give nullopt.
 */
#include "Text.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace lxsb {

namespace {

// Converts into a buffer of twice the input plus 16 bytes. On E2BIG the buffer doubles and the
// loop resumes where iconv stopped, because `in`, `inLeft` and `used` carry the position across
// calls. Any other error, such as an invalid or truncated sequence, closes the descriptor and
// throws `failure`.
std::string convert(std::string_view input, const char* to, const char* from, const char* failure) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw TextError("字符集转换不可用");
    std::string out;
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t used = 0;
    while (true) {
        char* dst = out.data() + used;
        std::size_t outLeft = out.size() - used;
        // With no input left (an empty string), a null input pointer asks iconv only to finish its
        // shift state.
        const std::size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &dst, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) break;
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        iconv_close(cd);
        throw TextError(failure);
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

// A leap year is divisible by 4 but not by 100, or is divisible by 400, so 2000-02-29 passes and
// 1900-02-29 fails. Years outside 1900–9999 are refused outright.
bool validDate(int y, int m, int d) {
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so the leap day falls at the end of a year. Trace for 1970-01-01: y
    // becomes 1969, era 4, yoe 369, doy (153*10+2)/5 = 306, doe 134685+92-3+306 = 135080, and
    // 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<std::int64_t> dayNumber(std::string_view date) {
    if (date.size() != 8) return std::nullopt;
    for (char c : date)
        if (c < '0' || c > '9') return std::nullopt;
    const int y = std::stoi(std::string(date.substr(0, 4)));
    const int m = std::stoi(std::string(date.substr(4, 2)));
    const int d = std::stoi(std::string(date.substr(6, 2)));
    if (!validDate(y, m, d)) return std::nullopt;
    return daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

std::tm localTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

} // namespace

std::string gbkToUtf8(std::string_view gbk) {
    return convert(gbk, "UTF-8", "GBK", "数据文件不是有效的GBK编码");
}

std::string utf8ToGbk(std::string_view utf8) {
    return convert(utf8, "GBK", "UTF-8", "文本含有GBK无法表示的字符");
}

// The exact pass runs first, so with fields "ACNO" and "acno" a lookup of "acno" gives 1, not 0.
int DataFile::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == name) return static_cast<int>(i);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (iequals(fields[i], name)) return static_cast<int>(i);
    return -1;
}

// Skips `index` fields by dropping everything up to each "|", then takes the text up to the next
// one: for "a|b|c|" and index 1 the value is "b". An unknown field or a row past the end gives an
// empty string, the same as an empty value.
std::string DataFile::value(std::size_t row, std::string_view field) const {
    const int index = fieldIndex(field);
    if (index < 0 || row >= rows.size()) return {};
    std::string_view line(text.data() + rows[row].offset, rows[row].length);
    for (int i = 0; i < index; ++i)
        line.remove_prefix(line.find('|') + 1);
    return std::string(line.substr(0, line.find('|')));
}

DataFile parseDataFile(std::string_view text, bool crLf) {
    DataFile file;
    std::size_t lineNo = 0;
    // Every line ends with "|" and holds at most the allowed number of fields.
    auto checkLine = [](std::string_view line, std::size_t number) {
        if (line.empty() || line.back() != '|')
            throw TextError("数据文件格式错误：第" + std::to_string(number) + "行未以“|”结束");
        const auto count = static_cast<std::size_t>(std::count(line.begin(), line.end(), '|'));
        if (count > kDataFileMaxFields)
            throw TextError("数据文件格式错误：第" + std::to_string(number) + "行字段超过" +
                            std::to_string(kDataFileMaxFields) + "个");
        return count;
    };
    while (!text.empty()) {
        ++lineNo;
        const std::size_t lf = text.find('\n');
        // With `crLf` false a bare LF is accepted, but a CR before the LF is still stripped from
        // the line. The last line needs its line end too, or find gives npos and the file is
        // refused.
        const bool hasCr = lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r';
        if (lf == std::string_view::npos || (crLf && !hasCr))
            throw TextError("数据文件格式错误：第" + std::to_string(lineNo) + "行未以回车换行结束");
        const std::size_t length = hasCr ? lf - 1 : lf;
        if (length > kDataFileMaxLineBytes)
            throw TextError("数据文件格式错误：第" + std::to_string(lineNo) + "行超过" +
                            std::to_string(kDataFileMaxLineBytes) + "字节");
        if (file.rows.size() >= kDataFileMaxRows)
            throw TextError("数据文件格式错误：记录超过" + std::to_string(kDataFileMaxRows) + "行");
        const std::string_view line = text.substr(0, length);
        const std::size_t count = checkLine(line, lineNo);
        if (lineNo == 1) {
            // Splitting at each "|" gives as many names as the line has separators, which is the
            // count every later line must match.
            for (std::size_t start = 0, pos = line.find('|'); pos != std::string_view::npos;
                 start = pos + 1, pos = line.find('|', start))
                file.fields.emplace_back(line.substr(start, pos - start));
        } else {
            if (count != file.fields.size())
                throw TextError("数据文件格式错误：第" + std::to_string(lineNo) + "行字段数与标题行不符");
            // Rows are appended back to back with no separator; offset and length alone mark each
            // row.
            file.rows.push_back({file.text.size(), line.size()});
            file.text.append(line);
        }
        text.remove_prefix(lf + 1);
    }
    if (lineNo == 0) throw TextError("数据文件格式错误：缺少标题行");
    return file;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    return asciiLower(a) == asciiLower(b);
}

std::string hexEncode(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string formatDate(std::time_t t) {
    const std::tm tm = localTime(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string formatDateTime(std::time_t t) {
    const std::tm tm = localTime(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<std::int64_t> daysBetween(std::string_view from, std::string_view to) {
    const auto a = dayNumber(from);
    const auto b = dayNumber(to);
    if (!a || !b) return std::nullopt;
    return *b - *a;
}

std::optional<std::int64_t> parseCents(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t whole = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        // The check comes before the multiply, so whole stays at most 10^15 + 9, far below the
        // int64 limit after scaling to cents.
        if (whole > 100'000'000'000'000LL) return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    std::int64_t frac = 0;
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fracDigits) {
            if (fracDigits >= 2) return std::nullopt;
            frac = frac * 10 + (text[i] - '0');
        }
    }
    // A sign alone, a lone "." or trailing text is refused, while "5." and ".5" are accepted. A
    // single decimal counts tens of cents: "-12.5" gives 12*100 + 50 = 1250, negated to -1250.
    if (i != text.size() || digits + fracDigits == 0) return std::nullopt;
    if (fracDigits == 1) frac *= 10;
    const std::int64_t cents = whole * 100 + frac;
    return negative ? -cents : cents;
}

} // namespace lxsb
