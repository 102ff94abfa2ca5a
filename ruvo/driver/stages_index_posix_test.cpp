// The index passes against a small sorting script (POSIX shell) in a scratch folder.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ruvo/driver/stages.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Drives run_index_pass with real files and a real child process, a shell script taking the place
// of the sorting program. SetUp puts the script and an hour-old main copy into the scratch folder;
// a test then writes inputs or outputs, runs a pass and looks at its result, the files or the
// script's call log. Staleness is produced by moving file times back. The build context keeps its
// digests between the passes of one test, so the order of writes and passes matters.
constexpr const char* entries = "\\indexentry{digest}{3}\n";
// Writes its -o file and logs its arguments; exits with $SORT_STATUS when that is set.
constexpr const char* sorter =
    "#!/bin/sh\n"
    "echo \"$@\" >> calls.log\n"
    "[ -n \"$SORT_STATUS\" ] && exit \"$SORT_STATUS\"\n"
    "for a in \"$@\"; do last=$a; done\n"
    "cp \"$last\" \"$2\"\n";

class index_pass_test : public testing_support::scratch_folder_test {
  protected:
    void SetUp() override {
        scratch_folder_test::SetUp();
        settings.verbose = false;
        settings.makeindex_prog = "./sorter.sh";
        build.base_name = "ruvotemp_doc";
        build.main_temp_name = "ruvotemp_doc.tex";
        build.scratch_name = "ruvotemp_.x1y2z3";
        write("sorter.sh", sorter);
        fs::permissions("sorter.sh", fs::perms::owner_all);
        write(build.main_temp_name, "copy");
        age(build.main_temp_name, 1);
    }
    // The remembered digest of "idx" starts from zero in every test: a new build.
    bool run_index_pass(const index_pass& pass, bool written_by_tex = true) {
        return ruvo::run_index_pass(build_job{settings, build, runner}, pass, style, written_by_tex,
                                    digests);
    }
    void TearDown() override {
        unsetenv("SORT_STATUS");
        scratch_folder_test::TearDown();
    }
    // The copy is an hour old; a stale file is older still.
    static void age(const std::string& name, int hours = 2) {
        fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }
    int calls() {
        std::string log = read("calls.log");
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
    const index_pass& index = index_passes[0];
    driver_settings settings;
    build_context build;
    glossary_style style;
    md5_table digests;
    command_runner runner{system_world(), false};
    // The sorting program reads the input as TeX wrote it; the command is kept beside it.
    const std::string command = "./sorter.sh -o \"ruvotemp_doc.ind\"  \"ruvotemp_doc.idx\"";
    const char* stamp = "ruvotemp_doc.idx.cmd";
};

TEST_F(index_pass_test, empty_input_without_output_is_skipped) {
    write("ruvotemp_doc.idx", "");
    EXPECT_EQ(run_index_pass(index), 0);
    EXPECT_EQ(read("ruvotemp_doc.idx"), "");
    EXPECT_EQ(calls(), 0);
}

TEST_F(index_pass_test, empty_input_beside_an_output_is_processed) {
    write("ruvotemp_doc.idx", "");
    write("ruvotemp_doc.ind", "old");
    EXPECT_EQ(run_index_pass(index), 1);
    EXPECT_EQ(read("ruvotemp_doc.idx"), "");
    EXPECT_EQ(read(stamp), command);
    EXPECT_EQ(calls(), 1);
}

// The first call finds no .idx at all; the second finds one an hour older than the copy. The
// unchanged contents show that freshness is tested before the comment line is appended.
TEST_F(index_pass_test, stale_input_and_missing_input_are_skipped) {
    EXPECT_EQ(run_index_pass(index), 0);
    write("ruvotemp_doc.idx", entries);
    age("ruvotemp_doc.idx");
    EXPECT_EQ(run_index_pass(index), 0);
    EXPECT_EQ(read("ruvotemp_doc.idx"), entries);
    EXPECT_EQ(calls(), 0);
}

// The file time alone would let this input through; only the written_by_tex flag stops it.
TEST_F(index_pass_test, fresh_input_that_tex_did_not_write_is_skipped) {
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index, false), 0);
    EXPECT_EQ(read("ruvotemp_doc.idx"), entries);
    EXPECT_EQ(calls(), 0);
}

TEST_F(index_pass_test, command_and_digest_decide_the_reruns) {
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 1);  // no output yet
    EXPECT_EQ(read("ruvotemp_doc.idx"), entries);
    EXPECT_EQ(read("ruvotemp_doc.ind"), entries);
    EXPECT_EQ(read(stamp), command);
    // The next runs write the same entries: the first one still differs from the digest
    // remembered before the output existed, the second one is unchanged.
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 1);
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 0);
    EXPECT_EQ(calls(), 2);
    // Other options sort the same entries again, also in a later build.
    settings.makeindex_opts = "-l";
    digests = md5_table{};
    comp_md5(system_world(), digests, build.base_name, "idx");
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 1);
    EXPECT_EQ(read("ruvotemp_doc.idx"), entries);
    EXPECT_EQ(read(stamp), "./sorter.sh -o \"ruvotemp_doc.ind\" -l \"ruvotemp_doc.idx\"");
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 0);
    EXPECT_EQ(calls(), 3);
}

