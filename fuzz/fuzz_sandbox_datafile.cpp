// The sandbox's data file reader: any bytes are either refused with a TextError or read into a
// header and rows of exactly its fields, within the reader's bounds.
#include "Text.h"
#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool crLf = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        std::string utf8(text);
        try {
            utf8 = lxsb::gbkToUtf8(text);
        } catch (const lxsb::TextError&) {
        }
        const lxsb::DataFile file = lxsb::parseDataFile(utf8, crLf);
        if (file.fields.empty() || file.fields.size() > lxsb::kDataFileMaxFields) std::abort();
        if (file.rows.size() > lxsb::kDataFileMaxRows) std::abort();
        // Every row lies within the buffer and holds one "|" per field; every value can be read.
        for (std::size_t i = 0; i < file.rows.size(); ++i) {
            const auto& row = file.rows[i];
            if (row.offset + row.length > file.text.size()) std::abort();
            const std::string_view line(file.text.data() + row.offset, row.length);
            if (static_cast<std::size_t>(std::count(line.begin(), line.end(), '|')) != file.fields.size())
                std::abort();
            for (const std::string& field : file.fields)
                if (file.value(i, field).find('|') != std::string::npos) std::abort();
        }
    } catch (const lxsb::TextError&) {
    }
    return 0;
}
