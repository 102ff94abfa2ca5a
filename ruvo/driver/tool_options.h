// The options a document may hand each tool of the build. As for TeX, these are allow-lists:
// only options that neither name nor choose a file beyond what ruvo passes (a style or
// header inside the document's folder aside), run nothing and read no standard input; a
// word that is no option (an extra file) is refused too. Each list reads the words as its
// tool does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// How a tool reads its options.
enum class tool_syntax {
    words,    // "-name" or "--name"; a value after '=' or as the next word (bibtex, biber)
    letters,  // "-abc": letters grouped after one dash, as getopt reads them
    single,   // one option a word: its name, then its value in the same word or the next
};

// What follows an option's name.
enum class tool_value {
    none,           // nothing
    switch_suffix,  // nothing, "0" or "1" in the same word (dvips "-a0")
    secure_level,   // nothing, "1" or "2" in the same word (dvips "-R2"; "-R0" runs commands)
    number,         // up to 9 digits, a sign allowed
    dimension,      // "1in", "-0.5cm,2cm"
    pages,          // "1-3,5"
    paper,          // "a4", "letter", "210mm,297mm"
    version,        // "5", "1.5"
    bare_name,      // a name without a folder (dvips "-Ppdf": a configuration of TeX's tree)
    folder_file,    // a name of a file inside the folder (a style, a header)
};

struct tool_option_rule {
    const char* name;  // after the dashes; one letter for tool_syntax::letters
    tool_value value;
};

struct tool_allow_list {
    const char* tool;
    tool_syntax syntax;
    bool value_in_word;       // letters, single: "-pa4", "-D600"
    bool value_as_next_word;  // "-p a4", "-min-crossrefs 2"
    const tool_option_rule* rules;
    std::size_t count;
};

extern const tool_allow_list bibtex_allow_list;
extern const tool_allow_list biber_allow_list;
extern const tool_allow_list index_allow_list;  // the index programs, glossaries included
extern const tool_allow_list dvips_allow_list;
extern const tool_allow_list dvipdfmx_allow_list;
extern const tool_allow_list gbk2uni_allow_list;
extern const tool_allow_list patchdvi_allow_list;

// True when value is a valid value of that kind.
bool tool_value_valid(tool_value kind, std::string_view value);

// A relative name of a file inside the folder: elements of letters, digits and "._+-"
// separated by '/', none "." or "..", not beginning with '-'.
bool is_folder_file_name(std::string_view name);

// The index of the first of words that list does not allow (an option off the list, a bad
// or missing value, a word that is no option); words.size() when all are allowed.
std::size_t refused_tool_option(const tool_allow_list& list, const std::vector<std::string>& words);

}  // namespace ruvo
