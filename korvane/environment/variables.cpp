// The persistent environment variables of the system and the current user, and the
// broadcast of a change.
#include <string>
#include <string_view>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/environment/registry_text.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

// Raised by a successful write or deletion in this file and read by broadcast_environment_change.
// Nothing here lowers it again.
bool environment_changed = false;

namespace {

struct scope_key {
    root_key root;
    const char* subkey;
};

scope_key scope_of(bool user_scope) {
    if (user_scope) return {root_key::current_user, user_environment_key};
    return {root_key::local_machine, system_environment_key};
}

int write_typed(const char* value, const char* name, bool user_scope, unsigned long type) {
    scope_key k = scope_of(user_scope);
    int r = write_key_string(value, k.root, k.subkey, name, type);
    if (r == 0) environment_changed = true;
    return r;
}

// False has two meanings, told apart by failure: zero means another Windows family, nonzero means
// that the version query failed. Callers must look at failure before they turn to AUTOEXEC.BAT.
bool is_nt_family(int& failure) {
    os_version version;
    failure = query_os_version(version);
    return failure == 0 && version.platform_id == platform_win32_nt;
}

// Gives 1 when the transaction or the read fails, which includes a missing variable, and 2 when
// the edit refuses. Otherwise the result is that of the write. The transaction is opened first so
// that it spans both the read and the write.
template <typename Edit>
int edit_variable(const char* name, bool user_scope, Edit edit) {
    registry_transaction transaction;
    if (transaction.status() != 0) return 1;
    scope_key k = scope_of(user_scope);
    unsigned long type = reg_sz;
    if (read_string_value(edit_buffer, type, k.root, k.subkey, name) != 0) return 1;
    if (edit(edit_buffer) != 0) return 2;
    return write_typed(edit_buffer.c_str(), name, user_scope, type);
}

}  // namespace

// The output is emptied first, so a failed read leaves no old text behind.
int read_env_variable(std::string& value, const char* name, bool user_scope) {
    value.clear();
    scope_key k = scope_of(user_scope);
    std::vector<char> buffer(registry_value_buffer_size);
    int r = read_key_value(buffer.data(), buffer.size(), k.root, k.subkey, name);
    if (r == 0) value.assign(buffer.data());
    return r;
}

int write_env_variable(const char* value, const char* name, bool user_scope) {
    registry_transaction transaction;
    if (transaction.status() != 0) return 1;
    // An existing REG_EXPAND_SZ variable stays one, so that its %NAME% references still
    // expand; anything else is written as REG_SZ.
    scope_key k = scope_of(user_scope);
    std::string old;
    unsigned long type = reg_sz;
    // A failed read is no error here, since the variable may be new. The type has to be set again
    // because read_string_value changes it to reg_none before it reads.
    if (read_string_value(old, type, k.root, k.subkey, name) != 0) type = reg_sz;
    return write_typed(value, name, user_scope, type);
}

// The flag rises only on success, so deleting a variable that does not exist announces nothing.
int delete_env_variable(const char* name, bool user_scope) {
    registry_transaction transaction;
    if (transaction.status() != 0) return 1;
    scope_key k = scope_of(user_scope);
    int r = delete_key_value(k.root, k.subkey, name);
    if (r == 0) environment_changed = true;
    return r;
}

int env_add_path(std::string_view path, const char* name, bool user_scope, bool append_at_end) {
    int failure = 0;
    if (!is_nt_family(failure)) {
        if (failure != 0) return 1;
        // Quotes are taken out only on this route; the registry route hands path to add_path as it
        // came.
        return autoexec_add_path(without_quotes(path).c_str(), name, append_at_end);
    }
    return edit_variable(name, user_scope,
                         [&](std::string& list) { return add_path(list, path, append_at_end); });
}

int env_remove_path(std::string_view path, const char* name, bool user_scope) {
    int failure = 0;
    if (!is_nt_family(failure)) {
        if (failure != 0) return 1;
        return autoexec_remove_path(without_quotes(path).c_str(), name);
    }
    return edit_variable(name, user_scope,
                         [&](std::string& list) { return remove_paths(list, path); });
}

void broadcast_environment_change() {
    // The flag stays set after the broadcast, so a second call would send it again.
    if (environment_changed) broadcast_setting_change("Environment");
}

}  // namespace korvane
