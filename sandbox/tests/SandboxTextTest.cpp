// GBK conversion and the data file layout.
#include "Text.h"

#include <gtest/gtest.h>

namespace lxsb {

// Conversion is exact both ways for mixed text, and every bad input throws TextError instead of
// returning text.
TEST(SandboxText, GbkRoundTripAndRefusals) {
    const std::string gbk = "\xd5\xc5\xc8\xfd|A1|"; // 张三|A1|
    EXPECT_EQ(gbkToUtf8(gbk), "张三|A1|");
    EXPECT_EQ(utf8ToGbk("张三|A1|"), gbk);
    EXPECT_THROW(gbkToUtf8("\xd5"), TextError);     // cut in the middle of a character
    EXPECT_THROW(gbkToUtf8("\xff\xff"), TextError); // not a GBK sequence
    EXPECT_THROW(utf8ToGbk("😀"), TextError);        // no GBK code
}

// value() matches a header name regardless of case, so "cur_code" finds CUR_CODE. It returns ""
// both for an empty field and for a name the header lacks.
TEST(SandboxText, DataFileLayout) {
    const DataFile file = parseDataFile("ACNO|CUR_CODE|NOTE|\r\n1|01||\r\n2|14|a b|\r\n");
    EXPECT_EQ(file.fields, (std::vector<std::string>{"ACNO", "CUR_CODE", "NOTE"}));
    ASSERT_EQ(file.rows.size(), 2u);
    EXPECT_EQ(file.value(1, "cur_code"), "14");
    EXPECT_EQ(file.value(0, "NOTE"), "");
    EXPECT_EQ(file.value(0, "MISSING"), "");

    // Each text breaks one rule. The cases are: empty text, a last line without CRLF, LF line
    // ends, a header field not closed by '|', too few fields and too many.
    for (const char* bad :
         {"", "ACNO|\r\n1|", "ACNO|\n1|\n", "ACNO\r\n", "ACNO|B|\r\n1|\r\n", "ACNO|\r\n1|2|\r\n"})
        EXPECT_THROW(parseDataFile(bad), TextError) << bad;
    // With false, LF line ends are accepted; the same text was refused above.
    EXPECT_EQ(parseDataFile("ACNO|\n1|\n", false).rows.size(), 1u);
}

// Each limit is tested one past it. A header has kDataFileMaxFields + 1 fields. A single field is
// kDataFileMaxLineBytes wide, so with its '|' the line exceeds the limit. There are
// kDataFileMaxRows + 1 data rows, from i = 0 to kDataFileMaxRows inclusive.
TEST(SandboxText, DataFileBounds) {
    auto line = [](std::size_t fields, std::size_t width) {
        std::string text;
        for (std::size_t i = 0; i < fields; ++i)
            text += std::string(width, 'x') + "|";
        return text + "\r\n";
    };
    EXPECT_NO_THROW(parseDataFile(line(kDataFileMaxFields, 1) + line(kDataFileMaxFields, 1)));
    EXPECT_THROW(parseDataFile(line(kDataFileMaxFields + 1, 1)), TextError);
    EXPECT_THROW(parseDataFile(line(1, kDataFileMaxLineBytes)), TextError);
    std::string rows = line(1, 1);
    for (std::size_t i = 0; i <= kDataFileMaxRows; ++i)
        rows += "1|\r\n";
    EXPECT_THROW(parseDataFile(rows), TextError) << "one row too many";
}

} // namespace lxsb
