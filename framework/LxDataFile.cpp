#include "LxDataFile.h"
#include "LxFramework.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

// GBK bytes of every character of the basic plane, built once through iconv: 0 = none.
const std::vector<uint16_t>& gbkTable() {
    static std::vector<uint16_t> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.assign(0x10000, 0);
        iconv_t cd = iconv_open("GBK", "UCS-2LE");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (uint32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            char out[4];
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = 2;
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                sizeof out - outLeft == 2)
                table[c] =
                    static_cast<uint16_t>((static_cast<uint8_t>(out[0]) << 8) | static_cast<uint8_t>(out[1]));
            else if (sizeof out - outLeft == 1)
                table[c] = static_cast<uint8_t>(out[0]); // single-byte mapping (rare)
        }
        iconv_close(cd);
    });
    return table;
}

} // namespace

bool lxfw::toGbk(const QString& text, QByteArray& out, QString* unmappable) {
    const std::vector<uint16_t>& table = gbkTable();
    const qsizetype start = out.size();
    out.resize(start + text.size() * 2);
    char* o = out.data() + start;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            *o++ = static_cast<char>(u);
            continue;
        }
        const uint16_t g = table[u];
        if (g == 0) {
            out.truncate(start);
            if (unmappable)
                *unmappable = text.mid(i, text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1);
            return false;
        }
        if (g > 0xFF) *o++ = static_cast<char>(g >> 8);
        *o++ = static_cast<char>(g & 0xFF);
    }
    out.truncate(o - out.data());
    return true;
}

QStringList lxfw::dataFileLines(QString text) {
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString lxfw::fromGbk(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes);
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            // Skip an undecodable byte and mark it.
            ++in;
            --inLeft;
            const char replacement[] = "\xEF\xBF\xBD";
            if (outLeft < 3) break;
            std::copy(replacement, replacement + 3, outPtr);
            outPtr += 3;
            outLeft -= 3;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

TLxTradeDataFile::TLxTradeDataFile(const QStringList& fieldNames) : fields_(fieldNames) {
    QString ignored;
    appendLine(fieldNames, 0, ignored);
}

bool TLxTradeDataFile::appendLine(const QStringList& values, int row, QString& error) {
    const qsizetype start = bytes_.size();
    for (int i = 0; i < values.size(); ++i) {
        const QString& value = values[i];
        QString problem;
        for (QChar c : value) {
            if (c == QLatin1Char('|')) {
                problem = QStringLiteral("含有分隔符“|”");
                break;
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                problem = QStringLiteral("含有换行符");
                break;
            }
        }
        QString bad;
        if (problem.isEmpty() && !lxfw::toGbk(value, bytes_, &bad))
            problem = QStringLiteral("含有GBK编码不能表示的字符“%1”").arg(bad);
        if (!problem.isEmpty()) {
            bytes_.truncate(start);
            const QString field = i < fields_.size() ? fields_[i] : QString::number(i + 1);
            error = QStringLiteral("第%1行字段%2的值%3").arg(row).arg(field, problem);
            return false;
        }
        bytes_.append('|');
    }
    bytes_.append("\r\n");
    return true;
}

bool TLxTradeDataFile::AddRow(const QStringList& values, QString& error) {
    if (!appendLine(values, rows_ + 1, error)) return false;
    ++rows_;
    return true;
}

bool TLxTradeDataFile::SaveToFile(const QString& path, QString& error) const {
    // Data files are written in the private folder, and only while it is still ours alone.
    if (!lxfw::ensurePrivateTempFolder(error)) return false;
    // Written under a temporary name beside it (owner-only from its creation) and renamed over the
    // file, so the trade never sends a half-written one. Not synced to the disk: the file is sent
    // with its trade and removed right after, so a copy that outlived a power cut would serve
    // nothing (an interrupted trade is entered again and writes its file anew).
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    auto fail = [&](int code) {
        error = QStringLiteral("无法写入文件 %1：%2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    };
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    if (!lxfw::writeAll(fd, bytes_.constData(), bytes_.size())) {
        const int code = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(code);
    }
    if (::close(fd) != 0 || ::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(code);
    }
    return true;
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

// True when some byte of `word` is zero (exact, no false hits).
constexpr bool hasZeroByte(uint64_t word) {
    return ((word - kOnes) & ~word & kHighs) != 0;
}

// Eight bytes that can be copied as they are: ASCII and none of "|", CR, LF.
bool plainAsciiWord(const unsigned char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & kHighs) == 0 && !hasZeroByte(word ^ (kOnes * '|')) &&
           !hasZeroByte(word ^ (kOnes * '\r')) && !hasZeroByte(word ^ (kOnes * '\n'));
}

// Appends the GBK bytes of one UTF-8 value at `o`; null when the value holds a separator, a line
// break, broken UTF-8 or a character GBK cannot hold. GBK never takes more bytes than UTF-8.
char* appendGbk(std::string_view value, char* o, const uint16_t* table) {
    auto s = reinterpret_cast<const unsigned char*>(value.data());
    const unsigned char* const end = s + value.size();
    while (s < end) {
        const unsigned c = *s;
        if (c < 0x80) {
            // Account numbers, amounts and codes are ASCII: eight bytes at a time.
            if (end - s >= 8 && plainAsciiWord(s)) {
                std::memcpy(o, s, 8);
                s += 8;
                o += 8;
                continue;
            }
            if (c == '|' || c == '\r' || c == '\n') return nullptr;
            *o++ = static_cast<char>(c);
            ++s;
            continue;
        }
        uint32_t code;
        if ((c & 0xE0) == 0xC0 && end - s >= 2) {
            code = ((c & 0x1Fu) << 6) | (s[1] & 0x3Fu);
            s += 2;
        } else if ((c & 0xF0) == 0xE0 && end - s >= 3) {
            code = ((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
            s += 3;
        } else {
            return nullptr;
        }
        const uint16_t g = table[code];
        if (!g) return nullptr;
        if (g > 0xFF) *o++ = static_cast<char>(g >> 8);
        *o++ = static_cast<char>(g & 0xFF);
    }
    return o;
}

} // namespace

bool TLxTradeDataFile::AddRowUtf8(const std::vector<std::string_view>& values, QString& error) {
    static const uint16_t* const table = gbkTable().data();
    const qsizetype start = bytes_.size();
    size_t total = 2;
    for (std::string_view v : values)
        total += v.size() + 1;
    // The row is written into the room reserved after the text and the size set once it is known
    // (growing within the capacity leaves the bytes as they are); the room must be this text's own.
    // The text only ever grows at its end, so the capacity past its size is all room at its end.
    if (!bytes_.isDetached() || bytes_.capacity() - start < static_cast<qsizetype>(total)) {
        // Grown once to the size the rows so far promise for the rows expected, not by doubling
        // (every doubling copies the file so far into fresh pages).
        qsizetype wanted = bytes_.capacity() * 2;
        if (rows_ >= 64 && expectedRows_ > rows_)
            wanted = std::max(wanted, start / rows_ * expectedRows_ * 105 / 100);
        bytes_.reserve(std::max(wanted, start + static_cast<qsizetype>(total)));
    }
    char* o = bytes_.data() + start;
    for (std::string_view v : values) {
        o = appendGbk(v, o, table);
        if (!o) {
            // The exact message comes from the QString path.
            QStringList texts;
            for (std::string_view t : values)
                texts << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
            if (!appendLine(texts, rows_ + 1, error)) return false;
            ++rows_;
            return true;
        }
        *o++ = '|';
    }
    *o++ = '\r';
    *o++ = '\n';
    bytes_.resize(o - bytes_.data());
    ++rows_;
    return true;
}
