#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/renaming.h"
#include "ruvo/driver/stages.h"
#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/machinery/scripted_world.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/restore/gzip_test_util.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using dvi_test::bytes;

// The separate existence test tells a missing file, "<missing>", from an empty one, which gives an
// empty string.
std::string slurp(const char* path) {
    bytes b = dvi_test::read_file(path);
    return fs::exists(path) ? std::string(b.begin(), b.end()) : "<missing>";
}

void spit(const char* path, const std::string& s) {
    dvi_test::write_file(path, bytes(s.begin(), s.end()));
}

// Ends with the marker that pdf_complete looks for; "%%EOF" and its line end are the last 6 bytes.
const std::string whole_pdf = "%PDF-1.5\n1 0 obj\n<<>>\nendobj\n%%EOF\n";

// One page with a source special that names the temporary copy of a chapter. The postamble has to
// be written too, or the file would count as incomplete and never take the user's name.
bytes temp_dvi() {
    dvi_test::dvi_builder d;
    d.bop(1).special("src:3ruvotemp_chap1.tex").text("A").eop().post().post_post();
    return d.b;
}

// Each test runs in a fresh folder with the state that Stage 2 leaves.
class renaming_test : public testing::Test {
  protected:
    void SetUp() override {
        old_dir = fs::current_path();
        dir = dvi_test::scratch() / "renaming";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        settings.verbose = false;
        settings.tex_format = format_latex;
        build.base_name = "ruvotemp_thesis";
        build.user_base_name = "thesis";
        build.main_temp_name = "ruvotemp_thesis.tex";
        build.fnmap = {{"thesis.tex", "thesis.tex"}, {"sub/chap1.tex", "chap1.tex"}};
        sort_fnmap(build.fnmap);
        dvi_test::write_file("ruvotemp_thesis.dvi", temp_dvi());
        spit("ruvotemp_thesis.log", "(./ruvotemp_thesis.tex (./ruvotemp_chap1.tex))\n");
        spit("ruvotemp_thesis.pdf", whole_pdf);
    }
    void TearDown() override {
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }
    void rename_outputs() {
        command_runner runner(world, settings.verbose);
        ruvo::rename_outputs(build_job{settings, build, runner}, outcome);
    }
    // The folder holds only these names, and no temporary file is left beside them.
    void expect_files(std::vector<std::string> names) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator("."))
            found.push_back(e.path().filename().string());
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }
    fs::path old_dir, dir;
    testing_support::scripted_world world;
    driver_settings settings;
    build_context build;
    build_outcome outcome;
};

