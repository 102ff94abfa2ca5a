// Starting the outside programs of a build: a command line is built as one text, echoed,
// split into arguments by the driver's rules, started through the build's world and waited
// for. Moving a file over another belongs here too: it is echoed like a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ruvo/machinery/fatal.h"
#include "ruvo/machinery/world.h"

namespace ruvo {

// A command line holds at most this many characters.
inline constexpr std::size_t command_line_limit = 16383;
inline constexpr std::size_t echo_limit = 75;  // longer texts are cut for the echo...
inline constexpr std::size_t echo_keep = 71;   // ...to this many characters and " ..."

// Formats a command line. A line longer than command_line_limit ends the process with a
// message and status 1: a command is never run cut short.
std::string format_command(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);

// The argument split of run_command (quotes kept) and its program-name rule (".exe"
// appended when the name has no extension).
std::vector<std::string> split_command_line(std::string_view line);

// The result of run_command for what the spawn returned: its low 16 bits as a signed
// value, except that a nonzero code never comes out as 0 (it gives 1).
std::int16_t command_result(int spawn_result);

class command_runner {
  public:
    // verbose: the echo of commands and moves is shown.
    command_runner(build_world& world, bool verbose) : world_(world), verbose_(verbose) {}

    build_world& world() const { return world_; }
    bool verbose() const { return verbose_; }

    // Echoes line and runs it; returns the program's exit code (command_result), -1 when it
    // cannot be started, 0 for a line without arguments. With on_failure::abort a nonzero
    // result ends the process with that result after "Cannot execute".
    std::int16_t run_command(const std::string& line, on_failure failure) const;

    // "+++ text" when verbose; texts longer than echo_limit are cut.
    void echo_command(std::string_view text) const;

    // Renames from to to in one step, replacing an existing to (a link itself, never what it
    // points to); echoed. A failed rename ends the process with status 1.
    void move_file(const std::string& from, const std::string& to) const;
    // move_file for a file that takes a user's name: it is put on the disk first, so that a
    // crash cannot leave the name on data that never got there. A file that cannot be
    // synced is not moved, as though the rename had failed.
    void give_users_name(const std::string& from, const std::string& to) const;

  private:
    void move(const std::string& from, const std::string& to, bool sync_first) const;

    build_world& world_;
    bool verbose_;
};

}  // namespace ruvo
