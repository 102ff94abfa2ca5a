/*
 * Turns a failed registry operation into one sentence that names the key or value and the cause.
 * The functions work after the fact: they go by the result code, look at the registry again
 * through look_up, or measure the names, and end in a general "cannot be ..." when no closer cause
 * shows. The first test that matches gives the text, so the order of the tests matters. A second
 * look shows the registry as it is now, which may differ from what the failed operation met.
 */
#include "korvane/frontend/reasons.h"

#include <cstdio>
#include <string>

#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// A null and an empty value name both mean the key's default value, so the user never sees a blank
// name.
std::string value_subject(const char* key_path, const char* value_name) {
    if (!value_name || !*value_name) return std::string(key_path) + ", default value";
    return std::string(key_path) + ", value " + value_name;
}

enum class found { not_key_path, no_key, no_value, too_long, present };

// What the registry holds of a key path and a value (null: the key alone).
found look_up(const char* key_path, const char* value_name, bool value_too) {
    // The subkey text is not used here; the split serves as the test of the path's form.
    std::string subkey;
    if (!split_key_path(key_path, subkey)) return found::not_key_path;
    reg_key key = open_path_key(key_path, true);
    if (!key) return found::no_key;
    if (!value_too) return found::present;
    std::size_t size = 0;
    unsigned long type = reg_none;
    // No data buffer is passed, so the query yields the value's size without reading it. Errors
    // other than error_file_not_found end as present or too_long, so present does not promise that
    // the value can be read.
    const long rc = backend_query_value(key, value_name, &type, nullptr, &size);
    if (rc == error_file_not_found) return found::no_value;
    if (size > registry_value_limit) return found::too_long;
    return found::present;
}

// The registry's limits on names, in characters.
constexpr std::size_t key_name_limit = 255;
constexpr std::size_t value_name_limit = 16383;

// Counts the characters since the last backslash: a name of 255 passes, the 256th in a row returns
// true. A path that does not split gives false, so callers have to report that case themselves.
bool has_long_key_name(const char* key_path) {
    std::string subkey;
    if (!split_key_path(key_path, subkey)) return false;
    std::size_t run = 0;
    for (char c : subkey) {
        run = c == '\\' ? 0 : run + 1;
        if (run > key_name_limit) return true;
    }
    return false;
}

std::string not_key_path(const char* key_path) {
    return std::string(key_path) +
           ": not a registry key path (a root such as HKEY_CURRENT_USER, a backslash, the subkey)";
}

}  // namespace

void report_reason(const std::string& reason) {
    std::fputs(console_text(reason + "\n").c_str(), stderr);  // the console's code page
}

std::string write_value_reason(int result, const char* key_path, const char* value_name) {
    if (result == reg_result_not_key_path) return not_key_path(key_path);
    // Judged from the names alone, without opening the key.
    if (has_long_key_name(key_path))
        return std::string(key_path) + ": a key name is longer than 255 characters";
    // The null test must come first, because a std::string cannot be built from a null pointer.
    if (value_name && std::string(value_name).size() > value_name_limit)
        return std::string(key_path) + ": a value name is longer than 16383 characters";
    return value_subject(key_path, value_name) + ": cannot be written";
}

std::string delete_value_reason(int result, const char* key_path, const char* value_name) {
    switch (look_up(key_path, value_name, true)) {
        case found::not_key_path:
            return not_key_path(key_path);
        case found::no_key:
            return std::string(key_path) + ": no such key";
        case found::no_value:
            return value_subject(key_path, value_name) + ": no such value";
        // A value that is present or too long lands here, and only now does the result code choose
        // the wording.
        default:
            return value_subject(key_path, value_name) + (result == reg_result_key_failed
                                                              ? ": the key cannot be opened"
                                                              : ": cannot be deleted");
    }
}

std::string create_key_reason(const char* key_path) {
    // A missing key is the normal state before a creation, so no_key is ignored here.
    if (look_up(key_path, nullptr, false) == found::not_key_path) return not_key_path(key_path);
    if (has_long_key_name(key_path))
        return std::string(key_path) + ": a key name is longer than 255 characters";
    return std::string(key_path) + ": cannot be created";
}

std::string delete_key_reason(const char* key_path) {
    std::string subkey;
    if (!split_key_path(key_path, subkey)) return not_key_path(key_path);
    // True for an empty subkey and for one made of backslashes alone: both name the root itself.
    // Tested before the lookup, which would report an existing root as present and lose this
    // reason.
    if (subkey.find_first_not_of('\\') == std::string::npos)
        return std::string(key_path) + ": a root key is never deleted";
    if (look_up(key_path, nullptr, false) == found::no_key)
        return std::string(key_path) + ": no such key";
    return std::string(key_path) + ": cannot be deleted";
}

std::string read_value_reason(int result, const char* key_path, const char* value_name) {
    if (result == reg_result_not_key_path) return not_key_path(key_path);
    switch (look_up(key_path, value_name, true)) {
        case found::no_key:
            return std::string(key_path) + ": no such key";
        case found::no_value:
            return value_subject(key_path, value_name) + ": no such value";
        case found::too_long:
            return value_subject(key_path, value_name) + ": longer than " +
                   std::to_string(registry_value_limit) + " bytes";
        default:
            return value_subject(key_path, value_name) + ": cannot be read";
    }
}

std::string read_latest_reason(int result, const char* key_path, const std::string& subkey,
                               const char* value_name) {
    const std::string latest = std::string(key_path) + "\\" + subkey;
    switch (result) {
        case reg_result_latest_no_key:
            return look_up(key_path, nullptr, false) == found::not_key_path
                       ? not_key_path(key_path)
                       : std::string(key_path) + ": no such key";
        case reg_result_no_subkey:
            return std::string(key_path) + ": has no subkey";
        case reg_result_value_failed:
            return latest + ": cannot be opened";
        // The key and subkey were found, so the value is at fault. The code passed on is a fixed
        // one, not this function's result, and the lookup then runs on the joined path, such as
        // HKEY_LOCAL_MACHINE\SOFTWARE\AFPL Ghostscript\8.50.
        default:
            return read_value_reason(reg_result_value_failed, latest.c_str(), value_name);
    }
}

std::string reg_file_reason(const char* file_name) {
    unsigned attributes = 0;
    // The folder test precedes the opening because on POSIX fopen can open a directory for
    // reading. The attributes count only when find_entry returns 0.
    if (find_entry(file_name, attributes) == 0 && (attributes & attribute_directory) != 0)
        return std::string(file_name) + ": a folder, not a file";
    file_ptr file(open_file(file_name, "rb"));
    if (!file) return std::string(file_name) + ": cannot open the file";
    // Reached by elimination: the file exists and opens, so the fault is put down to its content.
    return std::string(file_name) + ": a line of the file cannot be read whole";
}

}  // namespace korvane
