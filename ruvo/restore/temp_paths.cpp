// Restoring the user's path in a path that TeX wrote for a temporary copy.
#include "ruvo/restore/temp_paths.h"

#include "ruvo/machinery/file_names.h"

namespace ruvo {
namespace {

bool is_absolute(std::string_view path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
    char c = path.size() >= 2 ? path[0] : '\0';
    // The size test comes first, so path[1] is never read from a shorter path.
    return path.size() >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

}  // namespace

bool restore_written_path(std::string_view written, const temp_name_lookup& lookup,
                          std::string& restored) {
    std::string_view name = name_without_dir(written);
    if (name.substr(0, temp_prefix_length) != temp_prefix) return false;
    std::string user;
    // The lookup fills a local string, so restored keeps its old value when the name is unknown.
    if (!lookup(name.substr(temp_prefix_length), user)) return false;
    if (is_absolute(user)) {
        restored = user;
    } else {
        // Keeps the folder text as written: "./ruvotemp_intro.tex" has 20 characters and its name
        // 18, so "./" stays and "chapters/intro.tex" follows.
        restored.assign(written.substr(0, written.size() - name.size()));
        restored += user;
    }
    return true;
}

}  // namespace ruvo
