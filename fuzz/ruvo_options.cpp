// The option texts of ruvo: each line of the input as a command-line argument (parse_option),
// and the whole input as the top of a main document ("%&" lines, read_document_options).
// Neither path reaches a fatal condition. What the document leaves for TeX is read back as
// TeX receives its command line (our split, then the child's), and every word must be an
// option of the allow-list with a valid value, or a format.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "ruvo/driver/document_options.h"
#include "ruvo/driver/driver.h"
#include "ruvo/platform/command_line.h"

namespace {

const ruvo::tex_option_rule* rule_of(const std::string& name) {
    for (std::size_t i = 0; i < ruvo::tex_allow_count; ++i)
        if (name == ruvo::tex_allow_list[i].name) return &ruvo::tex_allow_list[i];
    return nullptr;
}

// TeX's reading of its options: one or two dashes, "=value" or the value as the next word
// for an option that needs one; "&name" loads a format.
void check_tex_words(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!w.empty() && w[0] == '&') {
            if (!ruvo::is_bare_file_name(w.substr(1))) fuzz::fail("a format by a path reached TeX");
            continue;
        }
        std::size_t dashes = w.rfind("--", 0) == 0 ? 2 : w.rfind("-", 0) == 0 ? 1 : 0;
        if (dashes == 0) fuzz::fail("a word that is no option reached TeX");
        std::string option = w.substr(dashes);
        std::size_t equals = option.find('=');
        const ruvo::tex_option_rule* rule = rule_of(option.substr(0, equals));
        if (!rule) fuzz::fail("an option off the allow-list reached TeX");
        if (equals != std::string::npos) {
            if (!ruvo::tex_value_valid(rule->value, option.substr(equals + 1)))
                fuzz::fail("an allowed option with a bad value reached TeX");
        } else if (rule->value != ruvo::tex_value::none && rule->value != ruvo::tex_value::where) {
            if (i + 1 == words.size() || !ruvo::tex_value_valid(rule->value, words[i + 1]))
                fuzz::fail("an allowed option without its value reached TeX");
            ++i;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);

    {
        ruvo::driver_settings settings;
        ruvo::build_context build;
        for (const std::string& line : fuzz::split(text, '\n')) {
            if (!ruvo::parse_option(settings, line.c_str()))
                ruvo::append_tex_option(build, line.c_str());
        }
    }

    ruvo::driver_settings settings;
    ruvo::build_context build;
    std::string document(text);
    std::FILE* f = fmemopen(document.data(), document.size() ? document.size() : 1, "r");
    if (!f) return 0;
    ruvo::read_document_options(settings, build, f);
    std::fclose(f);

    // The TeX command line as Stage 2 builds it, received as the child receives it.
    std::string line = "latex " + build.tex_options + " \"ruvotemp_doc.tex\"";
    std::vector<std::string> ours = ruvo::split_command_line(line.c_str());
    std::string joined;
    for (std::size_t i = 0; i < ours.size(); ++i) joined += (i ? " " : "") + ours[i];
    std::vector<std::string> words = ruvo::split_windows_command_line(joined);
    if (words.size() < 3 || words[1] != ruvo::initial_tex_options ||
        words.back() != "ruvotemp_doc.tex")
        fuzz::fail("the document changed how TeX receives its own arguments");
    check_tex_words(std::vector<std::string>(words.begin() + 2, words.end() - 1));
    return 0;
}
