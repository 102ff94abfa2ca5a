// The bare names of local classes and packages and of TeX's outputs in the log.
#include "ruvo/restore/log_own_names.h"

#include <string_view>

#include "ruvo/machinery/file_names.h"

namespace ruvo {
namespace {

struct own_name_line {
    std::string_view start;
    const char* ext;  // the map must hold the name with it; nullptr: an output, always
};

constexpr own_name_line own_name_lines[] = {
    {"Document Class: ", ".cls"},
    {"Package: ", ".sty"},
    {"Output written on ", nullptr},
    {"Transcript written on ", nullptr},
};

}  // namespace

void restore_log_own_names(std::string& line, const fnmap_entry* map, std::size_t count) {
    for (const own_name_line& l : own_name_lines) {
        std::string_view text = line;
        if (!text.starts_with(l.start)) continue;
        // TeX quotes an output's name that holds a blank.
        std::size_t at = l.start.size();
        if (!l.ext && at < text.size() && text[at] == '"') ++at;
        if (!text.substr(at).starts_with(temp_prefix)) continue;
        std::size_t name = at + temp_prefix_length;
        std::size_t end = line.find_first_of(" \r\n", name);
        if (end == std::string::npos) end = line.size();
        if (!l.ext) {
            line.erase(at, temp_prefix_length);
            return;
        }
        // A file in a folder has a copy's name of its own; LaTeX knows it by the user's.
        const fnmap_entry* e = find_fnmap_entry(map, count, line.substr(name, end - name) + l.ext);
        if (!e) return;
        std::string_view user = name_without_dir(e->path);
        user = user.substr(0, file_ext_pos(user));
        line.replace(l.start.size(), end - l.start.size(), user);
        return;
    }
}

}  // namespace ruvo
