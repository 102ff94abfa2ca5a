#include "ruvo/driver/driver.h"

#include <cstring>

#include "ruvo/driver/test_support.h"
#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

using file_helpers_test = testing_support::scratch_folder_test;

TEST_F(file_helpers_test, move_file_replaces_the_target_and_echoes) {
    write("a.tmp", "new");
    write("a.out", "old");
    settings.verbose = 1;
    std::strcpy(line_buffer, "untouched");
    ::testing::internal::CaptureStderr();
    move_file("a.tmp", "a.out");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "+++ move \"a.tmp\" -> \"a.out\"\n");
    EXPECT_EQ(read("a.out"), "new");
    EXPECT_FALSE(exists("a.tmp"));
    EXPECT_STREQ(line_buffer, "untouched");
}

TEST_F(file_helpers_test, move_file_of_a_missing_file_aborts) {
    settings.verbose = 0;
    EXPECT_EXIT(move_file("missing", "b"), ::testing::ExitedWithCode(1),
                "Cannot move \"missing\" -> \"b\", abort.");
    settings.verbose = 1;
}

TEST_F(file_helpers_test, rename_output_drops_the_prefix) {
    base_name = "ruvotemp_thesis";
    write("ruvotemp_thesis.pdf", "pdf");
    write("thesis.pdf", "older");
    settings.verbose = 0;
    rename_output(".pdf");
    EXPECT_EQ(read("thesis.pdf"), "pdf");
    EXPECT_FALSE(exists("ruvotemp_thesis.pdf"));
    settings.verbose = 1;
    ::testing::internal::CaptureStderr();
    rename_output(".dvi");  // missing: neither echo nor failure
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(exists("thesis.dvi"));
}

void set_mtime(const char* name, std::filesystem::file_time_type t) {
    std::filesystem::last_write_time(name, t);
}

TEST_F(file_helpers_test, is_fresh_compares_whole_seconds) {
    base_name = "ruvotemp_thesis";
    main_temp_name = "ruvotemp_thesis.tex";
    EXPECT_EQ(is_fresh("aux"), 0);  // no such file
    write("ruvotemp_thesis.aux", "");
    EXPECT_EQ(is_fresh("aux"), 1);  // main copy missing
    write("ruvotemp_thesis.tex", "");
    auto base = std::filesystem::last_write_time("ruvotemp_thesis.tex");
    auto second = std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
        std::chrono::seconds(1));
    set_mtime("ruvotemp_thesis.tex", base);
    set_mtime("ruvotemp_thesis.aux", base);
    EXPECT_EQ(is_fresh("aux"), 1);  // same time
    set_mtime("ruvotemp_thesis.aux", base - 2 * second);
    EXPECT_EQ(is_fresh("aux"), 0);  // older
    set_mtime("ruvotemp_thesis.aux", base + second);
    EXPECT_EQ(is_fresh("aux"), 1);
}

TEST(string_pool, holds_strings_one_after_another) {
    string_pool pool;
    EXPECT_EQ(pool.used(), 0u);
    append_string(pool, "chap1.tex");
    append_string(pool, "ruvotemp_chap1.tex");
    append_string(pool, "");
    ASSERT_EQ(pool.used(), 10u + 19u + 1u);
    const char* p = pool.bytes.data();
    EXPECT_STREQ(p, "chap1.tex");
    p += std::strlen(p) + 1;
    EXPECT_STREQ(p, "ruvotemp_chap1.tex");
    p += std::strlen(p) + 1;
    EXPECT_STREQ(p, "");
}

TEST_F(file_helpers_test, cleanup_deletes_the_scratch_file_and_returns) {
    ASSERT_EQ(make_scratch_name("ruvotemp_.XXXXXX", scratch_name), 0);
    EXPECT_TRUE(exists(scratch_name));
    cleanup_at_exit();
    EXPECT_FALSE(exists(scratch_name));
    cleanup_at_exit();  // already gone: fine
    std::string here = std::filesystem::current_path().string();
    std::filesystem::create_directory("sub");
    std::filesystem::current_path("sub");
    start_dir = here;
    cleanup_at_exit();
    EXPECT_EQ(std::filesystem::current_path().string(), here);
    scratch_name.clear();
    start_dir = ".";
}

}  // namespace
}  // namespace ruvo
