// The shared name rules and the temporary names.
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

namespace {

// Splits paths into directory, name and extension, and builds temporary names from the parts. The
// temporary name is the prefix plus the name without its directory; key_of_temp_name takes the
// prefix off again. Functions returning a string_view point into their argument, which must
// outlive the result.
bool is_dir_separator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

}  // namespace

// Folds ASCII letters alone; other bytes must be equal.
bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view name_without_dir(std::string_view path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (is_dir_separator(path[i - 1])) return path.substr(i);
    }
    return path;
}

std::size_t file_ext_pos(std::string_view name) {
    for (std::size_t i = name.size(); i > 0; --i) {
        char c = name[i - 1];
        if (c == '.') return i - 1;
        // A dot in a folder name is no extension: "a.b/c" gives 5, the whole length, so file_ext
        // is empty.
        if (is_dir_separator(c)) break;
    }
    return name.size();
}

std::string_view file_ext(std::string_view name) {
    return name.substr(file_ext_pos(name));
}

std::string temp_name_of(std::string_view path) {
    std::string name(temp_prefix);
    name += name_without_dir(path);
    return name;
}

std::string main_temp_name_of(std::string_view input_path) {
    std::string name = temp_name_of(input_path);
    std::string_view ext = file_ext(name);
    if (ext.empty() || same_name_ignoring_case(ext, ".ctx")) {
        // From here ext points into changed text and must not be used; "lib/doc.ctx" ends as the
        // prefix and "doc.tex".
        name.resize(file_ext_pos(name));
        name += ".tex";
    }
    return name;
}

std::string_view key_of_temp_name(std::string_view temp_name) {
    if (temp_name.size() >= temp_prefix_length &&
        temp_name.substr(0, temp_prefix_length) == temp_prefix)
        return temp_name.substr(temp_prefix_length);
    return temp_name;
}

}  // namespace ruvo
