/*
 * Takes one line at a time from a reg_input, by the 8-bit or the UTF-16 routine as the input's
 * flag says. Both go on consuming an overlong line up to its line feed after dropping its text, so
 * the next call starts at a fresh line. UTF-16 units are gathered for the whole line before they
 * are converted, so a surrogate pair is not cut.
 */
#include "korvane/registry/reg_line_reader.h"

#include "korvane/registry/utf16_text.h"

namespace korvane {

namespace {

reg_line_status read_8bit_line(std::string& line, std::size_t limit, reg_input& input) {
    line.clear();
    bool too_long = false;
    int c = input.get();
    if (c == EOF) return reg_line_status::none;
    for (; c != EOF; c = input.get()) {
        if (!too_long) {
            if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
            line.push_back(static_cast<char>(c));
            // The one added stands for a terminator: with the limit 33295 a line may hold 33294
            // bytes, its line feed counted.
            if (line.size() + 1 > limit) {
                too_long = true;
                line.clear();
            }
        }
        if (c == '\n') break;
    }
    return too_long ? reg_line_status::too_long : reg_line_status::line;
}

reg_line_status read_utf16_line(std::string& line, std::size_t limit, reg_input& input) {
    (void)limit;  // the bound of a UTF-16 line is its count of units
    line.clear();
    thread_local std::u16string units;
    units.clear();
    bool too_long = false;
    // Tells the end of the file from a last line that stops without a line feed.
    bool any = false;
    for (;;) {
        const int lo = input.get();
        if (lo == EOF) {
            if (!any) return reg_line_status::none;
            break;  // a last line without a line feed
        }
        any = true;
        const int hi = input.get();
        if (hi == EOF) return reg_line_status::bad;  // half a unit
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
    if (!utf16_to_utf8(units.data(), units.size(), line)) return reg_line_status::bad;
    return reg_line_status::line;
}

}  // namespace

reg_line_status read_reg_line(std::string& line, std::size_t limit, reg_input& input) {
    return input.utf16() ? read_utf16_line(line, limit, input) : read_8bit_line(line, limit, input);
}

}  // namespace korvane
