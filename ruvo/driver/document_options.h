// What a document may hand the programs of a build through its "%&" lines. A document may
// come from anyone: it may not run programs of its choice, make TeX run commands or change
// its configuration, name files outside its own folder, or choose where a tool writes. The
// checks are pure functions of text, each seeing the words as the program receives them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The most TeX runs a document may ask for. References, a bibliography and an index settle in
// four or five runs, packages that measure their own output (longtable, a table of contents
// that moves pages) in a few more; beyond ten the document only keeps the machine busy, as
// one with a counter in its .aux would for ever.
inline constexpr int document_latex_runs_limit = 10;

// The program a value from a document is handed to.
enum class value_user {
    tex,
    dvips,
    dvipdfmx,
    index,
    index_program,
    bibtex,
    gbk2uni,
    patchdvi,
    other
};

// How an option of the TeX allow-list takes its value.
enum class tex_value { none, where, mode, number, bare_name };

struct tex_option_rule {
    const char* name;  // after one or two dashes, exactly as written
    tex_value value;   // where: "=value" only; mode, number, bare_name: "=value" or next word
};

// The TeX options a document may give.
extern const tex_option_rule tex_allow_list[];
extern const std::size_t tex_allow_count;

// True when value is a valid value of that kind (tex_value::none takes none).
bool tex_value_valid(tex_value kind, std::string_view value);

// A name without a folder, drive or variable: letters, digits and "._+-", not "." or "..",
// not beginning with '-'.
bool is_bare_file_name(std::string_view name);

// The arguments a program receives for text on its command line, after our split and the
// child's. False when text leaves a quote open in either split: the rest of the line would
// then be received differently.
bool received_words(const std::string& text, std::vector<std::string>& words);

// True when word may name a file outside the current folder and its subfolders: an
// absolute path, a drive letter, a UNC name, a ".." element or a home or variable
// reference, in the word itself or in a value after "=", "," or ";" or after an option's
// letters ("-o/x").
bool names_outside_folder(std::string_view word);

// A bare name of an index program (makeindex, cctmkind, ..., with or without ".exe"),
// which is then found along PATH.
bool is_bare_index_program(std::string_view name);

struct refusal {
    const char* why = nullptr;  // nullptr: the text is accepted
    std::string word;           // the received word refused; empty when the text as a whole is
};

// Whether a document may hand text to user: for TeX the text of a "%&" line, for the other
// programs an option value, for index_program a program name.
refusal check_document_value(value_user user, const std::string& text);

}  // namespace ruvo
