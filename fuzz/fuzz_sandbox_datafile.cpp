// The sandbox's data file reader: any bytes are either refused with a TextError or read into a
// header and rows of exactly its fields, within the reader's bounds.
#include "Text.h"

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
        for (const auto& row : file.rows)
            if (row.size() != file.fields.size()) std::abort();
    } catch (const lxsb::TextError&) {
    }
    return 0;
}
