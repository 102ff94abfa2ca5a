// Path lists, the persistent environment variables of the system and the current user,
// the change broadcast, and AUTOEXEC.BAT on Windows 9x.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// Inserts the resolved path at the start of the list, or at its end with append_at_end. A
// relative path (bin, ..\bin) is resolved against the current folder; a final backslash is
// allowed. The path is present when the list holds it as typed or as resolved. A text of several
// ';'-separated paths adds, in order and as one block, each piece that names a directory and is not
// yet present; it fails only when no piece could be added (then with the first piece's code). The
// list is unchanged on failure.
int add_path(std::string& list, std::string_view path, bool append_at_end);

// Removes every entry that matches the path, as typed or as resolve_path makes it. 0 removed;
// non-zero (1 empty or longer than path_limit, 2 not found), list unchanged, otherwise.
int remove_path(std::string& list, std::string_view path);

// remove_path on each ';'-separated piece. 0 all removed; 1 some piece failed (the pieces
// that were found stay removed).
int remove_paths(std::string& list, std::string_view paths);

// "+regp" and "-regp": edit a REG_SZ value of a registry key path (value_name null or empty:
// the key's default value). 1 the value could not be read; 2 the edit failed or would pass the
// edit buffer, nothing written; otherwise the result of the write.
int add_path_to_value(std::string_view path, const char* key_path, const char* value_name,
                      bool append_at_end);
int remove_path_from_value(std::string_view path, const char* key_path, const char* value_name);

// --- Persistent variables ------------------------------------------------------------

// The variables of the system (user_scope off) or of the current user. Each operation sets
// `changed` when it writes or deletes a variable in the registry (never clears it), so that
// the caller knows whether running programs must hear of it.

// Writes VALUE to NAME. A new variable is REG_SZ; an existing one keeps its string type
// (REG_EXPAND_SZ stays REG_EXPAND_SZ). 0 written, else non-zero.
int write_env_variable(const char* value, const char* name, bool user_scope, bool& changed);

// Deletes NAME. 0 deleted, else non-zero.
int delete_env_variable(const char* name, bool user_scope, bool& changed);

// Adds PATH to the variable NAME ("+path", "+env"). 0 added; 1 the version query failed or
// the variable could not be read; 2 add_path refused, or its list would pass the edit buffer;
// otherwise the write's result. On Windows 9x: the result of autoexec_add_path (the registry
// is not changed).
int env_add_path(std::string_view path, const char* name, bool user_scope, bool append_at_end,
                 bool& changed);

// Removes PATH from NAME ("-path", "-env" NAME PATH). 0 removed; 1 version query or read
// failed; 2 remove_paths failed, nothing written; otherwise the write's result. On Windows
// 9x: the result of autoexec_remove_path (the registry is not changed).
int env_remove_path(std::string_view path, const char* name, bool user_scope, bool& changed);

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
