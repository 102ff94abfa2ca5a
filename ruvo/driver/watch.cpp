// The watch mode: a build, then a wait for a change of a file that the build read inside the
// document's folder (or of the main document), and the next build, until Ctrl-C.
#include <cstdio>
#include <map>
#include <set>

#include "ruvo/driver/incremental_build.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/replacement.h"
#include "ruvo/platform/change_watch.h"

namespace ruvo {
namespace {

// One wait before the interrupt flag is looked at again.
constexpr int wait_slice_ms = 200;
// Saves closer together than this make one build.
constexpr int quiet_ms = 100;
// A folder that never calms down still gets its build after this long.
constexpr int settle_limit_ms = 2000;
// Every this many empty waits the files are compared all the same, in case a notification
// was lost (a network folder, a file system without them).
constexpr int waits_between_checks = 5;

struct stamp {
    bool present = false;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    bool operator==(const stamp&) const = default;
};
using snapshot = std::map<std::string, stamp>;

stamp stamp_of(build_world& world, const std::string& path) {
    stamp s;
    file_status status;
    if (world.stat_file(path, status) == 0) s = {true, status.size, status.mtime};
    return s;
}

bool is_absolute(std::string_view path) {
    return !path.empty() &&
           (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// Inside the document's folder (folder: its normalised form, "" for the current one).
bool inside(const std::string& folder, const std::string& path) {
    if (is_absolute(path)) return false;
    std::string n = normalised_path(path);
    if (n == ".." || n.compare(0, 3, "../") == 0) return false;
    return folder.empty() || n.compare(0, folder.size() + 1, folder + "/") == 0;
}

std::vector<std::string> folders_of(build_world& world, const std::vector<std::string>& files) {
    std::set<std::string> folders;
    for (const std::string& f : files) {
        std::string folder = folder_of(f);
        file_status status;
        if (folder.empty() || (world.stat_file(folder, status) == 0 && status.is_directory))
            folders.insert(folder);
    }
    return {folders.begin(), folders.end()};
}

bool any_changed(build_world& world, const snapshot& seen) {
    for (const auto& [path, was] : seen)
        if (!(stamp_of(world, path) == was)) return true;
    return false;
}

// One whole run of the program: start-up (the "%&" lines may have changed) and the build.
int build_once(int argc, char** argv, build_world& world, std::vector<std::string>& read,
               std::string& main_document) {
    driver_settings settings;
    build_context build;
    int status = start_up(argc, argv, world, settings, build);
    if (status >= 0) return status;
    status = build_when_changed(settings, build, world, &read);
    main_document = build.input_path;
    // Each build's scratch file goes with it, not only at the end of the process.
    if (!build.scratch_name.empty()) world.delete_file(build.scratch_name);
    exit_record().scratch_name.clear();
    return status;
}

// Waits until a file of seen differs from its stamp; false when interrupted or the watch
// failed.
bool wait_for_change(build_world& world, folder_watch& watcher, const snapshot& seen) {
    int empty_waits = 0;
    for (;;) {
        int r = watcher.wait(wait_slice_ms);
        if (interrupted() || r < 0) return false;
        if (r == 0 && ++empty_waits < waits_between_checks) continue;
        empty_waits = 0;
        if (r > 0) {
            // An editor's save is often several writes and renames.
            for (int waited = 0; waited < settle_limit_ms && watcher.wait(quiet_ms) > 0;)
                waited += quiet_ms;
            if (interrupted()) return false;
        }
        if (any_changed(world, seen)) return true;
    }
}

}  // namespace

std::vector<std::string> watched_files(const std::vector<std::string>& read,
                                       const std::string& main_document) {
    std::string folder = folder_of(main_document);
    folder = folder.empty() ? "" : normalised_path(folder);
    std::set<std::string> files = {main_document};
    for (const std::string& f : read) {
        if (name_without_dir(f).substr(0, temp_prefix_length) == temp_prefix) continue;
        if (inside(folder, f)) files.insert(f);
    }
    return {files.begin(), files.end()};
}

int watch_builds(int argc, char** argv, build_world& world) {
    catch_interrupts();
    folder_watch watcher;
    std::vector<std::string> files;
    int status = 0;
    for (;;) {
        // Stamps from before the build: a save while it runs starts the next one.
        snapshot before;
        for (const std::string& f : files) before[f] = stamp_of(world, f);
        std::vector<std::string> read;
        std::string main_document;
        status = build_once(argc, argv, world, read, main_document);
        files = watched_files(read, main_document);
        snapshot seen;
        for (const std::string& f : files)
            seen[f] = before.count(f) ? before[f] : stamp_of(world, f);
        std::fprintf(stderr, "+++ Status %d; watching %zu files, Ctrl-C ends.\n", status,
                     files.size());
        if (interrupted()) break;
        if (watcher.watch(folders_of(world, files)) != 0) {
            std::fprintf(stderr, "Warning: cannot watch the folders of \"%s\".\n",
                         main_document.c_str());
            break;
        }
        if (!wait_for_change(world, watcher, seen)) break;
    }
    return status;
}

}  // namespace ruvo
