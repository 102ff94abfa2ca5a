// The value of each variable before Korvane's last change to it, and the undoing of that
// change. The values are kept in a key of Korvane's own beside the environment of the same
// scope (never in the environment key, where each would be a variable of every program).
#include <string>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/environment/variable_support.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// A variable that did not exist is kept as a value without data and without a type.
constexpr unsigned long absent_type = reg_none;

int refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return 1;
}

}  // namespace

int keep_previous_value(const char* name, bool user_scope, const string_value& old,
                        std::string* why) {
    const scope_key k = scope_of(user_scope);
    reg_key key;
    const std::string where = std::string(previous_values_key);
    if (backend_create(k.root, where.c_str(), key_access::all, key) != error_success) {
        return refuse(why, variable_subject(name, user_scope) +
                               ": its value before the change cannot be kept");
    }
    const unsigned long type = old.exists ? old.type : absent_type;
    const std::size_t size = old.exists ? old.text.size() + 1 : 0;
    if (backend_set_value(key, name, type, old.text.c_str(), size) != error_success) {
        return refuse(why, variable_subject(name, user_scope) +
                               ": its value before the change cannot be kept");
    }
    return 0;
}

void forget_previous_value(const char* name, bool user_scope) {
    const scope_key k = scope_of(user_scope);
    reg_key key;
    if (backend_open(k.root, previous_values_key, key_access::all, key) == error_success)
        backend_delete_value(key, name);
}

int revert_env_variable(const char* name, bool user_scope, bool& changed, std::string* why) {
    const scope_key k = scope_of(user_scope);
    const std::string subject = variable_subject(name, user_scope);
    reg_key kept_key;
    std::vector<char> kept(registry_value_buffer_size, '\0');
    std::size_t size = registry_value_limit;
    unsigned long type = reg_none;
    if (backend_open(k.root, previous_values_key, key_access::read, kept_key) != error_success ||
        backend_query_value(kept_key, name, &type, kept.data(), &size) != error_success) {
        return refuse(why, subject + ": Korvane has made no change to undo");
    }
    kept_key.close();
    if (type != absent_type && type != reg_sz && type != reg_expand_sz) {
        return refuse(why, subject + ": the kept value holds no text");
    }
    string_value current;
    if (read_string_state(current, k.root, k.subkey, name, subject, why) != 0) return 1;
    // The value replaced is kept in turn: a second revert redoes the change.
    if (keep_previous_value(name, user_scope, current, why) != 0) return 1;
    int r = 0;
    if (type == absent_type) {
        r = current.exists ? delete_key_value(k.root, k.subkey, name) : 0;
    } else {
        r = write_key_string(kept.data(), k.root, k.subkey, name, type);
    }
    if (r != 0) return refuse(why, subject + ": cannot be written");
    changed = true;
    return 0;
}

}  // namespace korvane
