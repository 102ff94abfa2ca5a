/*
 * Takes the data folder from the first non-empty environment variable in a fixed order, creates it
 * with its drive_c subfolder, and works this out afresh on each call.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "korvane/platform/system.h"

namespace korvane {

namespace {

void make_dirs(const std::string& path) {
    // For "/a/b" this makes "/a", then "/a/b"; starting at 1 skips the leading slash.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
    }
}

}  // namespace

std::string korvane_home() {
    std::string home;
    if (const char* k = std::getenv("KORVANE_HOME"); k && *k) {
        home = k;
    } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        home = std::string(x) + "/korvane";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        home = std::string(h) + "/.local/share/korvane";
    } else {
        home = "/tmp/korvane";
    }
    make_dirs(home);
    make_dirs(home + "/drive_c");
    return home;
}

}  // namespace korvane
