// Looking a file up along a search list, as _searchenv does: on both platforms through
// find_entry, so that the rules of names (drives, letter case) are those of the rest.
#include <string>
#include <utility>
#include <vector>

#include "korvane/platform/system.h"

namespace korvane {

int search_along_variable(const char* file, const char* variable, std::string& found) {
    found.clear();
    std::vector<std::string> dirs;
    std::string cwd;
    if (current_directory(cwd) == 0) dirs.push_back(cwd);
    std::string value;
    if (get_env_var(variable, value)) {
        for (std::string& dir : search_list_directories(value)) dirs.push_back(std::move(dir));
    }
    for (std::string dir : dirs) {
        if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
        std::string candidate = dir + file;
        unsigned attributes = 0;
        if (find_entry(candidate.c_str(), attributes) == 0) {
            found = candidate;
            return 0;
        }
    }
    return 1;
}

}  // namespace korvane
