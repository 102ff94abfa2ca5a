// Stand-in for the TeX distribution's file finder: `findtexmf NAME` prints the full path of
// the first file called NAME (letters compared without regard to case) below the folders that
// FINDTEXMF_ROOT names (separated by ';', searched in order), with backslashes as a Windows
// program would print it, or nothing.
// Options (words beginning with '-') are accepted and ignored. Status 0 found, 1 not.
//
// FINDTEXMF_ROOT is a path as a Windows program sees it (C:\MiKTeX). On Linux a drive path is
// looked up the way Korvane looks it up there: C: is the folder drive_c in the Korvane home,
// Z: is /; a Unix path (/tmp/texmf) is used as it is and printed as Z:\tmp\texmf.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool windows_build = true;
#else
constexpr bool windows_build = false;
#endif

std::string korvane_home() {
    if (const char* k = std::getenv("KORVANE_HOME"); k && *k) return k;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/korvane";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/korvane";
    return "/tmp/korvane";
}

std::string with_backslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

bool has_drive(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// The folder to search, and the text that stands for it in the printed path.
bool locate_root(std::string root, std::string& folder, std::string& shown) {
    while (root.size() > 1 && (root.back() == '\\' || root.back() == '/') &&
           !(root.size() == 3 && has_drive(root)))
        root.pop_back();
    if (windows_build) {
        folder = root;
        shown = with_backslashes(root);
        return true;
    }
    if (has_drive(root)) {
        std::string rest = root.substr(2);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
        if (drive == 'Z') {
            folder = rest.empty() ? "/" : rest;
        } else if (drive == 'C') {
            folder = korvane_home() + "/drive_c" + rest;
        } else {
            return false;
        }
        shown = with_backslashes(root);
        return true;
    }
    folder = root;
    shown = "Z:" + with_backslashes(root);
    return true;
}

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The smallest relative path of a matching file, so that the answer does not depend on the
// order in which the file system lists a folder.
bool find_below(const std::string& folder, const std::string& name, std::string& found) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    bool any = false;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        if (!same_name(it->path().filename().string(), name)) continue;
        std::string rel = it->path().lexically_relative(folder).generic_string();
        if (!any || rel < found) found = rel;
        any = true;
    }
    return any;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            name = argv[i];
            break;
        }
    }
    const char* root = std::getenv("FINDTEXMF_ROOT");
    if (name.empty() || !root || !*root) return 1;
    std::string roots = root;
    for (std::size_t start = 0; start <= roots.size();) {
        std::size_t end = std::min(roots.find(';', start), roots.size());
        std::string folder, shown, rel;
        if (end > start && locate_root(roots.substr(start, end - start), folder, shown) &&
            find_below(folder, name, rel)) {
            if (shown.back() != '\\') shown += '\\';
            std::printf("%s%s\n", shown.c_str(), with_backslashes(rel).c_str());
            return 0;
        }
        start = end + 1;
    }
    return 1;
}
