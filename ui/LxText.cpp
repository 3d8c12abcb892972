/*
 * Text helpers for the grid and controls: trimming that also drops control characters, counting
 * and cutting by code points rather than UTF-16 units, number conversion, formatting and date
 * parsing. Numbers are rounded as digit strings: shortestDecimal writes a double in fixed
 * notation, roundDecimal rounds that text half-up digit by digit, and formatDecimal applies a
 * mask's prefix, grouping, decimal counts and suffix to the result. parseDateUtf8 reads the two
 * compact layouts by hand and otherwise falls back to parseDate, which tries several formats and
 * then the first ten characters.
 */
#include "LxText.h"

#include <charconv>
#include <cmath>

namespace lxui {

namespace {
bool isBlankOrControl(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control;
}
} // namespace

QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    // When nothing is trimmed, the text is returned as it came instead of through mid.
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}

int charCount(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair counts as one character; a lone surrogate counts as one on its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++count;
    }
    return count;
}

QString leftChars(const QString& text, int count) {
    qsizetype i = 0;
    // The same pair rule keeps the cut from splitting a pair; a count past the end returns the
    // whole text.
    for (int n = 0; n < count && i < text.size(); ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++i;
    }
    return text.left(i);
}

std::string shortestDecimal(double value) {
    if (!std::isfinite(value)) return "0";
    // Zero is handled on its own so that -0.0 gives "0" rather than "-0".
    if (value == 0) return "0";
    char buffer[64];
    // Fixed notation of a huge value (1e100 needs 101 digits) does not fit the 64-byte buffer and
    // yields "0".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

std::optional<double> parseNumber(const QString& text) {
    QString plain = trimmed(text);
    // Commas are dropped wherever they stand, so "1,234.5" parses as 1234.5 without checking the
    // grouping.
    plain.remove(QLatin1Char(','));
    if (plain.isEmpty()) return std::nullopt;
    const std::string bytes = plain.toStdString();
    const char* begin = bytes.data();
    // from_chars takes no leading '+', so it is skipped here; a '-' is left for from_chars.
    if (*begin == '+') ++begin;
    double value = 0;
    // Plain decimal notation only: no exponent, no "inf" or "nan".
    auto result = std::from_chars(begin, bytes.data() + bytes.size(), value, std::chars_format::fixed);
    // Trailing text must be consumed: "1e5" stops at 'e' and is rejected.
    if (result.ec != std::errc() || result.ptr != bytes.data() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string roundDecimal(std::string_view text, int decimals) {
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::string intPart(text.substr(0, text.find('.')));
    std::string fracPart;
    if (auto dot = text.find('.'); dot != std::string_view::npos)
        fracPart = std::string(text.substr(dot + 1));
    if (intPart.empty()) intPart = "0";
    // Half-up on the first dropped digit: "2.345" to 2 decimals sees '5' and becomes "2.35".
    bool roundUp = static_cast<int>(fracPart.size()) > decimals && fracPart[decimals] >= '5';
    fracPart.resize(decimals, '0');
    std::string digits = intPart + fracPart;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        // The carry runs left through nines: "9.995" gives digits "999", then "1000", so the
        // result is "10.00".
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits.insert(digits.begin(), '1');
    }
    std::string result = digits.substr(0, digits.size() - decimals);
    if (decimals > 0) result += "." + digits.substr(digits.size() - decimals);
    // A negative that rounds to zero loses its sign: "-0.004" at 2 decimals gives "0.00".
    bool allZero = result.find_first_not_of("0.") == std::string::npos;
    if (negative && !allZero) result.insert(result.begin(), '-');
    return result;
}

QString formatFloat(const QString& mask, double value) {
    return formatDecimal(mask, shortestDecimal(value));
}

QString formatDecimal(const QString& mask, const std::string& decimalText) {
    if (mask.isEmpty()) return QString::fromStdString(decimalText);
    // Split the mask into what stands before the number, the number pattern and what follows.
    auto isPattern = [](QChar c) { return c == '0' || c == '#' || c == ',' || c == '.'; };
    qsizetype first = 0;
    while (first < mask.size() && !isPattern(mask[first]))
        ++first;
    qsizetype last = first;
    while (last < mask.size() && isPattern(mask[last]))
        ++last;
    const QString prefix = mask.left(first);
    const QString pattern = mask.mid(first, last - first);
    const QString suffix = mask.mid(last);

    const bool grouping = pattern.contains(QLatin1Char(','));
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    int minDecimals = 0;
    int maxDecimals = 0;
    // A '0' after the dot raises both counts, a '#' only the maximum: "0.0#" gives at least 1 and
    // at most 2 decimals.
    if (dot >= 0) {
        for (qsizetype i = dot + 1; i < pattern.size(); ++i) {
            if (pattern[i] == '0')
                minDecimals = ++maxDecimals;
            else if (pattern[i] == '#')
                ++maxDecimals;
        }
    }
    int minIntDigits = 0;
    for (qsizetype i = 0; i < (dot >= 0 ? dot : pattern.size()); ++i)
        if (pattern[i] == '0') ++minIntDigits;

    std::string rounded = roundDecimal(decimalText, maxDecimals);
    bool negative = !rounded.empty() && rounded.front() == '-';
    if (negative) rounded.erase(rounded.begin());
    std::string intPart = rounded.substr(0, rounded.find('.'));
    std::string fracPart =
        rounded.find('.') == std::string::npos ? "" : rounded.substr(rounded.find('.') + 1);
    while (static_cast<int>(fracPart.size()) > minDecimals && fracPart.back() == '0')
        fracPart.pop_back();
    // With no '0' before the dot, 0.5 shows as ".5"; a bare zero keeps its "0".
    if (intPart == "0" && minIntDigits == 0 && !fracPart.empty()) intPart.clear();
    while (static_cast<int>(intPart.size()) < minIntDigits)
        intPart.insert(intPart.begin(), '0');
    if (grouping) {
        // Commas go in from the right every three digits: "1234567" becomes "1,234,567".
        for (int i = static_cast<int>(intPart.size()) - 3; i > 0; i -= 3)
            intPart.insert(i, ",");
    }
    std::string number = intPart;
    if (!fracPart.empty()) number += "." + fracPart;
    if (number.empty()) number = "0";
    // The sign follows the prefix: mask "$0" with -5 gives "$-5".
    return prefix + (negative ? QStringLiteral("-") : QString()) + QString::fromStdString(number) + suffix;
}

QString formatAmount(double value) {
    return formatFloat(QStringLiteral("0.00"), value);
}

QDate parseDateUtf8(std::string_view text) {
    auto digits = [&](size_t from, size_t count) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    int year = -1, month = -1, day = -1;
    // digits returns -1 on any non-digit; out-of-range months or days are rejected by QDate's
    // validity check.
    if (text.size() == 8) {
        year = digits(0, 4), month = digits(4, 2), day = digits(6, 2);
    } else if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    }
    if (year > 0 && month >= 0 && day >= 0) {
        const QDate date(year, month, day);
        if (date.isValid()) return date;
    }
    // Slashes, single-digit fields or surrounding blanks are left to the slower format-based
    // parse.
    return parseDate(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QDate parseDate(const QString& text) {
    const QString t = trimmed(text);
    for (const char* format : {"yyyyMMdd", "yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d"}) {
        QDate date = QDate::fromString(t, QString::fromLatin1(format));
        if (date.isValid()) return date;
    }
    // A date followed by a time is retried on its first ten characters.
    if (t.size() > 10) return parseDate(t.left(10)); // "yyyy-MM-dd hh:mm:ss"
    return {};
}

} // namespace lxui
