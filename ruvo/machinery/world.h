// The outside world of a build: the programs it starts and the files it examines, lists,
// opens, moves, syncs and deletes. The build's logic reaches the system only through a
// build_world that it is handed, so that a test can put a scripted one in its place;
// system_world(), the real one, is taken once by the program's entry.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ruvo/platform/file_types.h"

namespace ruvo {

// What a failing program does to the build: nothing (its result is returned) or the end of
// the build with that result as the exit status.
enum class on_failure { go_on, abort };

// One program to start, as the command runner prepared it.
struct program_call {
    std::string line;               // the command line as built (and echoed)
    std::vector<std::string> args;  // its arguments as split, the program's name first
    on_failure failure = on_failure::go_on;
};

class build_world {
  public:
    virtual ~build_world() = default;

    // Starts call.args[0] along PATH, waits for it and returns its exit code, or -1 when it
    // cannot be started. The child gets the arguments as a Windows child would.
    virtual int run_program(const program_call& call) = 0;

    // 0 and the status, or nonzero when the file cannot be examined.
    virtual int stat_file(const std::string& path, file_status& status) = 0;
    // The entries whose names match a wildcard pattern by Windows rules ('*' and '?', a
    // trailing ".*" also matching a name without a dot), which may begin with a folder
    // ("sub/ruvotemp_*.*"); sorted by name. 0, or nonzero when the folder cannot be read.
    virtual int list_directory(const std::string& pattern, std::vector<dir_entry>& entries) = 0;
    // 0 on success.
    virtual int delete_file(const std::string& path) = 0;
    // 0 on success; fails on Windows when the target exists.
    virtual int rename_file(const std::string& from, const std::string& to) = 0;
    // A stdio stream in the mode of std::fopen, owned by the caller, or nullptr.
    virtual std::FILE* open_file(const std::string& path, const char* mode) = 0;
    // A new empty file of a unique name from name_template (its last six characters
    // "XXXXXX"); 0 and its name, or nonzero.
    virtual int make_scratch_file(const char* name_template, std::string& name) = 0;
    // A new file of a unique name, created exclusively (never an existing file, never
    // through a link) and open in mode, or nullptr.
    virtual std::FILE* create_unique_file(const std::string& name_template, const char* mode,
                                          std::string& name) = 0;
    // Puts the file at path, written and closed, on the disk. 0 on success.
    virtual int sync_file(const std::string& path) = 0;
    // Gives from the name to in one step, replacing a file or link of that name (a link
    // itself, never what it points to). 0 on success.
    virtual int replace_file(const std::string& from, const std::string& to) = 0;
    // Gives `to` the access rights of `from`. 0 on success.
    virtual int copy_file_mode(const std::string& from, const std::string& to) = 0;
    virtual bool is_symbolic_link(const std::string& path) = 0;
};

// The real world of the process.
build_world& system_world();

// Files of a build that are read whole come from the document: a larger one is not read.
inline constexpr std::size_t whole_file_read_limit = std::size_t{64} << 20;

// The whole content of the file at path, opened through world. False when it cannot be opened
// (text is then empty), a read fails (text holds what was read before), or it holds more than
// whole_file_read_limit bytes (text is then empty, and a warning says so).
bool read_whole_file(build_world& world, const std::string& path, std::string& text);

}  // namespace ruvo
