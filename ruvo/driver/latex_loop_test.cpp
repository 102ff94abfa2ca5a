// The LaTeX loop, the index passes and the fatal tools of Stage 2 and 3 on a scripted world:
// no program is started, each run writes the files its script says.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ruvo/driver/stages.h"
#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/machinery/scripted_world.h"
#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;
using testing_support::scripted_run;
using testing_support::scripted_world;

using files = std::vector<std::pair<std::string, std::string>>;

constexpr const char* base = "ruvotemp_doc";
// In the ctx row uncct writes the idx text here. It is a full file name, so no extension is added
// to it.
constexpr const char* scratch = "ruvotemp_.test01";

// A run that writes base.EXT for each "EXT", content pair (scratch: the scratch file).
scripted_run writes(files by_ext, int exit_code = 0) {
    // An exit code of -1 stands for a program that could not be started, as the rows with a
    // missing program use it; a positive one is the program's own failure.
    scripted_run run;
    run.exit_code = exit_code;
    // {"aux", relax} becomes ruvotemp_doc.aux, while {"scratch", entry} becomes ruvotemp_.test01.
    for (auto& [ext, text] : by_ext)
        run.writes.emplace_back(ext == "scratch" ? scratch : std::string(base) + "." + ext, text);
    return run;
}

// Holds the state that start-up would have prepared, so a test can call one stage directly. Tests
// change settings, build or world first and then call job(), which makes a new build_job from
// them.
class stage_two_test : public testing_support::scratch_folder_test {
  protected:
    // The base class goes first, because the main copy is then written under a relative name into
    // the current folder.
    void SetUp() override {
        scratch_folder_test::SetUp();
        settings.verbose = false;
        build.base_name = base;
        build.user_base_name = "doc";
        build.main_temp_name = std::string(base) + ".tex";
        build.scratch_name = scratch;
        build.input_path = "doc.tex";
        write(build.main_temp_name, "\\relax");
        age(build.main_temp_name, 60);
    }
    // The copy was made an hour ago; what an earlier build left is older still, or, for
    // files written by TeX in that build, half an hour old.
    static void age(const std::string& name, int minutes) {
        // Times are set explicitly, so the order of files by age does not depend on how fast the
        // test writes them or how finely the file system keeps time.
        fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
    }
    // A key without a point is an extension of the base name, one with a point is a full file
    // name: "aux" gives ruvotemp_doc.aux, "refs.bib" stays as it is.
    void leave(const files& by_ext, int minutes = 120) {
        for (const auto& [ext, text] : by_ext) {
            std::string name =
                ext.find('.') == std::string::npos ? std::string(base) + "." + ext : ext;
            write(name, text);
            // This must follow the write, which stamps the file with the present time.
            age(name, minutes);
        }
    }
    build_job job() { return build_job{settings, build, runner}; }

    driver_settings settings;
    build_context build;
    // Declared before runner, which is built from it. The runner works on this very object, so
    // tests assign a new value to world and the runner then plays the new script.
    scripted_world world;
    command_runner runner{world, false};
};

// One row: what lies on disk, what the programs do, and what the loop must have called and
// reported. Rows name their fields and omit those at their default; the names must come in the
// order declared here, or the row does not compile.
struct loop_case {
    const char* name;
    files before = {};                    // left by an earlier build, older than the copy
    files after_copy = {};                // left by an earlier build that reused the copy
    // Indices into index_passes. For each one the test leaves a .cmd file beside the input of that
    // pass; the rows use 1 with a glo file and 0 with an idx file.
    std::vector<int> sorted_before = {};  // passes sorted by the earlier build
    // The runs of each program in order. When they are used up the last one repeats, so a single
    // latex run that writes the same aux each time describes a document that settles. A program
    // with no entry, such as gbk2uni, counts as succeeding.
    std::map<std::string, std::vector<scripted_run>> script = {};
    const char* sequence;  // programs called, "!" where a failure ends the build
    int runs;
    bool rerun = false;
    int exit_code = 0;
    // The limit on TeX runs. With 4, the aux texts "1" to "4" use it up while the file is still
    // changing: the fifth scripted run is not reached and a rerun is advised.
    int latex_runs = 4;
    bool bibtex = false;
    bool ctx = false;
    int status = -1;                         // build_status; -1: 1 when exit_code is not 0, else 0
    const char* first_index_line = nullptr;  // the first sorting command, when checked
    int dvi_driver = dvi_driver_none;  // else: the whole of Stage 2 and Stage 3, with this driver
};

