// The banner and the usage text.
#include <cstring>

#include "ruvo/driver/driver.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

void write_entry(std::FILE* out, const driver_settings& settings, const option_row& row) {
    std::string left = std::string("  -") + row.name;
    // A flag that takes a value is shown with =<number>, like an integer.
    if (row.takes_value) left += row.kind == option_kind::string ? "=\"<string>\"" : "=<number>";
    // An entry too long for the column gets its own line, and the padded empty string on the next
    // one keeps the help text aligned.
    if (left.size() <= usage_column)
        std::fprintf(out, "%-28s %s", left.c_str(), row.help);
    else
        std::fprintf(out, "%s\n%-28s %s", left.c_str(), "", row.help);
    // The row holds a pointer to a member for its kind, and the value printed is what `settings`
    // holds at the time of the call. Rows without a value show no default.
    if (row.takes_value) {
        switch (row.kind) {
            case option_kind::integer:
                std::fprintf(out, " (default %d)", settings.*row.integer_setting);
                break;
            case option_kind::flag:
                std::fprintf(out, " (default %d)", settings.*row.flag_setting);
                break;
            case option_kind::string:
                std::fprintf(out, " (default \"%s\")", (settings.*row.string_setting).c_str());
                break;
        }
    }
    std::fprintf(out, ".\n");
}

}  // namespace

void write_usage(std::FILE* out, const driver_settings& settings, const char* program) {
    std::fprintf(out, "Usage: %s [options] [&fmt] input_file\n", program);
    std::fprintf(out, "Options:\n");
    for (const option_row& row : option_table) write_entry(out, settings, row);
    std::fprintf(out,
                 "All other options as well as the '&fmt' string (if present) are passed to "
                 "TeX.\n");
    std::fprintf(out,
                 "Options may also be put on top of the main document using the `%%&' "
                 "convention.\n");
}

// Returns 1 so that a caller can use it directly as a failing exit status.
int print_usage(const driver_settings& settings, const char* program) {
    write_usage(stderr, settings, program);
    return 1;
}

void print_banner(const char* program) {
    // name_without_dir gives a view, which need not end in a null byte; the copy provides one for
    // %s.
    std::string name(name_without_dir(program));
    std::fprintf(stderr, "%s %s ($Date: 2010/01/22 06:07:06 $)\n", name.c_str(), version_text);
}

}  // namespace ruvo
