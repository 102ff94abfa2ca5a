#include "korvane/registry/reg_line_reader.h"

#include <vector>

#include "korvane/registry/utf16_text.h"

namespace korvane {

namespace {

reg_line_status read_8bit_line(std::string& line, std::size_t limit, std::FILE* file) {
    line.clear();
    bool too_long = false;
    int c = std::getc(file);
    if (c == EOF) return reg_line_status::none;
    for (; c != EOF; c = std::getc(file)) {
        if (!too_long) {
            if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
            line.push_back(static_cast<char>(c));
            if (line.size() + 1 > limit) {
                too_long = true;
                line.clear();
            }
        }
        if (c == '\n') break;
    }
    if (too_long) return reg_line_status::too_long;
    return reg_line_status::line;
}

reg_line_status read_utf16_line(std::string& line, std::size_t limit, std::FILE* file) {
    line.clear();
    std::vector<char16_t> units;
    bool too_long = false;
    for (;;) {
        const int lo = std::getc(file);
        if (lo == EOF) return reg_line_status::none;
        const int hi = std::getc(file);
        if (hi == EOF) return reg_line_status::none;
        const auto unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == u'\n') break;
        if (too_long) continue;
        units.push_back(unit);
        if (units.size() > reg_utf16_line_units) {
            too_long = true;
            units.clear();
        }
    }
    if (too_long) return reg_line_status::too_long;
    if (!utf16_to_multibyte(units.data(), units.size(), line)) return reg_line_status::none;
    if (line.size() > limit) {
        line.clear();
        return reg_line_status::too_long;
    }
    return reg_line_status::line;
}

}  // namespace

reg_line_status read_reg_line(std::string& line, std::size_t limit, std::FILE* file, bool utf16) {
    return utf16 ? read_utf16_line(line, limit, file) : read_8bit_line(line, limit, file);
}

}  // namespace korvane
