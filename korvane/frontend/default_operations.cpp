#include <vector>

#include "korvane/detection/detection.h"
#include "korvane/environment/environment.h"
#include "korvane/frontend/dispatcher.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// The dispatcher's value buffer: any value read, and the NUL after it.
constexpr std::size_t value_buffer_size = 32768;
static_assert(value_buffer_size >= registry_value_buffer_size);

int read_value_text(std::string& text, const char* key, const char* value) {
    std::vector<char> buffer(value_buffer_size, '\0');
    int result = read_path_value(buffer.data(), buffer.size(), key, value);
    if (result == 0) text = buffer.data();  // up to the first NUL
    return result;
}

int read_latest_text(std::string& text, std::string& subkey, const char* key, const char* value) {
    std::vector<char> buffer(value_buffer_size, '\0');
    char latest[subkey_name_size] = "";
    int result = read_latest_value(buffer.data(), buffer.size(), latest, key, value);
    if (result == 0) {
        text = buffer.data();
        subkey = latest;
    }
    return result;
}

}  // namespace

operations default_operations() {
    operations ops;
    ops.begin_transaction = backend_begin_transaction;
    ops.end_transaction = backend_end_transaction;
    ops.env_add_path = env_add_path;
    ops.env_remove_path = env_remove_path;
    ops.write_env_variable = write_env_variable;
    ops.delete_env_variable = delete_env_variable;
    ops.add_path_to_value = add_path_to_value;
    ops.remove_path_from_value = remove_path_from_value;
    ops.write_path_string = write_path_string;
    ops.delete_path_value = delete_path_value;
    ops.create_path_key = create_path_key;
    ops.delete_path_key = [](const char* key) { return delete_path_key(key); };
    ops.apply_reg_file = apply_reg_file;
    ops.read_path_value = read_value_text;
    ops.read_latest_value = read_latest_text;
    ops.detect_miktex = detect_miktex;
    ops.detect_winedt = detect_winedt;
    ops.detect_ghostscript = detect_ghostscript;
    ops.add_ghostscript_to_path = add_ghostscript_to_path;
    ops.detect_java = detect_java;
    ops.add_javaw_variable = add_javaw_variable;
    ops.set_locale = [](const char* name) { return set_locale(name) == 0; };
    ops.lower_case = [](const std::string& text) { return to_lower_copy(text.c_str()); };
    ops.broadcast_environment_change = broadcast_environment_change;
    return ops;
}

}  // namespace korvane
