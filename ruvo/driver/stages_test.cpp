/*
 * Checks the driver's command lines, settings adjustment, exit status and final report, and then
 * whole builds. The first tests fill the settings, the build context or the outcome by hand and
 * compare what a single function gives back, so a changed default shows up here too. The last ones
 * call driver_main on a scripted world, where a script says which files each tool writes and with
 * what exit code. They then look at the status, at stderr and at the files left in the scratch
 * folder.
 */
#include "ruvo/driver/stages.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/scripted_world.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// The state that Stage 1 leaves for a document thesis.tex.
class stages_state : public ::testing::Test {
  protected:
    // The build's names carry the prefix ruvotemp_ and the user's name does not, so an expected
    // string shows which of the two was used. The program path has a folder, which the advice to
    // run again must drop.
    void SetUp() override {
        build.base_name = "ruvotemp_thesis";
        build.user_base_name = "thesis";
        build.main_temp_name = "ruvotemp_thesis.tex";
        build.scratch_name = "ruvotemp_.a1b2c3";
        build.input_path = "thesis.tex";
        build.program_path = "C:\\tools\\ruvo.exe";
    }
    // write_report wants a FILE*, so the text goes through a temporary file and is read back from
    // its start. Each call makes a new build_job, so a test may change the settings between two
    // reports. The character is read as an int to keep EOF apart from the byte 0xFF.
    std::string report_of(const build_outcome& outcome) {
        std::FILE* out = std::tmpfile();
        write_report(out, build_job{settings, build, runner}, outcome);
        std::rewind(out);
        std::string text;
        for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
        std::fclose(out);
        return text;
    }
    driver_settings settings;
    build_context build;
    // write_report takes only the settings and the build from the job; the runner is here to
    // complete it.
    command_runner runner{system_world(), false};
};

using command_line_test = stages_state;

// The settings are untouched, so these lines also fix the defaults, such as 600 dpi and the
// glossary style gglo.ist. Empty options leave their place open: "bibtex" is followed by two
// blanks.
TEST_F(command_line_test, every_command_line_byte_for_byte) {
    const std::string latex = "latex --translate-file=cp8bit.tcx \"ruvotemp_thesis.tex\"";
    EXPECT_EQ(tex_command(settings, build), latex);
    EXPECT_EQ(bibtex_command(settings, build), "bibtex  \"ruvotemp_thesis\"");
    EXPECT_EQ(gbk2uni_command(settings, build), "gbk2uni -s \"ruvotemp_thesis.out\"");
    // Pass 0 makes the .ind from the .idx and pass 1 the .gls from the .glo. Only the second takes
    // the glossary options.
    EXPECT_EQ(uncct_command(build, index_passes[0]),
              "uncct \"ruvotemp_thesis.idx\" \"ruvotemp_.a1b2c3\"");
    EXPECT_EQ(index_command(settings, build, index_passes[0], {}),
              "cctmkind -o \"ruvotemp_thesis.ind\"  \"ruvotemp_thesis.idx\"");
    EXPECT_EQ(index_command(settings, build, index_passes[1], {}),
              "cctmkind -o \"ruvotemp_thesis.gls\" -s gglo.ist \"ruvotemp_thesis.glo\"");
    // patchdvi reads one file and writes another; run_patchdvi then moves the result back over the
    // name that was read.
    EXPECT_EQ(patchdvi_command(settings, build),
              "patchdvi -b -q -y -r600 \"ruvotemp_thesis.dvi\" ruvotemp_.dvi");
    EXPECT_EQ(dvips_command(settings, "thesis"), "dvips -D 600  \"thesis\"");
    EXPECT_EQ(dvipdfmx_command(settings, "thesis"), "dvipdfmx -r 600  \"thesis\"");
}

