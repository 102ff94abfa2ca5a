// The command-line walk of Korvane: switches, operation words, result lines, ways out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korvane/detection/detection.h"
#include "korvane/environment/environment.h"
#include "korvane/registry/registry.h"

namespace korvane {

// The operations that the words call, as the walk sees them. The program binds them to the
// environment, registry and detection layers (default_operations); tests bind fakes.
// Every editing operation gives 0 for success, and says why it failed on standard error.
// Texts are the arguments as typed; a null value name stands for the key's default value.
// The operations on variables set `changed` when they write or delete one.
struct operations {
    // The one transaction of the registry around each operation word, begun by the walk
    // before the word's operation and ended after it; 0 for success.
    std::function<long()> begin_transaction;
    std::function<long()> end_transaction;
    // create_missing: a variable that does not exist yet is made ("+path"), else it is a failure.
    std::function<int(const char* path, const char* name, bool user_scope, bool append_at_end,
                      bool create_missing, bool& changed)>
        env_add_path;
    std::function<int(const char* path, const char* name, bool user_scope, bool& changed)>
        env_remove_path;
    std::function<int(const char* value, const char* name, bool user_scope, bool& changed)>
        write_env_variable;
    std::function<int(const char* name, bool user_scope, bool& changed)> delete_env_variable;
    // Undoes Korvane's last change to a variable.
    std::function<int(const char* name, bool user_scope, bool& changed)> revert_env_variable;
    // The entries of a path-like variable with their state.
    std::function<int(const char* name, bool user_scope, std::vector<path_entry>& entries)>
        list_path_entries;
    std::function<int(const char* path, const char* key, const char* value, bool append_at_end)>
        add_path_to_value;
    std::function<int(const char* path, const char* key, const char* value)> remove_path_from_value;
    std::function<int(const char* data, const char* key, const char* value)> write_path_string;
    std::function<int(const char* key, const char* value)> delete_path_value;
    std::function<int(const char* key)> create_path_key;
    std::function<int(const char* key)> delete_path_key;
    std::function<int(const char* file, reg_file_mode mode)> apply_reg_file;
    // Reads give the value text up to its first NUL byte.
    std::function<int(std::string& text, const char* key, const char* value)> read_path_value;
    std::function<int(std::string& text, std::string& subkey, const char* key, const char* value)>
        read_latest_value;
    // Probes: the directory texts, and for MiKTeX the kind.
    std::function<miktex_kind(std::string& root, std::string& local_root)> detect_miktex;
    std::function<int(std::string& text)> detect_winedt;
    std::function<int(std::string& text)> detect_ghostscript;
    std::function<int(bool& changed)> add_ghostscript_to_path;
    std::function<int(std::string& text)> detect_java;
    std::function<int(const char* variable, bool& changed)> add_javaw_variable;
    // Whether a key path names an environment key (or_above: or a key holding one), and
    // whether a registration file names one: their changes are broadcast as a variable's are.
    std::function<bool(const char* key, bool or_above)> names_environment_key;
    std::function<bool(const char* file)> reg_file_names_environment;
    // One line on standard error: why something failed.
    std::function<void(const std::string& reason)> report;
    // The runtime locale (all categories); false when the name is refused.
    std::function<bool(const char* name)> set_locale;
    // Lower-casing in the current locale.
    std::function<std::string(const std::string& text)> lower_case;
    // The broadcast at the end of a run that changed the environment.
    std::function<void()> broadcast_environment_change;
};

// The switches and the result of the latest operation, for one run.
struct dispatch_state {
    bool user_scope = false;
    bool append_at_end = false;
    bool raw_output = false;
    bool force_refresh = false;
    bool no_refresh = false;
    // 0 before the first operation, so that "-refresh" alone reports success.
    int last_result = 0;
    // Set by the operations that write or delete a variable, and by "-refresh": the run ends
    // with the broadcast unless "-norefresh" came last.
    bool environment_changed = false;
    // Some operation of the run failed: the run ends with operation_failure_status.
    bool any_failed = false;
};

// The exit statuses: everything done; a syntax error (nothing after the word it could not
// read was done); some operation failed (the others were done, each with its result line).
constexpr int status_done = 0;
constexpr int status_syntax_error = 1;
constexpr int status_operation_failed = 2;

// Walks args (without the program name), printing on standard output; gives the exit status.
int run_korvane(const std::vector<std::string>& args, const operations& ops);

// The operations of the real program.
operations default_operations();

// The program: run_korvane over argv with default_operations.
int korvane_main(int argc, char** argv);

}  // namespace korvane
