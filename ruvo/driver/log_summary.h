// What a TeX log asks the user to act on: the errors, each with its file and line, and the
// references and citations left undefined. Read from the log TeX wrote, before the names
// are restored (its lines are still wrapped exactly where TeX wrapped them).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ruvo/driver/undefined_names.h"

namespace ruvo {

// TeX breaks a log line after this many characters (max_print_line).
inline constexpr std::size_t tex_log_line_width = 79;
// The report lists at most this many errors and counts the rest.
inline constexpr std::size_t reported_error_limit = 10;

struct tex_error {
    std::string file;  // as the log names it (a temporary name); empty when not known
    long line = 0;     // 0 when the log gives none
    std::string message;
};

struct log_summary {
    std::vector<tex_error> errors;         // the first reported_error_limit of them
    std::size_t more_errors = 0;           // those after them
    std::size_t undefined_references = 0;  // distinct labels
    std::size_t undefined_citations = 0;   // distinct keys
    // The first use of each, in the order of the log.
    std::vector<undefined_use> reference_uses, citation_uses;

    bool empty() const {
        return errors.empty() && undefined_references == 0 && undefined_citations == 0;
    }
};

// The summary of a whole log text.
log_summary summarize_log(std::string_view text);

// The summary of the log file `path`; an empty one when it cannot be read.
class build_world;
log_summary summarize_log_file(build_world& world, const std::string& path);

// The lines for the user: each error as "file:line: message" (main_file where the file is
// not known), at most reported_error_limit of them and then a count, the numbers of
// undefined references and citations, and, with undefined citations when bibtex is off,
// how to turn it on (naming the program that option bibtex would run). Nothing for an empty
// summary.
void write_log_summary(std::FILE* out, const log_summary& summary, const std::string& main_file,
                       bool bibtex_on, const char* bibliography_program = "bibtex");

}  // namespace ruvo
