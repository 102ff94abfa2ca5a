/*
 * Builds the table of operations through which the dispatcher reaches the registry, environment
 * and detection code. Most entries are thin adapters: they call the real function, send the reason
 * for a failure to report_reason, and hand the result code back unchanged, because the dispatcher
 * chooses its result line and exit status from that code. The entries begin no transaction
 * themselves; the dispatcher calls the begin and end entries around them. Changes to the
 * environment are passed back through the changed flag, and the dispatcher decides on the
 * broadcast.
 */
#include <cstring>
#include <string>
#include <vector>

#include "korvane/detection/detection.h"
#include "korvane/environment/environment.h"
#include "korvane/frontend/dispatcher.h"
#include "korvane/frontend/reasons.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// The dispatcher's value buffer: any value read, and the NUL after it.
constexpr std::size_t value_buffer_size = 32768;
// Stops the build if the registry's own buffer size ever grows past this one, as a value that can
// be read there might then not fit here.
static_assert(value_buffer_size >= registry_value_buffer_size);

// On failure the reason is reported and text stays as the caller left it.
int read_value_text(std::string& text, const char* key, const char* value) {
    std::vector<char> buffer(value_buffer_size, '\0');
    int result = read_path_value(buffer.data(), buffer.size(), key, value);
    if (result == 0)
        text = buffer.data();  // up to the first NUL
    else
        report_reason(read_value_reason(result, key, value));
    return result;
}

int read_latest_text(std::string& text, std::string& subkey, const char* key, const char* value) {
    std::vector<char> buffer(value_buffer_size, '\0');
    // Starts as an empty string because the reason for a failure takes it too, and the search may
    // fail before a subkey is found.
    char latest[subkey_name_size] = "";
    int result = read_latest_value(buffer.data(), buffer.size(), latest, key, value);
    if (result == 0) {
        text = buffer.data();
        subkey = latest;
    } else {
        report_reason(read_latest_reason(result, key, latest, value));
    }
    return result;
}

// The result, with its reason on standard error when it is a failure.
int reported(int result, const std::string& why) {
    // The callers pass the operation's result and the string it fills in one call. That works
    // because why is a reference, read here after both arguments are evaluated; taken by value, it
    // could be copied before the operation has filled it.
    if (result != 0) report_reason(why.empty() ? "the operation failed" : why);
    return result;
}

// The dispatcher asks this after the file has been applied, so the file is read a second time. One
// that cannot be read now counts as naming no environment key, and no broadcast follows from it.
bool reg_file_names_environment(const char* file) {
    std::vector<std::string> keys;
    if (reg_file_keys(file, keys) != 0) return false;
    for (const std::string& key : keys) {
        // Keys above an environment key count as well, because a file can remove a whole branch. A
        // file that merely sets a value in such a key also gets a broadcast, which costs little.
        if (names_environment_key(key.c_str(), true)) return true;
    }
    return false;
}

}  // namespace

