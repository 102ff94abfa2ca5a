// What the watch mode watches, and who may start it.
#include <cstdio>

#include "ruvo/driver/incremental_build.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

// The list keeps each path as it was read: sub/../pkg.sty normalises to pkg.sty and so counts as
// inside, yet stays as written. With the main document in doc, chap.tex beside that folder is left
// out, and doc/thesis.tex is listed although read does not name it.
TEST(watched_files, inside_the_documents_folder_less_ruvos_own) {
    using files = std::vector<std::string>;
    struct {
        const char* main;
        files read;
        // In byte order and without repeats, since watched_files collects into a std::set:
        // ./doc/fig.eps sorts before doc/chap.tex.
        files watched;
    } cases[] = {
        {"thesis.tex",
         {"chapters/intro.tex", "thesis.tex", "ruvotemp_thesis.aux", "chapters/ruvotemp_x.tex",
          "/usr/share/texmf/tex/latex/base/report.cls", "../shared/macros.sty", "refs.bib",
          "sub/../pkg.sty", "C:\\texmf\\x.sty"},
         {"chapters/intro.tex", "refs.bib", "sub/../pkg.sty", "thesis.tex"}},
        {"doc/thesis.tex",
         {"doc/chap.tex", "chap.tex", "./doc/fig.eps", "other/x.tex"},
         {"./doc/fig.eps", "doc/chap.tex", "doc/thesis.tex"}},
    };
    for (const auto& c : cases) EXPECT_EQ(watched_files(c.read, c.main), c.watched) << c.main;
}

class watch_option_test : public testing_support::scratch_folder_test {
  protected:
    // The exit record outlives a test, so it goes back to its defaults before the next one can see
    // it.
    void TearDown() override {
        exit_record() = exit_cleanup{};
        scratch_folder_test::TearDown();
    }
};

// A document cannot keep the program running: -watch counts from the command line only.
TEST_F(watch_option_test, a_documents_watch_line_is_refused) {
    write("doc.tex", "%& -watch\n\\documentclass{article}\n");
    struct {
        std::vector<std::string> args;
        bool watch;
    } cases[] = {
        {{"ruvo", "-quiet", "doc"}, false},
        {{"ruvo", "-quiet", "-watch", "doc"}, true},
    };
    for (auto& c : cases) {
        // Writable pointers into c.args, closed by a null that argc does not count, as main
        // receives them.
        std::vector<char*> argv;
        for (std::string& a : c.args) argv.push_back(a.data());
        argv.push_back(nullptr);
        driver_settings settings;
        build_context build;
        ::testing::internal::CaptureStderr();
        // -1 means that the build is to go on; build_once returns at once on a status of 0 or
        // more.
        EXPECT_EQ(
            start_up(static_cast<int>(c.args.size()), argv.data(), system_world(), settings, build),
            -1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Warning: -watch is taken from the command line only.\n");
        // Refusing the document's line leaves a -watch from the command line in force.
        EXPECT_EQ(settings.watch, c.watch);
    }
}

}  // namespace
}  // namespace ruvo
