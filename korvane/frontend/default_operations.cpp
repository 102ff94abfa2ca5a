#include <cstdio>
#include <string>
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

// Each operation word runs as one transaction of the embedded registry, so that its
// read-edit-write cannot interleave with another process's. A transaction that cannot be
// begun (the store stays locked) or kept (a full disk) fails the word.
template <typename F>
int in_transaction(F&& operation) {
    registry_transaction transaction;
    if (transaction.status() != 0) return reg_result_key_failed;
    const int result = operation();
    if (transaction.commit() != 0 && result == 0) return reg_result_key_failed;
    return result;
}

}  // namespace

operations default_operations() {
    operations ops;
    ops.env_add_path = [](const char* path, const char* name, bool user, bool at_end) {
        return in_transaction([&] { return env_add_path(path, name, user, at_end); });
    };
    ops.env_remove_path = [](const char* path, const char* name, bool user) {
        return in_transaction([&] { return env_remove_path(path, name, user); });
    };
    ops.write_env_variable = [](const char* value, const char* name, bool user) {
        return in_transaction([&] { return write_env_variable(value, name, user); });
    };
    ops.delete_env_variable = [](const char* name, bool user) {
        return in_transaction([&] { return delete_env_variable(name, user); });
    };
    ops.add_path_to_value = [](const char* path, const char* key, const char* value, bool end) {
        return in_transaction([&] { return add_path_to_value(path, key, value, end); });
    };
    ops.remove_path_from_value = [](const char* path, const char* key, const char* value) {
        return in_transaction([&] { return remove_path_from_value(path, key, value); });
    };
    ops.write_path_string = [](const char* data, const char* key, const char* value) {
        return in_transaction([&] { return write_path_string(data, key, value); });
    };
    ops.delete_path_value = [](const char* key, const char* value) {
        return in_transaction([&] { return delete_path_value(key, value); });
    };
    ops.create_path_key = [](const char* key) {
        return in_transaction([&] { return create_path_key(key); });
    };
    ops.delete_path_key = [](const char* key) {
        return in_transaction([&] { return delete_path_key(key); });
    };
    ops.apply_reg_file = [](const char* file, int mode) {
        reg_file_problem problem;
        const int result = in_transaction([&] { return apply_reg_file(file, mode, &problem); });
        // The line that kept the file from being applied, and why.
        if (result != 0 && problem.line > 0) {
            const std::string text = std::string(file) + ", line " + std::to_string(problem.line) +
                                     ": " + problem.reason + "\n";
            std::fputs(console_text(text).c_str(), stderr);
        }
        return result;
    };
    ops.read_path_value = [](std::string& text, const char* key, const char* value) {
        return in_transaction([&] {
            std::vector<char> buffer(value_buffer_size, '\0');
            int result = read_path_value(buffer.data(), buffer.size(), key, value);
            if (result == 0) text = buffer.data();  // up to the first NUL
            return result;
        });
    };
    ops.read_latest_value = [](std::string& text, std::string& subkey, const char* key,
                               const char* value) {
        return in_transaction([&] {
            std::vector<char> buffer(value_buffer_size, '\0');
            char latest[subkey_name_size] = "";
            int result = read_latest_value(buffer.data(), buffer.size(), latest, key, value);
            if (result == 0) {
                text = buffer.data();
                subkey = latest;
            }
            return result;
        });
    };
    // The probe gives a kind, not a result code: a registry that cannot be used is no
    // installation (the failure code 1 would read as a normal one).
    ops.detect_miktex = [](std::string& root, std::string& local_root) {
        registry_transaction transaction;
        if (transaction.status() != 0) return miktex_none;
        return detect_miktex(root, local_root);
    };
    ops.detect_winedt = [](std::string& text) {
        return in_transaction([&] { return detect_winedt(text); });
    };
    ops.detect_ghostscript = [](std::string& text) {
        return in_transaction([&] { return detect_ghostscript(text); });
    };
    ops.add_ghostscript_to_path = [] {
        return in_transaction([] { return add_ghostscript_to_path(); });
    };
    ops.detect_java = [](std::string& text) {
        return in_transaction([&] { return detect_java(text); });
    };
    ops.add_javaw_variable = [](const char* variable) {
        return in_transaction([&] { return add_javaw_variable(variable); });
    };
    ops.set_locale = [](const char* name) { return set_locale(name) == 0; };
    ops.lower_case = [](const std::string& text) { return to_lower_copy(text.c_str()); };
    ops.mark_environment_changed = [] { environment_changed = true; };
    ops.broadcast_environment_change = [] { broadcast_environment_change(); };
    return ops;
}

}  // namespace korvane
