// The references and citations a TeX log reports undefined, each named with the place of its
// first use, as the user reads them at the end of a build.
#pragma once

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// The report names at most this many of each kind and counts the rest.
inline constexpr std::size_t named_undefined_limit = 10;
// Distinct keys kept of each kind: a runaway log's memory stops growing there (and so does
// the count).
inline constexpr std::size_t undefined_key_limit = 1 << 16;

struct undefined_use {
    std::string key;
    std::string file;  // as the log names it (a temporary name); empty when not known
    long line = 0;     // "on input line N", 0 when the log gives none
};

// The distinct keys of one kind, each with its first use.
struct undefined_keys_seen {
    std::vector<undefined_use> uses;
    std::set<std::string> keys;

    // Reads "<what>`key' on page P undefined on input line N." (or 'key', as biblatex
    // writes it) in a log line; file is where TeX was reading.
    void take(const std::string& line, std::string_view what, const std::string& file);
};

// "file:line: Reference `key' undefined." for each use (main_file where the file is not
// known), at most named_undefined_limit of them, then how many more.
void write_undefined_uses(std::FILE* out, const std::vector<undefined_use>& uses, const char* what,
                          const char* plural, const std::string& main_file);

}  // namespace ruvo
