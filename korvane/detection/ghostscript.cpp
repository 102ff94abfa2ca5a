#include <vector>

#include "korvane/detection/detection.h"
#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

int detect_ghostscript(std::string& text) {
    text.clear();
    std::vector<char> buffer(registry_value_buffer_size, '\0');
    // One name buffer for the three products: each only takes a greater version name.
    char latest[subkey_name_size] = "";
    for (const char* key_path : ghostscript_key_paths) {
        if (read_latest_value(buffer.data(), buffer.size(), latest, key_path,
                              ghostscript_dll_value) == 0)
            text = buffer.data();
    }
    std::size_t cut = text.rfind('\\');
    if (cut == std::string::npos) return 1;
    text.resize(cut);
    return 0;
}

int add_ghostscript_to_path(bool& changed) {
    std::string found;
    if (search_along_variable(ghostscript_console, "Path", found) == 0) return 0;
    std::string directory;
    if (detect_ghostscript(directory) != 0 || directory.size() > probe_path_limit) return 2;
    // The system's Path, at its start, whatever the switches say.
    return env_add_path(directory, "Path", false, false, changed);
}

}  // namespace korvane
