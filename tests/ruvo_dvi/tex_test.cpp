// Builds a small multi-file document with real `latex --src-specials` on ruvotemp_ copies,
// runs the renaming step, and has dvitype read the user's DVI file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/renaming.h"
#include "ruvo/driver/stages.h"
#include "ruvo/dvi/dvi.h"
#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// The tests check renaming on a real latex run, in which the sources are ruvotemp_ copies of four
// user files. SetUp enters an empty scratch directory, writes both sets of files, fills the build
// context and runs latex, keeping original.dvi as the untouched result. Two tests then call
// rename_outputs and inspect the DVI file and the log, while the third damages the DVI to show
// that dvitype reports it. File names are relative, so everything depends on the current directory
// that SetUp sets and TearDown restores.
bool have(const char* program) {
    std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// A bare name such as thesis.tex has an empty parent path, so no directory is created for it. The
// temporary stream closes at the end of its statement, so the file is complete before latex or
// dvitype opens it.
void write(const fs::path& p, const std::string& text) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every "xxx '...'" line of dvitype's output.
std::vector<std::string> specials(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        auto at = line.find("xxx '");
        // The text starts five characters after the match, past the opening quote, and runs to the
        // last quote on the line, so quotes inside the special are kept.
        if (at != std::string::npos) out.push_back(line.substr(at + 5, line.rfind('\'') - at - 5));
    }
    return out;
}

