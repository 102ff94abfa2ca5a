// What the operations on variables share inside this folder: the key of each scope, the
// names that reasons give, and the keeping of the value before a change.
#pragma once

#include <string>
#include <string_view>

#include "korvane/environment/registry_text.h"
#include "korvane/registry/registry.h"

namespace korvane {

struct scope_key {
    root_key root;
    const char* subkey;
};

// The environment key of the system (user_scope off) or of the current user.
scope_key scope_of(bool user_scope);

// "the system variable NAME" or "the user variable NAME", as reasons name it.
std::string variable_subject(const char* name, bool user_scope);

// Keeps old (the variable NAME before a change) as its previous value, replacing the one
// kept before. 0 kept; 1 the registry refused, with why set.
int keep_previous_value(const char* name, bool user_scope, const string_value& old,
                        std::string* why);

// Drops what is kept for NAME (a change whose previous value cannot be kept).
void forget_previous_value(const char* name, bool user_scope);

// The reason autoexec_add_path or autoexec_remove_path gave `result`.
std::string autoexec_reason(int result, bool adding, std::string_view path, const char* name);

}  // namespace korvane
