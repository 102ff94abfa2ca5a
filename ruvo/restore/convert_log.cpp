// The log conversion of the renaming step: names of temporary copies become the user's.
#include "ruvo/restore/convert_log.h"

#include <cstring>
#include <string_view>

#include "ruvo/machinery/build_context.h"
#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/fatal.h"
#include "ruvo/machinery/file_names.h"
#include "ruvo/machinery/replacement.h"
#include "ruvo/machinery/stdio_file.h"
#include "ruvo/restore/log_own_names.h"

namespace ruvo {
namespace {

constexpr std::size_t log_stream_buffer = 32768;

// White space of the C runtime's "C" locale, the NUL and the delimiters end a name.
bool ends_name(char c) {
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' ||
           std::strchr(log_delimiters, c) != nullptr;
}

void set_stream_buffer(std::FILE* f) {
    std::setvbuf(f, nullptr, _IOFBF, log_stream_buffer);
}

// Reads the next piece of a line: up to and including '\n', up to the end of the file, or
// line_piece_limit characters. False when nothing was read.
bool read_piece(std::FILE* in, std::string& line) {
    line.clear();
    int c;
    while (line.size() < line_piece_limit && (c = std::getc(in)) != EOF) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !line.empty();
}

}  // namespace

void convert_log_line(std::string& line, const fnmap_entry* map, std::size_t count) {
    restore_log_own_names(line, map, count);
    std::size_t pos = 0;
    for (;;) {
        std::size_t prefix = line.find(temp_prefix, pos);
        if (prefix == std::string::npos) return;
        std::size_t name = prefix + temp_prefix_length;
        std::size_t name_end = name;
        while (name_end < line.size() && !ends_name(line[name_end])) ++name_end;
        // The longest name of the map that stands here wins, so that names with blanks are
        // found whole; ":" ends one too (file:line: of error messages).
        const fnmap_entry* e = find_longest_key(
            map, count, std::string_view(line).substr(name), [&](std::size_t length) {
                std::size_t after = name + length;
                return after == line.size() || ends_name(line[after]) || line[after] == ':';
            });
        if (!e) {
            pos = name_end;
            continue;
        }
        name_end = name + e->key.size();
        std::size_t start = prefix;
        if (prefix >= 2 && line[prefix - 2] == '.' &&
            (line[prefix - 1] == '/' || line[prefix - 1] == '\\'))
            start = prefix - 2;
        std::size_t part = name_end - start;
        if (e->path.size() > part && line.size() - part + e->path.size() > line_piece_limit) {
            std::fputs("Warning: line too long in .log file.\n", stderr);
            pos = name_end;
            continue;
        }
        line.replace(start, part, e->path);
        pos = start + e->path.size();
    }
}

int convert_log_stream(std::FILE* in, std::FILE* out, const fnmap_entry* map, std::size_t count) {
    std::string line;
    line.reserve(line_piece_limit + 1);
    int result = 0;
    while (read_piece(in, line)) {
        convert_log_line(line, map, count);
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) result = 1;
    }
    if (std::ferror(in)) result = 1;
    if (std::fflush(out) != 0 || std::ferror(out)) result = 1;
    return result;
}

int convert_log_file(build_world& world, const std::string& temp_log, const std::string& user_log,
                     const fnmap_entry* map, std::size_t count) {
    stdio_file in(world.open_file(temp_log, "rb"));
    if (!in) return 0;  // no log to convert
    set_stream_buffer(in.get());
    file_replacement out(world, user_log);
    if (!out.open("w+b")) fatal(1, "Cannot open or create %s, abort.\n", user_log.c_str());
    set_stream_buffer(out.stream());
    int r = convert_log_stream(in.get(), out.stream(), map, count);
    in.close();
    if (r != 0 || out.commit() != 0) {
        // A full disk must cost the user neither log: the older one stays, and so does the
        // temporary one.
        out.discard();
        std::fprintf(stderr, "Warning: cannot write %s completely, the log is kept in %s.\n",
                     user_log.c_str(), temp_log.c_str());
        return 1;
    }
    world.delete_file(temp_log);
    return 0;
}

int convert_log(const command_runner& runner, const build_context& build) {
    if (runner.verbose())
        std::fprintf(stderr, "+++ Converting \"%s.log\" --> \"%s.log\"\n", build.base_name.c_str(),
                     build.user_base_name.c_str());
    return convert_log_file(runner.world(), build.base_name + ".log", build.user_base_name + ".log",
                            build.fnmap.data(), build.fnmap.size());
}

}  // namespace ruvo
