// Options read from the "%&" lines of a document. A document may come from anyone, so TeX
// and each tool get from it only options of their allow-lists, naming no file outside the
// document's folder; the command line may give anything.
#include "ruvo/driver/document_options.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/options_internal.h"
#include "ruvo/driver/tool_options.h"
#include "ruvo/machinery/text.h"
#include "ruvo/platform/command_line.h"

namespace ruvo {

// None of these runs a program, changes what TeX may read or write or where its outputs
// go, or changes its configuration.
const tex_option_rule tex_allow_list[] = {
    {"src-specials", tex_value::where},    // source specials in the DVI file
    {"interaction", tex_value::mode},      // how TeX reacts to errors
    {"file-line-error", tex_value::none},  // message style
    {"no-file-line-error", tex_value::none},
    {"file-line-error-style", tex_value::none},
    {"halt-on-error", tex_value::none},
    {"synctex", tex_value::number},            // a .synctex file beside the other outputs
    {"translate-file", tex_value::bare_name},  // a TCX file from TeX's own search path
    {"8bit", tex_value::none},
    {"fmt", tex_value::bare_name},         // the same as &fmt
    {"no-shell-escape", tex_value::none},  // turns the shell escape off
    {"draftmode", tex_value::none},        // writes less
    {"recorder", tex_value::none},         // a .fls file beside the other outputs
};
const std::size_t tex_allow_count = sizeof tex_allow_list / sizeof tex_allow_list[0];

namespace {

constexpr const char* index_programs[] = {"makeindex", "cctmkind", "mendex",
                                          "upmendex",  "texindy",  "xindy"};
constexpr const char* interaction_modes[] = {"batchmode", "nonstopmode", "scrollmode",
                                             "errorstopmode"};
constexpr const char* special_places[] = {"cr", "display", "hbox", "math", "par", "parend", "vbox"};

constexpr const char* not_allowed_for_tex = "is not one of the TeX options a document may give";
constexpr const char* outside_folder = "names a file outside the document's folder";

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

template <std::size_t n>
bool is_one_of(std::string_view word, const char* const (&names)[n]) {
    for (const char* name : names)
        if (word == name) return true;
    return false;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_option_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// One piece of a word: a path that begins at an absolute root or at home, or that holds an
// element of dots only ("..", and "..." which Windows takes as ".." too), leaves the folder.
bool piece_leaves_folder(std::string_view piece) {
    if (!piece.empty() && (is_separator(piece[0]) || piece[0] == '~')) return true;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= piece.size(); ++i) {
        if (i < piece.size() && !is_separator(piece[i])) continue;
        std::string_view element = piece.substr(start, i - start);
        if (element.size() >= 2 && element.find_first_not_of('.') == std::string_view::npos)
            return true;
        start = i + 1;
    }
    return false;
}

const tex_option_rule* find_tex_rule(std::string_view name) {
    for (std::size_t i = 0; i < tex_allow_count; ++i)
        if (name == tex_allow_list[i].name) return &tex_allow_list[i];
    return nullptr;
}

// The first word TeX may not take, as TeX reads its options: one or two dashes, the value
// after '=' or (where the option needs one) as the next word; "&name" loads a format.
// words.size() when all are allowed.
std::size_t refused_tex_word(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (word.empty()) return i;
        if (word[0] == '&') {
            if (!is_bare_file_name(word.substr(1))) return i;
            continue;
        }
        std::size_t dashes = word.compare(0, 2, "--") == 0 ? 2 : word[0] == '-' ? 1 : 0;
        if (dashes == 0 || word.size() == dashes || word[dashes] == '-') return i;
        std::string_view option = word.substr(dashes);
        std::size_t equals = option.find('=');
        const tex_option_rule* rule = find_tex_rule(option.substr(0, equals));
        if (!rule) return i;
        if (equals != std::string_view::npos) {
            if (!tex_value_valid(rule->value, option.substr(equals + 1))) return i;
        } else if (rule->value != tex_value::none && rule->value != tex_value::where) {
            // The value is the next word, which must come from the same text.
            if (i + 1 == words.size() || !tex_value_valid(rule->value, words[i + 1])) return i;
            ++i;
        }
    }
    return words.size();
}

// The first word of words that user's allow-list refuses, and why; words.size() when none
// (or user has no list).
std::size_t refused_tool_words(value_user user, const std::vector<std::string>& words,
                               const char*& why) {
    static const char* const refusals[] = {
        "is not one of the bibtex options a document may give",
        "is not one of the dvips options a document may give",
        "is not one of the dvipdfmx options a document may give",
        "is not one of the index program's options a document may give",
        "is not one of the gbk2uni options a document may give",
        "is not one of the patchdvi options a document may give",
    };
    std::size_t refused = words.size();
    switch (user) {
        case value_user::bibtex: {
            // The bibliography program is bibtex or biber; each takes only its own list. The
            // word named is where the list that read further stopped.
            std::size_t as_bibtex = refused_tool_option(bibtex_allow_list, words);
            std::size_t as_biber = refused_tool_option(biber_allow_list, words);
            refused = as_bibtex == words.size() || as_biber == words.size()
                          ? words.size()
                          : std::max(as_bibtex, as_biber);
            why = refusals[0];
            break;
        }
        case value_user::dvips:
            refused = refused_tool_option(dvips_allow_list, words);
            why = refusals[1];
            break;
        case value_user::dvipdfmx:
            refused = refused_tool_option(dvipdfmx_allow_list, words);
            why = refusals[2];
            break;
        case value_user::index:
            refused = refused_tool_option(index_allow_list, words);
            why = refusals[3];
            break;
        case value_user::gbk2uni:
            refused = refused_tool_option(gbk2uni_allow_list, words);
            why = refusals[4];
            break;
        case value_user::patchdvi:
            refused = refused_tool_option(patchdvi_allow_list, words);
            why = refusals[5];
            break;
        default:
            break;
    }
    return refused;
}

void warn(const char* option, const std::string& why) {
    std::fprintf(stderr,
                 "Warning: option \"%s\" in the document %s; ignored here, it can be given "
                 "on the command line.\n",
                 option, why.c_str());
}

std::string reason_text(const refusal& r, std::string_view whole) {
    if (r.word.empty() || r.word == whole) return r.why;
    return "holds " + r.word + ", which " + r.why;
}

value_user user_of(std::string driver_settings::*setting) {
    if (setting == &driver_settings::dvips_opts) return value_user::dvips;
    if (setting == &driver_settings::dvipdfmx_opts) return value_user::dvipdfmx;
    if (setting == &driver_settings::makeindex_opts || setting == &driver_settings::glossary_opts)
        return value_user::index;
    if (setting == &driver_settings::makeindex_prog) return value_user::index_program;
    if (setting == &driver_settings::bibtex_opts) return value_user::bibtex;
    if (setting == &driver_settings::gbk2uni_opts) return value_user::gbk2uni;
    if (setting == &driver_settings::patchdvi_opts) return value_user::patchdvi;
    return value_user::other;
}

}  // namespace

