// Matching one option text against the option table and storing its value.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/options_internal.h"
#include "ruvo/machinery/text.h"

namespace ruvo {
namespace {

// Compares without regard to case. A text shorter than the name differs at its terminating null,
// so nothing behind it is read.
bool same_start(const char* text, const char* name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// The number at the start of text as atoi reads it; out-of-range values are clamped.
int read_integer(const char* text) {
    while (is_space(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Holding the value at INT_MAX + 1 after each digit keeps long digit strings from
        // overflowing, yet still lets -2147483648 through. 99999999999 stops at 2147483648 and
        // ends as 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

// The stored form of a string value: quotes of a quoted value removed, one final line
// end dropped.
std::string string_value(const char* option_text, const char* value) {
    std::string result;
    char quote = *value;
    if (quote != '\'' && quote != '"') {
        result = value;
    } else {
        const char* p = value + 1;
        while (*p && *p != quote) {
            // A backslash keeps the next character from closing the value, and both are copied:
            // 'a\'b' gives a\'b. The test of p[1] stops a final backslash from carrying p past the
            // end.
            if (*p == '\\' && p[1]) result += *p++;
            result += *p++;
        }
        if (!*p)
            std::fprintf(stderr, "Warning: missing closing quote in option \"%s\".\n", option_text);
    }
    if (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
}

}  // namespace

// The first matching row in table order wins. option_text points into text and is left untouched
// when the result is -1.
int find_option(const char* text, const char** option_text) {
    while (is_space(*text)) ++text;
    if (*text != '-') return -1;
    ++text;
    for (int i = 0; i < option_count; ++i) {
        const option_row& row = option_table[i];
        std::size_t length = std::strlen(row.name);
        if (!same_start(text, row.name, length)) continue;
        char next = text[length];
        // The name must end here, so "-dpix=3" does not match dpi.
        if (next != '=' && next != '\0' && !is_space(next)) continue;
        // '=' must be present exactly when the row takes a value: "-dpi" and "-tex=1" both fail.
        if ((next == '=') != (row.takes_value != 0)) continue;
        *option_text = text;
        return i;
    }
    return -1;
}

void store_option(driver_settings& settings, const option_row& row, const char* option_text) {
    // Skips the name and its '='. The pointer is meaningful only for a row that takes a value, and
    // a string row is read without asking, so it must be one of those.
    const char* value = option_text + std::strlen(row.name) + 1;
    switch (row.kind) {
        case option_kind::integer:
            settings.*row.integer_setting = row.takes_value ? read_integer(value) : row.value;
            break;
        // With a given value, 65536 leaves 0 in the low 16 bits and clears the flag, while 65537
        // sets it.
        case option_kind::flag:
            // A flag keeps 16 bits of what it is given.
            settings.*row.flag_setting =
                static_cast<std::int16_t>(row.takes_value ? read_integer(value) : row.value) != 0;
            break;
        case option_kind::string:
            settings.*row.string_setting = string_value(option_text, value);
            if (row.string_setting == &driver_settings::glossary_opts)
                settings.glossary_opts_given = true;
            break;
    }
}

// Returns 1 when a row matched and was stored, 0 with the settings unchanged otherwise.
int parse_option(driver_settings& settings, const char* text) {
    const char* option_text = nullptr;
    int index = find_option(text, &option_text);
    if (index < 0) return 0;
    store_option(settings, option_table[index], option_text);
    return 1;
}

void warn_own_option_with_two_dashes(const char* text) {
    while (is_space(*text)) ++text;
    if (text[0] != '-' || text[1] != '-') return;
    const char* option_text = nullptr;
    // Starting at the second dash makes "--clean" look like "-clean". The match only leads to a
    // warning; nothing is stored.
    int index = find_option(text + 1, &option_text);
    if (index < 0) return;
    std::fprintf(stderr, "Warning: \"%s\" goes to TeX; ruvo's own option is \"-%s\".\n", text,
                 option_table[index].name);
}

// The blank in front separates the text from what is already there. The text itself is added as
// given, without quoting.
void append_tex_option(build_context& build, const char* text) {
    build.tex_options += ' ';
    build.tex_options += text;
}

}  // namespace ruvo
