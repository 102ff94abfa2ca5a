/*
 * Checks moving, renaming, freshness and the clean-up at exit against real files in a scratch
 * folder, through the system world. Each test makes the files it needs by their relative names,
 * calls the helper, then looks at what is left on the disk and, for moves and renames, at the echo
 * on stderr. The clean-up test also works on the process-wide exit record and the current folder,
 * so it has to put both back.
 */
#include "ruvo/driver/driver.h"

#include <cstring>

#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

using file_helpers_test = testing_support::scratch_folder_test;

TEST_F(file_helpers_test, move_file_replaces_the_target_and_echoes) {
    write("a.tmp", "new");
    write("a.out", "old");
    ::testing::internal::CaptureStderr();
    command_runner(system_world(), true).move_file("a.tmp", "a.out");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "+++ move \"a.tmp\" -> \"a.out\"\n");
    EXPECT_EQ(read("a.out"), "new");
    EXPECT_FALSE(exists("a.tmp"));
}

TEST_F(file_helpers_test, move_file_of_a_missing_file_aborts) {
    // The move runs in a child process, because the abort would otherwise end the test program as
    // well.
    EXPECT_EXIT(command_runner(system_world(), false).move_file("missing", "b"),
                ::testing::ExitedWithCode(1), "Cannot move \"missing\" -> \"b\", abort.");
}

TEST_F(file_helpers_test, rename_output_drops_the_prefix) {
    build_context build;
    build.base_name = "ruvotemp_thesis";
    write("ruvotemp_thesis.pdf", "pdf");
    // A result of an earlier build already bears the user's name; the rename has to replace it.
    write("thesis.pdf", "older");
    rename_output(command_runner(system_world(), false), build, ".pdf");
    EXPECT_EQ(read("thesis.pdf"), "pdf");
    EXPECT_FALSE(exists("ruvotemp_thesis.pdf"));
    ::testing::internal::CaptureStderr();
    // missing: neither echo nor failure
    rename_output(command_runner(system_world(), true), build, ".dvi");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(exists("thesis.dvi"));
}

void set_mtime(const char* name, std::filesystem::file_time_type t) {
    std::filesystem::last_write_time(name, t);
}

TEST_F(file_helpers_test, is_fresh_compares_whole_seconds) {
    build_context build;
    build.base_name = "ruvotemp_thesis";
    build.main_temp_name = "ruvotemp_thesis.tex";
    // The lambda takes the name of the function it calls, so the call inside must be qualified: a
    // bare is_fresh would mean the variable still being defined.
    auto is_fresh = [&](const char* ext) { return ruvo::is_fresh(system_world(), build, ext); };
    EXPECT_EQ(is_fresh("aux"), 0);  // no such file
    write("ruvotemp_thesis.aux", "");
    EXPECT_EQ(is_fresh("aux"), 1);  // main copy missing
    write("ruvotemp_thesis.tex", "");
    // Both files get times computed from this one, so the outcome does not depend on how quickly
    // they were written.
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

TEST_F(file_helpers_test, cleanup_deletes_the_scratch_file_and_returns) {
    // This is a reference to the record cleanup_at_exit works from, so names stored here are what
    // the call below deletes.
    exit_cleanup& record = exit_record();
    ASSERT_EQ(make_scratch_name("ruvotemp_.XXXXXX", record.scratch_name), 0);
    EXPECT_TRUE(exists(record.scratch_name));
    write("ruvotemp_part.tex", "half a co");
    record.unfinished_copy = "ruvotemp_part.tex";
    write("ruvotemp_part.tex.lst.new", "part.tex\n");
    record.unfinished_list = "ruvotemp_part.tex.lst.new";
    cleanup_at_exit();
    EXPECT_FALSE(exists(record.scratch_name));
    EXPECT_FALSE(exists("ruvotemp_part.tex"));
    EXPECT_FALSE(exists("ruvotemp_part.tex.lst.new"));
    cleanup_at_exit();  // already gone: fine
    std::string here = std::filesystem::current_path().string();
    std::filesystem::create_directory("sub");
    std::filesystem::current_path("sub");
    // Set after stepping into "sub", so that the return to the starting folder can be seen.
    record.start_dir = here;
    cleanup_at_exit();
    EXPECT_EQ(std::filesystem::current_path().string(), here);
    // Without this reset, a later clean-up in the same process would still act on this test's
    // names and folder.
    record = exit_cleanup{};
}

}  // namespace
}  // namespace ruvo
