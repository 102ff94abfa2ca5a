/*
 * Carries new content from a temporary file beside the target to the target's own name. Opening or
 * reserving creates that file and enters its name in the shared exit record; a commit syncs and
 * renames it, a discard deletes it. A non-empty temp_name_ marks a replacement in progress, and it
 * must stay in step with the exit record, which is why both are cleared together.
 */
#include "ruvo/machinery/replacement.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ruvo/machinery/exit_cleanup.h"

namespace ruvo {

std::string folder_of(const std::string& path) {
    std::size_t end = path.find_last_of("/\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

file_replacement::file_replacement(build_world& world, std::string target)
    : world_(world), target_(std::move(target)) {}

file_replacement::~file_replacement() {
    // After a successful commit the stream and the name are both empty, so this does nothing.
    discard();
}

std::FILE* file_replacement::open(const char* mode) {
    // An earlier attempt is dropped first, since a new temp_name_ would lose track of its file.
    discard();
    stream_ =
        world_.create_unique_file(folder_of(target_) + replacement_template, mode, temp_name_);
    if (!stream_) {
        temp_name_.clear();
        return nullptr;
    }
    // Should the process end on the way, the part written so far goes with it.
    exit_record().unfinished_replacements.push_back(temp_name_);
    return stream_;
}

int file_replacement::reserve() {
    if (!open("wb")) return 1;
    std::FILE* f = std::exchange(stream_, nullptr);
    if (std::fclose(f) != 0) {
        discard();
        return 1;
    }
    return 0;
}

int file_replacement::commit() {
    if (temp_name_.empty()) return 1;
    bool ok = true;
    if (std::FILE* f = std::exchange(stream_, nullptr)) {
        // ferror is asked before the flush too, because a write that failed earlier need not make
        // a later flush fail.
        if (std::ferror(f) || std::fflush(f) != 0 || std::ferror(f)) ok = false;
        if (std::fclose(f) != 0) ok = false;
    }
    // A file written by its name (reserve) is synced as one written here: the rename must
    // never put a name on data that is not yet on the disk.
    if (!ok || world_.sync_file(temp_name_) != 0 || world_.replace_file(temp_name_, target_) != 0) {
        discard();
        return 1;
    }
    forget();
    return 0;
}

void file_replacement::discard() {
    // Closed before the delete, since Windows refuses to delete a file that fopen still holds
    // open.
    if (std::FILE* f = std::exchange(stream_, nullptr)) std::fclose(f);
    if (temp_name_.empty()) return;
    world_.delete_file(temp_name_);
    forget();
}

void file_replacement::forget() {
    std::vector<std::string>& pending = exit_record().unfinished_replacements;
    // The name is needed to find the entry, so it is cleared last.
    pending.erase(std::remove(pending.begin(), pending.end(), temp_name_), pending.end());
    temp_name_.clear();
}

// A listing that fails gives 0, just as when no link is found, and a link that cannot be deleted
// is not counted.
int remove_links(build_world& world, const char* pattern) {
    std::vector<dir_entry> entries;
    if (world.list_directory(pattern, entries) != 0) return 0;
    std::string folder = folder_of(pattern);
    int removed = 0;
    for (const dir_entry& entry : entries) {
        std::string name = folder + entry.name;
        if (world.is_symbolic_link(name) && world.delete_file(name) == 0) ++removed;
    }
    return removed;
}

}  // namespace ruvo
