// "+regp" and "-regp": path edits of a string value named by a registry key path.
#include <optional>
#include <string>
#include <string_view>

#include "korvane/environment/environment.h"
#include "korvane/environment/registry_text.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

template <typename Edit>
int edit_value(const char* key_path, const char* value_name, Edit edit) {
    registry_transaction transaction;
    if (transaction.status() != 0) return 1;
    std::string subkey;
    std::optional<root_key> root = split_key_path(key_path, subkey);
    if (!root) return 1;
    unsigned long type = reg_sz;
    if (read_string_value(edit_buffer, type, *root, subkey.c_str(), value_name) != 0) return 1;
    if (edit(edit_buffer) != 0) return 2;
    // The value keeps its type: a REG_EXPAND_SZ list stays expandable.
    return write_key_string(edit_buffer.c_str(), *root, subkey.c_str(), value_name, type);
}

}  // namespace

int add_path_to_value(std::string_view path, const char* key_path, const char* value_name,
                      bool append_at_end) {
    return edit_value(key_path, value_name,
                      [&](std::string& list) { return add_path(list, path, append_at_end); });
}

int remove_path_from_value(std::string_view path, const char* key_path, const char* value_name) {
    return edit_value(key_path, value_name,
                      [&](std::string& list) { return remove_paths(list, path); });
}

}  // namespace korvane