// The content matters little here: the rows need an aux text that stays equal from run to run.
const char* const relax = "\\relax\n";
const char* const entry = "\\indexentry{a}{1}\n";
// The \@input line leads the loop to the chapter's aux. Two rows keep this main text unchanged:
// where the chapter's label moves from 1 to 2 there are two runs, where it stays there is one.
const char* const chapters = "\\relax\n\\@input{ruvotemp_ch1.aux}\n";
// Defined above loop_cases because the rows copy this string, and objects of one source file are
// initialised in the order of their definitions.
const std::string glossary_entry = "\\glossaryentry{a}{1}\n";
// Names refs.bib as the one data source. With refs.bib and the bbl both 120 minutes old biber is
// not called; with refs.bib 30 minutes old beside the same old bbl it is.
const char* const bcf =
    "<bcf:controlfile>\n<bcf:bibdata section=\"0\">\n"
    "<bcf:datasource type=\"file\" datatype=\"bibtex\" glob=\"false\">refs.bib</bcf:datasource>\n"
    "</bcf:bibdata>\n</bcf:controlfile>\n";

// Read a row by following the file contents. In the first row no aux exists, so run 1 counts as a
// change and run 2 confirms it; in the second row the same text is there already and one run is
// enough. In "bibtex only in the first cycle" run 1 writes aux "a", bibtex leaves the bbl at "B",
// run 2 writes "b", which is a change, and run 3 writes "b" again and ends the loop.
const loop_case loop_cases[] = {
    {.name = "plain document, first build",
     .script = {{"latex", {writes({{"aux", relax}})}}},
     .sequence = "latex latex",
     .runs = 2},
    {.name = "plain document, built before",
     .before = {{"aux", relax}},
     .script = {{"latex", {writes({{"aux", relax}})}}},
     .sequence = "latex",
     .runs = 1},
    {.name = "aux keeps changing: stops at latex_runs with the advice",
     .script = {{"latex",
                 {writes({{"aux", "1"}}), writes({{"aux", "2"}}), writes({{"aux", "3"}}),
                  writes({{"aux", "4"}}), writes({{"aux", "5"}})}}},
     .sequence = "latex latex latex latex",
     .runs = 4,
     .rerun = true},
    {.name = "latex_runs 0 runs nothing",
     .script = {{"latex", {writes({{"aux", "1"}})}}},
     .sequence = "",
     .runs = 0,
     .latex_runs = 0},
    {.name = "latex_runs 1 with a changing aux",
     .script = {{"latex", {writes({{"aux", "1"}})}}},
     .sequence = "latex",
     .runs = 1,
     .rerun = true,
     .latex_runs = 1},
    {.name = "bibtex only in the first cycle",
     .before = {{"bbl", "B"}},
     .script = {{"latex", {writes({{"aux", "a"}}), writes({{"aux", "b"}})}},
                {"bibtex", {writes({{"bbl", "B"}})}}},
     .sequence = "latex bibtex latex latex",
     .runs = 3,
     .bibtex = true},
    {.name = "bibtex only after a fresh aux",
     .before = {{"aux", relax}},
     .script = {{"latex", {writes({})}}},
     .sequence = "latex",
     .runs = 1,
     .bibtex = true},
    {.name = "a changed bbl leaves the aux digest for the next cycle",
     .before = {{"aux", "A"}},
     .script = {{"latex", {writes({{"aux", "B"}})}}, {"bibtex", {writes({{"bbl", "new"}})}}},
     .sequence = "latex bibtex latex latex",
     .runs = 3,
     .bibtex = true},
    {.name = "gbk2uni after every run that wrote the out file",
     .script = {{"latex", {writes({{"aux", relax}, {"out", "O"}})}}},
     .sequence = "latex !gbk2uni latex !gbk2uni",
     .runs = 2},
    {.name = "no gbk2uni for an out file of an earlier build",
     .before = {{"out", "O"}},
     .script = {{"latex", {writes({{"aux", relax}})}}},
     .sequence = "latex latex",
     .runs = 2},
    {.name = "empty idx without ind: no index pass",
     .script = {{"latex", {writes({{"aux", relax}, {"idx", ""}})}}},
     .sequence = "latex latex",
     .runs = 2},
    {.name = "index sorted until the idx digest stays",
     .script = {{"latex", {writes({{"aux", relax}, {"idx", entry}})}},
                {"cctmkind", {writes({{"ind", "sorted"}})}}},
     .sequence = "latex !cctmkind latex !cctmkind latex",
     .runs = 3},
    {.name = "ctx document: uncct before each index pass",
     .script = {{"latex", {writes({{"aux", relax}, {"idx", entry}})}},
                {"uncct", {writes({{"scratch", entry}})}},
                {"cctmkind", {writes({{"ind", "sorted"}})}}},
     .sequence = "latex !uncct !cctmkind latex !uncct !cctmkind latex !uncct",
     .runs = 3,
     .ctx = true},
    // A failed run is no reason to advise another one.
    {.name = "TeX failing in the first cycle with a changed aux",
     .script = {{"latex", {writes({{"aux", "A"}}, 1)}}},
     .sequence = "latex",
     .runs = 1,
     .exit_code = 1},
    {.name = "TeX failing without a change",
     .before = {{"aux", "A"}},
     .script = {{"latex", {writes({{"aux", "A"}}, 1)}}},
     .sequence = "latex",
     .runs = 1,
     .exit_code = 1},
    {.name = "TeX missing",
     .script = {{"latex", {writes({}, -1)}}},
     .sequence = "latex",
     .runs = 1,
     .exit_code = -1},
    {.name = "bibtex missing: the build goes on, its status tells",
     .before = {{"aux", relax}},
     .script = {{"latex", {writes({{"aux", relax}})}}, {"bibtex", {writes({}, -1)}}},
     .sequence = "latex bibtex",
     .runs = 1,
     .bibtex = true,
     .status = 1},
    {.name = "bibtex failing: ignored",
     .before = {{"aux", relax}},
     .script = {{"latex", {writes({{"aux", relax}})}}, {"bibtex", {writes({}, 2)}}},
     .sequence = "latex bibtex",
     .runs = 1,
     .bibtex = true},
    {.name = "a label moving in an included chapter changes only the chapter's aux",
     .before = {{"aux", chapters}, {"ruvotemp_ch1.aux", "\\newlabel{a}{{1}{1}}\n"}},
     .script = {{"latex",
                 {scripted_run{0,
                               {{"ruvotemp_doc.aux", chapters},
                                {"ruvotemp_ch1.aux", "\\newlabel{a}{{2}{1}}\n"}}}}}},
     .sequence = "latex latex",
     .runs = 2},
    {.name = "chapters' aux unchanged: one run",
     .before = {{"aux", chapters}, {"ruvotemp_ch1.aux", "\\newlabel{a}{{1}{1}}\n"}},
     .script = {{"latex",
                 {scripted_run{0,
                               {{"ruvotemp_doc.aux", chapters},
                                {"ruvotemp_ch1.aux", "\\newlabel{a}{{1}{1}}\n"}}}}}},
     .sequence = "latex",
     .runs = 1},
    {.name = "unchanged document with a glossary: one run",
     .after_copy = {{"aux", relax}, {"glo", glossary_entry}, {"gls", "sorted"}},
     .sorted_before = {1},
     .script = {{"latex", {writes({{"aux", relax}, {"glo", glossary_entry}})}}},
     .sequence = "latex",
     .runs = 1},
    {.name = "leftover idx the document no longer writes: no index pass",
     .after_copy = {{"aux", relax}, {"idx", entry}, {"ind", "sorted"}},
     .sorted_before = {0},
     .script = {{"latex", {writes({{"aux", relax}})}}},
     .sequence = "latex",
     .runs = 1},
    {.name = "the glossary style of the aux also in a cycle where bibtex changed the bbl",
     .script = {{"latex",
                 {writes(
                     {{"aux", "\\@istfilename{ruvotemp_doc.ist}\n"}, {"glo", glossary_entry}})}},
                {"bibtex", {writes({{"bbl", "B"}})}},
                {"cctmkind", {writes({{"gls", "sorted"}})}}},
     .sequence = "latex bibtex !cctmkind latex !cctmkind latex",
     .runs = 3,
     .bibtex = true,
     .first_index_line = "cctmkind -o \"ruvotemp_doc.gls\" -s \"ruvotemp_doc.ist\" -t "
                         "\"ruvotemp_doc.glg\" \"ruvotemp_doc.glo\""},
    {.name = "nomenclature sorted like the index",
     .script = {{"latex", {writes({{"aux", relax}, {"nlo", "\\nomenclentry{a}\n"}})}},
                {"cctmkind", {writes({{"nls", "sorted"}})}}},
     .sequence = "latex !cctmkind latex !cctmkind latex",
     .runs = 3},
    // biblatex's biber backend writes a control file; its bibtex backend and natbib do not.
    {.name = "the control file asks for biber",
     .script = {{"latex", {writes({{"aux", relax}, {"bcf", bcf}})}},
                {"biber", {writes({{"bbl", "B"}})}}},
     .sequence = "latex biber latex latex",
     .runs = 3,
     .bibtex = true},
    {.name = "a control file of an earlier build: bibtex",
     .before = {{"aux", relax}, {"bcf", bcf}},
     .script = {{"latex", {writes({{"aux", relax}})}}},
     .sequence = "latex bibtex",
     .runs = 1,
     .bibtex = true},
    {.name = "biblatex document built before: no biber",
     .before = {{"refs.bib", "@book{k}"}, {"aux", relax}, {"bcf", bcf}, {"bbl", "B"}},
     .script = {{"latex", {writes({{"aux", relax}, {"bcf", bcf}})}}},
     .sequence = "latex",
     .runs = 1,
     .bibtex = true},
    {.name = "biber after an edit of the .bib file alone",
     .before = {{"aux", relax}, {"bcf", bcf}, {"bbl", "B"}},
     .after_copy = {{"refs.bib", "@book{k, title={New}}"}},
     .script = {{"latex", {writes({{"aux", relax}, {"bcf", bcf}})}},
                {"biber", {writes({{"bbl", "B new"}})}}},
     .sequence = "latex biber latex",
     .runs = 2,
     .bibtex = true},
    {.name = "biber failing: the build goes on, its status tells",
     .script = {{"latex", {writes({{"aux", relax}, {"bcf", bcf}})}}, {"biber", {writes({}, 2)}}},
     .sequence = "latex biber latex",
     .runs = 2,
     .bibtex = true,
     .status = 1},
    // Converting an old DVI file, or none, would hide that TeX failed.
    {.name = "no Stage 3 after a failed run that wrote no DVI",
     .script = {{"latex", {writes({{"aux", "A"}}, 1)}}},
     .sequence = "latex",
     .runs = 1,
     .exit_code = 1,
     .dvi_driver = dvi_driver_dvipdfmx},
    {.name = "no Stage 3 on a DVI file kept back as incomplete",
     .before = {{"aux", relax}},
     .script = {{"latex", {writes({{"aux", relax}, {"dvi", "\367\002 cut short"}})}}},
     .sequence = "latex",
     .runs = 1,
     .status = 1,
     .dvi_driver = dvi_driver_dvips},
};

