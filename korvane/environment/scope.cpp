// The keys of the persistent environment, and which key paths name them.
#include <string>

#include "korvane/environment/environment.h"
#include "korvane/environment/variable_support.h"
#include "korvane/platform/system.h"

namespace korvane {

scope_key scope_of(bool user_scope) {
    if (user_scope) return {root_key::current_user, user_environment_key};
    return {root_key::local_machine, system_environment_key};
}

std::string variable_subject(const char* name, bool user_scope) {
    return std::string(user_scope ? "the user variable " : "the system variable ") + name;
}

namespace {

// The subkey path as the registry resolves it: letter case aside, no final backslash.
std::string key_form(std::string text) {
    while (!text.empty() && text.back() == '\\') text.pop_back();
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool holds(const std::string& above, const std::string& key) {
    if (above.empty()) return true;
    return key.size() > above.size() && key.compare(0, above.size(), above) == 0 &&
           key[above.size()] == '\\';
}

}  // namespace

bool names_environment_key(const char* key_path, bool or_above) {
    std::string subkey;
    const auto root = split_key_path(key_path, subkey);
    if (!root) return false;
    const std::string given = key_form(subkey);
    for (bool user : {false, true}) {
        const scope_key k = scope_of(user);
        if (*root != k.root) continue;
        const std::string environment = key_form(k.subkey);
        if (given == environment || (or_above && holds(given, environment))) return true;
    }
    return false;
}

std::string autoexec_reason(int result, bool adding, std::string_view path, const char* name) {
    const std::string folder(path);
    if (adding && result == 1) return folder + ": a folder name holds no line break";
    if (adding && result == 2) return std::string(name) + ": already holds " + folder;
    if (!adding && result == 2) return std::string(name) + ": not set in this environment";
    return std::string(autoexec_path) + ": cannot be read or written";
}

}  // namespace korvane
