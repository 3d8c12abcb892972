// Number texts: what parses formats without crashing, and a value formatted "0.00" parses back
// to the value rounded to the cent.
#include <LxText.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = lxui::parseNumber(text);
    if (!parsed) return 0;
    if (!std::isfinite(*parsed)) std::abort();
    const QString grouped = lxui::formatFloat(QStringLiteral(",0.00"), *parsed);
    (void)lxui::formatFloat(QStringLiteral("0.00%"), *parsed);
    if (std::fabs(*parsed) < 1e13) {
        // Rounded to the cent (decimally, on the shortest form of the value): never further.
        const auto back = lxui::parseNumber(grouped);
        if (!back || std::fabs(*back - *parsed) > 0.005 + 1e-9 * std::fabs(*parsed)) std::abort();
    }
    return 0;
}