TEST_F(index_pass_test, stale_output_is_sorted_again_whatever_the_digest) {
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 1);
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 1);
    write("ruvotemp_doc.idx", entries);
    age("ruvotemp_doc.ind");
    EXPECT_EQ(run_index_pass(index), 1);
    EXPECT_EQ(calls(), 3);
}

TEST_F(index_pass_test, glossary_pass_uses_its_own_files_and_options) {
    write("ruvotemp_doc.glo", "\\glossaryentry{a}{1}\n");
    EXPECT_EQ(run_index_pass(index_passes[1]), 1);
    // The command quotes the file names, but the shell removes the quotes before the script logs
    // its arguments.
    EXPECT_EQ(read("calls.log"), "-o ruvotemp_doc.gls -s gglo.ist ruvotemp_doc.glo\n");
    EXPECT_TRUE(exists("ruvotemp_doc.gls"));
}

// The glossaries package names its style in the .aux; acronyms share it; nomencl has its
// own. Options given by the user win.
TEST_F(index_pass_test, glossary_acronym_and_nomenclature_styles) {
    struct {
        const char* what;
        int pass;
        const char* style;
        bool letter_order;
        const char* user_options;  // nullptr: not given
        const char* call;
    } cases[] = {
        {"glossary with a style", 1, "ruvotemp_doc.ist", false, nullptr,
         "-o ruvotemp_doc.gls -s ruvotemp_doc.ist -t ruvotemp_doc.glg ruvotemp_doc.glo"},
        {"letter order", 1, "ruvotemp_doc.ist", true, nullptr,
         "-o ruvotemp_doc.gls -s ruvotemp_doc.ist -t ruvotemp_doc.glg -l ruvotemp_doc.glo"},
        {"the user's options win", 1, "ruvotemp_doc.ist", false, "-s my.ist",
         "-o ruvotemp_doc.gls -s my.ist ruvotemp_doc.glo"},
        {"acronyms with the same style", 2, "ruvotemp_doc.ist", false, nullptr,
         "-o ruvotemp_doc.acr -s ruvotemp_doc.ist -t ruvotemp_doc.alg ruvotemp_doc.acn"},
        {"acronyms without a style", 2, "", false, nullptr,
         "-o ruvotemp_doc.acr -s gglo.ist ruvotemp_doc.acn"},
        {"nomenclature", 3, "", false, nullptr,
         "-o ruvotemp_doc.nls -s nomencl.ist -t ruvotemp_doc.nlg ruvotemp_doc.nlo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("calls.log");
        const index_pass& pass = index_passes[c.pass];
        digests = md5_table{};
        style = glossary_style{c.style, c.letter_order};
        settings = driver_settings{};
        settings.makeindex_prog = "./sorter.sh";
        if (c.user_options) {
            std::string option = std::string("-glossary_opts=") + c.user_options;
            ASSERT_EQ(parse_option(settings, option.c_str()), 1);
        }
        fs::remove(std::string("ruvotemp_doc.") + pass.output_ext);
        write(std::string("ruvotemp_doc.") + pass.input_ext, "\\entry{a}{1}\n");
        EXPECT_EQ(run_index_pass(pass), 1);
        EXPECT_EQ(read("calls.log"), std::string(c.call) + "\n");
    }
}

TEST_F(index_pass_test, ctx_document_has_uncct_replace_the_input_first) {
    std::string bin = std::string(PROJECT_BINARY_DIR) + "/bin";
    if (!exists(bin + "/uncct")) GTEST_SKIP() << "the uncct stand-in is not built";
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    build.ctx_document = true;
    write("ruvotemp_doc.idx", entries);
    EXPECT_EQ(run_index_pass(index), 1);
    EXPECT_EQ(read("ruvotemp_doc.idx"), entries);
    EXPECT_FALSE(exists(build.scratch_name));  // moved over the input
}

TEST_F(index_pass_test, failing_sorter_ends_the_build_with_its_status) {
    setenv("SORT_STATUS", "3", 1);
    write("ruvotemp_doc.idx", entries);
    // EXPECT_EXIT runs the pass in a child process, since on_failure::abort ends the process that
    // called it. The two spaces in the expected message come from the empty makeindex_opts.
    EXPECT_EXIT(run_index_pass(index), ::testing::ExitedWithCode(3),
                "Cannot execute \"./sorter.sh -o \\\"ruvotemp_doc.ind\\\"  "
                "\\\"ruvotemp_doc.idx\\\"\", abort.");
}

// Links at the names the sorting program writes are gone before it runs: its output through
// one would land in the file the link points to.
TEST_F(index_pass_test, links_at_what_the_program_writes_are_removed_first) {
    fs::create_directories("outside");
    write("outside/canary", "canary\n");
    for (const index_pass& pass : index_passes) {
        std::string base = build.base_name + ".";
        write(base + pass.input_ext, entries);
        std::vector<std::string> names{base + pass.output_ext, base + "ilg"};
        if (pass.log_ext) names.push_back(base + pass.log_ext);
        for (const std::string& name : names)
            fs::create_symlink(fs::absolute("outside/canary"), name);
        EXPECT_EQ(run_index_pass(pass), 1) << pass.input_ext;
        for (const std::string& name : names) EXPECT_FALSE(fs::is_symlink(name)) << name;
        EXPECT_EQ(read("outside/canary"), "canary\n") << pass.input_ext;
        for (const std::string& name : names) fs::remove(name);
    }
}

}  // namespace
}  // namespace ruvo