// All rows share one folder and one fixture, so each pass first clears or assigns again whatever a
// row can vary. A field added to loop_case that sets something needs its own assignment here, or
// its value carries over to the rows that follow.
TEST_F(stage_two_test, latex_loop_and_index_passes) {
    for (const loop_case& c : loop_cases) {
        SCOPED_TRACE(c.name);
        // Only the main copy stays, with its age of one hour. Anything else left by the row before
        // would pass for the product of an earlier build.
        for (const auto& e : fs::directory_iterator(".")) {
            if (e.path().filename() != build.main_temp_name) fs::remove(e.path());
        }
        leave(c.before);
        // Thirty minutes is newer than the main copy and still older than whatever the scripted
        // runs write now.
        leave(c.after_copy, 30);
        for (int i : c.sorted_before) {
            // The command kept beside the input by the pass that sorted it.
            std::string input = std::string(base) + "." + index_passes[i].input_ext;
            // The text comes from index_command itself, so it follows changes in how commands are
            // spelled. It is made before the row's own settings are assigned below, hence with
            // those of the row before.
            write(input + ".cmd", index_command(settings, build, index_passes[i], {}));
            age(input + ".cmd", 30);
        }
        // Clears the recorded calls as well as the script, since sequence() is compared as a
        // whole. The script has to be set after this assignment.
        world = scripted_world{};
        world.script = c.script;
        settings.latex_runs = c.latex_runs;
        settings.run_bibtex = c.bibtex;
        build.ctx_document = c.ctx;
        settings.dvi_driver = c.dvi_driver;
        build_outcome outcome;
        // Rows without a driver test the loop alone. The others go through both stages, so that a
        // dvips or dvipdfmx call wrongly made after a failed run would show up in the sequence.
        if (c.dvi_driver == dvi_driver_none) {
            run_latex_loop(job(), outcome);
        } else {
            build_job stages = job();
            run_stage_two(stages, outcome);
            run_stage_three(stages, outcome);
            disarm_last_words();
        }
        // Comparing the whole sequence also proves which programs were not called, and that the
        // fatal ones were called as fatal.
        EXPECT_EQ(world.sequence(), c.sequence);
        EXPECT_EQ(outcome.tex_runs, c.runs);
        EXPECT_EQ(outcome.rerun_advised, c.rerun);
        EXPECT_EQ(outcome.tex_exit_code, c.exit_code);
        // A row's status counts when it is given; otherwise a nonzero TeX exit code means 1. "TeX
        // missing" has exit code -1 and no status, so 1 is expected, while "bibtex missing" has
        // exit code 0 and must state its 1.
        EXPECT_EQ(build_status(outcome), c.status >= 0 ? c.status : c.exit_code != 0 ? 1 : 0);
        if (c.first_index_line) {
            // The first sort is the one that matters: it belongs to the cycle in which bibtex
            // changed the bbl, and its -s option must already name the style file from the aux
            // just written.
            auto sort = std::find_if(
                world.calls.begin(), world.calls.end(),
                [](const program_call& p) { return scripted_world::program_of(p) == "cctmkind"; });
            // An ASSERT, because the next line reads through the iterator. When it fails the whole
            // test ends and the remaining rows are not played.
            ASSERT_NE(sort, world.calls.end());
            EXPECT_EQ(sort->line, c.first_index_line);
        }
    }
}

