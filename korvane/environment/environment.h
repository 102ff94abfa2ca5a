// Path lists, the persistent environment variables of the system and the current user,
// the change broadcast, and AUTOEXEC.BAT on Windows 9x.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// --- Path lists ----------------------------------------------------------------------
//
// A path list is ';'-separated directory entries; entries compare case-insensitively in the
// current locale. Every operation reports 0 for success.

// Capacity of the edit buffer, the text in which one operation edits a list read from the
// registry: what an edit makes of it holds at most edit_buffer_size - 1 characters.
constexpr std::size_t edit_buffer_size = 65535;
// Longest list that an insertion may produce.
constexpr std::size_t path_list_limit = 32766;
// Longest path, piece of a multi-path argument or resolved copy (264-byte buffers).
constexpr std::size_t path_limit = 263;

// Drops one final ';', then one final backslash unless it ends a drive root (C:\).
void trim_path(std::string& text);

// Appends a component with one backslash between; a component that begins with a backslash
// replaces the directory. 1, directory unchanged, when the result would pass path_limit.
int append_component(std::string& directory, std::string_view component);

// destination = directory and component joined as append_component does. 1, destination
// emptied, when the result would pass path_limit.
int join_path(std::string& destination, std::string_view directory, std::string_view component);

// Cuts the last component: C:\a\b and C:\a\b\ give C:\a, C:\a gives C:; the roots (C:\ and
// a lone backslash) stay. 1, text unchanged, when the text holds no backslash.
int parent_directory(std::string& directory);

// The path argument without its double quotes: no Windows path holds one, and the
// runtime's quoting leaves one behind from "C:\dir\" (it reaches the program as C:\dir").
std::string without_quotes(std::string_view path);

// True when the path, as given, names an existing directory (a drive root and a path with a
// final backslash do not).
bool is_directory(std::string_view path);

// Makes ".", ".\x", "..\x" and the "." and ".." components of an entry absolute against the
// current directory; an entry without a dot (bin) stays as it is. 0 done; non-zero, entry
// unchanged, when the current directory cannot be fetched, a ".." climbs past the first
// component, or the result would pass path_limit.
int resolve_path(std::string& entry);

// resolve_path on each ';'-separated piece; a final ';' is dropped. Non-zero, text
// unchanged, when a piece is longer than path_limit or cannot be resolved.
int resolve_path_list(std::string& text);

// Finds the entry that matches path (one final ';' and one final backslash ignored on both
// sides). 0 found, with [start, end) the entry, its final backslash and its ';';
// 1 empty path; 2 not found.
int find_path_entry(std::string_view list, std::string_view path, std::size_t& start,
                    std::size_t& end);

// Result codes of add_path.
constexpr int add_path_added = 0;
constexpr int add_path_empty = 1;
constexpr int add_path_not_directory = 2;
constexpr int add_path_present = 3;
constexpr int add_path_too_long = 4;
constexpr int add_path_unresolvable = 5;  // a path or piece too long, or not resolvable

// The reason add_path gave `result` for path, in words; list names the list ("the user
// variable Path").
std::string add_path_reason(int result, std::string_view path, const std::string& list);

// A piece of a ';'-separated text that add_path did not add, and why (an add_path_ code).
struct skipped_path {
    std::string path;
    int result;
};

// The reasons of an addition, one a line: each skipped piece's, then the whole text's when
// add_path refused it for a reason of its own.
std::string add_path_reasons(int result, std::string_view path,
                             const std::vector<skipped_path>& skipped, const std::string& list);

// The folder a typed path names, spelt as Windows spells it: '/' is '\'; natively a POSIX
// absolute path is on drive Z: (/tmp/x is Z:\tmp\x); a path rooted without a drive (\tmp\x)
// is on the drive of the current folder. Other paths come back with backslashes alone.
std::string folder_form(std::string_view path);

// Inserts the resolved path at the start of the list, or at its end with append_at_end. A
// relative path (bin, ..\bin) is resolved against the current folder; a final backslash is
// allowed. The path is present when the list holds it as typed or as resolved. A text of several
// ';'-separated paths adds, in order and as one block, each piece that names a directory and is not
// yet present, and lists each other piece in skipped (when given); it gives the first piece's code
// when no piece could be added. The list is unchanged on failure.
int add_path(std::string& list, std::string_view path, bool append_at_end,
             std::vector<skipped_path>* skipped = nullptr);

// Removes every entry that matches the path, as typed or as resolve_path makes it. 0 removed;
// non-zero (1 empty or longer than path_limit, 2 not found), list unchanged, otherwise.
int remove_path(std::string& list, std::string_view path);

// remove_path on each ';'-separated piece. 0 all removed; 1 some piece failed (the pieces
// that were found stay removed).
int remove_paths(std::string& list, std::string_view paths);

