/*
 * Checks the LxText helpers against worked cases: trimming at the ends only, counts in code
 * points, decimal rounding under display masks, parsing of plain numbers and dates, and agreement
 * of parseDateUtf8 with parseDate, including on malformed, short, padded and empty inputs.
 */
#include "LxText.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace lxui;

TEST(UiText, TrimmedRemovesBlanksAndControlCharactersAtTheEndsOnly) {
    EXPECT_EQ(trimmed(QStringLiteral(" \t\x01 62 22\r\n\x1f")), QStringLiteral("62 22"));
    EXPECT_EQ(trimmed(QStringLiteral("\u3000账号\u3000")), QStringLiteral("账号")); // ideographic blank
    EXPECT_EQ(trimmed(QString()), QString());
}

TEST(UiText, CharCountAndLeftCharsCountCodePoints) {
    // U+1F600 is a surrogate pair of two UTF-16 units, so the text has five units but four
    // characters, and leftChars(3) keeps the pair whole.
    const QString text = QStringLiteral("a中\U0001F600b");
    EXPECT_EQ(charCount(text), 4);
    EXPECT_EQ(leftChars(text, 3), QStringLiteral("a中\U0001F600"));
    EXPECT_EQ(leftChars(text, 2), QStringLiteral("a中"));
}

TEST(UiText, FormatFloatRoundsDecimallyAndAppliesTheMask) {
    struct Case {
        const char* mask;
        double value;
        const char* expected;
    };
    // 1.005 as a double lies just below 1.005, but its shortest decimal text is "1.005", which
    // rounds up to "1.01". -0.001 rounds to zero with no minus sign, and 999.995 carries into a
    // new thousands group.
    const Case cases[] = {
        {"0.00", 12.345, "12.35"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -12.345, "-12.35"},
        {"0.00", -0.001, "0.00"},
        {"0.00", 0, "0.00"},
        {",0.00", 1234567.891, "1,234,567.89"},
        {",0.00", 999.995, "1,000.00"},
        {"#,##0.00", 12, "12.00"},
        {",0.00%", 12.5, "12.50%"},
        {"0", 2.5, "3"},
        {"0.##", 3.10, "3.1"},
        {"0.00", 1e12 + 0.25, "1000000000000.25"},
        {"", 0.1, "0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
            << c.mask << " " << c.value;
    // 0.1 + 0.2 is 0.30000000000000004 as a double; rounded to two places it reads "0.30".
    EXPECT_EQ(formatAmount(0.1 + 0.2), QStringLiteral("0.30"));
}

TEST(UiText, AmountsUpToTheLargestEditMaximumFormatExactly) {
    // The rounding carries across every place, so 99999999.995 becomes 100,000,000.00, and -0.004
    // gives "0.00" without a sign.
    const std::pair<double, const char*> cases[] = {
        {9999999999999.99, "9,999,999,999,999.99"},
        {1234567890123.45, "1,234,567,890,123.45"},
        {0.005, "0.01"},
        {1000000.005, "1,000,000.01"},
        {-0.004, "0.00"},
        {100, "100.00"},
        {99999999.995, "100,000,000.00"},
        {4503599627370.49, "4,503,599,627,370.49"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatFloat(QStringLiteral(",0.00"), value), QString::fromLatin1(text)) << value;
}

TEST(UiText, ParseNumberAndDate) {
    EXPECT_EQ(parseNumber(QStringLiteral(" 1,234.50 ")), 1234.5);
    EXPECT_EQ(parseNumber(QStringLiteral("-3")), -3);
    EXPECT_FALSE(parseNumber(QStringLiteral("12a")));
    for (const char* notPlain : {"1e5", "1E-3", "inf", "nan", "-infinity", "1.2.3", "."})
        EXPECT_FALSE(parseNumber(QString::fromLatin1(notPlain))) << notPlain;
    EXPECT_FALSE(parseNumber(QStringLiteral("")));
    EXPECT_EQ(parseDate(QStringLiteral("20150228")), QDate(2015, 2, 28));
    // A time after a valid date is ignored, while February 30 gives a null date.
    EXPECT_EQ(parseDate(QStringLiteral("2015-02-28 10:00:00")), QDate(2015, 2, 28));
    EXPECT_TRUE(parseDate(QStringLiteral("20150230")).isNull());
    // The UTF-8 reading (grid cells) gives what the QString one gives, on its quick forms too.
    for (const char* text : {"20150228", "2015-02-28", "20150230", "2015-02-30", "00000101", "2015-2-8",
                             "2015/02/28", " 20150228", "2015-02-28 10:00:00", "2015022", "2O150228", ""})
        EXPECT_EQ(parseDateUtf8(text), parseDate(QString::fromLatin1(text))) << text;
}
