// The shared name rules and the temporary names.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ruvo/machinery/file_names.h"

namespace ruvo {

namespace {

// A colon counts too, so "C:doc.tex" has the bare name "doc.tex".
bool is_dir_separator(char c) {
    return c == '/' || c == '\\' || c == ':';
}

// FNV-1a: fixed for good, since the names it gives must be the same in every build.
std::uint64_t path_hash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

bool in_a_folder(std::string_view path) {
    return std::any_of(path.begin(), path.end(), is_dir_separator);
}

}  // namespace

// Folds only A to Z, so the result does not depend on the locale; bytes outside ASCII must match
// exactly.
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

// Scans back from the end and stops at a separator, so a dot in a folder name is not taken:
// "a.b/doc" gives 7, its size. That end position is still valid for substr, resize and insert.
std::size_t file_ext_pos(std::string_view name) {
    for (std::size_t i = name.size(); i > 0; --i) {
        char c = name[i - 1];
        if (c == '.') return i - 1;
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
    // ext is a view into name, so it must not be read after the resize. "doc.ctx" and "doc" both
    // become "doc.tex" behind the prefix, while "doc.sty" keeps its extension.
    if (ext.empty() || same_name_ignoring_case(ext, ".ctx")) {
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

// Works on the text alone, without asking the disk: "a/./b/../c" becomes "a/c".
std::string normalised_path(std::string_view path) {
    std::string root;
    std::size_t i = 0;
    // Up to two leading separators are kept, so "//srv/x" stays distinct from "/srv/x".
    while (i < path.size() && i < 2 && (path[i] == '/' || path[i] == '\\')) {
        root += '/';
        ++i;
    }
    std::vector<std::string_view> parts;
    // The bound is inclusive: at i == size substr gives an empty part, which is dropped, and end +
    // 1 then ends the loop.
    while (i <= path.size()) {
        std::size_t end = path.find_first_of("/\\", i);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(i, end - i);
        // ".." takes back the part before it. With none to take, it is dropped under a root
        // ("/../x" is "/x") and kept in a relative path ("../../x" stays).
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (root.empty())
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::string out = root;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += '/';
        out += parts[k];
    }
    return out;
}

// The hash is taken of the normalised path, so "sub/doc.tex" and "./sub//doc.tex" give one name,
// and "./doc.tex" keeps the plain one.
std::string copy_name_for(std::string_view plain_temp_name, std::string_view path) {
    std::string normalised = normalised_path(path);
    std::string name(plain_temp_name);
    if (!in_a_folder(normalised)) return name;
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t h = path_hash(normalised);
    std::string suffix = "-";
    // Eight hex digits, the highest first, from the low 32 bits of the hash.
    for (int shift = 28; shift >= 0; shift -= 4) suffix += digits[(h >> shift) & 0xF];
    name.insert(file_ext_pos(name), suffix);
    return name;
}

// Compares the names without their extensions: key "doc.tex" with path "sub/doc.ctx" gives true,
// while key "doc-0123abcd.tex" gives false.
bool lacks_folder_suffix(std::string_view temp_name, std::string_view path) {
    if (!in_a_folder(normalised_path(path))) return false;
    std::string_view key = key_of_temp_name(temp_name);
    std::string_view bare = name_without_dir(path);
    return key.substr(0, file_ext_pos(key)) == bare.substr(0, file_ext_pos(bare));
}

}  // namespace ruvo
