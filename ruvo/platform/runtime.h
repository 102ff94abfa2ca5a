// Runtime services of ruvo: the few operating-system calls the driver needs.
// runtime_posix.cpp and runtime_win32.cpp implement this header. The build reaches them only
// through its world (machinery/world.h, whose system_world() is the one user), the clean-up
// at exit directly.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ruvo/platform/command_line.h"
#include "ruvo/platform/file_types.h"

namespace ruvo {

// Starts the program args[0], searched along PATH, with args as its argument vector, and
// waits for it. The arguments are handed over as a Windows C runtime hands them over:
// joined with single blanks into one command line, which the child splits again by the
// Microsoft C runtime's rules (so a quoted argument arrives as one, without its quotes).
// On POSIX the program is looked up along PATH once and then started once (the folders
// named in PATH only, never the current one); a name ending in ".exe" that is not found is
// looked up once more without it.
// Returns the child's exit code, or -1 when it cannot be started (or args is empty).
int spawn_wait(const std::vector<std::string>& args);

// Makes a unique file name from name_template, whose last six characters are "XXXXXX",
// and creates the file empty so that no one else can take the name. Returns 0 and sets
// name, or nonzero when no name can be made.
int make_scratch_name(const char* name_template, std::string& name);

// Creates a new file of a unique name from name_template (last six characters "XXXXXX"),
// exclusively: never an existing file, never through a link. The file gets the permissions
// that fopen gives a new file. Returns it as a stdio stream in mode ("wb", "w+", ...) and
// sets name, or returns nullptr.
std::FILE* create_unique_file(const char* name_template, const char* mode, std::string& name);

// Gives from the name to in one step, replacing a file of that name, whose access rights the
// new file takes; a link of that name is replaced itself, never written through. 0 on success.
int replace_file(const char* from, const char* to);

// Whether path names a symbolic link (on Windows any reparse point) rather than a file.
bool is_symbolic_link(const char* path);

// Asks the system to put the file at path, written and closed before, on the disk. A file
// system that cannot do so has nothing more to give (0). 0 on success.
int sync_file(const char* path);

// Lists the entries of a directory whose names match a wildcard pattern by Windows rules
// ('*' and '?', a trailing ".*" also matching a name without a dot), letters compared as
// the system compares file names: without regard to case on Windows, exactly on POSIX.
// The pattern may begin with a directory ("sub/ruvotemp_*.*"). Returns 0 (entries sorted
// by name; none is fine) or nonzero when the directory cannot be read (on Windows a
// missing directory lists as empty).
int list_directory(const char* pattern, std::vector<dir_entry>& entries);

// The matching rule of list_directory, on one name.
bool wildcard_match(const char* pattern, const char* name, bool case_blind);

// Current directory; 0 on success.
int get_current_dir(std::string& dir);
int change_dir(const char* dir);

// 0 and the status, or nonzero when the file cannot be examined.
int stat_file(const char* path, file_status& status);

// 0 on success.
int delete_file(const char* path);
// 0 on success; fails on Windows when the target exists.
int rename_file(const char* from, const char* to);
// Gives `to` the access rights of `from` (a scratch file is made for its owner alone).
// 0 on success; Windows has nothing to copy.
int copy_file_mode(const char* from, const char* to);

// Runs hook when the process ends by a return from main or by exit(). 0 on success.
int add_exit_hook(void (*hook)());

}  // namespace ruvo
