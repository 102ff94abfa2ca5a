// The persistent environment variables of the system and the current user, and the
// broadcast of a change.
#include <functional>
#include <string>
#include <string_view>

#include "korvane/environment/environment.h"
#include "korvane/environment/registry_text.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

struct scope_key {
    root_key root;
    const char* subkey;
};

scope_key scope_of(bool user_scope) {
    if (user_scope) return {root_key::current_user, user_environment_key};
    return {root_key::local_machine, system_environment_key};
}

bool is_nt_family(int& failure) {
    os_version version;
    failure = query_os_version(version);
    return failure == 0 && version.platform_id == platform_win32_nt;
}

int edit_variable(const char* name, bool user_scope, bool& changed,
                  const std::function<int(std::string& list)>& edit) {
    scope_key k = scope_of(user_scope);
    int r = edit_string_value(k.root, k.subkey, name, edit);
    if (r == 0) changed = true;
    return r;
}

}  // namespace

int write_env_variable(const char* value, const char* name, bool user_scope, bool& changed) {
    // An existing REG_EXPAND_SZ variable stays one, so that its %NAME% references still
    // expand; anything else is written as REG_SZ.
    scope_key k = scope_of(user_scope);
    std::string old;
    unsigned long type = reg_sz;
    if (read_string_value(old, type, k.root, k.subkey, name) != 0) type = reg_sz;
    int r = write_key_string(value, k.root, k.subkey, name, type);
    if (r == 0) changed = true;
    return r;
}

int delete_env_variable(const char* name, bool user_scope, bool& changed) {
    scope_key k = scope_of(user_scope);
    int r = delete_key_value(k.root, k.subkey, name);
    if (r == 0) changed = true;
    return r;
}

int env_add_path(std::string_view path, const char* name, bool user_scope, bool append_at_end,
                 bool& changed) {
    int failure = 0;
    if (!is_nt_family(failure)) {
        if (failure != 0) return 1;
        return autoexec_add_path(without_quotes(path).c_str(), name, append_at_end);
    }
    return edit_variable(name, user_scope, changed,
                         [&](std::string& list) { return add_path(list, path, append_at_end); });
}

int env_remove_path(std::string_view path, const char* name, bool user_scope, bool& changed) {
    int failure = 0;
    if (!is_nt_family(failure)) {
        if (failure != 0) return 1;
        return autoexec_remove_path(without_quotes(path).c_str(), name);
    }
    return edit_variable(name, user_scope, changed,
                         [&](std::string& list) { return remove_paths(list, path); });
}

void broadcast_environment_change() {
    broadcast_setting_change("Environment");
}

}  // namespace korvane
