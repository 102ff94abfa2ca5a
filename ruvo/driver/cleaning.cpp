// Cleaning mode: removes the temporary files of earlier builds.
#include <cstring>

#include "ruvo/driver/driver.h"

namespace ruvo {

int clean_temporary_files(build_world& world, bool verbose) {
    std::vector<dir_entry> entries;
    world.list_directory("ruvotemp_*.*", entries);  // an unreadable directory has nothing to clean
    for (const dir_entry& entry : entries) {
        const char* name = entry.name.c_str();
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (entry.is_directory) {
            std::fprintf(stderr, "Warning: skipping subdirectory %s\n", name);
            continue;
        }
        if (verbose) std::fprintf(stderr, " Deleting \"%s\"\n", name);
        if (world.delete_file(entry.name) != 0)
            std::fprintf(stderr, "Warning: removing file %s failed!\n", name);
    }
    if (verbose) std::fprintf(stderr, "Done.\n");
    return 0;
}

}  // namespace ruvo
