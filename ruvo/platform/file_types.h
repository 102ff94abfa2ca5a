// What the runtime tells about files: plain records, no calls. The build's world hands them
// on, so that its header needs nothing of the runtime.
#pragma once

#include <cstdint>
#include <string>

namespace ruvo {

struct file_status {
    std::int64_t size = 0;
    // Modification time in nanoseconds since 1970, as fine as the file system keeps it
    // (nanoseconds on POSIX, 100 ns on Windows): edits within one second still differ.
    std::int64_t mtime = 0;
    bool is_directory = false;
    bool is_regular = false;  // a plain file: no directory, device or pipe
};

struct dir_entry {
    std::string name;  // without the directory
    bool is_directory = false;
};

}  // namespace ruvo
