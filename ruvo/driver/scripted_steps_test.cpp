// Whole runs on the scripted world, seen through its record of file calls: the patchdvi
// check, the DVI rewriting, the SyncTeX and recorder conversion, the renaming and the
// cleaning reach files only through the world, and every file that takes a user's name is on
// the disk before its rename.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ruvo/driver/driver.h"
#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/scripted_world.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/restore/gzip_test_util.h"

namespace ruvo {
namespace {

using testing_support::scripted_run;
using testing_support::scripted_world;
using writes = std::vector<std::pair<std::string, std::string>>;

// A one-page DVI file whose page names line `line` of the copy of doc.tex in a source
// special and whose postamble defines `font`.
std::string dvi_with_font(const char* font, char line = '1') {
    dvi_test::dvi_builder d;
    std::string special = std::string("src:") + line + "ruvotemp_doc.tex";
    d.bop(1).special(special).text("A").eop().post().fnt_def("", font).post_post();
    return std::string(d.b.begin(), d.b.end());
}

class scripted_steps : public testing_support::scratch_folder_test {
  protected:
    void TearDown() override {
        exit_record() = exit_cleanup{};
        scratch_folder_test::TearDown();
    }

    // "ruvo -quiet OPTIONS doc.tex" on a one-line doc.tex, TeX (`tex`, once) writing
    // `outputs`; the exit status, with what went to stderr in `err`.
    int run(scripted_world& world, std::vector<std::string> options, const char* tex,
            writes outputs, writes patchdvi = {}) {
        write("doc.tex", "\\documentclass{article}\n");
        // Each run is a whole build, not the check of the one before.
        std::filesystem::remove("ruvotemp_doc.built");
        world.script = {
            {"cctspace", {scripted_run{0, {{"ruvotemp_doc.tex", "spaced"}}}}},
            {"cctconv", {scripted_run{0, {{"ruvotemp_doc.tex", "converted"}}}}},
            {tex, {scripted_run{0, std::move(outputs)}}},
            {"patchdvi", {scripted_run{0, std::move(patchdvi)}}},
        };
        options.insert(options.begin(), {"ruvo", "-quiet"});
        options.push_back("doc.tex");
        std::vector<char*> argv;
        for (std::string& o : options) argv.push_back(o.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        int status = driver_main(static_cast<int>(argv.size() - 1), argv.data(), world);
        err = ::testing::internal::GetCapturedStderr();
        return status;
    }

    std::string err;
};

// The check reads the DVI file that the scripted TeX wrote, and its answer decides whether
// patchdvi runs; the repaired file is the one the user gets, with the names restored.
TEST_F(scripted_steps, patchdvi_check_reads_the_dvi_through_the_world) {
    struct {
        const char* font;
        bool patchdvi;
        const char* user_special;  // in the user's DVI file
    } cases[] = {
        {"cmr10", false, "src:1doc.tex"},
        {"ccfnt10", true, "src:2doc.tex"},  // patchdvi's file, from line 2
    };
    for (const auto& c : cases) {
        scripted_world world;
        EXPECT_EQ(run(world, {}, "latex", {{"ruvotemp_doc.dvi", dvi_with_font(c.font)}},
                      {{"ruvotemp_.dvi", dvi_with_font("cmr10", '2')}}),
                  0)
            << err;
        EXPECT_EQ(world.sequence(),
                  c.patchdvi ? "!cctspace !cctconv latex !patchdvi" : "!cctspace !cctconv latex");
        std::string trace = world.file_trace("ruvotemp_doc.dvi");
        EXPECT_EQ(trace.rfind("open ruvotemp_doc.dvi rb; ", 0), 0u) << trace;
        EXPECT_EQ(trace.find("replace ruvotemp_.dvi -> ruvotemp_doc.dvi") != std::string::npos,
                  c.patchdvi)
            << trace;
        dvi_test::dvi_layout user = dvi_test::walk(dvi_test::read_file("doc.dvi"));
        EXPECT_TRUE(user.complete) << c.font;
        EXPECT_EQ(user.specials, std::vector<std::string>{c.user_special}) << c.font;
    }
}

// The name that last took `target`, when it was synced before and nothing touched it between
// the sync and the rename; empty otherwise.
std::string synced_before_its_rename(const scripted_world& world, const std::string& target) {
    const std::vector<std::string>& calls = world.file_calls;
    const std::string arrow = " -> " + target;
    for (std::size_t i = calls.size(); i-- > 0;) {
        const std::string& line = calls[i];
        if (line.rfind("replace ", 0) != 0 || line.size() <= arrow.size() ||
            line.compare(line.size() - arrow.size(), arrow.size(), arrow) != 0)
            continue;
        std::string from = line.substr(8, line.size() - arrow.size() - 8);
        for (std::size_t j = i; j-- > 0;) {
            if (calls[j] == "sync " + from) return from;
            if (scripted_world::mentions(calls[j], from)) return "";
        }
        return "";
    }
    return "";
}

// Every way a user's file is replaced: the rewritten DVI file (written by its name), the
// converted log, the SyncTeX file with names restored, the recorder file with none to restore
// (moved as TeX wrote it), the .xref, and TeX's PDF file.
TEST_F(scripted_steps, every_users_file_is_on_the_disk_before_it_takes_its_name) {
    write("doc.dvi", "older");
    write("doc.fls", "older");
    scripted_world dvi_world;
    EXPECT_EQ(run(dvi_world, {"-xref", "-recorder"}, "latex",
                  {{"ruvotemp_doc.dvi", dvi_with_font("cmr10")},
                   {"ruvotemp_doc.log", "(./ruvotemp_doc.tex)\n"},
                   {"ruvotemp_doc.synctex.gz",
                    gzip_test::gzip("SyncTeX Version:1\nInput:1:./ruvotemp_doc.tex\n", 6)},
                   {"ruvotemp_doc.fls", "OUTPUT ruvotemp_doc.aux\n"}}),
              0)
        << err;
    scripted_world pdf_world;
    EXPECT_EQ(run(pdf_world, {"-pdflatex"}, "pdflatex",
                  {{"ruvotemp_doc.log", "(./ruvotemp_doc.tex)\n"},
                   {"ruvotemp_doc.pdf", "%PDF-1.5\n%%EOF\n"}}),
              0)
        << err;
    struct {
        const scripted_world& world;
        const char* target;
        const char* from;  // the name it had, "ruvotemp_.#" for a new file of ours
    } cases[] = {
        {dvi_world, "doc.dvi", "ruvotemp_.#"},        {dvi_world, "doc.log", "ruvotemp_.#"},
        {dvi_world, "doc.synctex.gz", "ruvotemp_.#"}, {dvi_world, "doc.fls", "ruvotemp_doc.fls"},
        {dvi_world, "doc.xref", "ruvotemp_.#"},       {pdf_world, "doc.log", "ruvotemp_.#"},
        {pdf_world, "doc.pdf", "ruvotemp_doc.pdf"},
    };
    for (const auto& c : cases) {
        std::string from = synced_before_its_rename(c.world, c.target);
        EXPECT_EQ(from.rfind(c.from, 0), 0u) << c.target << ": " << c.world.file_trace();
        EXPECT_TRUE(exists(c.target)) << c.target;
    }
    EXPECT_EQ(read("doc.fls"), "OUTPUT ruvotemp_doc.aux\n");
    std::string synctex;
    ASSERT_TRUE(gzip_test::gunzip(read("doc.synctex.gz"), synctex));
    EXPECT_EQ(synctex, "SyncTeX Version:1\nInput:1:./doc.tex\n");
    // TeX's SyncTeX file is read through the world, and goes once the new one has its name.
    std::string synctex_trace = dvi_world.file_trace("ruvotemp_doc.synctex.gz");
    EXPECT_EQ(synctex_trace.rfind("open ruvotemp_doc.synctex.gz rb; ", 0), 0u) << synctex_trace;
    std::string gone = "; delete ruvotemp_doc.synctex.gz";
    EXPECT_EQ(
        synctex_trace.substr(synctex_trace.size() - std::min(synctex_trace.size(), gone.size())),
        gone);
}

// A disk that fails to sync: no user's file of the conversions takes a new one, each says
// so, and the data stays under TeX's names.
TEST_F(scripted_steps, failed_sync_keeps_the_users_files) {
    write("doc.log", "older log");
    write("doc.fls", "older fls");
    scripted_world world;
    world.failing_sync = true;
    EXPECT_EQ(run(world, {"-pdflatex", "-recorder"}, "pdflatex",
                  {{"ruvotemp_doc.log", "(./ruvotemp_doc.tex)\n"},
                   {"ruvotemp_doc.fls", "OUTPUT ruvotemp_doc.aux\n"}}),
              1);
    EXPECT_EQ(err,
              "Warning: cannot write doc.log completely, the log is kept in "
              "ruvotemp_doc.log.\n"
              "Warning: cannot write doc.fls completely, the data is kept in "
              "ruvotemp_doc.fls.\n");
    EXPECT_EQ(read("doc.log"), "older log");
    EXPECT_EQ(read("doc.fls"), "older fls");
    EXPECT_EQ(read("ruvotemp_doc.fls"), "OUTPUT ruvotemp_doc.aux\n");
}

// Cleaning lists the folder through the world and deletes what it found there.
TEST_F(scripted_steps, cleaning_lists_through_the_world) {
    write("ruvotemp_doc.aux", "");
    write("ruvotemp_doc.tex", "");
    write("doc.tex", "");
    std::filesystem::create_directory("ruvotemp_dir.d");
    scripted_world world;
    char program[] = "ruvo", quiet[] = "-quiet", clean[] = "-clean";
    char* argv[] = {program, quiet, clean, nullptr};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(driver_main(3, argv, world), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: skipping subdirectory ruvotemp_dir.d\n");
    EXPECT_EQ(world.file_trace(),
              "list ruvotemp_*.*; delete ruvotemp_doc.aux; delete ruvotemp_doc.tex");
    EXPECT_TRUE(exists("doc.tex"));
}

}  // namespace
}  // namespace ruvo
