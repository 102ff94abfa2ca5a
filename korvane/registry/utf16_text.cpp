#include "korvane/registry/utf16_text.h"

#include <climits>
#include <cwchar>

namespace korvane {

namespace {

bool is_high_surrogate(char16_t u) {
    return u >= 0xd800 && u <= 0xdbff;
}
bool is_low_surrogate(char16_t u) {
    return u >= 0xdc00 && u <= 0xdfff;
}

}  // namespace

bool utf16_to_multibyte(const char16_t* units, std::size_t count, std::string& out) {
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (std::size_t i = 0; i < count; ++i) {
        wchar_t wc = static_cast<wchar_t>(units[i]);
        if constexpr (sizeof(wchar_t) >= 4) {
            // A 32-bit wchar_t takes whole code points: join the pair first.
            if (is_high_surrogate(units[i]) && i + 1 < count && is_low_surrogate(units[i + 1])) {
                wc = static_cast<wchar_t>(0x10000 + ((units[i] - 0xd800) << 10) +
                                          (units[i + 1] - 0xdc00));
                ++i;
            } else if (is_high_surrogate(units[i]) || is_low_surrogate(units[i])) {
                return false;
            }
        }
        const std::size_t n = std::wcrtomb(bytes, wc, &state);
        if (n == static_cast<std::size_t>(-1)) return false;
        out.append(bytes, n);
    }
    return true;
}

}  // namespace korvane
