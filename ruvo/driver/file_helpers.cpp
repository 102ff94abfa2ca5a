// File helpers shared by the stages: moving, renaming outputs, freshness, the string
// pool and the clean-up at exit.
#include <cstdlib>
#include <cstring>
#include <new>

#include "ruvo/driver/driver.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

void move_file(const char* from, const char* to) {
    std::string echo = std::string("move \"") + from + "\" -> \"" + to + "\"";
    echo_command(echo.c_str());
    delete_file(to);  // a missing target is fine
    if (rename_file(from, to) != 0) {
        std::fprintf(stderr, "Cannot move \"%s\" -> \"%s\", abort.\n", from, to);
        std::exit(1);
    }
}

void rename_output(const char* ext) {
    std::string name = base_name + ext;
    if (name.size() <= temp_prefix_length) return;
    file_status status;
    if (stat_file(name.c_str(), status) != 0) return;
    move_file(name.c_str(), name.c_str() + temp_prefix_length);
}

int is_fresh(const char* ext) {
    std::string name = base_name + "." + ext;
    file_status file, main_copy;
    if (stat_file(name.c_str(), file) != 0) return 0;
    if (stat_file(main_temp_name.c_str(), main_copy) != 0) return 1;
    return file.mtime >= main_copy.mtime ? 1 : 0;
}

void append_string(string_pool& pool, const char* text) {
    try {
        pool.bytes.insert(pool.bytes.end(), text, text + std::strlen(text) + 1);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Cannot allocate memory, abort.\n");
        std::exit(1);
    }
}

void cleanup_at_exit() {
    if (!scratch_name.empty()) delete_file(scratch_name.c_str());
    change_dir(start_dir.c_str());
}

}  // namespace ruvo
