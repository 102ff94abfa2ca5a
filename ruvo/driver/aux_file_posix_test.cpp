#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ruvo/driver/aux_file.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

using names = std::vector<std::string>;
using aux_following = testing_support::scratch_folder_test;

// An .aux file names what it likes: only regular files of the folder are read. Each of these
// would hang the build, read without end or read outside.
TEST_F(aux_following, only_regular_files_inside_the_folder) {
    ASSERT_EQ(mkfifo("ruvotemp_pipe.aux", 0600), 0);
    std::filesystem::create_directories("outside");
    write("outside/x.aux", "\\@istfilename{outside.ist}\n");
    std::filesystem::create_symlink(std::filesystem::absolute("outside/x.aux"),
                                    "ruvotemp_link.aux");
    write("ruvotemp_big.aux", "");
    std::filesystem::resize_file("ruvotemp_big.aux", aux_size_limit + 1);
    write("ruvotemp_ok.aux", "\\@istfilename{ruvotemp_doc.ist}\n");
    write("ruvotemp_doc.aux",
          "\\@input{/dev/zero}\n\\@input{/dev/stdin}\n\\@input{../x.aux}\n"
          "\\@input{outside/../../x.aux}\n\\@input{ruvotemp_pipe.aux}\n"
          "\\@input{ruvotemp_link.aux}\n\\@input{ruvotemp_big.aux}\n\\@input{ruvotemp_ok.aux}\n");
    ::testing::internal::CaptureStderr();
    aux_facts facts = read_aux_file(system_world(), "ruvotemp_doc.aux");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(facts.included, names{"ruvotemp_ok.aux"});
    EXPECT_EQ(facts.glossary_style, "ruvotemp_doc.ist");
    for (const char* warned : {"/dev/zero, which is outside", "/dev/stdin, which is outside",
                               "../x.aux, which is outside", "ruvotemp_pipe.aux is no regular",
                               "ruvotemp_link.aux is no regular", "ruvotemp_big.aux is larger"})
        EXPECT_NE(err.find(warned), std::string::npos) << warned << "\n" << err;
    // The main .aux itself is held to the same rules.
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(read_aux_file(system_world(), "ruvotemp_pipe.aux").included.empty());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no regular"), std::string::npos);
}

}  // namespace
}  // namespace ruvo
