// A tool that fails while it makes a temporary copy ends the build with its code, and leaves
// no part of a copy that a later build would take as up to date; neither does a build that is
// killed while a tool writes. The failing tools are shell scripts put first on PATH, hence
// POSIX only.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/preprocess/standin_build_test.h"

namespace ruvo {
namespace {

using testing_support::set_env;

class failing_tool_test : public testing_support::standin_build_test {
  protected:
    // A tool that writes half of its input to its last argument, then does `last`.
    void break_tool(const std::string& program, const char* last = "exit 9") {
        std::string script = "broken/" + program;
        write_file(script,
                   "#!/bin/sh\nfor a; do in=$out; out=$a; done\nsize=$(wc -c < \"$in\")\n"
                   "head -c $((size / 2)) \"$in\" > \"$out\"\n" +
                       std::string(last) + "\n");
        chmod(script.c_str(), 0755);
    }

    static std::string document_text() {
        std::string text;
        for (int i = 0; i < 200; ++i) text += "Some words of the text.\n";
        return text + "The END marker.\n";
    }
    // An edit some time ago: the source is older than anything written now.
    void write_old_source(const std::string& name) {
        write_file(name, document_text());
        std::filesystem::last_write_time(
            name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }

    void build(const std::string& main, bool broken) {
        run_stage_one(main, broken ? (dir_ / "broken").string() : std::string());
    }
};

TEST_F(failing_tool_test, no_part_of_a_copy_is_left) {
    struct {
        const char* tool;
        bool cctspace;
        bool ctx;
        const char* main;
    } cases[] = {
        {"cctspace", 1, 0, "doc.tex"},
        {"cctconv", 1, 0, "doc.tex"},
        {"cctconv", 0, 0, "doc.tex"},
        {"cct", 1, 1, "doc.ctx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.cctspace ? " with cctspace" : " alone"));
        write_old_source(c.main);
        std::filesystem::remove_all("broken");
        break_tool(c.tool);
        options.run_cctspace = c.cctspace;
        ctx_document = c.ctx;

        EXPECT_EXIT(build(c.main, true), ::testing::ExitedWithCode(9), "Cannot execute");
        EXPECT_FALSE(exists("ruvotemp_doc.tex"));

        build(c.main, false);
        EXPECT_NE(read_file("ruvotemp_doc.tex").find("The END marker."), std::string::npos);
        std::filesystem::remove("ruvotemp_doc.tex");
    }
}

// Killed with the build, a tool leaves part of a copy that no exit hook can remove: without
// its list the copy is not taken as finished.
TEST_F(failing_tool_test, copy_of_a_killed_build_is_made_again) {
    write_file("doc.tex", "\\input{chap}\n");
    write_old_source("chap.tex");
    break_tool("cctconv", "kill -9 $PPID");
    // The document's own copy is made first; the build dies while chap.tex is converted.
    write_file("broken/cctconv", "#!/bin/sh\ncase \"$2\" in *chap*) ;; *) exec \"" + bin_ +
                                     "/cctconv\" \"$@\";; esac\n" + read_file("broken/cctconv"));
    EXPECT_EXIT(build("doc.tex", true), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(exists("ruvotemp_chap.tex")) << "the tool wrote part of the copy";
    EXPECT_FALSE(exists("ruvotemp_chap.tex.lst"));

    build("doc.tex", false);
    EXPECT_NE(read_file("ruvotemp_chap.tex").find("The END marker."), std::string::npos);
    EXPECT_EQ(read_file("ruvotemp_doc.tex.lst"), "chap.tex\nruvotemp_chap.tex\n");
    EXPECT_EQ(read_file("ruvotemp_chap.tex.lst"), "");
    EXPECT_FALSE(exists("ruvotemp_chap.tex.lst.new"));
}

}  // namespace
}  // namespace ruvo
