// The conversion of TeX's log: every name of an input file's temporary copy becomes the
// user's path again.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace ruvo {

struct build_context;
struct fnmap_entry;
class build_world;
class command_runner;

// Besides white space and the end of the line, these characters end a name in the log.
inline constexpr char log_delimiters[] = "()'\"$[]{};]";
// A log line is read and converted in pieces of at most this many characters.
inline constexpr std::size_t line_piece_limit = 16383;

// Restores the names in one piece of a log line (at most line_piece_limit characters; it may
// hold any bytes). `map` is sorted by key. A replacement that would make the piece longer than
// line_piece_limit is left out with a warning.
void convert_log_line(std::string& line, const fnmap_entry* map, std::size_t count);

// Copies the log `in` to `out` piece by piece, converting each. Returns 0, or nonzero when a
// read or a write failed.
int convert_log_stream(std::FILE* in, std::FILE* out, const fnmap_entry* map, std::size_t count);

// Converts `temp_log` into `user_log` and deletes `temp_log`. The new log replaces the user's
// only once it is complete (file_replacement). Nothing happens when `temp_log` cannot be
// opened; the process ends when `user_log` cannot be created. When `user_log` could not be
// written completely, the older `user_log` and `temp_log` are kept and a warning says so; the
// result is then 1.
int convert_log_file(build_world& world, const std::string& temp_log, const std::string& user_log,
                     const fnmap_entry* map, std::size_t count);

// The log step of the renaming: build.base_name.log into build.user_base_name.log, with the
// names of build.fnmap (sorted by then). The progress line when the runner is verbose. The
// result of convert_log_file.
int convert_log(const command_runner& runner, const build_context& build);

}  // namespace ruvo
