// The persistent environment variables of the system and the current user, and the
// broadcast of a change.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/environment/registry_text.h"
#include "korvane/environment/variable_support.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// False has two meanings, told apart by failure: zero means another Windows family, nonzero means
// that the version query failed. Callers must look at failure before they turn to AUTOEXEC.BAT.
bool is_nt_family(int& failure) {
    os_version version;
    failure = query_os_version(version);
    return failure == 0 && version.platform_id == platform_win32_nt;
}

int no_version(std::string* why) {
    if (why) *why = "the version of the system cannot be read";
    return 1;
}

int edit_variable(const char* name, bool user_scope, bool& changed, when_missing missing,
                  std::string* why, const std::function<int(std::string& list)>& edit) {
    const scope_key k = scope_of(user_scope);
    edit_options options;
    options.create_missing = missing == when_missing::create;
    options.subject = variable_subject(name, user_scope);
    options.missing_reason = "no such variable";
    options.why = why;
    options.before_write = [&](const string_value& old) {
        return keep_previous_value(name, user_scope, old, why);
    };
    const int r = edit_string_value(k.root, k.subkey, name, edit, options);
    if (r == 0) changed = true;
    return r;
}

}  // namespace

int write_env_variable(const char* value, const char* name, bool user_scope, bool& changed,
                       std::string* why) {
    // An existing REG_EXPAND_SZ variable stays one, so that its %NAME% references still
    // expand; anything else is written as REG_SZ.
    const scope_key k = scope_of(user_scope);
    const std::string subject = variable_subject(name, user_scope);
    string_value old;
    const bool readable = read_string_state(old, k.root, k.subkey, name, subject, nullptr) == 0;
    const unsigned long type = readable && old.exists ? old.type : reg_sz;
    // A value that is not text (or cannot be read) has no previous text to keep: what was
    // kept before it is no longer the value before this change.
    if (!readable) forget_previous_value(name, user_scope);
    if (readable && keep_previous_value(name, user_scope, old, why) != 0) return 1;
    const int r = write_key_string(value, k.root, k.subkey, name, type);
    if (r == 0) {
        changed = true;
    } else if (why) {
        *why = subject + ": cannot be written";
    }
    return r;
}

int delete_env_variable(const char* name, bool user_scope, bool& changed, std::string* why) {
    const scope_key k = scope_of(user_scope);
    const std::string subject = variable_subject(name, user_scope);
    string_value old;
    const bool readable = read_string_state(old, k.root, k.subkey, name, subject, nullptr) == 0;
    if (readable && !old.exists) {
        if (why) *why = subject + ": no such variable";
        return 2;
    }
    if (!readable) forget_previous_value(name, user_scope);
    if (readable && keep_previous_value(name, user_scope, old, why) != 0) return 1;
    const int r = delete_key_value(k.root, k.subkey, name);
    if (r == 0) {
        changed = true;
    } else if (why) {
        *why = r == 1 ? subject + ": no such variable" : subject + ": cannot be deleted";
    }
    return r;
}

int env_add_path(std::string_view path, const char* name, bool user_scope, bool append_at_end,
                 bool& changed, when_missing missing, std::string* why) {
    int failure = 0;
    if (!is_nt_family(failure)) {
        if (failure != 0) return no_version(why);
        const int r = autoexec_add_path(without_quotes(path).c_str(), name, append_at_end);
        if (r != 0 && why) *why = autoexec_reason(r, true, path, name);
        return r;
    }
    int refused = 0;
    std::vector<skipped_path> skipped;
    const int r = edit_variable(name, user_scope, changed, missing, why, [&](std::string& list) {
        return refused = add_path(list, path, append_at_end, &skipped);
    });
    if ((refused != 0 || (r == 0 && !skipped.empty())) && why)
        *why = add_path_reasons(refused, path, skipped, variable_subject(name, user_scope));
    // A piece of a list that was passed over fails the word; the others stay added.
    return r == 0 && !skipped.empty() ? 2 : r;
}

int env_remove_path(std::string_view path, const char* name, bool user_scope, bool& changed,
                    std::string* why) {
    int failure = 0;
    if (!is_nt_family(failure)) {
        if (failure != 0) return no_version(why);
        const int r = autoexec_remove_path(without_quotes(path).c_str(), name);
        if (r != 0 && why) *why = autoexec_reason(r, false, path, name);
        return r;
    }
    int refused = 0;
    const int r =
        edit_variable(name, user_scope, changed, when_missing::fail, why,
                      [&](std::string& list) { return refused = remove_paths(list, path); });
    if (refused != 0 && why)
        *why = variable_subject(name, user_scope) + ": does not hold " + std::string(path);
    return r;
}

void broadcast_environment_change() {
    broadcast_setting_change("Environment");
}

}  // namespace korvane
