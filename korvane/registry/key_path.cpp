#include <cstring>

#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// The root is told by the length of its name alone; for 17 the last letter decides.
struct root_by_length {
    std::size_t length;
    root_key root;
};

constexpr root_by_length root_table[] = {
    {10, root_key::users},         {13, root_key::dyn_data},       {17, root_key::current_user},
    {18, root_key::local_machine}, {19, root_key::current_config}, {21, root_key::performance_data},
};

}  // namespace

std::optional<root_key> split_key_path(const char* key_path, std::string& subkey) {
    if (!key_path) return std::nullopt;
    const char* backslash = std::strchr(key_path, '\\');
    if (!backslash) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(backslash - key_path);
    std::optional<root_key> root;
    for (const auto& entry : root_table) {
        if (entry.length == length) root = entry.root;
    }
    if (!root) return std::nullopt;
    if (length == 17 && backslash[-1] == 'T') root = root_key::classes_root;
    const char* rest = backslash + 1;
    if (std::strlen(rest) > subkey_path_limit) return std::nullopt;
    subkey.assign(rest);
    return root;
}

}  // namespace korvane