operations default_operations() {
    operations ops;
    ops.begin_transaction = backend_begin_transaction;
    ops.end_transaction = backend_end_transaction;
    ops.env_add_path = [](const char* path, const char* name, bool user, bool at_end, bool create,
                          bool& changed) {
        std::string why;
        // The dispatcher passes create as true for its path word and false for its env word, so
        // the first may make a missing variable and the second fails on it.
        const when_missing missing = create ? when_missing::create : when_missing::fail;
        return reported(env_add_path(path, name, user, at_end, changed, missing, &why), why);
    };
    ops.env_remove_path = [](const char* path, const char* name, bool user, bool& changed) {
        std::string why;
        return reported(env_remove_path(path, name, user, changed, &why), why);
    };
    ops.write_env_variable = [](const char* value, const char* name, bool user, bool& changed) {
        std::string why;
        return reported(write_env_variable(value, name, user, changed, &why), why);
    };
    ops.delete_env_variable = [](const char* name, bool user, bool& changed) {
        std::string why;
        return reported(delete_env_variable(name, user, changed, &why), why);
    };
    ops.revert_env_variable = [](const char* name, bool user, bool& changed) {
        std::string why;
        return reported(revert_env_variable(name, user, changed, &why), why);
    };
    ops.list_path_entries = [](const char* name, bool user, std::vector<path_entry>& entries) {
        std::string why;
        return reported(list_path_entries(name, user, entries, &why), why);
    };
    ops.add_path_to_value = [](const char* path, const char* key, const char* value, bool at_end) {
        std::string why;
        return reported(add_path_to_value(path, key, value, at_end, &why), why);
    };
    ops.remove_path_from_value = [](const char* path, const char* key, const char* value) {
        std::string why;
        return reported(remove_path_from_value(path, key, value, &why), why);
    };
    // The registry functions from here on return a code and no text, so the reason is worked out
    // from the code and the names, and only after a failure.
    ops.write_path_string = [](const char* data, const char* key, const char* value) {
        const int r = write_path_string(data, key, value);
        return r == 0 ? r : reported(r, write_value_reason(r, key, value));
    };
    ops.delete_path_value = [](const char* key, const char* value) {
        const int r = delete_path_value(key, value);
        return r == 0 ? r : reported(r, delete_value_reason(r, key, value));
    };
    ops.create_path_key = [](const char* key) {
        const int r = create_path_key(key);
        return r == 0 ? r : reported(r, create_key_reason(key));
    };
    ops.delete_path_key = [](const char* key) {
        const int r = delete_path_key(key);
        return r == 0 ? r : reported(r, delete_key_reason(key));
    };
    ops.apply_reg_file = [](const char* file, reg_file_mode mode) {
        reg_file_problem problem;
        const int r = apply_reg_file(file, mode, &problem);
        if (r == 0) return r;
        // Without a reason from the parser or the import, a general one is made from the file
        // name.
        if (problem.reason.empty()) return reported(r, reg_file_reason(file));
        // The line that kept the file from being applied, and why.
        std::string why = file;
        if (problem.line > 0) why += ", line " + std::to_string(problem.line);
        return reported(r, why + ": " + problem.reason);
    };
    ops.read_path_value = read_value_text;
    ops.read_latest_value = read_latest_text;
    // The detection functions go in unwrapped: finding nothing is an ordinary answer, which the
    // dispatcher prints on standard output, and not a failure with a reason.
    ops.detect_miktex = detect_miktex;
    ops.detect_winedt = detect_winedt;
    ops.detect_ghostscript = detect_ghostscript;
    ops.add_ghostscript_to_path = [](bool& changed) {
        const int r = add_ghostscript_to_path(changed);
        if (r == 0) return r;
        // Code 2 is the case of no installation; other failures get the text about the variable.
        return reported(r, r == 2 ? "no Ghostscript installation is detected"
                                  : "Ghostscript cannot be added to the system variable Path");
    };
    ops.detect_java = detect_java;
    ops.add_javaw_variable = [](const char* variable, bool& changed) {
        const int r = add_javaw_variable(variable, changed);
        if (r == 0) return r;
        std::string home;
        // The result code does not tell the causes apart, so the detection is run again, on
        // failure only, to choose the text: no runtime first, then a folder that is too long, and
        // otherwise the write itself.
        if (detect_java(home) != 0) return reported(r, "no Java runtime is detected");
        // The suffix adds 14 characters, so a folder is reported as too long once it has more than
        // probe_path_limit - 14 of them.
        if (home.size() + std::strlen("\\bin\\javaw.exe") > probe_path_limit)
            return reported(r, home + ": the Java runtime's folder is too long for a path");
        return reported(
            r, std::string("javaw.exe cannot be written to the system variable ") + variable);
    };
    ops.names_environment_key = [](const char* key, bool or_above) {
        return names_environment_key(key, or_above);
    };
    ops.reg_file_names_environment = reg_file_names_environment;
    ops.report = report_reason;
    // Turns the code, where 0 is success, into true for a locale that was accepted.
    ops.set_locale = [](const char* name) { return set_locale(name) == 0; };
    ops.lower_case = [](const std::string& text) { return to_lower_copy(text.c_str()); };
    // Called by the dispatcher at most once, after the last word, so a run with several changes
    // sends one notice.
    ops.broadcast_environment_change = broadcast_environment_change;
    return ops;
}

}  // namespace korvane
