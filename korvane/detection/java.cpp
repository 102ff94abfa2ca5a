/*
 * Looks up the Java home in the registry, and for the adding form joins bin\javaw.exe to it and
 * hands the result to write_env_variable.
 */
#include <vector>

#include "korvane/detection/detection.h"
#include "korvane/environment/environment.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {
constexpr const char* javaw_component = "bin\\javaw.exe";
}  // namespace

int detect_java(std::string& text) {
    text.clear();
    std::vector<char> buffer(registry_value_buffer_size, '\0');
    char latest[subkey_name_size] = "";
    if (read_latest_value(buffer.data(), buffer.size(), latest, java_key_path, java_home_value) !=
        0)
        return 1;
    text = buffer.data();
    return 0;
}

int add_javaw_variable(const char* variable, bool& changed) {
    std::string javaw;
    if (detect_java(javaw) != 0 || javaw.size() > probe_path_limit) return 1;
    // A home of 249 characters without a final backslash just fits: a backslash and the 13 of
    // bin\javaw.exe bring it to path_limit, 263.
    if (append_component(javaw, javaw_component) != 0) return 1;
    // Always the system's variable, whatever the scope switch says.
    return write_env_variable(javaw.c_str(), variable, false, changed);
}

}  // namespace korvane