TEST_F(command_line_test, options_and_unset_settings_fill_their_places) {
    settings.tex_format = format_pdflatex;
    // Appended, not assigned: the default --translate-file stays in front of the added options in
    // the expected line.
    build.tex_options += " -interaction=nonstopmode &myfmt";
    settings.bibtex_opts = "-min-crossrefs=2 -terse";
    // An option string that is cleared stays empty and does not fall back on its default, so -s
    // disappears from the gbk2uni line.
    settings.gbk2uni_opts.clear();
    settings.makeindex_prog = "makeindex";
    settings.makeindex_opts = "-s my.ist";
    settings.glossary_opts.clear();
    // Only -b comes from this setting; -q, -y and the resolution stay in the command without it.
    settings.patchdvi_opts.clear();
    // One resolution reaches three tools, each in its own form: -r300 for patchdvi, -D 300 for
    // dvips and -r 300 for dvipdfmx.
    settings.dpi = 300;
    settings.dvips_opts = "-Ppdf";
    settings.dvipdfmx_opts = "-p a4";
    // The command lines are built while this table is initialised, so a change to the settings has
    // to stand above it.
    struct {
        std::string line;
        const char* expected;
    } cases[] = {
        {tex_command(settings, build),
         "pdflatex --translate-file=cp8bit.tcx -interaction=nonstopmode &myfmt "
         "\"ruvotemp_thesis.tex\""},
        {bibtex_command(settings, build), "bibtex -min-crossrefs=2 -terse \"ruvotemp_thesis\""},
        {gbk2uni_command(settings, build), "gbk2uni  \"ruvotemp_thesis.out\""},
        {index_command(settings, build, index_passes[0], {}),
         "makeindex -o \"ruvotemp_thesis.ind\" -s my.ist \"ruvotemp_thesis.idx\""},
        {index_command(settings, build, index_passes[1], {}),
         "makeindex -o \"ruvotemp_thesis.gls\"  \"ruvotemp_thesis.glo\""},
        {patchdvi_command(settings, build),
         "patchdvi  -q -y -r300 \"ruvotemp_thesis.dvi\" ruvotemp_.dvi"},
        {dvips_command(settings, build.base_name), "dvips -D 300 -Ppdf \"ruvotemp_thesis\""},
        {dvipdfmx_command(settings, build.base_name), "dvipdfmx -r 300 -p a4 \"ruvotemp_thesis\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

// The columns are format, driver and run_patchdvi, then the driver and run_patchdvi wanted. A PDF
// format sets the driver to 0 but leaves run_patchdvi as it came: pdftex with 2 and 1 ends with 0
// and 1. Another format with a driver turns patchdvi on: latex with 2 and 0 ends with 2 and 1.
// Without a driver nothing changes.
TEST(adjust_dvi_driver, pdf_formats_drop_stage_three_drivers_force_patchdvi) {
    struct {
        int format, driver;
        bool patchdvi;
        int want_driver;
        bool want_patchdvi;
    } cases[] = {
        {format_pdflatex, 1, 0, 0, 0}, {format_pdftex, 2, 1, 0, 1},   {format_latex, 2, 0, 2, 1},
        {format_tex, 1, 0, 1, 1},      {format_latex, 0, 0, 0, 0},    {format_true, 2, 0, 2, 1},
        {format_xelatex, 2, 0, 0, 0},  {format_lualatex, 1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        driver_settings s;
        s.tex_format = c.format;
        s.dvi_driver = c.driver;
        s.run_patchdvi = c.patchdvi;
        adjust_dvi_driver(s);
        EXPECT_EQ(s.dvi_driver, c.want_driver) << c.format << " " << c.driver;
        EXPECT_EQ(s.run_patchdvi, c.want_patchdvi) << c.format << " " << c.driver;
    }
}

// Whatever the stages found, the status comes from the outcome alone.
TEST(build_status, one_for_a_failure_or_a_user_file_left_as_it_was) {
    // TeX's own code is not handed on: 1 and -1 both give status 1. Advice to run again is no
    // failure and keeps 0.
    struct {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*set)(build_outcome&);
        int status;
    } cases[] = {
        {"nothing wrong", [](build_outcome&) {}, 0},
        {"rerun advised", [](build_outcome& o) { o.rerun_advised = true; }, 0},
        {"TeX failed", [](build_outcome& o) { o.tex_exit_code = 1; }, 1},
        {"TeX missing", [](build_outcome& o) { o.tex_exit_code = -1; }, 1},
        {"bibtex missing", [](build_outcome& o) { o.bibtex_not_started = true; }, 1},
        {"an output kept", [](build_outcome& o) { o.old_output_kept = true; }, 1},
        {"the .xref kept",
         [](build_outcome& o) {
             o.xref = {"doc.xref", false};
         },
         1},
        {"the .xref written",
         [](build_outcome& o) {
             o.xref = {"doc.xref", true};
         },
         0},
    };
    for (const auto& c : cases) {
        // A fresh outcome for each row, so that a status can come only from the field that the row
        // sets.
        build_outcome outcome;
        c.set(outcome);
        EXPECT_EQ(build_status(outcome), c.status) << c.what;
    }
}

// Only a point in the last part of the path begins an extension. my.thesis.ltx loses .ltx alone,
// while v1.2/thesis has a point only in its folder and gets .xref appended. The last row shows
// that a backslash ends a folder too.
TEST(xref_name_of, replaces_or_appends_the_extension) {
    struct {
        const char* input;
        const char* xref;
    } cases[] = {
        {"thesis.tex", "thesis.xref"},       {"thesis.ctx", "thesis.xref"},
        {"thesis", "thesis.xref"},           {"doc/my.thesis.ltx", "doc/my.thesis.xref"},
        {"v1.2/thesis", "v1.2/thesis.xref"}, {"C:x.y\\z", "C:x.y\\z.xref"},
    };
    for (const auto& c : cases) EXPECT_EQ(xref_name_of(c.input), c.xref) << c.input;
}

using report_test = stages_state;

TEST_F(report_test, tools_name_follows_document_kind_and_cctspace) {
    EXPECT_STREQ(preprocessing_tools_name(settings, build), "cctspace | cctconv");
    settings.run_cctspace = false;
    EXPECT_STREQ(preprocessing_tools_name(settings, build), "cctconv");
    build.ctx_document = true;
    EXPECT_STREQ(preprocessing_tools_name(settings, build), "cct.exe");
}

// Lines that are missing matter as much as those present: one run is not counted out, empty bibtex
// and makeindex options are left out, and no driver line appears.
TEST_F(report_test, statistics_with_defaults_and_one_run) {
    build_outcome outcome;
    outcome.tex_runs = 1;
    EXPECT_EQ(report_of(outcome),
              "\nStatistics:\n"
              "  Input file(s) preprocessed by `cctspace | cctconv'.\n"
              "  gbk2uni options:   `-s'\n"
              "  glossary options:  `-s gglo.ist'\n"
              "\n");
}

// The cleared gbk2uni options take their line away, while the three runs, the bibtex and makeindex
// options and the driver add theirs. glossary_options_run is empty here, so the glossary line
// shows the setting.
TEST_F(report_test, every_line_under_its_condition) {
    settings.tex_format = format_amslatex;
    settings.bibtex_opts = "-terse";
    settings.makeindex_opts = "-l";
    settings.gbk2uni_opts.clear();
    settings.dvi_driver = dvi_driver_dvips;
    settings.dpi = 300;
    build_outcome outcome;
    outcome.tex_runs = 3;
    outcome.rerun_advised = true;
    outcome.bibtex_not_started = true;
    EXPECT_EQ(report_of(outcome),
              "\nStatistics:\n"
              "  Input file(s) preprocessed by `cctspace | cctconv'.\n"
              "  'amslatex' has been run 3 times.\n"
              "  bibtex options:    `-terse'\n"
              "  makeindex options: `-l'\n"
              "  glossary options:  `-s gglo.ist'\n"
              "  dvips options:     `-D 300 '\n"
              "\nWarning: \"bibtex\" could not be started.\n"
              "\nWarning: you may need to run \"ruvo.exe\" again to get cross references "
              "right.\n"
              "\n");
    settings.dvi_driver = dvi_driver_dvipdfmx;
    settings.dvipdfmx_opts = "-p a4";
    // The rest of the report was compared in full above, so looking for the one new line is
    // enough.
    EXPECT_NE(report_of(outcome).find("  dvipdfmx options:  `-r 300 -p a4'\n"), std::string::npos);
}

// A failed or missing TeX: the code, what it means and where to look; no advice to run again.
TEST_F(report_test, tex_failure_names_the_log) {
    settings.verbose = false;
    build_outcome outcome;
    // With this set, the warning is expected to name the user's thesis.log and not
    // ruvotemp_thesis.log.
    outcome.outputs_renamed = true;
    outcome.tex_runs = 1;
    outcome.tex_exit_code = 1;
    EXPECT_EQ(report_of(outcome),
              "\nWarning: exit code (1) of \"latex\" is not 0.\n"
              "\nWarning: \"latex\" reported an error, see \"thesis.log\".\n");
    // A TeX that never started has no log to read, so the second warning changes and names no
    // file.
    outcome.tex_exit_code = -1;
    EXPECT_EQ(report_of(outcome),
              "\nWarning: exit code (-1) of \"latex\" is not 0.\n"
              "\nWarning: \"latex\" could not be started.\n");
}

TEST_F(report_test, quiet_keeps_the_xref_line_and_the_warnings) {
    settings.verbose = false;
    build_outcome outcome;
    outcome.xref.path = "thesis.xref";
    outcome.tex_runs = 2;
    outcome.tex_exit_code = 1;
    outcome.outputs_renamed = true;
    // The fields are file, line and message, printed as file:line: message.
    outcome.log.errors.push_back({"chapters/intro.tex", 13, "Undefined control sequence."});
    // One undefined citation brings the line of counts, with its zero for references, and the hint
    // about -bibtex.
    outcome.log.undefined_citations = 1;
    EXPECT_EQ(report_of(outcome),
              "  cross references written in \"thesis.xref\".\n"
              "\nchapters/intro.tex:13: Undefined control sequence.\n"
              "Undefined references: 0, undefined citations: 1.\n"
              "Option -bibtex (or a line %&-bibtex at the top of the document) runs bibtex for "
              "the citations.\n"
              "\nWarning: exit code (1) of \"latex\" is not 0.\n"
              "\nWarning: \"latex\" reported an error, see \"thesis.log\".\n");
    outcome.rerun_advised = true;
    outcome.tex_exit_code = 0;
    // Fresh values take back the errors and the .xref line, so the advice to run again is all that
    // remains. tex_runs is still 2 but belongs to the statistics, which are off.
    outcome.log = log_summary{};
    outcome.xref = xref_result{};
    build.program_path = "/usr/bin/cctlatex";
    EXPECT_EQ(report_of(outcome),
              "\nWarning: you may need to run \"cctlatex\" again to get cross references "
              "right.\n");
}

// A whole run of the program on a scripted world: the tools write what they would.
class scripted_build_test : public testing_support::scratch_folder_test {
  protected:
    // The exit record lives outside the fixture, so it is emptied here; otherwise what one build
    // left in it would reach the next test.
    void TearDown() override {
        exit_record() = exit_cleanup{};
        scratch_folder_test::TearDown();
    }

    // "ruvo -quiet -pdflatex doc.tex" on a one-line doc.tex, pdflatex writing `outputs`;
    // the exit status, and in `err` what went to stderr.
    int run_pdflatex(testing_support::scripted_world& world,
                     std::vector<std::pair<std::string, std::string>> outputs, std::string& err) {
        using testing_support::scripted_run;
        write("doc.tex", "\\documentclass{article}\n");
        // Both preprocessing tools write the same file, so its final text tells which of them
        // wrote last. pdflatex has a single scripted run, although a build may call it more than
        // once.
        world.script = {
            {"cctspace", {scripted_run{0, {{"ruvotemp_doc.tex", "spaced"}}}}},
            {"cctconv", {scripted_run{0, {{"ruvotemp_doc.tex", "converted"}}}}},
            {"pdflatex", {scripted_run{0, std::move(outputs)}}},
        };
        // argv needs writable characters, which string literals are not. The count passed to
        // driver_main leaves out the closing null pointer.
        char program[] = "ruvo", quiet[] = "-quiet", format[] = "-pdflatex", doc[] = "doc.tex";
        char* argv[] = {program, quiet, format, doc, nullptr};
        ::testing::internal::CaptureStderr();
        int status = driver_main(4, argv, world);
        err = ::testing::internal::GetCapturedStderr();
        return status;
    }
};

TEST_F(scripted_build_test, stages_in_order_and_the_users_files) {
    testing_support::scripted_world world;
    std::string err;
    EXPECT_EQ(run_pdflatex(world,
                           {{"ruvotemp_doc.aux", "\\relax\n"},
                            {"ruvotemp_doc.log", "(./ruvotemp_doc.tex)\n"},
                            {"ruvotemp_doc.pdf", "%PDF-1.5\n%%EOF\n"}},
                           err),
              0);
    EXPECT_EQ(err, "");
    // Both preprocessing tools come before TeX, and TeX runs twice.
    EXPECT_EQ(world.sequence(), "!cctspace !cctconv pdflatex pdflatex");
    // Call 2 is the first pdflatex run, after the two preprocessing calls. A whole build passes
    // -recorder, which the bare tex_command with default settings does not show.
    EXPECT_EQ(world.calls[2].line,
              "pdflatex --translate-file=cp8bit.tcx -recorder \"ruvotemp_doc.tex\"");
    EXPECT_EQ(read("ruvotemp_doc.tex"), "converted");
    // The log is rewritten on its way to the user's name: ./ruvotemp_doc.tex inside it has become
    // doc.tex.
    EXPECT_EQ(read("doc.log"), "(doc.tex)\n");
    EXPECT_EQ(read("doc.pdf"), "%PDF-1.5\n%%EOF\n");
    EXPECT_FALSE(exists("ruvotemp_doc.log"));
    EXPECT_TRUE(exists("ruvotemp_doc.tex.lst"));
}

// A PDF that TeX could not finish leaves the user's; the status says so, the rest goes on.
TEST_F(scripted_build_test, incomplete_output_gives_status_one) {
    // The older PDF has to exist beforehand, or there would be nothing to show that it was kept.
    write("doc.pdf", "the older PDF");
    testing_support::scripted_world world;
    std::string err;
    // pdflatex itself exits with 0 here, so the status 1 comes from the PDF alone, which breaks
    // off before its %%EOF.
    EXPECT_EQ(run_pdflatex(world,
                           {{"ruvotemp_doc.log", "(./ruvotemp_doc.tex)\n"},
                            {"ruvotemp_doc.pdf", "%PDF-1.5\n1 0 obj"}},
                           err),
              1);
    EXPECT_EQ(err, "Warning: ruvotemp_doc.pdf is not complete, doc.pdf is left as it was.\n");
    EXPECT_EQ(read("doc.pdf"), "the older PDF");
    // The broken PDF stays under the build's name, and the log still reaches the user.
    EXPECT_EQ(read("ruvotemp_doc.pdf"), "%PDF-1.5\n1 0 obj");
    EXPECT_EQ(read("doc.log"), "(doc.tex)\n");
}

// On a full disk the .xref file, like the log, leaves the old one, and the status says so.
TEST_F(scripted_build_test, incomplete_xref_keeps_the_old_one) {
    using testing_support::scripted_run;
    write("doc.tex", "\\documentclass{article}\n");
    write("doc.xref", "the older lines");
    testing_support::scripted_world world;
    world.script = {
        {"cctspace", {scripted_run{0, {{"ruvotemp_doc.tex", "spaced"}}}}},
        {"cctconv", {scripted_run{0, {{"ruvotemp_doc.tex", "converted"}}}}},
        {"pdflatex",
         {scripted_run{0,
                       {{"ruvotemp_doc.aux", "\\relax\n"},
                        {"ruvotemp_doc.log", "(./ruvotemp_doc.tex)\n"},
                        {"ruvotemp_doc.pdf", "%PDF-1.5\n%%EOF\n"}}}}},
    };
    // Set before driver_main, so it holds for the whole build. The log and the .xref cannot be
    // written, yet the PDF arrives complete, as the last check shows.
    world.full_disk = true;
    char program[] = "ruvo", quiet[] = "-quiet", format[] = "-pdflatex", xref[] = "-xref",
         doc[] = "doc.tex";
    char* argv[] = {program, quiet, format, xref, doc, nullptr};
    ::testing::internal::CaptureStderr();
    int status = driver_main(5, argv, world);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // The report names the .xref first and then takes it back: the first line needs only a path,
    // the warning needs complete to be false.
    EXPECT_EQ(err,
              "Warning: cannot write doc.log completely, the log is kept in ruvotemp_doc.log.\n"
              "  cross references written in \"doc.xref\".\n"
              "Warning: cannot write doc.xref completely, it is left as it was.\n");
    EXPECT_EQ(read("doc.xref"), "the older lines");
    EXPECT_EQ(read("doc.pdf"), "%PDF-1.5\n%%EOF\n");
}

// Links shipped under names that the build writes lead nowhere: those under the build's own
// names are gone before any tool runs, the .xref and the user's outputs replace theirs.
TEST_F(scripted_build_test, links_shipped_with_the_document_are_not_written_through) {
    using testing_support::scripted_run;
    // The \input makes chap.tex a second file to preprocess, so the names of its copies are among
    // the links as well.
    write("doc.tex", "\\documentclass{article}\n\\input{chap}\n");
    write("chap.tex", "text\n");
    std::filesystem::create_directory("outside");
    // All the links point to this one file, so a write through any of them would change its text.
    write("outside/canary", "canary\n");
    const char* links[] = {"ruvotemp_doc.aux",
                           "ruvotemp_chap.tex",
                           "ruvotemp_chap.tex.lst.new",
                           "ruvotemp_doc.tex.lst",
                           "doc.xref",
                           "doc.log",
                           "doc.dvi"};
    for (const char* name : links) {
        // With an error code the call reports a failure instead of throwing, and the test is
        // skipped where links cannot be made.
        std::error_code ec;
        std::filesystem::create_symlink(std::filesystem::absolute("outside/canary"), name, ec);
        if (ec) GTEST_SKIP() << "no symbolic links here";
    }
    // No format is given, so latex runs and has to leave a DVI file: one page of text with its
    // postamble.
    dvi_test::dvi_builder dvi;
    dvi.bop(1).text("x").eop().post().post_post();
    testing_support::scripted_world world;
    // The runs of a tool are listed in the order of its calls, the main document first and then
    // the chapter.
    world.script = {
        {"cctspace",
         {scripted_run{0, {{"ruvotemp_doc.tex", "spaced"}}},
          scripted_run{0, {{"ruvotemp_chap.tex", "spaced"}}}}},
        {"cctconv",
         {scripted_run{0, {{"ruvotemp_doc.tex", "\\input{ruvotemp_chap}\n"}}},
          scripted_run{0, {{"ruvotemp_chap.tex", "text\n"}}}}},
        {"latex",
         {scripted_run{0,
                       {{"ruvotemp_doc.aux", "\\relax\n"},
                        {"ruvotemp_doc.log", "(./ruvotemp_doc.tex)\n"},
                        {"ruvotemp_doc.dvi", std::string(dvi.b.begin(), dvi.b.end())}}}}},
    };
    char program[] = "ruvo", quiet[] = "-quiet", xref[] = "-xref", doc[] = "doc.tex";
    char* argv[] = {program, quiet, xref, doc, nullptr};
    ::testing::internal::CaptureStderr();
    int status = driver_main(4, argv, world);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(read("outside/canary"), "canary\n");
    // This also passes when the name is gone altogether; the checks below make sure that the
    // chapter's copy, the log and the .xref were really written.
    for (const char* name : links) EXPECT_FALSE(std::filesystem::is_symlink(name)) << name;
    EXPECT_EQ(read("ruvotemp_chap.tex"), "text\n");
    EXPECT_EQ(read("doc.log"), "(doc.tex)\n");
    EXPECT_NE(read("doc.xref").find("doc.tex:"), std::string::npos);
}

}  // namespace
}  // namespace ruvo
