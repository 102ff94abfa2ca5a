// Small tests on text that every layer of the build uses.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace ruvo {

// The C runtime's space test in the "C" locale (blank, tab, line feed, vertical tab, form
// feed, carriage return), whatever the current locale.
inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether the bytes from pos up to end begin with text.
inline bool starts_with(const char* pos, const char* end, std::string_view text) {
    return static_cast<std::size_t>(end - pos) >= text.size() &&
           (text.empty() || *pos == text[0]) && std::memcmp(pos, text.data(), text.size()) == 0;
}

}  // namespace ruvo
