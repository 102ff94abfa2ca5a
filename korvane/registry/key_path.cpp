#include <cstring>

#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// The root is told by its full name, in any letter case: a text that merely has the length
// of a root name would otherwise act on a real hive.
struct root_by_name {
    const char* name;
    root_key root;
};

constexpr root_by_name root_table[] = {
    {"HKEY_CLASSES_ROOT", root_key::classes_root},
    {"HKEY_CURRENT_USER", root_key::current_user},
    {"HKEY_LOCAL_MACHINE", root_key::local_machine},
    {"HKEY_USERS", root_key::users},
    {"HKEY_PERFORMANCE_DATA", root_key::performance_data},
    {"HKEY_CURRENT_CONFIG", root_key::current_config},
    {"HKEY_DYN_DATA", root_key::dyn_data},
};

bool same_ascii_no_case(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::optional<root_key> split_key_path(const char* key_path, std::string& subkey) {
    if (!key_path) return std::nullopt;
    const char* backslash = std::strchr(key_path, '\\');
    if (!backslash) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(backslash - key_path);
    std::optional<root_key> root;
    for (const auto& entry : root_table) {
        if (std::strlen(entry.name) == length && same_ascii_no_case(key_path, entry.name, length))
            root = entry.root;
    }
    if (!root) return std::nullopt;
    const char* rest = backslash + 1;
    if (std::strlen(rest) > subkey_path_limit) return std::nullopt;
    subkey.assign(rest);
    return root;
}

}  // namespace korvane
