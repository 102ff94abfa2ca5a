// Source preprocessing: the file name map, the name rules, the temporary names, the
// preprocessing runs of Stage 1 and the change test of the auxiliary files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

struct build_context;
class build_world;
class command_runner;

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

// --- the file name map --------------------------------------------------------------

struct fnmap_entry {
    std::string path;  // the user's file as the document named it
    std::string key;   // its temporary name less "ruvotemp_" (thesis.tex, chap1.tex)
};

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

// --- preprocessing runs -------------------------------------------------------------

// The options that Stage 1 reads (the echo of its progress lines is the runner's).
struct preprocess_options {
    int max_depth = 8;  // deepest nesting of included files
    bool force_pre = false;
    bool run_cctspace = true;
    bool force_tilde = false;
};

// Stage 1. At level 0 path is the main document (build.input_path); registers it and every
// file reached through the list files in build.fnmap (depth first, down to max_depth),
// preprocesses what is out of date into its temporary copy through build.scratch_name and
// the CCT tools, writes the .xref lines when build.xref_file is open, and sets
// build.main_temp_name, build.base_name and build.user_base_name. Reads build.ctx_document.
// Its failures end the process.
void preprocess_inputs(const preprocess_options& options, build_context& build,
                       const command_runner& runner, const char* path);

// Registers one file, preprocesses it when needed, writes its cross-reference lines and
// follows its list file.
void add_to_fnmap(const preprocess_options& options, build_context& build,
                  const command_runner& runner, const char* path, const char* temp_name);

// --- change test of the auxiliary files ---------------------------------------------

// Digests the file build.base_name + "." + ext and compares it with the digest remembered
// in build.digests for ext (letter case ignored) at the previous call. 0 unchanged, non-zero
// changed. A missing, unreadable or empty file has the zero digest. A 17th extension ends the
// process.
int comp_md5(build_world& world, build_context& build, const char* ext);

}  // namespace ruvo
