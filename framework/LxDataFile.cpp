#include "LxDataFile.h"

#include <QFile>
#include <QSaveFile>

#include <iconv.h>
#include <mutex>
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
    out.reserve(out.size() + text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out.append(static_cast<char>(u));
            continue;
        }
        const uint16_t g = table[u];
        if (g == 0) {
            // Characters beyond the basic plane (surrogate pairs) are not in GBK either.
            if (unmappable)
                *unmappable = text.mid(i, text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1);
            return false;
        }
        if (g > 0xFF) out.append(static_cast<char>(g >> 8));
        out.append(static_cast<char>(g & 0xFF));
    }
    return true;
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
        const QString field = i < fields_.size() ? fields_[i] : QString::number(i + 1);
        QString problem;
        if (value.contains(QLatin1Char('|')))
            problem = QStringLiteral("含有分隔符“|”");
        else if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
            problem = QStringLiteral("含有换行符");
        QString bad;
        if (problem.isEmpty() && !lxfw::toGbk(value, bytes_, &bad))
            problem = QStringLiteral("含有GBK编码不能表示的字符“%1”").arg(bad);
        if (!problem.isEmpty()) {
            bytes_.truncate(start);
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes_) != bytes_.size() || !file.commit()) {
        error = QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}
