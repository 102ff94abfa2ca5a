#include <cstring>

#include "korvane/registry/registry.h"

namespace korvane {

namespace {

// Plain byte order, as unsigned characters; a prefix sorts first.
bool byte_greater(const char* a, const char* b) {
    return std::strcmp(a, b) > 0;  // strcmp compares as unsigned char
}

}  // namespace

int read_latest_value(char* buffer, std::size_t buffer_size, char* latest_name,
                      const char* key_path, const char* value_name, value_info* info) {
    reg_key key = open_path_key(key_path, true);
    if (!key) return reg_result_latest_no_key;
    // The caller's name may come from anywhere: keep it terminated within its buffer.
    latest_name[subkey_name_size - 1] = '\0';
    char name[subkey_name_size];
    for (unsigned long index = 0;; ++index) {
        std::size_t size = sizeof name;
        const long rc = backend_enum_key(key, index, name, &size);
        if (rc == error_more_data) continue;  // a name too long for the buffer: passed over
        if (rc != error_success) break;       // past the last subkey, or the key is gone
        name[sizeof name - 1] = '\0';
        if (byte_greater(name, latest_name)) std::memcpy(latest_name, name, std::strlen(name) + 1);
    }
    if (latest_name[0] == '\0') return reg_result_no_subkey;
    reg_key subkey;
    if (backend_open(key, latest_name, key_access::read, subkey) != error_success) {
        return reg_result_value_failed;
    }
    return query_value(buffer, buffer_size, subkey, value_name, info) == 0 ? 0 : 1;
}

}  // namespace korvane