bool tex_value_valid(tex_value kind, std::string_view value) {
    switch (kind) {
        case tex_value::none:
            return false;
        case tex_value::where: {
            std::size_t start = 0;
            for (std::size_t i = 0; i <= value.size(); ++i) {
                if (i < value.size() && value[i] != ',') continue;
                if (!is_one_of(value.substr(start, i - start), special_places)) return false;
                start = i + 1;
            }
            return true;
        }
        case tex_value::mode:
            return is_one_of(value, interaction_modes);
        case tex_value::number: {
            std::string_view digits = value.substr(!value.empty() && value[0] == '-');
            return !digits.empty() && digits.size() <= 9 &&
                   digits.find_first_not_of("0123456789") == std::string_view::npos;
        }
        case tex_value::bare_name:
            return is_bare_file_name(value);
    }
    return false;
}

bool is_bare_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name[0] == '-') return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("._+-", c)) return false;
    return true;
}

bool received_words(const std::string& text, std::vector<std::string>& words) {
    // A word of our own after the text comes out whole only when no quote is left open.
    std::vector<std::string> ours = split_command_line(("program " + text + " end").c_str());
    if (ours.back() != "end") return false;
    std::string line = "program";
    for (std::size_t i = 1; i + 1 < ours.size(); ++i) line += ' ' + ours[i];
    std::vector<std::string> child = split_windows_command_line(line + " end");
    if (child.back() != "end") return false;
    words.assign(child.begin() + 1, child.end() - 1);
    return true;
}

