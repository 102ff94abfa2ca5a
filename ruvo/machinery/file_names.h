// The name rules, the temporary names and the file name map that every layer of a build
// shares: the name of each input file and of its temporary copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Every temporary copy is named "ruvotemp_" plus a file's name without its directory.
// Code that restores a user's name drops exactly temp_prefix_length characters.
inline constexpr std::string_view temp_prefix = "ruvotemp_";
inline constexpr std::size_t temp_prefix_length = 9;
static_assert(temp_prefix.size() == temp_prefix_length);

// Path buffers hold 260 bytes: names of up to 259 characters.
inline constexpr std::size_t name_limit = 259;

// --- name rules ---------------------------------------------------------------------

// The part of a path after its last '/', '\\' or ':' (the whole path when it holds none).
std::string_view name_without_dir(std::string_view path);

// The extension: from the last '.' after the last '/', '\\' or ':' to the end, the '.'
// included; empty (and positioned at the end of the name) when there is no such '.'.
std::string_view file_ext(std::string_view name);
// Position of file_ext(name) inside name (name.size() when the extension is empty).
std::size_t file_ext_pos(std::string_view name);

// Names compared with ASCII capitals taken as small letters (".CTX" is ".ctx").
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// "ruvotemp_" + the name without its directory.
std::string temp_name_of(std::string_view path);
// The main document's temporary name: as temp_name_of, with the extension replaced by
// ".tex" when it is empty or ".ctx" in any letter case (thesis.ctx -> ruvotemp_thesis.tex).
std::string main_temp_name_of(std::string_view input_path);
// A temporary name less its prefix (the key of fnmap); the name itself when it does not
// begin with the prefix.
std::string_view key_of_temp_name(std::string_view temp_name);

// The path as one spelling per file: '\\' read as '/', empty and "." elements dropped, an
// element followed by ".." dropped with it ("./a//b/../c.tex" is "a/c.tex"). A leading '/'
// (or "//") stays; ".." that cannot be resolved stays.
std::string normalised_path(std::string_view path);
// The temporary name of the file at path, given its name as temp_name_of forms it. A file in
// the working directory keeps that name; a file in a folder gets "-" and eight hex digits of
// a hash of its normalised path before the extension (ruvotemp_chapter-1c0b66e1.tex), so that
// files of one name in different folders have copies of their own, under names that depend
// on nothing but the path.
std::string copy_name_for(std::string_view plain_temp_name, std::string_view path);
// True for a temporary name formed by the rule before the folder suffix: a file in a folder
// whose temporary name is its bare name. Its includer's copy must be made again.
bool lacks_folder_suffix(std::string_view temp_name, std::string_view path);

// --- the file name map --------------------------------------------------------------

struct fnmap_entry {
    std::string path;  // the user's file as the document named it
    std::string key;   // its temporary name less "ruvotemp_" (thesis.tex, chap1.tex)
};

// A key's character as the map's order takes it: ASCII capitals as small letters, unsigned.
inline unsigned char fold_key_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// The map's order: ASCII capitals taken as small letters, bytes compared unsigned, the
// first difference decides, a prefix sorts first. <0, 0 or >0.
int compare_keys(std::string_view a, std::string_view b);
int fnmap_compare(const fnmap_entry& a, const fnmap_entry& b);
// Strict weak order for std::sort and std::lower_bound.
inline bool fnmap_less(const fnmap_entry& a, const fnmap_entry& b) {
    return fnmap_compare(a, b) < 0;
}

// Sorts the map by key.
void sort_fnmap(std::vector<fnmap_entry>& map);

// Binary search in a map sorted by key; nullptr when no entry has that key. Of several
// entries with equal keys any may be found.
const fnmap_entry* find_fnmap_entry(const fnmap_entry* entries, std::size_t count,
                                    std::string_view key);
inline const fnmap_entry* find_fnmap_entry(const std::vector<fnmap_entry>& map,
                                           std::string_view key) {
    return find_fnmap_entry(map.data(), map.size(), key);
}

// In a map sorted by key: the entry with the longest key that text begins with (letter case
// ignored as in the map's order) and after which ends_at(length of that key) holds; nullptr
// when there is none. Blanks and other characters inside names are matched like any.
template <typename Ends>
const fnmap_entry* find_longest_key(const fnmap_entry* entries, std::size_t count,
                                    std::string_view text, Ends ends_at) {
    // [low, high): the keys that begin with text[0, n). Within it a key of length n comes
    // first, the others stand in the order of their next character.
    std::size_t low = 0, high = count;
    const fnmap_entry* best = nullptr;
    for (std::size_t n = 0; n < text.size(); ++n) {
        unsigned char c = fold_key_char(text[n]);
        auto below = [&](const fnmap_entry& e) {
            return e.key.size() <= n || fold_key_char(e.key[n]) < c;
        };
        auto at_most = [&](const fnmap_entry& e) {
            return e.key.size() <= n || fold_key_char(e.key[n]) <= c;
        };
        std::size_t a = low, b = high;
        while (a < b) {
            std::size_t m = a + (b - a) / 2;
            if (below(entries[m]))
                a = m + 1;
            else
                b = m;
        }
        std::size_t z = a;
        b = high;
        while (z < b) {
            std::size_t m = z + (b - z) / 2;
            if (at_most(entries[m]))
                z = m + 1;
            else
                b = m;
        }
        if (a == z) break;
        low = a;
        high = z;
        if (entries[low].key.size() == n + 1 && ends_at(n + 1)) best = &entries[low];
    }
    return best;
}

}  // namespace ruvo
