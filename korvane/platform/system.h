// System services of Korvane: the least the logic needs from the operating system.
// Implemented by system_posix.cpp and system_win32.cpp; no system header appears here.
// Every path handed to these functions is in Windows form (C:\dir\file); on POSIX the
// layer shows the file system as Wine shows it to a Windows program: Z: is /, C: is the
// folder drive_c in the Korvane home, other drive letters are absent, and a path without a
// drive letter is a Unix path (either separator accepted). Names are looked up without
// regard to case, as on Windows.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The folder that holds the embedded registry, drive_c/ and broadcasts.log on POSIX:
// $KORVANE_HOME, else $XDG_DATA_HOME/korvane, else ~/.local/share/korvane; created on
// first use (with drive_c/ beside the database). Empty on Windows, where the real
// registry and drives are used.
std::string korvane_home();

// --- Version -------------------------------------------------------------------------

// The platform identifier of the NT family (VER_PLATFORM_WIN32_NT).
constexpr unsigned long platform_win32_nt = 2;

struct os_version {
    unsigned long major = 0;
    unsigned long minor = 0;
    unsigned long build = 0;
    unsigned long platform_id = 0;  // platform_win32_nt, or 1 for Windows 9x
};

// Asks the system for its version. 0 on success, non-zero when the query failed.
// POSIX always reports the NT family.
int query_os_version(os_version& version);

// --- File system ---------------------------------------------------------------------

// Longest current directory the program accepts (it is fetched with a limit of 261).
constexpr std::size_t current_directory_limit = 260;

// The current directory in Windows form (Z:\work\x on POSIX; C:\... inside drive_c).
// 0 on success; non-zero, with `directory` emptied, when it cannot be fetched or is longer
// than current_directory_limit characters.
int current_directory(std::string& directory);

// Changes the current directory. 0 on success.
int change_directory(const char* path);

// A path as typed, in Windows form where the host has a form of its own: natively a POSIX
// absolute path (/tmp/x) is drive Z: and the path with backslashes (Z:\tmp\x), as Wine
// shows it; any other text, and every text on Windows, comes back unchanged.
std::string typed_path_windows_form(std::string_view path);

// Attributes of a directory entry, as FindFirstFileA reports them.
constexpr unsigned attribute_read_only = 0x01;
constexpr unsigned attribute_directory = 0x10;

// Looks the path up as one directory entry, as given (no normalisation). 0 when an entry is
// found, with its attributes; non-zero when none is. As with FindFirstFileA, a drive root
// and a path that ends in a separator find no entry; a path holding a wildcard ('*', '?')
// finds nothing either, since no real name holds one.
int find_entry(const char* path, unsigned& attributes);

// Opens a file by its Windows-form path with an fopen mode ("r", "w", "a+", "rb", ...).
// Null when it cannot be opened. The caller closes it (see file_ptr).
std::FILE* open_file(const char* path, const char* mode);

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
// An open file that closes itself.
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Creates one directory. 0 on success or when it exists already.
int make_directory(const char* path);

// Deletes a file. 0 on success.
int delete_file(const char* path);

// Deletes an empty directory. 0 on success.
int remove_directory(const char* path);

// Looks for a file first in the current directory, then in each directory of the
// process environment variable `variable` (search_list_directories), like _searchenv. 0 and
// the full Windows-form path in `found` when find_entry finds it there; non-zero and `found`
// emptied when not.
int search_along_variable(const char* file, const char* variable, std::string& found);

// The directories of a search list such as the value of Path, in order, empty entries left
// out: entries are separated by ';'. On POSIX a value without ';' that begins with '/' is split
// at ':', and an entry that begins with '/' is given in Windows form.
std::vector<std::string> search_list_directories(const std::string& value);

// --- Command interpreter -------------------------------------------------------------

// Runs `command` through the command interpreter with its standard output on a pipe, reads
// the first line (at most max_chars characters; a longer line is cut there) into `line`,
// then closes the pipe and waits for the command to end (its exit status is not used). The
// line keeps its newline when it fits. 0 when a line was read; non-zero when the command
// could not be started or printed nothing. On POSIX a first word ending in ".exe" that
// names no program on PATH is run without that suffix.
int read_command_first_line(const char* command, std::string& line, std::size_t max_chars);

// --- Change broadcast ----------------------------------------------------------------

// Tells running programs that a setting area ("Environment") changed. Win32: WM_SETTINGCHANGE
// to all top-level windows through SendMessageTimeoutA with SMTO_ABORTIFHUNG and a 1-second
// limit, so that no hung window can hang the program. POSIX: appends a line (time and the
// area) to broadcasts.log in the Korvane home. 0 on success.
int broadcast_setting_change(const char* area);

// Windows: loads a DLL of the system directory by its full path (never one found beside the
// program or in the current directory), for calls made so rarely that importing the DLL
// would slow every start. nullptr when it cannot be loaded. Defined on Windows only.
void* load_system_library(const char* name);

// --- Locale --------------------------------------------------------------------------

// Sets the runtime locale of all categories. Windows names ("chinese-simplified", "chs",
// "english", ...) are accepted on POSIX too, mapped to an installed locale of the same
// language (else C.UTF-8); a POSIX name is used as it is. 0 when the locale was accepted;
// non-zero, with the locale unchanged, when it was not.
int set_locale(const char* name);

// The length in bytes of the character of the program's text at p (at most left bytes):
// of the locale's code page on POSIX, of UTF-8 on Windows; below 1 when the bytes begin no
// character.
int program_char_length(const char* p, std::size_t left);

// Lower-cases a text with the case mapping of the current locale, byte count unchanged.
// Only single-byte characters change: no byte of a multibyte character is touched.
void to_lower_in_place(std::string& text);
std::string to_lower_copy(const char* text);

// Compares two texts without regard to case (both lower-cased as above); 0 when equal,
// else the sign of the first differing byte as unsigned characters.
int compare_no_case(const char* a, const char* b);

// --- Text forms ----------------------------------------------------------------------

// Text in the code page of the current locale (an 8-bit registration file) in the program's
// own form, embedded NULs kept: unchanged on POSIX, where the program works in the locale's
// code page; UTF-8 on Windows, where it works in UTF-8 (converted from the ANSI code page,
// as the A calls convert). false when it cannot be converted.
bool code_page_to_program_text(const char* text, std::size_t size, std::string& out);

// Text of the program (UTF-8 on Windows) as the console is written to: in the ANSI code
// page on Windows, as the A calls gave it, a character that the code page lacks as '?';
// unchanged on POSIX.
std::string console_text(const std::string& text);

// The arguments of the program after its name, in the program's own form: argv on POSIX;
// on Windows the wide command line (so that any name arrives whole), in UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

// --- Process environment -------------------------------------------------------------

// Looks a variable of the program's own environment up, the name matched without regard to
// case (as on Windows). true and the value in `value` when it is set.
bool get_env_var(const char* name, std::string& value);

// Sets (or, with a null value, removes) a variable of the program's own environment.
// 0 on success; an empty value is refused, as Windows cannot hold one.
int set_env_var(const char* name, const char* value);

}  // namespace korvane