class ruvo_dvi_tex_test : public testing::Test {
  protected:
    void SetUp() override {
        if (!have("latex")) GTEST_SKIP() << "latex is not installed: real-TeX test skipped";
        if (!have("dvitype")) GTEST_SKIP() << "dvitype is not installed: real-TeX test skipped";
        old_dir = fs::current_path();
        dir = dvi_test::scratch() / "tex";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        settings.verbose = false;
        settings.tex_format = format_latex;

        // The user's files, and the copies that the preprocessing would have made.
        const std::string main_text =
            "\\documentclass{article}\n\\begin{document}\nHello world.\n\n"
            "\\include{%1}\n\\input{%2}\n\\input{%3}\n\\end{document}\n";
        // The template is taken by value, so main_text keeps its placeholders for the second call.
        auto with = [&](std::string t, const char* a, const char* b, const char* c) {
            t.replace(t.find("%1"), 2, a);
            t.replace(t.find("%2"), 2, b);
            t.replace(t.find("%3"), 2, c);
            return t;
        };
        const std::string chap1 = "Chapter one.\n\nMore of it.\n";
        const std::string chap2 = "\\newpage\nChapter two.\n\nSecond paragraph.\n";
        const std::string three = "\\newpage\nThree d.\n";
        write("thesis.tex", with(main_text, "chap1", "chapters/second/chap2.tex", "3d.tex"));
        write("chap1.tex", chap1);
        write("chapters/second/chap2.tex", chap2);
        write("3d.tex", three);
        write("ruvotemp_thesis.tex",
              with(main_text, "ruvotemp_chap1", "ruvotemp_chap2.tex", "ruvotemp_3d.tex"));
        write("ruvotemp_chap1.tex", chap1);
        write("ruvotemp_chap2.tex", chap2);
        write("ruvotemp_3d.tex", three);
        // Each pair holds the user's path and the copy's name without ruvotemp_; chap2.tex loses
        // its folders there, so only this map can bring them back.
        build.fnmap = {{"thesis.tex", "thesis.tex"},
                       {"chap1.tex", "chap1.tex"},
                       {"chapters/second/chap2.tex", "chap2.tex"},
                       {"3d.tex", "3d.tex"}};
        sort_fnmap(build.fnmap);  // as Stage 1 leaves it
        build.base_name = "ruvotemp_thesis";
        build.user_base_name = "thesis";
        build.main_temp_name = "ruvotemp_thesis.tex";
        ASSERT_EQ(std::system("latex --src-specials -interaction=nonstopmode ruvotemp_thesis.tex"
                              " >latex.out 2>&1"),
                  0)
            << read("latex.out");
        ASSERT_TRUE(fs::exists("ruvotemp_thesis.dvi"));
        // Taken before any renaming, because the ruvotemp_ DVI is gone afterwards.
        fs::copy_file("ruvotemp_thesis.dvi", "original.dvi");
    }
    void TearDown() override {
        // TearDown also runs after a skip; dir is then still empty and the current directory was
        // never changed.
        if (dir.empty()) return;
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    void rename_outputs() {
        command_runner runner(system_world(), settings.verbose);
        // The qualification is needed: inside the class the plain name finds this member, which
        // takes no arguments.
        ruvo::rename_outputs(build_job{settings, build, runner}, outcome);
    }
    // dvitype's listing of a file; fails the test when dvitype finds the file broken.
    std::string dvitype(const char* name) {
        std::string cmd = std::string("dvitype ") + name + " >dvitype.out 2>&1";
        int rc = std::system(cmd.c_str());
        std::string out = read("dvitype.out");
        EXPECT_EQ(rc, 0) << out;
        return out;
    }
    fs::path old_dir, dir;
    driver_settings settings;
    build_context build;
    build_outcome outcome;
};

TEST_F(ruvo_dvi_tex_test, user_dvi_is_valid_and_names_the_users_files) {
    std::string before = dvitype("original.dvi");
    rename_outputs();
    ASSERT_TRUE(fs::exists("thesis.dvi"));
    EXPECT_FALSE(fs::exists("ruvotemp_thesis.dvi"));
    std::string after = dvitype("thesis.dvi");
    EXPECT_EQ(after.find("Bad DVI file"), std::string::npos) << after;
    EXPECT_EQ(after.find("should be"), std::string::npos) << after;
    EXPECT_NE(after.find("totalpages=4"), std::string::npos) << after;

    std::vector<std::string> was = specials(before), now = specials(after);
    // The loop below pairs specials by index, so unequal counts must end the test here.
    ASSERT_EQ(was.size(), now.size());
    int restored = 0;
    for (std::size_t i = 0; i < was.size(); ++i) {
        EXPECT_EQ(now[i].find("ruvotemp_"), std::string::npos) << now[i];
        if (was[i] != now[i]) ++restored;
    }
    // Without this count, a DVI file with no specials at all would pass the loop.
    EXPECT_GT(restored, 4);
    auto has = [&](const std::string& s) {
        for (const auto& n : now)
            if (n == s) return true;
        return false;
    };
    EXPECT_TRUE(has("src:3 thesis.tex")) << after;
    EXPECT_TRUE(has("src:1 chap1.tex")) << after;
    EXPECT_TRUE(has("src:2 chapters/second/chap2.tex")) << after;
    EXPECT_TRUE(has("src:2 3d.tex")) << after;
    EXPECT_EQ(patchdvi_check(system_world(), "thesis"), 0);
}

TEST_F(ruvo_dvi_tex_test, user_log_names_the_users_files) {
    rename_outputs();
    std::string log = read("thesis.log");
    EXPECT_FALSE(fs::exists("ruvotemp_thesis.log"));
    // No closing parenthesis is expected here, since TeX prints it only when it finishes the file,
    // after the names of the nested inputs.
    EXPECT_NE(log.find("(thesis.tex"), std::string::npos) << log;
    EXPECT_NE(log.find("(chap1.tex)"), std::string::npos) << log;
    EXPECT_NE(log.find("(chapters/second/chap2.tex)"), std::string::npos) << log;
    EXPECT_NE(log.find("(3d.tex"), std::string::npos) << log;
    for (const char* copy :
         {"ruvotemp_thesis.tex", "ruvotemp_chap1.tex", "ruvotemp_chap2.tex", "ruvotemp_3d.tex"})
        EXPECT_EQ(log.find(copy), std::string::npos) << copy << "\n" << log;
    // Files that are not inputs keep their names.
    EXPECT_NE(log.find("ruvotemp_thesis.aux"), std::string::npos) << log;
    // \include gives chap1 an .aux file of its own, named after the copy.
    EXPECT_NE(log.find("ruvotemp_chap1.aux"), std::string::npos) << log;
    EXPECT_EQ(output_base(build, outcome), "thesis");
}

// The validator itself: dvitype notices a back pointer that is off.
TEST_F(ruvo_dvi_tex_test, dvitype_notices_a_broken_back_pointer) {
    std::string data = read("original.dvi");
    // The last page's bop, found through the last-page pointer of post.
    std::size_t post_post = data.find_last_not_of('\xdf') - 5;
    // DVI numbers are big-endian; the cast to unsigned char stops bytes above 127 from being
    // sign-extended.
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(data[at + i]);
        return v;
    };
    // The inner read takes the address of post from post_post, and the outer one takes the address
    // of the last bop from post; each pointer follows a one-byte opcode.
    std::size_t last_bop = be32(be32(post_post + 1) + 1);
    ASSERT_EQ(static_cast<unsigned char>(data[last_bop]), 139u);
    // After the bop opcode come ten four-byte counters, at offsets 1 to 40, then the back pointer
    // at 41 to 44, so this changes its lowest byte.
    data[last_bop + 44] = static_cast<char>(data[last_bop + 44] + 1);
    write("broken.dvi", data);
    // Run directly, because the dvitype member would fail the test on a nonzero exit status.
    std::system("dvitype broken.dvi >dvitype.out 2>&1");
    std::string out = read("dvitype.out");
    EXPECT_NE(out.find("Bad DVI file"), std::string::npos) << out;
}

}  // namespace
}  // namespace ruvo