// The CCT font test reads the DVI file TeX wrote, also for a name with a point of its own.
TEST_F(stage_two_test, cct_font_test_opens_the_dvi_of_a_name_with_a_point) {
    // Code that took ".2" for an extension and replaced it would look for ruvotemp_paper-v1.dvi
    // and miss the file.
    build.base_name = "ruvotemp_paper-v1.2";
    build.user_base_name = "paper-v1.2";
    dvi_test::dvi_builder dvi;
    // One empty page, then a postamble that defines the font ccfnt10. That font name is all that
    // marks the file as a CCT one here, as force_patchdvi is not set.
    dvi.bop(1).eop().post().fnt_def("", "ccfnt10").post_post();
    dvi_test::write_file("ruvotemp_paper-v1.2.dvi", dvi.b);
    world.script = {{"patchdvi", {scripted_run{0, {{"ruvotemp_.dvi", "patched"}}}}}};
    build_outcome outcome;
    decide_patchdvi(job(), outcome);
    EXPECT_TRUE(outcome.cct_dvi);
    EXPECT_EQ(world.sequence(), "!patchdvi");
    ASSERT_EQ(world.calls.size(), 1u);
    EXPECT_EQ(world.calls[0].line,
              "patchdvi -b -q -y -r600 \"ruvotemp_paper-v1.2.dvi\" ruvotemp_.dvi");
    // The patched text under the old name shows that the output was moved back to the full name,
    // point included.
    EXPECT_EQ(read("ruvotemp_paper-v1.2.dvi"), "patched");
}

