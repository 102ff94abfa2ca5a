// Options read from the "%&" lines of a document. A document may come from anyone, so TeX
// gets from it only options of an allow-list, and the tools only values that name no file
// outside the document's folder and choose neither a program nor an output file; the
// command line may give anything.
#include "ruvo/driver/document_options.h"

#include <cctype>
#include <cstring>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/options_internal.h"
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

// A single-dash word's option letters, up to any '='.
std::string_view short_letters(std::string_view word) {
    if (word.size() < 2 || word[0] != '-' || word[1] == '-') return {};
    return word.substr(1, word.find('=') - 1);
}

// True when a double-dash word's name abbreviates full ("--out" for "--out-file").
bool abbreviates_long(std::string_view word, std::string_view full) {
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) return false;
    std::string_view name = word.substr(2, word.find('=') - 2);
    return !name.empty() && full.compare(0, name.size(), name) == 0;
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

// Why a document may not hand word to user, or nullptr.
const char* refused_tool_word(value_user user, std::string_view word) {
    std::string_view letters = short_letters(word);
    switch (user) {
        case value_user::dvips:
            if (word.compare(0, 2, "-o") == 0) return "chooses the output file of dvips";
            if (word.compare(0, 3, "-R0") == 0) return "lets specials run commands";
            return nullptr;
        case value_user::dvipdfmx:
            // Short options may be grouped ("-vo"), so any letter counts.
            if (letters.find('o') != std::string_view::npos)
                return "chooses the output file of dvipdfmx";
            if (letters.find('D') != std::string_view::npos) return "sets a command to run";
            if (letters.find('i') != std::string_view::npos)
                return "reads a configuration file, which can set a command to run";
            return nullptr;
        case value_user::index:
            if (letters.find_first_of("ot") != std::string_view::npos ||
                abbreviates_long(word, "out-file") || abbreviates_long(word, "log-file"))
                return "chooses an output file of the index program";
            return nullptr;
        default:
            return nullptr;
    }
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
    std::size_t refused_tex = user == value_user::tex ? refused_tex_word(words) : words.size();
    for (std::size_t i = 0; i < words.size() && !r.why; ++i) {
        if (names_outside_folder(words[i]))
            r.why = outside_folder;
        else if (i == refused_tex)
            r.why = not_allowed_for_tex;
        else
            r.why = refused_tool_word(user, words[i]);
        if (r.why) r.word = words[i];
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
