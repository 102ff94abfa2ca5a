#include "korvane/environment/registry_text.h"

#include <vector>

#include "korvane/environment/environment.h"

namespace korvane {

int read_string_value(std::string& text, unsigned long& type, root_key root, const char* subkey,
                      const char* value_name) {
    text.clear();
    type = reg_none;
    std::vector<char> buffer(registry_value_buffer_size);
    value_info info;
    int r = read_key_value(buffer.data(), buffer.size(), root, subkey, value_name, &info);
    if (r != reg_result_ok) return r;
    // A number or bytes edited as a list of paths would be written back as garbage.
    if (info.type != reg_sz && info.type != reg_expand_sz) return reg_result_value_failed;
    text.assign(buffer.data());
    type = info.type;
    return reg_result_ok;
}

int edit_string_value(root_key root, const char* subkey, const char* value_name,
                      const std::function<int(std::string& text)>& edit) {
    std::string buffer;
    unsigned long type = reg_sz;
    if (read_string_value(buffer, type, root, subkey, value_name) != 0) return 1;
    if (edit(buffer) != 0 || buffer.size() >= edit_buffer_size) return 2;
    return write_key_string(buffer.c_str(), root, subkey, value_name, type);
}

}  // namespace korvane
