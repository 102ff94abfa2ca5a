// List files are read line by line into strings; a line is never cut into pieces, so a
// long line cannot shift the pairs after it.
#include "ruvo/preprocess/list_file.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ruvo/machinery/fatal.h"
#include "ruvo/machinery/stdio_file.h"
#include "ruvo/machinery/world.h"

namespace ruvo {

namespace {

// Reads a list file two lines at a time and hands the usable pairs to a callback. Each line's
// result steers the loop: an end stops it, an over-long line drops its pair, and read_list_file
// collects through the same loop. The string pool lets a caller keep names after the list is
// closed.
enum class line_read { ok, end, too_long };

// One line without its newline; at most limit characters are kept.
line_read read_line(std::FILE* f, std::string& line, std::size_t limit) {
    line.clear();
    bool too_long = false;
    int c;
    while ((c = std::getc(f)) != EOF && c != '\n') {
        // Excess characters are still consumed up to the newline, so the next call starts on the
        // next line.
        if (line.size() < limit)
            line += static_cast<char>(c);
        else
            too_long = true;
    }
    if (too_long) return line_read::too_long;
    if (line.empty()) return line_read::end;
    return line_read::ok;
}

}  // namespace

int for_each_list_pair(build_world& world, const std::string& path, std::size_t first_limit,
                       const std::function<void(const list_pair&)>& on_pair, bool quiet) {
    // Declared before f, so it is destroyed after it: the stream uses this memory until it is
    // closed.
    std::vector<char> buffer(list_stream_buffer);
    stdio_file f(world.open_file(path, "r"));
    if (!f) return 1;
    std::setvbuf(f.get(), buffer.data(), _IOFBF, buffer.size());
    list_pair pair;
    for (;;) {
        line_read first = read_line(f.get(), pair.file, first_limit);
        if (first == line_read::end) break;
        line_read second = read_line(f.get(), pair.temp, list_name_limit);
        if (second == line_read::end) break;
        // Tested once both lines are read, which keeps the next round at the start of a pair.
        if (first == line_read::too_long || second == line_read::too_long) {
            if (!quiet)
                std::fprintf(stderr, "Warning: name too long in list file \"%s\", ignored.\n",
                             path.c_str());
            continue;
        }
        // The next round overwrites pair, so a callback must copy what it keeps.
        on_pair(pair);
    }
    return 0;
}

void read_list_file(build_world& world, const std::string& path, std::size_t first_limit,
                    std::vector<list_pair>& pairs) {
    pairs.clear();
    for_each_list_pair(world, path, first_limit,
                       [&](const list_pair& pair) { pairs.push_back(pair); });
}

void append_string(string_pool& pool, const char* text) {
    try {
        // The + 1 takes the NUL along: "ab" adds 3 bytes, "" adds the lone NUL that ends a pool.
        pool.bytes.insert(pool.bytes.end(), text, text + std::strlen(text) + 1);
    } catch (const std::bad_alloc&) {
        fatal(1, "Cannot allocate memory, abort.\n");
    }
}

}  // namespace ruvo
