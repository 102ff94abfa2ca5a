// Starting outside programs: the command line is split here, the program is started
// through the runtime and waited for.
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ruvo/driver/driver.h"
#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void add_exe_when_bare(std::string& program) {
    std::size_t last = program.find_last_of("./\\");
    if (last == std::string::npos || program[last] != '.') program += ".exe";
}

}  // namespace

void build_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line_buffer, line_buffer_size, format, args);
    va_end(args);
    if (length < 0 || static_cast<std::size_t>(length) >= line_buffer_size) {
        std::fprintf(stderr, "Command line longer than %zu characters, abort.\n", line_read_limit);
        std::exit(1);
    }
}

std::vector<std::string> split_command_line(const char* line) {
    std::vector<std::string> args;
    const char* p = line;
    for (;;) {
        while (is_space(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        if (*p == '"' || *p == '\'') {
            // Up to and including the same quote, or to the end of the line.
            const char* close = std::strchr(p + 1, *p);
            p = close ? close + 1 : p + std::strlen(p);
        } else {
            while (*p && !is_space(*p)) ++p;
        }
        args.emplace_back(start, p);
    }
    if (!args.empty()) add_exe_when_bare(args[0]);
    return args;
}

std::int16_t command_result(int spawn_result) {
    auto result = static_cast<std::int16_t>(spawn_result);
    // A Windows exit code such as 65536 has no low bits set: still a failure.
    if (result == 0 && spawn_result != 0) result = 1;
    return result;
}

std::int16_t run_command(flag fatal) {
    echo_command(line_buffer);
    std::vector<std::string> args;
    try {
        args = split_command_line(line_buffer);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Memory allocation error, abort.\n");
        std::exit(1);
    }
    if (args.empty()) return 0;
    std::int16_t result = command_result(spawn_wait(args));
    if (result != 0 && fatal) {
        std::fprintf(stderr, "Cannot execute \"%s\", abort.\n", line_buffer);
        std::exit(result);
    }
    return result;
}

void echo_command(const char* text) {
    if (!settings.verbose) return;
    if (std::strlen(text) > echo_limit)
        std::fprintf(stderr, "+++ %.*s ...\n", static_cast<int>(echo_keep), text);
    else
        std::fprintf(stderr, "+++ %s\n", text);
}

}  // namespace ruvo