bool names_outside_folder(std::string_view word) {
    // kpathsea expands variables in the names it is given.
    if (word.find('$') != std::string_view::npos) return true;
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        if (std::isalpha(static_cast<unsigned char>(word[i])) && word[i + 1] == ':') return true;
        if (is_separator(word[i]) && is_separator(word[i + 1])) return true;
    }
    // A value may follow an option's letters at once ("-o/x", "-P../x").
    std::size_t start = 0;
    if (!word.empty() && (word[0] == '-' || word[0] == '&')) {
        start = 1;
        while (start < word.size() && is_option_char(word[start])) ++start;
    }
    for (std::size_t i = start; i <= word.size(); ++i) {
        if (i < word.size() && !std::strchr("=,;", word[i])) continue;
        if (piece_leaves_folder(word.substr(start, i - start))) return true;
        start = i + 1;
    }
    return false;
}

bool is_bare_index_program(std::string_view name) {
    std::string lowered = lower(name);
    if (lowered.size() > 4 && lowered.compare(lowered.size() - 4, 4, ".exe") == 0)
        lowered.resize(lowered.size() - 4);
    return is_one_of(lowered, index_programs);
}

refusal check_document_value(value_user user, const std::string& text) {
    refusal r;
    if (user == value_user::index_program) {
        if (text.find_first_of("/\\:") != std::string::npos)
            r.why = "names a program in a folder (index programs are looked up along PATH only)";
        else if (!is_bare_index_program(text))
            r.why = "names no index program";
        return r;
    }
    std::vector<std::string> words;
    if (!received_words(text, words)) {
        r.why = "leaves a quote open";
        return r;
    }
    const char* not_allowed = not_allowed_for_tex;
    std::size_t refused = user == value_user::tex ? refused_tex_word(words)
                                                  : refused_tool_words(user, words, not_allowed);
    // A word that leaves the folder is named first, wherever it stands.
    for (const std::string& word : words) {
        if (names_outside_folder(word)) {
            r.why = outside_folder;
            r.word = word;
            return r;
        }
    }
    if (refused < words.size()) {
        r.why = not_allowed;
        r.word = words[refused];
    }
    return r;
}

int parse_document_option(driver_settings& settings, const char* text) {
    const char* option_text = nullptr;
    int index = find_option(text, &option_text);
    if (index < 0) {
        refusal r = check_document_value(value_user::tex, text);
        if (!r.why) return 0;
        while (is_space(*text)) ++text;
        warn(text, reason_text(r, text));
        return 1;
    }
    const option_row& row = option_table[index];
    if (row.kind != option_kind::string) {
        store_option(settings, row, option_text);
        if (row.integer_setting == &driver_settings::latex_runs &&
            settings.latex_runs > document_latex_runs_limit) {
            settings.latex_runs = document_latex_runs_limit;
            std::fprintf(stderr,
                         "Warning: option \"-%s\" in the document asks for more than %d TeX "
                         "runs; %d at most here, more can be given on the command line.\n",
                         option_text, document_latex_runs_limit, document_latex_runs_limit);
        }
        return 1;
    }
    std::string kept = settings.*row.string_setting;
    store_option(settings, row, option_text);
    refusal r = check_document_value(user_of(row.string_setting), settings.*row.string_setting);
    if (r.why) {
        settings.*row.string_setting = kept;
        std::string option = "-";
        option += row.name;
        warn(option.c_str(), reason_text(r, ""));
    }
    return 1;
}

}  // namespace ruvo
