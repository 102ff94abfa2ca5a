/*
 * Finds a MiKTeX installation in two steps, first its TeXMF root and then its local root, which
 * must differ. The registry is asked first for the TeXMF root, and findtexmf answers when the
 * setting is absent or no tex.exe is found below it. A read-only md.ini below the root marks a CD
 * installation, whose local root comes from the environment or a fixed default instead of the
 * registry and findtexmf.
 */
#include "korvane/detection/detection.h"
#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace korvane {

namespace {

constexpr const char* tex_program = "miktex\\bin\\tex.exe";
constexpr const char* tex_suffix = "\\miktex\\bin\\tex.exe";
constexpr const char* config_file = "miktex\\config\\md.ini";
constexpr const char* map_suffix = "\\dvips\\config\\psfonts_t1.map";

bool entry_exists(const std::string& directory, const char* component, unsigned& attributes) {
    std::string path;
    if (join_path(path, directory, component) != 0) return false;
    return find_entry(path.c_str(), attributes) == 0;
}

// Asks findtexmf for a file and keeps what stands before `suffix` in its first line.
bool ask_findtexmf(const char* command, const char* suffix, std::string& root) {
    std::string line;
    if (read_command_first_line(command, line, findtexmf_line_limit) != 0) return false;
    if (line.find('.') != std::string::npos) resolve_path(line);
    // C:\texmf\miktex\bin\tex.exe with tex_suffix gives C:\texmf; the search is case-sensitive,
    // and root keeps its old text when nothing matches.
    std::size_t at = line.find(suffix);
    if (at == std::string::npos) return false;
    line.resize(at);
    root = line;
    return true;
}

bool find_texmf_root(std::string& root) {
    unsigned attributes = 0;
    if (read_miktex_setting(install_root_value, root) &&
        entry_exists(root, tex_program, attributes))
        return true;
    return ask_findtexmf("findtexmf.exe tex.exe", tex_suffix, root);
}

// A MiKTeX run from a CD keeps its configuration file read-only.
bool is_direct_cd(const std::string& root) {
    unsigned attributes = 0;
    return entry_exists(root, config_file, attributes) && (attributes & attribute_read_only);
}

}  // namespace

bool read_miktex_setting(const char* value_name, std::string& text) {
    char buffer[miktex_setting_limit + 1];
    for (root_key root : {root_key::current_user, root_key::local_machine}) {
        if (read_key_value(buffer, sizeof buffer, root, miktex_subkey, value_name) == 0) {
            text = buffer;
            return true;
        }
    }
    return false;
}

miktex_kind detect_miktex(std::string& root, std::string& local_root) {
    root.clear();
    local_root.clear();
    // root may still hold an Install Root without a tex.exe here, so the returned kind, not the
    // text, tells whether MiKTeX was found.
    if (!find_texmf_root(root)) return miktex_kind::none;
    miktex_kind kind = miktex_kind::normal;
    if (is_direct_cd(root)) {
        if (!get_env_var("MD_LOCALROOT", local_root)) local_root = miktex_default_local_root;
        if (local_root.size() > probe_path_limit) return miktex_kind::none;
        kind = miktex_kind::direct_cd;
    } else if (!read_miktex_setting(miktex_local_root_value, local_root) &&
               !ask_findtexmf("findtexmf.exe psfonts_t1.map", map_suffix, local_root)) {
        return miktex_kind::none;
    }
    // Equal roots, such as C:\TeXMF and c:\texmf, count as no installation, even though both texts
    // stay filled.
    if (compare_no_case(root.c_str(), local_root.c_str()) == 0) return miktex_kind::none;
    return kind;
}

}  // namespace korvane
