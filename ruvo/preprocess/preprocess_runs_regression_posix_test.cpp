// A CCT tool that ends in the middle of writing a temporary copy (killed, or failed; ruvo then
// ends with the tool's status) must not leave a copy that the next build takes as up to date:
// the next build would run TeX on half a document. Found by killing a build during cctconv.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/preprocess/standin_build_test.h"

namespace ruvo {
namespace {

using testing_support::set_env;

class cut_copy_test : public testing_support::standin_build_test {
  protected:
    void SetUp() override {
        standin_build_test::SetUp();
        if (IsSkipped()) return;
        // cctconv that writes the first half of its output and dies.
        write_file("broken/cctconv",
                   "#!/bin/sh\nsize=$(wc -c < \"$1\")\nhead -c $((size / 2)) \"$1\" > \"$2\"\n"
                   "exit 9\n");
        chmod("broken/cctconv", 0755);
    }

    void build(const std::string& tools_first) { run_stage_one("doc.tex", tools_first); }
};

TEST_F(cut_copy_test, next_build_remakes_a_copy_whose_tool_died_while_writing_it) {
    std::string text = "\\documentclass{article}\n\\begin{document}\n";
    for (int i = 0; i < 500; ++i) text += "Some words of the text.\n";
    text += "The END marker.\n\\end{document}\n";
    write_file("doc.tex", text);
    // The source is older than anything written now, as after an edit some time ago.
    std::filesystem::last_write_time(
        "doc.tex", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

    const std::string broken = (dir_ / "broken").string();
    EXPECT_EXIT(build(broken), ::testing::ExitedWithCode(9), "");
    // Nor is the scanner's fresh list left behind: only the finished copy's list is kept.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ruvotemp_doc.tex.lst.new"));

    build(bin_);
    EXPECT_NE(read_file("ruvotemp_doc.tex").find("The END marker."), std::string::npos)
        << "the half copy of the failed build was taken as up to date";
}

}  // namespace
}  // namespace ruvo
