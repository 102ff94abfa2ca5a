// The allow-lists of the tools' options a document may give, and their reading.
#include "ruvo/driver/tool_options.h"

#include <cctype>
#include <cstring>

namespace ruvo {
namespace {

using v = tool_value;

// bibtex: the two options of its own; help and version print and stop.
constexpr tool_option_rule bibtex_rules[] = {
    {"min-crossrefs", v::number},  // how often a cross-referenced entry is included
    {"terse", v::none},            // fewer messages
};

// biber: messages and checks only. Its configuration, data model, output and log names,
// and tool mode (which reads and writes files of its own choosing) are left out.
constexpr tool_option_rule biber_rules[] = {
    {"quiet", v::none},
    {"q", v::none},
    {"nolog", v::none},   // writes less
    {"noconf", v::none},  // reads no configuration
    {"validate-datamodel", v::none},
    {"isbn-normalise", v::none},
    {"fixinits", v::none},
    {"nodieonerror", v::none},
    {"mincrossrefs", v::number},
};

// makeindex and its kin (cctmkind, mendex): sorting and message switches, a style read
// from the folder or TeX's tree, a starting page by number. Left out: -o and -t (output
// and transcript), -i (standard input), -p any/odd/even (reads the document's log).
constexpr tool_option_rule index_rules[] = {
    {"c", v::none},  // blanks compressed
    {"g", v::none},  // German word ordering
    {"l", v::none},  // letter ordering
    {"q", v::none},  // quiet
    {"r", v::none},  // no implicit page ranges
    {"s", v::folder_file}, {"p", v::number},
};

// dvips: what the PostScript looks like, which pages, how fonts go in. Left out: -o (the
// output, "!cmd" a command), -f (a filter on standard input and output), -i (a file per
// section, named by dvips), -R0 (specials may run commands), -u (a map file), -mode
// (handed to the font maker).
constexpr tool_option_rule dvips_rules[] = {
    {"a", v::switch_suffix},
    {"A", v::switch_suffix},
    {"B", v::switch_suffix},
    {"b", v::number},
    {"c", v::number},
    {"C", v::number},
    {"d", v::number},
    {"D", v::number},
    {"e", v::number},
    {"E", v::switch_suffix},
    {"F", v::switch_suffix},
    {"G", v::switch_suffix},
    {"h", v::folder_file},  // a header from the folder or TeX's tree, copied in
    {"j", v::switch_suffix},
    {"k", v::switch_suffix},
    {"K", v::switch_suffix},
    {"l", v::number},
    {"m", v::switch_suffix},
    {"M", v::switch_suffix},
    {"n", v::number},
    {"N", v::switch_suffix},
    {"noomega", v::none},
    {"noptex", v::none},
    {"O", v::dimension},
    {"P", v::bare_name},  // a printer configuration, looked up in TeX's tree only
    {"p", v::number},
    {"pp", v::pages},
    {"q", v::switch_suffix},
    {"r", v::switch_suffix},
    {"R", v::secure_level},
    {"s", v::switch_suffix},
    {"S", v::number},  // pages a section; no file of its own without -i
    {"t", v::paper},
    {"T", v::dimension},
    {"U", v::switch_suffix},
    {"V", v::switch_suffix},
    {"x", v::number},
    {"X", v::number},
    {"y", v::number},
    {"Y", v::number},
    {"z", v::switch_suffix},
    {"Z", v::switch_suffix},
};

// dvipdfmx: layout, pages, compression, messages. Left out: -o (output), -D (a command),
// -i (a configuration, which can set one), -f (a map file), -t and -T (thumbnail files,
// -t deletes them), -S (encryption asks for a password on standard input), -M.
constexpr tool_option_rule dvipdfmx_rules[] = {
    {"c", v::none},      {"e", v::none},    {"E", v::none},      {"l", v::none},
    {"q", v::none},      {"v", v::none},    {"C", v::number},    {"d", v::number},
    {"m", v::dimension}, {"O", v::number},  {"p", v::paper},     {"r", v::number},
    {"s", v::pages},     {"V", v::version}, {"x", v::dimension}, {"y", v::dimension},
    {"z", v::number},
};

// gbk2uni: its one switch, ruvo's default.
constexpr tool_option_rule gbk2uni_rules[] = {{"s", v::none}};

// patchdvi: the switches ruvo itself passes and its default; -r by number, in its word.
constexpr tool_option_rule patchdvi_rules[] = {
    {"b", v::none}, {"q", v::none}, {"y", v::none}, {"r", v::number}};

template <std::size_t n>
constexpr tool_allow_list list_of(const char* tool, tool_syntax syntax, bool in_word, bool next,
                                  const tool_option_rule (&rules)[n]) {
    return {tool, syntax, in_word, next, rules, n};
}

bool all_of(std::string_view text, const char* allowed) {
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(allowed, c)) return false;
    return true;
}

bool is_suffix_kind(tool_value kind) {
    return kind == v::none || kind == v::switch_suffix || kind == v::secure_level;
}

const tool_option_rule* find_rule(const tool_allow_list& list, std::string_view name) {
    for (std::size_t i = 0; i < list.count; ++i)
        if (name == list.rules[i].name) return &list.rules[i];
    return nullptr;
}

// The rule with the longest name that begins word (dvips reads "-pp" before "-p").
const tool_option_rule* longest_rule(const tool_allow_list& list, std::string_view word) {
    const tool_option_rule* best = nullptr;
    for (std::size_t i = 0; i < list.count; ++i) {
        std::size_t length = std::strlen(list.rules[i].name);
        if (word.compare(0, length, list.rules[i].name) == 0 &&
            (!best || length > std::strlen(best->name)))
            best = &list.rules[i];
    }
    return best;
}

// A value that may stand in the option's word (attached) or else come as the next word;
// advances i past a next word taken. False when neither is allowed or valid.
bool take_value(const tool_allow_list& list, tool_value kind, std::string_view attached,
                const std::vector<std::string>& words, std::size_t& i) {
    if (!attached.empty()) return list.value_in_word && tool_value_valid(kind, attached);
    if (!list.value_as_next_word || i + 1 == words.size()) return false;
    if (!tool_value_valid(kind, words[i + 1])) return false;
    ++i;
    return true;
}

bool allowed_words_option(const tool_allow_list& list, const std::vector<std::string>& words,
                          std::size_t& i) {
    std::string_view word = words[i];
    std::size_t dashes = word.compare(0, 2, "--") == 0 ? 2 : 1;
    std::string_view option = word.substr(dashes);
    std::size_t equals = option.find('=');
    const tool_option_rule* rule = find_rule(list, option.substr(0, equals));
    if (!rule) return false;
    if (rule->value == v::none) return equals == std::string_view::npos;
    if (equals != std::string_view::npos)
        return tool_value_valid(rule->value, option.substr(equals + 1));
    return take_value(list, rule->value, {}, words, i);
}

bool allowed_letters(const tool_allow_list& list, const std::vector<std::string>& words,
                     std::size_t& i) {
    std::string_view letters = std::string_view(words[i]).substr(1);
    if (letters.empty()) return false;
    for (std::size_t k = 0; k < letters.size(); ++k) {
        const tool_option_rule* rule = find_rule(list, letters.substr(k, 1));
        if (!rule) return false;
        if (rule->value == v::none) continue;
        // A letter that takes a value ends its group.
        return take_value(list, rule->value, letters.substr(k + 1), words, i);
    }
    return true;
}

bool allowed_single(const tool_allow_list& list, const std::vector<std::string>& words,
                    std::size_t& i) {
    std::string_view option = std::string_view(words[i]).substr(1);
    const tool_option_rule* rule = longest_rule(list, option);
    if (!rule) return false;
    std::string_view rest = option.substr(std::strlen(rule->name));
    if (is_suffix_kind(rule->value)) return tool_value_valid(rule->value, rest);
    return take_value(list, rule->value, rest, words, i);
}

}  // namespace