// "+regp" and "-regp": edit a REG_SZ value of a registry key path (value_name null or empty:
// the key's default value). 1 the value could not be read; 2 the edit failed or would pass the
// edit buffer, nothing written, or an addition passed over a piece of a ';' list (the other
// pieces written); otherwise the result of the write. An addition to a value that
// does not exist yet makes it, as REG_EXPAND_SZ holding the folder. why (when given) gets the
// reason of a failure.
int add_path_to_value(std::string_view path, const char* key_path, const char* value_name,
                      bool append_at_end, std::string* why = nullptr);
int remove_path_from_value(std::string_view path, const char* key_path, const char* value_name,
                           std::string* why = nullptr);

// --- Persistent variables ------------------------------------------------------------

// The variables of the system (user_scope off) or of the current user. Each operation sets
// `changed` when it writes or deletes a variable in the registry (never clears it), so that
// the caller knows whether running programs must hear of it; `why` (when given) gets the
// reason of a failure in words. Every write and deletion first keeps the variable's value
// as it was (previous_values_key), so that revert_env_variable can put it back.

// Writes VALUE to NAME. A new variable is REG_SZ; an existing one keeps its string type
// (REG_EXPAND_SZ stays REG_EXPAND_SZ). 0 written, else non-zero.
int write_env_variable(const char* value, const char* name, bool user_scope, bool& changed,
                       std::string* why = nullptr);

// Deletes NAME. 0 deleted, else non-zero.
int delete_env_variable(const char* name, bool user_scope, bool& changed,
                        std::string* why = nullptr);

// What a path addition does with a variable that does not exist yet.
enum class when_missing {
    fail,    // "+env": a path is only added to a variable that exists
    create,  // "+path": the variable is made, REG_EXPAND_SZ holding the folder
};

// Adds PATH to the variable NAME ("+path", "+env"). 0 added; 1 the version query failed or
// the variable could not be read (or does not exist, unless missing is create); 2 add_path
// refused, or its list would pass the edit buffer (nothing written), or it passed over a piece
// of a ';' list (the other pieces written); otherwise the write's result. On Windows
// 9x: the result of autoexec_add_path (the registry is not changed).
int env_add_path(std::string_view path, const char* name, bool user_scope, bool append_at_end,
                 bool& changed, when_missing missing = when_missing::fail,
                 std::string* why = nullptr);

// Removes PATH from NAME ("-path", "-env" NAME PATH). 0 removed; 1 version query or read
// failed; 2 remove_paths failed, nothing written; otherwise the write's result. On Windows
// 9x: the result of autoexec_remove_path (the registry is not changed).
int env_remove_path(std::string_view path, const char* name, bool user_scope, bool& changed,
                    std::string* why = nullptr);

// Where the value of a variable before Korvane's last change to it is kept: a value of the
// variable's name under this subkey of HKEY_CURRENT_USER (user variables) or
// HKEY_LOCAL_MACHINE (system variables), of the variable's type, or REG_NONE without data
// when the variable did not exist.
constexpr const char* previous_values_key = "Software\\Korvane\\Previous values";

// Undoes Korvane's last change to NAME: the kept value becomes the variable again (a
// variable that did not exist is deleted) and the value it replaces is kept in its place,
// so that a second revert redoes the change. 0 done; 1 nothing kept for NAME, or the
// registry refused.
int revert_env_variable(const char* name, bool user_scope, bool& changed,
                        std::string* why = nullptr);

// One entry of a path list as "-show" reports it.
struct path_entry {
    enum class state { exists, missing, duplicate, empty };
    std::string text;  // as the list holds it
    state what = state::missing;
    std::size_t first = 0;  // for a duplicate: the number (from 1) of the earlier entry
};

// The entries of the variable NAME in order: a folder that exists, one that does not, one
// that repeats an earlier entry (letter case, the separators and a final backslash aside;
// %NAME% references expanded from the process environment), an empty entry. 0; 1 the
// variable does not exist or holds no text.
int list_path_entries(const char* name, bool user_scope, std::vector<path_entry>& entries,
                      std::string* why = nullptr);

// Whether a registry key path names the persistent environment of the system or of the
// current user, or, with or_above, a key that holds one of them (whose deletion takes it).
bool names_environment_key(const char* key_path, bool or_above = false);

// Tells running programs that the environment changed (never blocks on a hung window).
void broadcast_environment_change();

// --- AUTOEXEC.BAT (Windows 9x) -------------------------------------------------------

// The start-up batch file, always this path.
constexpr const char* autoexec_path = "C:\\AUTOEXEC.BAT";

// Appends a "set" line for PATH (as typed) to AUTOEXEC.BAT. 0 written; 1 PATH or NAME holds
// a line break (no line could match it later); 2 NAME (in the process environment) already
// holds PATH; 3 the file could not be opened or written.
int autoexec_add_path(const char* path, const char* name, bool append_at_end);

// Rewrites AUTOEXEC.BAT without the lines autoexec_add_path writes for NAME and PATH and
// without empty lines. 0 rewritten; 2 no variable Path in the process environment; 3 the
// file could not be opened for reading or writing, or the rewrite failed (the old text is
// then written back); 4 seeking failed; 5 the end position could not be read, or the file
// grew while it was read; 6 no memory for the text.
int autoexec_remove_path(const char* path, const char* name);

}  // namespace korvane
