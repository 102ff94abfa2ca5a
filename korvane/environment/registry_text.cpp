#include "korvane/environment/registry_text.h"

#include <vector>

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

}  // namespace korvane
