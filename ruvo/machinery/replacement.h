// Writing a file that replaces another. The new content goes to a fresh file of a unique name
// in the target's folder, created exclusively (never an existing file, never through a link),
// and takes the target's name only once it is complete, by a rename that replaces whatever
// bears that name, a link itself rather than what it points to. A reader sees the old file or
// the new one, never a part of it; a write that fails (a full disk) leaves the old one.
#pragma once

#include <cstdio>
#include <string>

#include "ruvo/machinery/world.h"

namespace ruvo {

// The temporary files of a replacement are named after this template in the target's folder.
inline constexpr const char* replacement_template = "ruvotemp_.XXXXXX";

class file_replacement {
  public:
    file_replacement(build_world& world, std::string target);
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;
    // A replacement not committed is discarded.
    ~file_replacement();

    // Creates the temporary file and opens it in mode ("wb", "w+b", ...); the stream, owned
    // here, or nullptr when no file can be created.
    std::FILE* open(const char* mode);
    // Creates the temporary file for a writer that opens it by its name; 0 or nonzero.
    int reserve();

    std::FILE* stream() const { return stream_; }
    const std::string& temp_name() const { return temp_name_; }
    const std::string& target() const { return target_; }

    // Flushes and closes the stream (when one is open), checking each step, puts the
    // temporary file on the disk (sync_file of the world, also for a file written by its
    // name) and renames it over the target. 0 on success; otherwise the target is left as it
    // was and the temporary file is deleted.
    int commit();
    // Closes and deletes the temporary file.
    void discard();

  private:
    void forget();

    build_world& world_;
    std::string target_;
    std::string temp_name_;
    std::FILE* stream_ = nullptr;
};

// The folder part of path, separator included ("" for a bare name).
std::string folder_of(const std::string& path);

// Deletes the symbolic links among the names that match pattern (list_directory of the
// world): a name that an outside program is about to write must not lead it elsewhere.
// Returns how many were deleted.
int remove_links(build_world& world, const char* pattern);

}  // namespace ruvo
