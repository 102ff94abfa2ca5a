// A tool that fails while it makes a temporary copy ends the build with its code, and leaves
// no part of a copy that a later build would take as up to date. The failing tools are shell
// scripts put first on PATH, hence POSIX only.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ruvo/driver/driver.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/preprocess/test_folder.h"

namespace ruvo {
namespace {

using testing_support::set_env;

class failing_tool_test : public testing_support::scratch_folder_test {
  protected:
    void SetUp() override {
        scratch_folder_test::SetUp();
        bin_ = std::string(PROJECT_BINARY_DIR) + "/bin";
        if (!std::filesystem::exists(bin_ + "/cctconv"))
            GTEST_SKIP() << "the CCT stand-ins are not built in " << bin_;
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        settings = driver_settings{};
        settings.verbose = 0;
        ctx_document = 0;
        xref_file = nullptr;
    }
    void TearDown() override {
        set_env("PATH", old_path_.c_str());
        settings = driver_settings{};
        ctx_document = 0;
        scratch_folder_test::TearDown();
    }

    // A tool that writes half of its input to its last argument and ends with 9.
    void break_tool(const std::string& program) {
        std::string script = "broken/" + program;
        write_file(script,
                   "#!/bin/sh\nfor a; do in=$out; out=$a; done\nsize=$(wc -c < \"$in\")\n"
                   "head -c $((size / 2)) \"$in\" > \"$out\"\nexit 9\n");
        chmod(script.c_str(), 0755);
    }

    void build(const std::string& main, bool broken) {
        std::string first = broken ? (dir_ / "broken").string() + ":" : "";
        set_env("PATH", (first + bin_ + ":" + old_path_).c_str());
        fnmap.clear();
        fnmap_level = 0;
        ASSERT_EQ(make_scratch_name("ruvotemp_.XXXXXX", scratch_name), 0);
        preprocess_inputs(main.c_str());
    }

    std::string bin_;
    std::string old_path_;
};

TEST_F(failing_tool_test, no_part_of_a_copy_is_left) {
    struct {
        const char* tool;
        flag cctspace;
        flag ctx;
        const char* main;
    } cases[] = {
        {"cctspace", 1, 0, "doc.tex"},
        {"cctconv", 1, 0, "doc.tex"},
        {"cctconv", 0, 0, "doc.tex"},
        {"cct", 1, 1, "doc.ctx"},
    };
    std::string text;
    for (int i = 0; i < 200; ++i) text += "Some words of the text.\n";
    text += "The END marker.\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.cctspace ? " with cctspace" : " alone"));
        write_file(c.main, text);
        // An edit some time ago: the source is older than anything written now.
        std::filesystem::last_write_time(
            c.main, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        std::filesystem::remove_all("broken");
        break_tool(c.tool);
        settings.run_cctspace = c.cctspace;
        ctx_document = c.ctx;

        EXPECT_EXIT(build(c.main, true), ::testing::ExitedWithCode(9), "Cannot execute");
        EXPECT_FALSE(exists("ruvotemp_doc.tex"));

        build(c.main, false);
        EXPECT_NE(read_file("ruvotemp_doc.tex").find("The END marker."), std::string::npos);
        std::filesystem::remove("ruvotemp_doc.tex");
    }
}

}  // namespace
}  // namespace ruvo
