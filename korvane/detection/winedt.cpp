/*
 * Looks up one string value in the registry under the current user's key and, only if that read
 * fails, under the local machine's; when both fail, text stays empty.
 */
#include <vector>

#include "korvane/detection/detection.h"
#include "korvane/registry/registry.h"

namespace korvane {

int detect_winedt(std::string& text) {
    text.clear();
    std::vector<char> buffer(registry_value_buffer_size, '\0');
    if (read_key_value(buffer.data(), buffer.size(), root_key::current_user, winedt_user_subkey,
                       install_root_value) != 0 &&
        read_key_value(buffer.data(), buffer.size(), root_key::local_machine, winedt_machine_subkey,
                       install_root_value) != 0)
        return 1;
    text = buffer.data();
    return 0;
}

}  // namespace korvane
