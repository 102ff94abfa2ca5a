/*
 * Converts text between UTF-16 units, UTF-8, little-endian bytes and the multibyte encoding of the
 * current locale. The locale conversions go through wchar_t, whose width decides how a surrogate
 * pair is treated; the UTF-8 ones compute code points themselves and do not depend on the locale.
 * The text converters append to the caller's string. The strict ones return false at the first
 * unit or byte they cannot convert, while the marking one writes '?' and goes on.
 */
#include "korvane/registry/utf16_text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace korvane {

namespace {

bool is_high_surrogate(char16_t u) {
    return u >= 0xd800 && u <= 0xdbff;
}
bool is_low_surrogate(char16_t u) {
    return u >= 0xdc00 && u <= 0xdfff;
}

// The units as wide characters; a 32-bit wchar_t takes whole code points, so pairs are
// joined first. False for a lone surrogate there.
bool to_wide(const char16_t* units, std::size_t count, std::wstring& wide, bool& has_zero) {
    wide.clear();
    has_zero = false;
    for (std::size_t i = 0; i < count; ++i) {
        wchar_t wc = static_cast<wchar_t>(units[i]);
        if constexpr (sizeof(wchar_t) >= 4) {
            if (is_high_surrogate(units[i]) && i + 1 < count && is_low_surrogate(units[i + 1])) {
                // Each half carries ten bits above 0x10000: d83d de00 gives 0x10000 + (0x3d << 10)
                // + 0x200 = 0x1f600.
                wc = static_cast<wchar_t>(0x10000 + ((units[i] - 0xd800) << 10) +
                                          (units[i + 1] - 0xdc00));
                ++i;
            } else if (is_high_surrogate(units[i]) || is_low_surrogate(units[i])) {
                return false;
            }
        }
        // Noted here so that the caller can avoid wcstombs, which stops at the first zero
        // character.
        has_zero |= wc == 0;
        wide.push_back(wc);
    }
    return true;
}

// Character by character, for a text that holds zero units.
bool convert_each(const std::wstring& wide, std::string& out) {
    // One state serves the whole text, since an encoding with shift states needs to know what the
    // characters before have set.
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (wchar_t wc : wide) {
        const std::size_t n = std::wcrtomb(bytes, wc, &state);
        // The characters converted so far stay in out; the caller must discard them.
        if (n == static_cast<std::size_t>(-1)) return false;
        out.append(bytes, n);
    }
    return true;
}

}  // namespace

bool utf16_to_multibyte(const char16_t* units, std::size_t count, std::string& out) {
    // The code page of every locale keeps ASCII as it is, so a text of ASCII alone (the
    // usual line) is copied: the runtime's conversion goes character by character under
    // some C libraries, and that was most of the cost of a UTF-16 import there.
    if (std::all_of(units, units + count, [](char16_t u) { return u > 0 && u < 0x80; })) {
        for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char>(units[i]));
        return true;
    }
    // The buffer keeps its capacity between calls on a thread, which saves an allocation per line;
    // to_wide clears the old content first.
    thread_local std::wstring wide;
    bool has_zero = false;
    if (!to_wide(units, count, wide, has_zero)) return false;
    if (has_zero) return convert_each(wide, out);
    // The whole text in one conversion call: far cheaper than one call per character.
    const std::size_t start = out.size();
    // A character takes at most MB_CUR_MAX bytes, and one more is for the terminator: 3 characters
    // at 4 bytes each need 13.
    const std::size_t room = wide.size() * MB_CUR_MAX + 1;
    out.resize(start + room);
    const std::size_t n = std::wcstombs(out.data() + start, wide.c_str(), room);
    if (n == static_cast<std::size_t>(-1)) {
        // Unlike convert_each, this path gives out back at its old length, because the bytes after
        // start are only filler or half a result.
        out.resize(start);
        return false;
    }
    // The count n leaves out the terminator, so this cuts off both it and the unused room.
    out.resize(start + n);
    return true;
}

bool multibyte_to_utf16(const char* text, std::size_t size, std::u16string& out) {
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < size) {
        wchar_t wc = 0;
        const std::size_t n = std::mbrtowc(&wc, text + i, size - i, &state);
        // The second value means a character cut off by the end of the text; no more bytes will
        // come, so it is an error as well.
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return false;
        // For a NUL byte mbrtowc returns 0 although one byte was read; without the 1 the loop
        // would never move on.
        i += n == 0 ? 1 : n;
        const auto c = static_cast<char32_t>(wc);
        if (sizeof(wchar_t) >= 4 && c >= 0x10000) {
            // The reverse of the joining in to_wide: 0x1f600 less 0x10000 is 0xf600, whose upper
            // bits 0x3d give d83d and whose lower ten bits 0x200 give de00.
            out.push_back(static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

std::u16string utf16le_units(const void* bytes, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The low byte comes first whatever the byte order of the machine: the bytes ac 20 give
        // the unit 0x20ac.
        units[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    }
    return units;
}

std::string utf16le_bytes(const std::u16string& units) {
    std::string bytes(units.size() * 2, '\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xff);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    return bytes;
}

bool utf16_to_utf8(const char16_t* units, std::size_t count, std::string& out) {
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (is_high_surrogate(units[i])) {
            if (i + 1 >= count || !is_low_surrogate(units[i + 1])) return false;
            // The increment takes the low half as well, so the loop does not meet it again as a
            // lone surrogate.
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        } else if (is_low_surrogate(units[i])) {
            return false;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            // Four bits go into the first byte and six into each of the next two: 0x20ac becomes
            // e2 82 ac.
            out.push_back(static_cast<char>(0xe0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        }
    }
    return true;
}

bool utf8_to_utf16(const char* text, std::size_t size, std::u16string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        // The leading bits tell the length: e2 >> 4 is 14, so three bytes. A continuation byte (80
        // to bf) in this place matches no case and gives 0.
        std::size_t n = b < 0x80         ? 1
                        : (b >> 5) == 6  ? 2
                        : (b >> 4) == 14 ? 3
                        : (b >> 3) == 30 ? 4
                                         : 0;
        // This check must come before the loop below, which reads up to p[i + n - 1].
        if (n == 0 || i + n > size) return false;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1f) : n == 3 ? (b & 0x0f) : (b & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            if ((p[i + k] & 0xc0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3f);
        }
        // Indexed by the length n, the least code point that needs that many bytes. It refuses
        // overlong forms: c0 80 decodes to 0, below the 0x80 required of two bytes.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < smallest[n] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += n;
    }
    return true;
}

void utf16_to_code_page_or_mark(const char16_t* units, std::size_t count, std::string& out) {
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (is_high_surrogate(units[i]) && i + 1 < count && is_low_surrogate(units[i + 1])) {
            // A whole pair is taken as one character, so it leaves one '?' and not two when the
            // code page lacks it.
            c = 0x10000 + ((c - 0xd800) << 10) + (units[++i] - 0xdc00);
        } else if (is_high_surrogate(units[i]) || is_low_surrogate(units[i])) {
            out.push_back('?');
            continue;
        }
        // A 16-bit wchar_t cannot hold such a character, and the cast would cut it down to a
        // different one, so it counts as a failed conversion.
        const std::size_t n = sizeof(wchar_t) < 4 && c > 0xffff
                                  ? static_cast<std::size_t>(-1)
                                  : std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
        if (n == static_cast<std::size_t>(-1)) {
            // A failed wcrtomb leaves the state unspecified; the next character needs a fresh one.
            state = std::mbstate_t{};
            out.push_back('?');
        } else {
            out.append(bytes, n);
        }
    }
}

}  // namespace korvane