TEST_F(stage_two_test, loop_runs_tex_on_the_main_copy) {
    world.script = {{"latex", {writes({{"aux", relax}})}}};
    build_outcome outcome;
    run_latex_loop(job(), outcome);
    // Two runs, as no aux existed before the first. The ASSERT guards the reads of calls[0] below.
    ASSERT_EQ(world.calls.size(), 2u);
    EXPECT_EQ(world.calls[0].line, "latex --translate-file=cp8bit.tcx \"ruvotemp_doc.tex\"");
    // The arguments differ from the line shown to the user: the program carries its .exe, and the
    // quotes remain part of the file name argument.
    EXPECT_EQ(world.calls[0].args,
              (std::vector<std::string>{"latex.exe", "--translate-file=cp8bit.tcx",
                                        "\"ruvotemp_doc.tex\""}));
}

// The programs whose failure ends the build, each with the status it returned.
TEST_F(stage_two_test, dvips_dvipdfmx_and_patchdvi_are_fatal) {
    // `what` is both the trace text and the script key of the program that is made to fail. The
    // lines are compared exactly, including the two spaces before "doc".
    struct {
        const char* what;
        int dvi_driver;
        bool force_patchdvi;
        const char* sequence;
        const char* line;
    } cases[] = {
        {"dvips", dvi_driver_dvips, false, "!dvips", "dvips -D 600  \"doc\""},
        {"dvipdfmx", dvi_driver_dvipdfmx, false, "!dvipdfmx", "dvipdfmx -r 600  \"doc\""},
        {"patchdvi", dvi_driver_none, true, "!patchdvi",
         "patchdvi -b -q -y -r600 \"ruvotemp_doc.dvi\" ruvotemp_.dvi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.dvi_driver = c.dvi_driver;
        settings.force_patchdvi = c.force_patchdvi;
        // Called twice per row, once to succeed and once to fail, so it makes a new outcome and
        // job each time.
        auto stage = [&] {
            build_outcome outcome;
            if (c.force_patchdvi) {
                decide_patchdvi(job(), outcome);
            } else {
                // Stage 2 does not run here, so the test states its result itself. The expected
                // commands therefore name "doc" and not "ruvotemp_doc".
                outcome.outputs_renamed = true;
                run_stage_three(job(), outcome);
            }
        };
        world = scripted_world{};
        // patchdvi writes its own output name, which is moved over the DVI file.
        world.script = {{"patchdvi", {scripted_run{0, {{"ruvotemp_.dvi", "patched"}}}}}};
        stage();
        EXPECT_EQ(world.sequence(), c.sequence);
        ASSERT_EQ(world.calls.size(), 1u);
        EXPECT_EQ(world.calls[0].line, c.line);
        if (c.force_patchdvi) {
            EXPECT_EQ(read("ruvotemp_doc.dvi"), "patched");
        }

        // A new world for the failing call: the program writes nothing and returns 3.
        world = scripted_world{};
        world.script = {{c.what, {writes({}, 3)}}};
        // The stage ends the process, so it runs in a child process and leaves this test's world
        // untouched. The exit status must be the program's own 3, not a general 1, and the message
        // is searched for in the error output as a regular expression, where the points in the
        // patchdvi line match any character.
        EXPECT_EXIT(stage(), ::testing::ExitedWithCode(3),
                    "Cannot execute \"" + std::string(c.line) + "\", abort.");
    }
}

}  // namespace
}  // namespace ruvo
