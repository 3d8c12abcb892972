// The trade data file writer against an independent GBK decoder (iconv): every row it accepts
// reads back field for field; every row it refuses leaves the file as it was.
#include <LxDataFile.h>

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <string_view>
#include <vector>

namespace {
QString decodeGbk(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    std::string out(static_cast<size_t>(bytes.size()) * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) std::abort(); // the writer produced bytes GBK cannot read
    out.resize(out.size() - outLeft);
    return QString::fromStdString(out);
}

// The same row through the UTF-8 path (grid cells): the same bytes, or the same refusal.
void sameThroughUtf8(const QStringList& fields, bool accepted, const QByteArray& bytes,
                     const QString& error) {
    std::vector<QByteArray> texts;
    std::vector<std::string_view> values;
    for (const QString& field : fields)
        texts.push_back(field.toUtf8());
    for (const QByteArray& text : texts)
        values.emplace_back(text.constData(), static_cast<size_t>(text.size()));
    TLxTradeDataFile file({QStringLiteral("A"), QStringLiteral("B")});
    QString utf8Error;
    if (file.AddRowUtf8(values, utf8Error) != accepted || file.bytes() != bytes || utf8Error != error)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList fields = text.split(QChar(0x1F)); // the fuzzer's own field separator
    TLxTradeDataFile file({QStringLiteral("A"), QStringLiteral("B")});
    const QByteArray before = file.bytes();
    QString error;
    const bool accepted = file.AddRow(fields, error);
    sameThroughUtf8(fields, accepted, file.bytes(), error);
    if (!accepted) {
        if (file.bytes() != before) std::abort(); // a refused row left a broken line behind
        return 0;
    }
    const QString decoded = decodeGbk(file.bytes());
    QStringList lines = decoded.split(QStringLiteral("\r\n"));
    if (lines.size() != 3 || !lines[2].isEmpty()) std::abort(); // header, the row, nothing else
    QStringList read = lines[1].split(QLatin1Char('|'));
    if (read.isEmpty() || !read.last().isEmpty()) std::abort(); // every field ends with "|"
    read.removeLast();
    if (read != fields) std::abort();
    return 0;
}