TEST_F(renaming_test, restores_names_in_dvi_and_log) {
    rename_outputs();
    EXPECT_TRUE(outcome.outputs_renamed);
    EXPECT_EQ(output_base(build, outcome), "thesis");
    EXPECT_EQ(build.main_temp_name, "ruvotemp_thesis.tex");
    auto l = dvi_test::walk(dvi_test::read_file("thesis.dvi"));
    ASSERT_TRUE(l.complete);
    EXPECT_EQ(l.specials, std::vector<std::string>{"src:3sub/chap1.tex"});
    EXPECT_EQ(slurp("thesis.log"), "(thesis.tex (sub/chap1.tex))\n");
    EXPECT_EQ(slurp("thesis.pdf"), whole_pdf);
    for (const char* gone : {"ruvotemp_thesis.dvi", "ruvotemp_thesis.log", "ruvotemp_thesis.pdf"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_FALSE(outcome.old_output_kept);
    expect_files({"thesis.dvi", "thesis.log", "thesis.pdf"});
}

// The DVI step on the scripted world, with TeX's DVI file made in memory: the copy with the
// names restored goes to a new file, is checked, put on the disk and renamed over the
// user's; then TeX's file goes.
TEST_F(renaming_test, dvi_step_goes_through_the_world) {
    std::remove("ruvotemp_thesis.log");
    std::remove("ruvotemp_thesis.pdf");
    rename_outputs();
    EXPECT_EQ(world.file_trace(),
              "create ruvotemp_.#1; open ruvotemp_thesis.dvi rb; open ruvotemp_.#1 w+b; "
              "open ruvotemp_.#1 rb; sync ruvotemp_.#1; replace ruvotemp_.#1 -> thesis.dvi; "
              "delete ruvotemp_thesis.dvi; open ruvotemp_thesis.log rb");
    EXPECT_EQ(dvi_test::walk(dvi_test::read_file("thesis.dvi")).specials,
              std::vector<std::string>{"src:3sub/chap1.tex"});
}

TEST_F(renaming_test, verbose_names_both_conversions) {
    settings.verbose = true;
    std::remove("ruvotemp_thesis.pdf");
    testing::internal::CaptureStderr();
    rename_outputs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "+++ Converting \"ruvotemp_thesis.dvi\" --> \"thesis.dvi\"\n"
              "+++ Converting \"ruvotemp_thesis.log\" --> \"thesis.log\"\n");
}

TEST_F(renaming_test, synctex_and_recorder_files_follow_the_log) {
    settings.verbose = 1;
    std::remove("ruvotemp_thesis.pdf");
    spit("ruvotemp_thesis.synctex.gz",
         gzip_test::gzip("SyncTeX Version:1\nInput:1:/d/./ruvotemp_thesis.tex\n"
                         "Input:2:/d/./ruvotemp_chap1.tex\nInput:3:/d/./ruvotemp_thesis.aux\n",
                         6));
    spit("ruvotemp_thesis.fls",
         "INPUT ./ruvotemp_chap1.tex\nOUTPUT ruvotemp_thesis.dvi\n"
         "OUTPUT ruvotemp_thesis.aux\n");
    testing::internal::CaptureStderr();
    rename_outputs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "+++ Converting \"ruvotemp_thesis.dvi\" --> \"thesis.dvi\"\n"
              "+++ Converting \"ruvotemp_thesis.log\" --> \"thesis.log\"\n"
              "+++ Converting \"ruvotemp_thesis.synctex.gz\" --> \"thesis.synctex.gz\"\n"
              "+++ Converting \"ruvotemp_thesis.fls\" --> \"thesis.fls\"\n");
    std::string synctex;
    ASSERT_TRUE(gzip_test::gunzip(slurp("thesis.synctex.gz"), synctex));
    EXPECT_EQ(synctex,
              "SyncTeX Version:1\nInput:1:/d/./thesis.tex\nInput:2:/d/./sub/chap1.tex\n"
              "Input:3:/d/./ruvotemp_thesis.aux\n");
    EXPECT_EQ(slurp("thesis.fls"),
              "INPUT ./sub/chap1.tex\nOUTPUT thesis.dvi\n"
              "OUTPUT ruvotemp_thesis.aux\n");
    EXPECT_FALSE(fs::exists("ruvotemp_thesis.synctex.gz"));
    EXPECT_FALSE(fs::exists("ruvotemp_thesis.fls"));
}

TEST_F(renaming_test, empty_map_only_renames) {
    build.fnmap.clear();
    rename_outputs();
    EXPECT_EQ(dvi_test::read_file("thesis.dvi"), temp_dvi());
    EXPECT_EQ(slurp("thesis.log"), "(./ruvotemp_thesis.tex (./ruvotemp_chap1.tex))\n");
    EXPECT_FALSE(fs::exists("ruvotemp_thesis.dvi"));
    EXPECT_EQ(output_base(build, outcome), "thesis");
}

TEST_F(renaming_test, pdf_format_leaves_the_dvi_alone) {
    settings.tex_format = format_pdflatex;
    rename_outputs();
    EXPECT_EQ(dvi_test::read_file("ruvotemp_thesis.dvi"), temp_dvi());
    EXPECT_FALSE(fs::exists("thesis.dvi"));
    EXPECT_EQ(slurp("thesis.log"), "(thesis.tex (sub/chap1.tex))\n");
    EXPECT_EQ(slurp("thesis.pdf"), whole_pdf);
}

// An output that is not complete (a full disk, a killed TeX) never takes the user's name: the
// user's file stays, the new one keeps its temporary name, and the build's status will say so.
TEST_F(renaming_test, invalid_dvi_keeps_the_users_file) {
    spit("ruvotemp_thesis.dvi", "not a dvi file");
    spit("thesis.dvi", "the older DVI file");
    testing::internal::CaptureStderr();
    rename_outputs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "patch_dvi_file: invalid dvi file \"ruvotemp_thesis.dvi\"!\n"
              "Warning: ruvotemp_thesis.dvi is not complete, thesis.dvi is left as it was.\n");
    EXPECT_EQ(slurp("thesis.dvi"), "the older DVI file");
    EXPECT_EQ(slurp("ruvotemp_thesis.dvi"), "not a dvi file");
    EXPECT_TRUE(outcome.old_output_kept);
    EXPECT_EQ(slurp("thesis.log"), "(thesis.tex (sub/chap1.tex))\n");
    expect_files({"ruvotemp_thesis.dvi", "thesis.dvi", "thesis.log", "thesis.pdf"});
}

