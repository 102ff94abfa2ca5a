#include <stdlib.h>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/test_support.h"

namespace ruvo {
namespace {

// A name without a directory is searched along PATH; "argrec.exe" finds argrec here.
class path_search_test : public testing_support::scratch_folder_test {};

TEST_F(path_search_test, bare_name_finds_the_program_without_exe) {
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    std::string path = std::string(PROJECT_BINARY_DIR) + "/bin:" + old_path;
    setenv("PATH", path.c_str(), 1);
    settings.verbose = 0;
    build_line("argrec \"two words\"");
    EXPECT_EQ(run_command(1), 0);
    build_line("argrec.exe x");
    EXPECT_EQ(run_command(1), 0);
    EXPECT_EQ(read("argrec.log"), "argc=2\n[two words]\nargc=2\n[x]\n");
    setenv("PATH", old_path.c_str(), 1);
    settings.verbose = 1;
}

}  // namespace
}  // namespace ruvo
