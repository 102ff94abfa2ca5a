// File helpers of the stages: renaming an output to the user's name, and freshness.
#include "ruvo/driver/driver.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

void rename_output(const command_runner& runner, const build_context& build, const char* ext) {
    std::string name = build.base_name + ext;
    if (name.size() <= temp_prefix_length) return;
    file_status status;
    if (runner.world().stat_file(name, status) != 0) return;
    runner.give_users_name(name, name.substr(temp_prefix_length));
}

int is_fresh(build_world& world, const build_context& build, const char* ext) {
    std::string name = build.base_name + "." + ext;
    file_status file, main_copy;
    if (world.stat_file(name, file) != 0) return 0;
    if (world.stat_file(build.main_temp_name, main_copy) != 0) return 1;
    return file.mtime >= main_copy.mtime ? 1 : 0;
}

}  // namespace ruvo