const tool_allow_list bibtex_allow_list =
    list_of("bibtex", tool_syntax::words, false, true, bibtex_rules);
const tool_allow_list biber_allow_list =
    list_of("biber", tool_syntax::words, false, true, biber_rules);
// makeindex takes a value only as the next word, and goes on with the next word after it.
const tool_allow_list index_allow_list =
    list_of("the index program", tool_syntax::letters, false, true, index_rules);
const tool_allow_list dvips_allow_list =
    list_of("dvips", tool_syntax::single, true, true, dvips_rules);
const tool_allow_list dvipdfmx_allow_list =
    list_of("dvipdfmx", tool_syntax::letters, true, true, dvipdfmx_rules);
const tool_allow_list gbk2uni_allow_list =
    list_of("gbk2uni", tool_syntax::single, false, false, gbk2uni_rules);
// How patchdvi reads a value in the next word is not known: values stay in their word.
const tool_allow_list patchdvi_allow_list =
    list_of("patchdvi", tool_syntax::single, true, false, patchdvi_rules);

bool tool_value_valid(tool_value kind, std::string_view value) {
    switch (kind) {
        case v::none:
            return value.empty();
        case v::switch_suffix:
            return value.empty() || value == "0" || value == "1";
        case v::secure_level:
            return value.empty() || value == "1" || value == "2";
        case v::number: {
            std::string_view digits =
                value.substr(!value.empty() && (value[0] == '-' || value[0] == '+'));
            return !digits.empty() && digits.size() <= 9 &&
                   digits.find_first_not_of("0123456789") == std::string_view::npos;
        }
        case v::dimension:
            return !value.empty() && value.size() <= 64 && value[0] != '+' &&
                   (std::isdigit(static_cast<unsigned char>(value[0])) || value[0] == '-' ||
                    value[0] == '.') &&
                   all_of(value, ".,-");
        case v::pages:
            return !value.empty() && value.size() <= 64 &&
                   value.find_first_not_of("0123456789,-:") == std::string_view::npos;
        case v::paper:
            return !value.empty() && value.size() <= 64 && value[0] != '-' && value[0] != '.' &&
                   all_of(value, ".,-_");
        case v::version:
            return !value.empty() && value.size() <= 8 &&
                   value.find_first_not_of("0123456789.") == std::string_view::npos;
        case v::bare_name:
            return !value.empty() && value.size() <= 64 && value[0] != '-' && value[0] != '.' &&
                   all_of(value, "._-");
        case v::folder_file:
            return is_folder_file_name(value);
    }
    return false;
}

bool is_folder_file_name(std::string_view name) {
    if (name.empty() || name.size() > 255 || name[0] == '-' || !all_of(name, "._+-/")) return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/') continue;
        std::string_view element = name.substr(start, i - start);
        if (element.empty() || element == "." || element == "..") return false;
        start = i + 1;
    }
    return true;
}

std::size_t refused_tool_option(const tool_allow_list& list,
                                const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        // A word that is no option would be one more file for the tool.
        if (word.size() < 2 || word[0] != '-') return i;
        std::size_t first = i;
        bool ok = false;
        switch (list.syntax) {
            case tool_syntax::words:
                ok = allowed_words_option(list, words, i);
                break;
            case tool_syntax::letters:
                ok = word[1] != '-' && allowed_letters(list, words, i);
                break;
            case tool_syntax::single:
                ok = word[1] != '-' && allowed_single(list, words, i);
                break;
        }
        if (!ok) return first;
    }
    return words.size();
}

}  // namespace ruvo
