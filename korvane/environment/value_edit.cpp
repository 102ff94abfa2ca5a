// "+regp" and "-regp": path edits of a string value named by a registry key path.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/environment/registry_text.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

std::string value_subject(const char* key_path, const char* value_name) {
    if (!value_name || !*value_name) return std::string(key_path) + ", default value";
    return std::string(key_path) + ", value " + value_name;
}

int edit_value(const char* key_path, const char* value_name, bool create_missing, std::string* why,
               const std::function<int(std::string& text)>& edit) {
    std::string subkey;
    std::optional<root_key> root = split_key_path(key_path, subkey);
    if (!root) {
        if (why) *why = std::string(key_path) + ": not a registry key path";
        return 1;
    }
    edit_options options;
    options.create_missing = create_missing;
    options.subject = value_subject(key_path, value_name);
    options.why = why;
    return edit_string_value(*root, subkey.c_str(), value_name, edit, options);
}

}  // namespace

int add_path_to_value(std::string_view path, const char* key_path, const char* value_name,
                      bool append_at_end, std::string* why) {
    int refused = 0;
    std::vector<skipped_path> skipped;
    const int r = edit_value(key_path, value_name, true, why, [&](std::string& list) {
        return refused = add_path(list, path, append_at_end, &skipped);
    });
    if ((refused != 0 || (r == 0 && !skipped.empty())) && why)
        *why = add_path_reasons(refused, path, skipped, value_subject(key_path, value_name));
    // A piece of a list that was passed over fails the word; the others stay added.
    return r == 0 && !skipped.empty() ? 2 : r;
}

int remove_path_from_value(std::string_view path, const char* key_path, const char* value_name,
                           std::string* why) {
    int refused = 0;
    const int r = edit_value(key_path, value_name, false, why,
                             [&](std::string& list) { return refused = remove_paths(list, path); });
    if (refused != 0 && why) {
        *why = value_subject(key_path, value_name) + ": does not hold " + std::string(path);
    }
    return r;
}

}  // namespace korvane
