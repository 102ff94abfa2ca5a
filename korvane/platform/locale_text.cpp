// Lower-casing and comparison in the current locale, the same on every platform: a byte
// is lower-cased only when it is a whole character of the program's text, so that the
// bytes of a multibyte character (a trail byte may look like 'A'..'Z' in code page 936)
// never change.
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korvane/platform/system.h"

namespace korvane {

void to_lower_in_place(std::string& text) {
    std::mblen(nullptr, 0);
    const size_t max = MB_CUR_MAX;
    size_t i = 0;
    while (i < text.size()) {
        int n = program_char_length(text.data() + i, std::min(max, text.size() - i));
        if (n == 1) {
            text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        } else if (n < 1) {
            // Not a character of this code page (or an embedded NUL): leave the byte.
            std::mblen(nullptr, 0);
            n = 1;
        }
        i += static_cast<size_t>(n);
    }
}

std::string to_lower_copy(const char* text) {
    std::string copy = text ? text : "";
    to_lower_in_place(copy);
    return copy;
}

int compare_no_case(const char* a, const char* b) {
    std::string la = to_lower_copy(a);
    std::string lb = to_lower_copy(b);
    int r = std::strcmp(la.c_str(), lb.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace korvane
