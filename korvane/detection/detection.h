// Where the Java runtime, Ghostscript, WinEdt and MiKTeX are installed, read from the
// registry (and for MiKTeX from the file system and findtexmf), and the two adding forms
// that put javaw.exe and Ghostscript into the persistent environment. Nothing is printed.
#pragma once

#include <cstddef>
#include <string>

namespace korvane {

constexpr const char* java_key_path =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment";
constexpr const char* java_home_value = "JavaHome";

// Searched in this order; on equal version names the later product wins.
constexpr const char* ghostscript_key_paths[] = {
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\GNU Ghostscript",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\GPL Ghostscript",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\AFPL Ghostscript",
};
constexpr const char* ghostscript_dll_value = "GS_DLL";
constexpr const char* ghostscript_console = "gswin32c.exe";

constexpr const char* winedt_user_subkey = "Software\\WinEdt";
constexpr const char* winedt_machine_subkey = "SOFTWARE\\WinEdt";
constexpr const char* install_root_value = "Install Root";

// Below HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE.
constexpr const char* miktex_subkey = "SOFTWARE\\MiK\\MiKTeX\\CurrentVersion\\MiKTeX";
constexpr const char* miktex_local_root_value = "Local Root";
constexpr const char* miktex_default_local_root = "C:\\MiKTeXDirect";

// A directory text of the adding forms and of the MiKTeX roots (264-byte buffers).
constexpr std::size_t probe_path_limit = 263;
// A MiKTeX setting read from the registry: at most 261 bytes, its terminator included.
constexpr std::size_t miktex_setting_limit = 261;
// The first line of findtexmf's answer.
constexpr std::size_t findtexmf_line_limit = 259;

// What the MiKTeX probe found.
enum class miktex_kind { none, normal, direct_cd };

// "-javaw": JavaHome under the latest subkey of the Java key. 0 found, 1 not (text empty).
int detect_java(std::string& text);

// "+javaw [ENV]": sets the system variable `variable` to JavaHome\bin\javaw.exe, replacing
// its old value. 0 written; 1 no Java (or a home too long for a path); else the write's
// result. Sets `changed` when the variable is written.
int add_javaw_variable(const char* variable, bool& changed);

// "-gswin32c": the directory of GS_DLL under the greatest version of GNU, GPL and AFPL
// Ghostscript. 0 found; 1 none, or a GS_DLL without a backslash (then left as it is).
int detect_ghostscript(std::string& text);

// "+gswin32c": unless gswin32c.exe is found in the current directory or along the process
// variable Path, adds the Ghostscript directory at the start of the system Path. 0 nothing
// to do or added; 2 no Ghostscript; otherwise env_add_path's result. Sets `changed` when the
// Path is written.
int add_ghostscript_to_path(bool& changed);

// "-WinEdt": the Install Root of WinEdt, the current user's first. 0 found, 1 not.
int detect_winedt(std::string& text);

// One value of the MiKTeX key, the current user's first; false when neither key has it or
// it is longer than miktex_setting_limit.
bool read_miktex_setting(const char* value_name, std::string& text);

// "-miktex": the kind of installation, the TeXMF root and the local root.
miktex_kind detect_miktex(std::string& root, std::string& local_root);

}  // namespace korvane
