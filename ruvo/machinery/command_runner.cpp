/*
 * Formats command lines, splits them into arguments, passes them to the build world to run and
 * narrows what comes back to 16 bits. run_command echoes the line before anything else, so a
 * command that fails or ends the process has been shown when verbose. Moves use the same echo, and
 * a failed one ends the process through fatal.
 */
#include "ruvo/machinery/command_runner.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "ruvo/machinery/text.h"

namespace ruvo {
namespace {

// A dot counts as an extension only when no slash follows it: "tex.bat" stays as it is, while
// "../tex" becomes "../tex.exe".
void add_exe_when_bare(std::string& program) {
    std::size_t last = program.find_last_of("./\\");
    if (last == std::string::npos || program[last] != '.') program += ".exe";
}

}  // namespace

std::string format_command(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a list of its own.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0 || static_cast<std::size_t>(length) > command_line_limit) {
        va_end(again);
        fatal(1, "Command line longer than %zu characters, abort.\n", command_line_limit);
    }
    std::string line(static_cast<std::size_t>(length), '\0');
    // vsnprintf also writes a NUL; it lands on the string's own terminator, hence size() + 1.
    std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    return line;
}

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> args;
    std::size_t p = 0;
    for (;;) {
        while (p < line.size() && is_space(line[p])) ++p;
        if (p == line.size()) break;
        std::size_t start = p;
        // A quote groups words only at the start of an argument: a"b c" splits into a"b and c".
        // The closing quote ends the argument even with no blank after it.
        if (line[p] == '"' || line[p] == '\'') {
            // Up to and including the same quote, or to the end of the line.
            std::size_t close = line.find(line[p], p + 1);
            p = close == std::string_view::npos ? line.size() : close + 1;
        } else {
            while (p < line.size() && !is_space(line[p])) ++p;
        }
        args.emplace_back(line.substr(start, p - start));
    }
    if (!args.empty()) add_exe_when_bare(args[0]);
    return args;
}

std::int16_t command_result(int spawn_result) {
    // The low 16 bits are read as signed, so 40000 comes out as -25536 and -1 stays -1.
    auto result = static_cast<std::int16_t>(spawn_result);
    // A Windows exit code such as 65536 has no low bits set: still a failure.
    if (result == 0 && spawn_result != 0) result = 1;
    return result;
}

std::int16_t command_runner::run_command(const std::string& line, on_failure failure) const {
    echo_command(line);
    program_call call;
    try {
        call.line = line;
        call.args = split_command_line(line);
    } catch (const std::bad_alloc&) {
        fatal(1, "Memory allocation error, abort.\n");
    }
    if (call.args.empty()) return 0;
    call.failure = failure;
    std::int16_t result = command_result(world_.run_program(call));
    if (result != 0 && failure == on_failure::abort)
        fatal(result, "Cannot execute \"%s\", abort.\n", line.c_str());
    return result;
}

void command_runner::echo_command(std::string_view text) const {
    if (!verbose_) return;
    // A text of 75 characters is shown whole; one of 76 is cut to 71 plus " ...", again 75. The
    // precision is needed because a string_view need not end in a NUL.
    if (text.size() > echo_limit)
        std::fprintf(stderr, "+++ %.*s ...\n", static_cast<int>(echo_keep), text.data());
    else
        std::fprintf(stderr, "+++ %.*s\n", static_cast<int>(text.size()), text.data());
}

void command_runner::move_file(const std::string& from, const std::string& to) const {
    move(from, to, false);
}

void command_runner::give_users_name(const std::string& from, const std::string& to) const {
    move(from, to, true);
}

void command_runner::move(const std::string& from, const std::string& to, bool sync_first) const {
    echo_command("move \"" + from + "\" -> \"" + to + "\"");
    // One step: the target is never missing on the way, and a link there is replaced itself.
    if ((sync_first && world_.sync_file(from) != 0) || world_.replace_file(from, to) != 0)
        fatal(1, "Cannot move \"%s\" -> \"%s\", abort.\n", from.c_str(), to.c_str());
}

}  // namespace ruvo
