// Options read from the "%&" lines of a document. A document may come from anyone, so it
// may not choose a program to run nor turn on TeX's shell escape; the command line may.
#include <cctype>
#include <cstring>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/options_internal.h"
#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

constexpr const char* index_programs[] = {"makeindex", "cctmkind", "mendex",
                                          "upmendex",  "texindy",  "xindy"};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The arguments that program would receive for options, after our own split and the
// child's.
std::vector<std::string> received_arguments(const std::string& options) {
    std::string line = "program";
    std::vector<std::string> words = split_command_line("program " + options);
    for (std::size_t i = 1; i < words.size(); ++i) line += ' ' + words[i];
    std::vector<std::string> args = split_windows_command_line(line);
    args.erase(args.begin());
    return args;
}

// TeX accepts one or two dashes, any unambiguous abbreviation and "=value".
bool is_shell_escape_word(const std::string& word) {
    std::string name = lower(word);
    if (name.rfind("--", 0) == 0)
        name.erase(0, 2);
    else if (name.rfind("-", 0) == 0)
        name.erase(0, 1);
    else
        return false;
    name = name.substr(0, name.find('='));
    auto abbreviates = [&](const char* full, std::size_t shortest) {
        return name.size() >= shortest && std::strncmp(full, name.c_str(), name.size()) == 0;
    };
    return abbreviates("shell-escape", 7) || abbreviates("enable-write18", 8);
}

// dvips runs commands with -R0 (specials may then run them) and with an output "-o" that
// names a pipe ("!command" or "|command"), attached or as the next word.
// Gives the reason of a refusal, or nullptr.
const char* unsafe_dvips_option(const std::string& options) {
    std::vector<std::string> words = received_arguments(options);
    auto is_pipe = [](const std::string& w) { return !w.empty() && (w[0] == '!' || w[0] == '|'); };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.rfind("-R0", 0) == 0) return "holds -R0, which lets specials run commands";
        if (word.rfind("-o", 0) == 0 &&
            (is_pipe(word.substr(2)) ||
             (word.size() == 2 && i + 1 < words.size() && is_pipe(words[i + 1]))))
            return "sends the output to a command";
    }
    return nullptr;
}

// dvipdfmx's -D sets the command it runs to convert PostScript figures. Its short options
// may be grouped ("-vD"), so any single-dash word naming D counts.
bool holds_unsafe_dvipdfmx_option(const std::string& options) {
    for (const std::string& word : received_arguments(options)) {
        if (word.size() < 2 || word[0] != '-' || word[1] == '-') continue;
        if (word.substr(1, word.find('=') - 1).find('D') != std::string::npos) return true;
    }
    return false;
}

bool names_index_program(const std::string& program) {
    if (program.find_first_of(" \t\n\v\f\r\"'") != std::string::npos) return false;
    std::size_t cut = program.find_last_of("/\\:");
    std::string name = lower(cut == std::string::npos ? program : program.substr(cut + 1));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    for (const char* known : index_programs)
        if (name == known) return true;
    return false;
}

// Earlier "%&" texts may have left a quote open, in our split or in the child's, so a
// text is checked as it would be received in each state it may start in: outside quotes;
// inside the child's quotes; inside a quoted argument of ours (single or double quotes),
// with the child's quotes open or not. Each check sees only this text, so reading many
// lines stays linear.
bool could_enable_shell_escape(const char* text) {
    // A received word is the text's characters less some quotes and backslashes, so a
    // text without these letters in order cannot make one.
    std::string letters;
    for (const char* p = text; *p; ++p)
        if (*p != '"' && *p != '\\')
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (letters.find("shell-e") == std::string::npos &&
        letters.find("enable-w") == std::string::npos)
        return false;
    static const char* const opening_states[] = {"", "x\" ", "' ", "'\" ", "\" ", "x\" \" "};
    for (const char* state : opening_states)
        if (enables_shell_escape((std::string(state) + text).c_str())) return true;
    return false;
}

void refuse(const char* option, const char* why) {
    std::fprintf(stderr,
                 "Warning: option \"%s\" in the document %s; ignored here, it can be given "
                 "on the command line.\n",
                 option, why);
}

}  // namespace

int enables_shell_escape(const char* text) {
    for (const std::string& word : received_arguments(text))
        if (is_shell_escape_word(word)) return 1;
    return 0;
}

int parse_document_option(driver_settings& settings, const char* text) {
    const char* option_text = nullptr;
    int index = find_option(text, &option_text);
    if (index < 0) {
        if (could_enable_shell_escape(text)) {
            refuse(text, "would enable TeX's shell escape");
            return 1;
        }
        return 0;
    }
    const option_row& row = option_table[index];
    if (row.kind != option_kind::string) {
        store_option(settings, row, option_text);
        return 1;
    }
    std::string kept = settings.*row.string_setting;
    store_option(settings, row, option_text);
    const std::string& value = settings.*row.string_setting;
    const char* dvips_reason = row.string_setting == &driver_settings::dvips_opts
                                   ? unsafe_dvips_option(value)
                                   : nullptr;
    if (dvips_reason) {
        settings.*row.string_setting = kept;
        refuse("-dvips_opts", dvips_reason);
    } else if (row.string_setting == &driver_settings::dvipdfmx_opts &&
               holds_unsafe_dvipdfmx_option(value)) {
        settings.*row.string_setting = kept;
        refuse("-dvipdfmx_opts", "holds -D, which sets a command to run");
    } else if (row.string_setting == &driver_settings::makeindex_prog &&
               !names_index_program(value)) {
        settings.*row.string_setting = kept;
        refuse("-makeindex_prog", "names no index program");
    }
    return 1;
}

}  // namespace ruvo
