// Editing a text file line by line as it streams from one file to another, plain or
// gzip-compressed, in memory that does not grow with the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace ruvo {

// A line without its '\n' ('\r' kept); true with `edited` set when the line changes.
using line_editor = std::function<bool(std::string_view line, std::string& edited)>;

// Lines longer than this are copied as they are: no line that needs an edit comes near it.
inline constexpr std::size_t edited_line_limit = 1 << 16;

// Copies `in` to `out` with each line handed to edit. `compressed`: both are gzip files (each
// member of `in` decompressed, checksums checked; `out` one member). Returns the number of
// lines changed, or -1 with `error` set when `in` cannot be read or is no complete, valid
// gzip file, or `out` cannot be written.
long edit_lines(std::FILE* in, std::FILE* out, bool compressed, const line_editor& edit,
                std::string& error);

}  // namespace ruvo