TEST_F(renaming_test, dvi_cut_short_keeps_the_users_file) {
    bytes cut = temp_dvi();
    cut.resize(cut.size() - 8);
    dvi_test::write_file("ruvotemp_thesis.dvi", cut);
    spit("thesis.dvi", "the older DVI file");
    testing::internal::CaptureStderr();
    rename_outputs();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning: ruvotemp_thesis.dvi is not complete, thesis.dvi is left as it "
                       "was.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(slurp("thesis.dvi"), "the older DVI file");
    EXPECT_EQ(dvi_test::read_file("ruvotemp_thesis.dvi"), cut);
    EXPECT_TRUE(outcome.old_output_kept);
    expect_files({"ruvotemp_thesis.dvi", "thesis.dvi", "thesis.log", "thesis.pdf"});
}

TEST_F(renaming_test, dvi_without_map_is_checked_too) {
    build.fnmap.clear();
    spit("ruvotemp_thesis.dvi", "not a dvi file");
    testing::internal::CaptureStderr();
    rename_outputs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: ruvotemp_thesis.dvi is not complete, thesis.dvi is left as it was.\n");
    EXPECT_FALSE(fs::exists("thesis.dvi"));
    EXPECT_TRUE(outcome.old_output_kept);
}

TEST_F(renaming_test, pdf_cut_short_keeps_the_users_file) {
    spit("ruvotemp_thesis.pdf", whole_pdf.substr(0, whole_pdf.size() - 7));
    spit("thesis.pdf", "the older PDF file");
    testing::internal::CaptureStderr();
    rename_outputs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: ruvotemp_thesis.pdf is not complete, thesis.pdf is left as it was.\n");
    EXPECT_EQ(slurp("thesis.pdf"), "the older PDF file");
    EXPECT_TRUE(outcome.old_output_kept);
    EXPECT_TRUE(fs::exists("thesis.dvi"));  // the others are renamed as ever
}

TEST_F(renaming_test, full_disk_keeps_the_users_log) {
    spit("thesis.log", "the older log\n");
    world.full_disk = true;
    testing::internal::CaptureStderr();
    rename_outputs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: cannot write thesis.log completely, the log is kept in "
              "ruvotemp_thesis.log.\n");
    EXPECT_EQ(slurp("thesis.log"), "the older log\n");
    EXPECT_EQ(slurp("ruvotemp_thesis.log"), "(./ruvotemp_thesis.tex (./ruvotemp_chap1.tex))\n");
    EXPECT_TRUE(outcome.old_output_kept);
    expect_files({"ruvotemp_thesis.log", "thesis.dvi", "thesis.log", "thesis.pdf"});
}

// Links shipped with the document under the user's names are replaced, never written through.
TEST_F(renaming_test, links_at_the_users_names_are_replaced) {
    spit("canary", "canary\n");
    std::error_code ec;
    for (const char* name : {"thesis.dvi", "thesis.log", "thesis.pdf"}) {
        fs::create_symlink("canary", name, ec);
        if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    }
    rename_outputs();
    EXPECT_EQ(slurp("canary"), "canary\n");
    for (const char* name : {"thesis.dvi", "thesis.log", "thesis.pdf"})
        EXPECT_FALSE(fs::is_symlink(name)) << name;
    EXPECT_EQ(slurp("thesis.log"), "(thesis.tex (sub/chap1.tex))\n");
    EXPECT_TRUE(dvi_test::walk(dvi_test::read_file("thesis.dvi")).complete);
    EXPECT_FALSE(outcome.old_output_kept);
    expect_files({"canary", "thesis.dvi", "thesis.log", "thesis.pdf"});
}

TEST_F(renaming_test, missing_outputs_are_no_error) {
    std::remove("ruvotemp_thesis.dvi");
    std::remove("ruvotemp_thesis.log");
    std::remove("ruvotemp_thesis.pdf");
    testing::internal::CaptureStderr();
    rename_outputs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "patch_dvi_file: cannot read from \"ruvotemp_thesis.dvi\".\n");
    EXPECT_FALSE(fs::exists("thesis.dvi"));
    EXPECT_FALSE(fs::exists("thesis.log"));
    EXPECT_EQ(output_base(build, outcome), "thesis");
}

}  // namespace
}  // namespace ruvo
