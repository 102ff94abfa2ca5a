// Reading the list files that the scanner writes: pairs of lines, the file as resolved
// and its temporary name, "<nop>" or "<copy>".
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

class build_world;

// Room for a line of a list pair; longer lines make the pair unusable.
inline constexpr std::size_t list_name_limit = name_limit;
// The .xref lines read the first line of a pair with this much room.
inline constexpr std::size_t xref_first_line_limit = 16383;
inline constexpr std::size_t list_stream_buffer = 32768;

struct list_pair {
    std::string file;
    std::string temp;
};

// Calls on_pair for each pair of the list, in order, until the end of the file or an
// empty line. A pair with a line longer than its limit (first_limit for the first line,
// list_name_limit for the second) is passed over, with a warning unless quiet. Returns nonzero
// when the list cannot be opened.
int for_each_list_pair(build_world& world, const std::string& path, std::size_t first_limit,
                       const std::function<void(const list_pair&)>& on_pair, bool quiet = false);

// All pairs of a list; none when it cannot be opened.
void read_list_file(build_world& world, const std::string& path, std::size_t first_limit,
                    std::vector<list_pair>& pairs);

// NUL-terminated strings one after another; the end is marked by an empty string. It holds
// the pairs of a list between reading the list and registering its files.
struct string_pool {
    std::vector<char> bytes;
    std::size_t used() const { return bytes.size(); }
};

// Appends text and its NUL. Memory that cannot be had ends the process.
void append_string(string_pool& pool, const char* text);

}  // namespace ruvo
