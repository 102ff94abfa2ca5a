#include "korvane/registry/reg_parser.h"

#include <algorithm>

#include "korvane/registry/reg_line_reader.h"
#include "korvane/registry/utf16_text.h"

namespace korvane {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_scan_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One byte as a "%02x," scan reads it: blanks passed over, one or two hexadecimal digits.
bool scan_byte(const char* p, unsigned& value) {
    while (is_scan_space(*p)) ++p;
    int digits = 0;
    value = 0;
    for (; digits < 2 && hex_digit(*p) >= 0; ++digits, ++p) value = value * 16 + hex_digit(*p);
    return digits > 0;
}

// Nothing but blanks and the line end from p on.
bool only_line_end(const char* p) {
    while (is_scan_space(*p)) ++p;
    return *p == '\0';
}

}  // namespace

const char* parse_quoted(std::string& out, const char* text) {
    out.clear();
    if (!text || *text != '"') return nullptr;
    const char* p = text + 1;
    while (*p) {
        if (*p == '"') return p + 1;
        if (*p == '\\') {
            // At the end of the text p[1] is the NUL, so a trailing backslash stops here too and
            // nothing is read past the end.
            if (p[1] != '\\' && p[1] != '"') return p;
            out.push_back(p[1]);
            p += 2;
            continue;
        }
        out.push_back(*p++);
    }
    return p;
}

int parse_hex_bytes(std::vector<unsigned char>& out, const char* text, reg_input& input,
                    long* lines) {
    out.clear();
    std::string work(text);
    std::size_t pos = 0;
    bool too_many = false;
    for (;;) {
        while (pos < work.size() && !only_line_end(work.c_str() + pos)) {
            unsigned value = 0;
            if (!scan_byte(work.c_str() + pos, value)) return hex_no_number;
            if (out.size() < reg_data_limit) {
                out.push_back(static_cast<unsigned char>(value));
            } else {
                too_many = true;
            }
            // Each byte takes exactly three characters; never step past the end.
            pos = std::min(pos + 3, work.size());
            if (pos < work.size() && hex_digit(work[pos]) < 0 && work[pos] != ',') break;
        }
        if (pos >= work.size() || work[pos] != '\\') break;
        if (read_reg_line(work, reg_line_limit, input) != reg_line_status::line) {
            return hex_no_continuation;
        }
        if (lines) ++*lines;
        pos = work.find_first_not_of(' ');
        if (pos == std::string::npos) pos = work.size();
    }
    return too_many ? hex_too_many : hex_ok;
}

int multi_string_to_multibyte(std::string& out, const char16_t* units, std::size_t count) {
    out.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (units[i] != 0) continue;
        if (!utf16_to_multibyte(units + start, i - start, out)) return 1;
        // For a 0 b c 0 0 x the zero at index 4 has another after it, so x is not looked at.
        if (i + 1 < count && units[i + 1] == 0) {
            out.append(2, '\0');
            return 0;
        }
        out.push_back('\0');
        start = i + 1;
    }
    return 2;
}

}  // namespace korvane
