// "+regp" and "-regp": path edits of a string value named by a registry key path.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "korvane/environment/environment.h"
#include "korvane/environment/registry_text.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

int edit_value(const char* key_path, const char* value_name,
               const std::function<int(std::string& text)>& edit) {
    std::string subkey;
    std::optional<root_key> root = split_key_path(key_path, subkey);
    if (!root) return 1;
    return edit_string_value(*root, subkey.c_str(), value_name, edit);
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
