// The tools' options from a document: the whole input is the top of a main document ("%&"
// lines, read_document_options). Each tool's command line is built as the build builds it
// and read back as the tool receives it (our split, then the child's); every word between
// ruvo's own words must be an option of that tool's allow-list with its value, and none one
// of the options that write, read standard input or run a command, whatever the list says.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "ruvo/driver/document_options.h"
#include "ruvo/driver/driver.h"
#include "ruvo/driver/stages.h"
#include "ruvo/driver/tool_options.h"
#include "ruvo/platform/runtime.h"

namespace {

std::vector<std::string> received(const std::string& line) {
    std::vector<std::string> ours = ruvo::split_command_line(line.c_str());
    std::string joined;
    for (std::size_t i = 0; i < ours.size(); ++i) joined += (i ? " " : "") + ours[i];
    return ruvo::split_windows_command_line(joined);
}

// The document's words of a command line: those after `before` words and before `after`.
std::vector<std::string> options_part(const std::string& line, std::size_t before,
                                      std::size_t after, const char* last) {
    std::vector<std::string> words = received(line);
    if (words.size() < before + after || words.back() != last)
        fuzz::fail("the document changed how a tool receives ruvo's own arguments");
    return std::vector<std::string>(words.begin() + before, words.end() - after);
}

const ruvo::tool_option_rule* rule_named(const ruvo::tool_allow_list& list,
                                         const std::string& name) {
    for (std::size_t i = 0; i < list.count; ++i)
        if (name == list.rules[i].name) return &list.rules[i];
    return nullptr;
}

bool in_word_only(ruvo::tool_value v) {
    return v == ruvo::tool_value::none || v == ruvo::tool_value::switch_suffix ||
           v == ruvo::tool_value::secure_level;
}

// Every word an option of the list (for grouped letters, each letter up to the first that
// takes a value), its value in the word or as the next word; and none of the letters in
// never, which write, read standard input or run a command.
void check(const ruvo::tool_allow_list& list, const std::vector<std::string>& words,
           const char* never) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (ruvo::names_outside_folder(w)) fuzz::fail("a file outside reached a tool");
        if (w.size() < 2 || w[0] != '-') fuzz::fail("a word that is no option reached a tool");
        const ruvo::tool_option_rule* rule = nullptr;
        std::string rest;
        if (list.syntax == ruvo::tool_syntax::letters) {
            for (std::size_t k = 1; k < w.size(); ++k) {
                if (std::strchr(never, w[k])) fuzz::fail("a tool got an option it must not");
                rule = rule_named(list, std::string(1, w[k]));
                if (!rule) fuzz::fail("an option off the allow-list reached a tool");
                if (rule->value != ruvo::tool_value::none) {
                    rest = w.substr(k + 1);
                    break;
                }
            }
        } else {
            std::size_t dashes = w.rfind("--", 0) == 0 ? 2 : 1;
            std::string option = w.substr(dashes);
            std::size_t cut =
                list.syntax == ruvo::tool_syntax::words ? option.find('=') : std::string::npos;
            for (std::size_t n = std::min(cut, option.size()); n > 0 && !rule; --n)
                if ((rule = rule_named(list, option.substr(0, n))))
                    rest = option.substr(n + (cut != std::string::npos));
            if (!rule) fuzz::fail("an option off the allow-list reached a tool");
            if (std::strchr(never, option[0])) fuzz::fail("a tool got an option it must not");
        }
        if (in_word_only(rule->value) || !rest.empty()) {
            if (!ruvo::tool_value_valid(rule->value, rest))
                fuzz::fail("an allowed option with a bad value reached a tool");
        } else if (i + 1 == words.size() || !ruvo::tool_value_valid(rule->value, words[++i])) {
            fuzz::fail("an allowed option without its value reached a tool");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string document(fuzz::as_text(data, size));
    ruvo::driver_settings settings;
    ruvo::build_context build;
    std::FILE* f = fmemopen(document.data(), document.size() ? document.size() : 1, "r");
    if (!f) return 0;
    ruvo::read_document_options(settings, build, f);
    std::fclose(f);
    build.base_name = "ruvotemp_doc";

    // bibtex OPTS "base": the options must suit bibtex or biber as a whole.
    std::vector<std::string> bib =
        options_part(ruvo::bibtex_command(settings, build), 1, 1, "ruvotemp_doc");
    if (ruvo::refused_tool_option(ruvo::bibtex_allow_list, bib) != bib.size())
        check(ruvo::biber_allow_list, bib, "");
    else
        check(ruvo::bibtex_allow_list, bib, "");
    check(ruvo::gbk2uni_allow_list,
          options_part(ruvo::gbk2uni_command(settings, build), 1, 1, "ruvotemp_doc.out"), "");
    check(ruvo::dvips_allow_list, options_part(ruvo::dvips_command(settings, "doc"), 3, 1, "doc"),
          "oifu");
    check(ruvo::dvipdfmx_allow_list,
          options_part(ruvo::dvipdfmx_command(settings, "doc"), 3, 1, "doc"), "oDiftTS");
    // makeindex -o "base.ind" OPTS "base.idx", the index pass with the document's options.
    check(ruvo::index_allow_list,
          options_part(ruvo::index_command(settings, build, ruvo::index_passes[0], {}), 3, 1,
                       "ruvotemp_doc.idx"),
          "oti");
    if (settings.glossary_opts_given)
        check(ruvo::index_allow_list,
              options_part(ruvo::index_command(settings, build, ruvo::index_passes[1], {}), 3, 1,
                           "ruvotemp_doc.glo"),
              "oti");
    // patchdvi OPTS -q -y -rDPI "base.dvi" ruvotemp_.dvi
    check(ruvo::patchdvi_allow_list,
          options_part(ruvo::patchdvi_command(settings, build), 1, 5, "ruvotemp_.dvi"), "o");
    return 0;
}
