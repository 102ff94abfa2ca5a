#include <stdlib.h>

#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

// A name without a directory is searched along PATH; "argrec.exe" finds argrec here.
class path_search_test : public testing_support::scratch_folder_test {};

TEST_F(path_search_test, bare_name_finds_the_program_without_exe) {
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    std::string path = std::string(PROJECT_BINARY_DIR) + "/bin:" + old_path;
    setenv("PATH", path.c_str(), 1);
    command_runner runner(system_world(), false);
    EXPECT_EQ(runner.run_command("argrec \"two words\"", on_failure::abort), 0);
    EXPECT_EQ(runner.run_command("argrec.exe x", on_failure::abort), 0);
    EXPECT_EQ(read("argrec.log"), "argrec\n[two words]\nargrec\n[x]\n");
    setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace ruvo
