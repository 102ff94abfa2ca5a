// Wildcard matching as Windows directory searches do it, letters compared with or without
// regard to case.
#include <cctype>
#include <cstring>

#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

bool same_letter(char a, char b, bool case_blind) {
    if (!case_blind) return a == b;
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

bool match_from(const char* p, const char* n, bool case_blind) {
    for (; *p; ++p) {
        if (*p == '*') {
            while (p[1] == '*') ++p;
            if (!p[1]) return true;
            for (const char* rest = n;; ++rest) {
                if (match_from(p + 1, rest, case_blind)) return true;
                if (!*rest) return false;
            }
        }
        // A trailing ".*" or "." also matches the end of a name without a dot there.
        if (*p == '.' && !*n && (!p[1] || (p[1] == '*' && !p[2]))) return true;
        if (!*n) return false;
        if (*p != '?' && !same_letter(*p, *n, case_blind)) return false;
        ++n;
    }
    return !*n;
}

}  // namespace

bool wildcard_match(const char* pattern, const char* name, bool case_blind) {
    if (std::strcmp(pattern, "*.*") == 0) return true;
    return match_from(pattern, name, case_blind);
}

}  // namespace ruvo
