#include "ruvo/machinery/world.h"

#include <filesystem>
#include <string>

#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

using whole_file = testing_support::scratch_folder_test;

// A file the document made may be of any size: past the bound it is not read at all.
TEST_F(whole_file, read_up_to_the_bound_and_refused_past_it) {
    write("small.txt", "abc");
    std::string text;
    EXPECT_TRUE(read_whole_file(system_world(), "small.txt", text));
    EXPECT_EQ(text, "abc");
    write("at.bin", "");
    std::filesystem::resize_file("at.bin", whole_file_read_limit);
    EXPECT_TRUE(read_whole_file(system_world(), "at.bin", text));
    EXPECT_EQ(text.size(), whole_file_read_limit);
    write("past.bin", "");
    std::filesystem::resize_file("past.bin", whole_file_read_limit + 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(read_whole_file(system_world(), "past.bin", text));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: past.bin is larger than 67108864 bytes; not read.\n");
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(read_whole_file(system_world(), "missing.txt", text));
}

}  // namespace
}  // namespace ruvo
