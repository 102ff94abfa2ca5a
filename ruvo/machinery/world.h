// The outside world of a build: the programs it starts and the files it examines, moves,
// deletes and opens. The stages reach the system only through a build_world, so that a test
// can put a scripted one in its place; system_world() is the real one, over runtime.h.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ruvo/platform/runtime.h"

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
    // cannot be started (spawn_wait of runtime.h).
    virtual int run_program(const program_call& call) = 0;

    // 0 and the status, or nonzero when the file cannot be examined.
    virtual int stat_file(const std::string& path, file_status& status) = 0;
    // 0 on success.
    virtual int delete_file(const std::string& path) = 0;
    // 0 on success; fails on Windows when the target exists.
    virtual int rename_file(const std::string& from, const std::string& to) = 0;
    // A stdio stream in the mode of std::fopen, owned by the caller, or nullptr.
    virtual std::FILE* open_file(const std::string& path, const char* mode) = 0;
    // A new empty file of a unique name from name_template (make_scratch_name of
    // runtime.h); 0 and its name, or nonzero.
    virtual int make_scratch_file(const char* name_template, std::string& name) = 0;
    // A new file of a unique name, created exclusively and open in mode
    // (create_unique_file of runtime.h), or nullptr.
    virtual std::FILE* create_unique_file(const std::string& name_template, const char* mode,
                                          std::string& name) = 0;
    // 0 on success; replaces a file or link of the target's name (replace_file of runtime.h).
    virtual int replace_file(const std::string& from, const std::string& to) = 0;
    virtual bool is_symbolic_link(const std::string& path) = 0;
};

// The real world of the process.
build_world& system_world();

// The whole content of the file at path, opened through world. False when it cannot be opened
// (text is then empty) or a read fails (text holds what was read before).
bool read_whole_file(build_world& world, const std::string& path, std::string& text);

}  // namespace ruvo
