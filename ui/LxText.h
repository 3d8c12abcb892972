#pragma once
// Text and number helpers shared by every layer: trimming, character counts, number formats.

#include "LxUi_export.h"

#include <QDate>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace lxui {

// Leading and trailing blanks and control characters removed (inner ones stay).
LXUI_EXPORT QString trimmed(const QString& text);

// Length in characters (code points): what MaxLength limits.
LXUI_EXPORT int charCount(const QString& text);
// The first `count` characters, never splitting a surrogate pair.
LXUI_EXPORT QString leftChars(const QString& text, int count);

// The shortest decimal text that reads back as the same double ("12.345", "0.1", "-3").
LXUI_EXPORT std::string shortestDecimal(double value);

// Parses a decimal number ("1234.5", "-0.30", "1,234.50"); blanks around it are allowed. Exponents,
// "inf" and "nan" are no numbers here.
LXUI_EXPORT std::optional<double> parseNumber(const QString& text);

// Formats a number with a display mask of the "0.00" family: "," anywhere before the point
// groups thousands, the zeros and hashes after the point give the decimals ("0" always shown,
// "#" only when not zero), any other character is copied as it stands ("0.00%" -> "12.50%").
// Rounding is decimal, half away from zero, on the shortest decimal form of the value, so
// 12.345 gives "12.35" and 2.675 gives "2.68". An empty mask gives the shortest form.
LXUI_EXPORT QString formatFloat(const QString& mask, double value);
// The same for a number given as exact decimal text ("-1234.005").
LXUI_EXPORT QString formatDecimal(const QString& mask, const std::string& decimalText);

// "0.00": the amount format of requests and reports.
LXUI_EXPORT QString formatAmount(double value);

// Rounds the decimal text of a number to `decimals` places, half away from zero.
LXUI_EXPORT std::string roundDecimal(std::string_view decimalText, int decimals);

// Dates in the texts the system stores: "yyyyMMdd", "yyyy-MM-dd", "yyyy/MM/dd"; null when none.
LXUI_EXPORT QDate parseDate(const QString& text);
// parseDate of UTF-8 text; the forms replies use ("yyyyMMdd", "yyyy-MM-dd") are read without
// building a QString.
LXUI_EXPORT QDate parseDateUtf8(std::string_view text);

} // namespace lxui
