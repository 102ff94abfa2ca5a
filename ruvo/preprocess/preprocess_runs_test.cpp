// The preprocessing runs in a scratch folder, with the CCT stand-ins first on PATH; each
// stand-in notes its run in the file named by CCT_STANDIN_LOG.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ruvo/machinery/build_context.h"
#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/preprocess/scanner.h"

namespace ruvo {
namespace {

using testing_support::set_env;
using entries = std::vector<std::pair<std::string, std::string>>;

// A test writes its sources in the scratch folder, calls build(), then compares the tool runs, the
// map of files and the copies with what it expects. Between two calls only the files on disk and
// the settings in the fields carry over, since build() starts from a new context; a test can
// therefore change one source or one option and see what that alone causes.
class preprocess_test : public testing_support::scratch_folder_test {
  protected:
    void SetUp() override {
        scratch_folder_test::SetUp();
        std::string bin = std::string(PROJECT_BINARY_DIR) + "/bin";
        if (!std::filesystem::exists(bin + "/cctconv") &&
            !std::filesystem::exists(bin + "/cctconv.exe"))
            GTEST_SKIP() << "the CCT stand-ins are not built in " << bin;
        const char* path = std::getenv("PATH");
        // getenv gives null when PATH is unset, and a std::string cannot be made from null. The
        // copy is also needed because changing PATH may invalidate the text getenv returned, and
        // TearDown puts this value back.
        old_path_ = path ? path : "";
        set_env("PATH", (bin + testing_support::path_list_separator + old_path_).c_str());
        log_ = (dir_ / "tools.log").string();
        set_env("CCT_STANDIN_LOG", log_.c_str());
    }
    void TearDown() override {
        set_env("PATH", old_path_.c_str());
        set_env("CCT_STANDIN_LOG", "");
        scratch_folder_test::TearDown();
    }

    // One Stage 1 over main, as a new build; returns the tool runs as "program target" lines.
    std::vector<std::string> build(const char* main) {
        // A new context forgets the map and names of the build before, so a second build can learn
        // of included files only from their sources, copies and lists on disk.
        ctx = std::make_unique<build_context>();
        ctx->ctx_document = ctx_document;
        // Without this, the runs of an earlier build would be counted again. The result is ignored
        // because there is no log before the first build, nor after a build that ran no tool.
        std::remove(log_.c_str());
        EXPECT_EQ(make_scratch_name("ruvotemp_.XXXXXX", ctx->scratch_name), 0);
        // The name differs from build to build, so it is kept for the tests that look for it in
        // the progress lines.
        scratch_name = ctx->scratch_name;
        preprocess_inputs(options, *ctx, command_runner(system_world(), verbose), main, xref_file);
        // Following an included file goes one level down; a level other than zero here would mean
        // that some descent was not undone.
        EXPECT_EQ(ctx->fnmap_level, 0);
        std::vector<std::string> runs = tool_runs();
        // The deletion belongs to making a copy, so it is checked only when a tool ran.
        if (!runs.empty()) {
            EXPECT_FALSE(exists(scratch_name)) << "deleted after each file";
        }
        return runs;
    }

    // The program is the text before the first space and the target the text after the last, so
    // "cctspace -t S ruvotemp_main.tex" becomes "cctspace -t ruvotemp_main.tex". The scratch name
    // between them is dropped because it varies. Targets in these tests must hold no spaces, or
    // they would be cut.
    std::vector<std::string> tool_runs() {
        std::vector<std::string> runs;
        std::istringstream lines(read_file(log_));
        std::string line;
        while (std::getline(lines, line)) {
            std::string program = line.substr(0, line.find(' '));
            std::string target = line.substr(line.rfind(' ') + 1);
            // The spaces on both sides make the option a word of its own, not part of a file name.
            // This local hides the fixture's options.
            std::string options = line.find(" -t ") != std::string::npos ? " -t" : "";
            if (line.find(" -q ") != std::string::npos) options += " -q";
            runs.push_back(program + options + " " + target);
        }
        return runs;
    }

    // The entries stay in the order of the map, so a comparison checks the order of registration
    // as well as the names.
    entries map_entries() const {
        entries e;
        for (const fnmap_entry& entry : ctx->fnmap) e.emplace_back(entry.path, entry.key);
        return e;
    }

    // Ten seconds ahead puts the source clearly past a copy made a moment ago, even on a file
    // system that keeps coarse stamps. Just writing the file again could leave the two stamps too
    // close to tell apart.
    static void make_newer(const std::string& name) {
        std::filesystem::last_write_time(
            name, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(10));
    }

    // A chain of three files, thesis.tex to chap1.tex to sec.tex, plus a figure that is listed but
    // gets no copy. The inclusions leave out ".tex", so the scan has to find the extension itself.
    void write_thesis() {
        write_file("thesis.tex",
                   "\\documentclass{article}\n\\begin{document}\n\\include{chap1}\n"
                   "\\includegraphics{fig.eps}\n\\end{document}\n");
        write_file("chap1.tex", "\\input{sec}\n");
        write_file("sec.tex", "text\n");
        write_file("fig.eps", "%!PS\n");
    }

    std::string old_path_;
    std::string log_;
    // The settings from here to xref_file hold until a test changes them, across several builds.
    // xref_file stays owned by the test that opened it, and null means that no cross-reference is
    // wanted.
    preprocess_options options;
    bool verbose = false;
    bool ctx_document = false;
    std::FILE* xref_file = nullptr;
    // Made here as well as in build(), so that a test can set up a context and call
    // preprocess_inputs directly.
    std::unique_ptr<build_context> ctx = std::make_unique<build_context>();
    std::string scratch_name;
};

// The copies made here begin with this text, ahead of the text of the source. As a std::string it
// can be joined to literals with +, which two character pointers cannot.
const std::string stamp(scan_stamp);

TEST_F(preprocess_test, first_build_and_unchanged_rebuild) {
    write_thesis();
    std::vector<std::string> first = build("thesis.tex");
    // Both tools finish with one file before the next file is begun, which lets a single scratch
    // file serve the whole build.
    EXPECT_EQ(first, (std::vector<std::string>{
                         "cctspace ruvotemp_thesis.tex", "cctconv ruvotemp_thesis.tex",
                         "cctspace ruvotemp_chap1.tex", "cctconv ruvotemp_chap1.tex",
                         "cctspace ruvotemp_sec.tex", "cctconv ruvotemp_sec.tex"}));
    entries expected = {
        {"thesis.tex", "thesis.tex"}, {"chap1.tex", "chap1.tex"}, {"sec.tex", "sec.tex"}};
    EXPECT_EQ(map_entries(), expected);
    EXPECT_EQ(ctx->main_temp_name, "ruvotemp_thesis.tex");
    EXPECT_EQ(ctx->base_name, "ruvotemp_thesis");
    EXPECT_EQ(read_file("ruvotemp_thesis.tex"),
              stamp +
                  "\\documentclass{article}\n\\begin{document}\n\\include{ruvotemp_chap1}\n"
                  "\\includegraphics{fig.eps}\n\\end{document}\n");
    // A list holds pairs of lines, a source and then its copy, or a mark such as <nop> for a
    // figure that is not preprocessed. The list names chap1.tex in full although the copy says
    // \include{ruvotemp_chap1}, because \include adds the extension itself.
    EXPECT_EQ(read_file("ruvotemp_thesis.tex.lst"),
              "chap1.tex\nruvotemp_chap1.tex\nfig.eps\n<nop>\n");
    EXPECT_EQ(read_file("ruvotemp_chap1.tex"), stamp + "\\input{ruvotemp_sec.tex}\n");

    // Nothing changed: no tool runs, yet the same map.
    EXPECT_EQ(build("thesis.tex"), std::vector<std::string>{});
    EXPECT_EQ(map_entries(), expected);
    EXPECT_EQ(ctx->main_temp_name, "ruvotemp_thesis.tex");

    // A copy of one byte is made again.
    write_file("ruvotemp_sec.tex", "x");
    // The short copy was written after its source, so its length and not its age calls for the new
    // run. The copies of the two files above it are left as they are.
    EXPECT_EQ(build("thesis.tex"),
              (std::vector<std::string>{"cctspace ruvotemp_sec.tex", "cctconv ruvotemp_sec.tex"}));
    EXPECT_EQ(read_file("ruvotemp_sec.tex"), stamp + "text\n");
}

// A file is registered, preprocessed and followed once per build, however often it is
// included and however it is spelled.
TEST_F(preprocess_test, force_pre_and_a_file_included_twice) {
    write_file("main.tex", "\\input{sec}\\input{./sec}");
    write_file("sec.tex", "s");
    build("main.tex");
    entries expected = {{"main.tex", "main.tex"}, {"sec.tex", "sec.tex"}};
    EXPECT_EQ(map_entries(), expected);
    // Both copies are up to date by now, so these runs come from force_pre alone; sec.tex still
    // goes through the tools once, despite its two inclusions.
    options.force_pre = true;
    EXPECT_EQ(build("main.tex"),
              (std::vector<std::string>{"cctspace ruvotemp_main.tex", "cctconv ruvotemp_main.tex",
                                        "cctspace ruvotemp_sec.tex", "cctconv ruvotemp_sec.tex"}));
    EXPECT_EQ(map_entries(), expected);
}

// Twenty inclusions of itself would be followed 20^7 times down to the depth bound.
TEST_F(preprocess_test, a_file_that_includes_itself_many_times_is_followed_once) {
    write_file("main.tex", "\\input{a}\n");
    std::string text;
    for (int i = 0; i < 20; ++i) text += "\\input{a}\n";
    write_file("a.tex", text);
    std::FILE* xref = std::fopen("main.xref", "w+");
    ASSERT_NE(xref, nullptr);
    xref_file = xref;
    EXPECT_EQ(build("main.tex"),
              (std::vector<std::string>{"cctspace ruvotemp_main.tex", "cctconv ruvotemp_main.tex",
                                        "cctspace ruvotemp_a.tex", "cctconv ruvotemp_a.tex"}));
    xref_file = nullptr;
    // Closing writes out what is still buffered, so the read below sees the whole text. The field
    // is cleared first, so that it does not point to a closed stream.
    std::fclose(xref);
    EXPECT_EQ(map_entries(), (entries{{"main.tex", "main.tex"}, {"a.tex", "a.tex"}}));
    // The cross-reference keeps all twenty inclusions, although the file has one map entry and one
    // pair of tool runs: following once must not drop uses from the text.
    std::string a_line = "a.tex:\n\ta.tex:";
    for (int i = 0; i < 20; ++i) a_line += " a.tex";
    EXPECT_EQ(read_file("main.xref"), "main.tex:\n\tmain.tex: a.tex\n" + a_line + "\n");
}

// A file first met too deep to be followed is followed where it is met higher up.
TEST_F(preprocess_test, file_met_again_higher_up_is_followed_there) {
    write_file("main.tex", "\\input{x}\\input{y}");
    write_file("x.tex", "\\input{y}");
    write_file("y.tex", "\\input{z}");
    write_file("z.tex", "z");
    // With main.tex at level 1 and x.tex at 2, y.tex is first met at level 3, where its own
    // inclusions are too deep to follow. Met again from main.tex it is at level 2, so z.tex is
    // registered at level 3. If y.tex were marked as done at the first meeting, z.tex would be
    // lost.
    options.max_depth = 3;
    build("main.tex");
    EXPECT_EQ(
        map_entries(),
        (entries{
            {"main.tex", "main.tex"}, {"x.tex", "x.tex"}, {"y.tex", "y.tex"}, {"z.tex", "z.tex"}}));
}

TEST_F(preprocess_test, changed_included_file_alone_is_made_again) {
    write_thesis();
    build("thesis.tex");
    write_file("chap1.tex", "\\input{sec}\nmore\n");
    make_newer("chap1.tex");
    // The copy of thesis.tex holds only the name of the copy of chap1.tex, not its text, so it
    // stays valid. sec.tex is reached through the new list of chap1.tex, hence still three
    // entries.
    EXPECT_EQ(build("thesis.tex"), (std::vector<std::string>{"cctspace ruvotemp_chap1.tex",
                                                             "cctconv ruvotemp_chap1.tex"}));
    EXPECT_EQ(read_file("ruvotemp_chap1.tex"), stamp + "\\input{ruvotemp_sec.tex}\nmore\n");
    EXPECT_EQ(ctx->fnmap.size(), 3u);
}

TEST_F(preprocess_test, cycle_ends_where_it_closes) {
    write_file("a.tex", "\\input{b}");
    write_file("b.tex", "\\input{a}");
    // The small bound and the huge one give the same two entries, so the depth asked for is not
    // what ends the cycle. The second build can also walk it from the lists kept by the first.
    for (int max_depth : {8, 1000000}) {
        options.max_depth = max_depth;
        build("a.tex");
        EXPECT_EQ(map_entries(), (entries{{"a.tex", "a.tex"}, {"b.tex", "b.tex"}}));
    }
}

// Lists are followed by recursion: a huge max-depth does not let a long chain of files run
// the stack out. The chain's copies and lists are there and up to date, so no tool runs.
TEST_F(preprocess_test, chain_with_a_huge_max_depth_stops_at_the_nesting_bound) {
    auto name = [](int i) {
        std::string text = std::to_string(i);
        text.insert(0, 1, 'f');
        return text.append(".tex");
    };
    for (int i = 0; i < 1100; ++i) {
        write_file(name(i), "f");
        // An hour's age makes each source older than the copy written next, and "copy" is longer
        // than the one byte that would be made again. Both are needed for a build without tool
        // runs.
        std::filesystem::last_write_time(
            name(i), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        write_file("ruvotemp_" + name(i), "copy");
        write_file("ruvotemp_" + name(i) + ".lst",
                   name(i + 1) + "\nruvotemp_" + name(i + 1) + "\n");
    }
    // The last list names this file, which has no copy of its own. It would need the tools if the
    // chain were followed this far.
    write_file(name(1100), "f");
    options.max_depth = 1000000;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(build("f0.tex"), std::vector<std::string>{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: files nested deeper than 1024 levels are not followed.\n");
    // f0.tex is at level 1, so the entries are f0.tex to f1023.tex; the other 77 of the 1101 files
    // are not registered.
    EXPECT_EQ(ctx->fnmap.size(), 1024u);
    EXPECT_EQ(ctx->fnmap_level, 0);
}

TEST_F(preprocess_test, max_depth_one_registers_the_main_document_only) {
    write_thesis();
    options.max_depth = 1;
    EXPECT_EQ(build("thesis.tex"), (std::vector<std::string>{"cctspace ruvotemp_thesis.tex",
                                                             "cctconv ruvotemp_thesis.tex"}));
    EXPECT_EQ(map_entries(), (entries{{"thesis.tex", "thesis.tex"}}));
    EXPECT_FALSE(exists("ruvotemp_chap1.tex"));
}

TEST_F(preprocess_test, tool_chains) {
    write_file("main.tex", "\\input{plain}\\input{nospace}");
    write_file("plain.tex", "p");
    // The option in the first line turns cctspace off for this file only; cctconv still runs on
    // it, and the line itself stays in the copy.
    write_file("nospace.tex", "%& -quiet -no-cctspace\nq");
    EXPECT_EQ(build("main.tex"),
              (std::vector<std::string>{"cctspace ruvotemp_main.tex", "cctconv ruvotemp_main.tex",
                                        "cctspace ruvotemp_plain.tex", "cctconv ruvotemp_plain.tex",
                                        "cctconv ruvotemp_nospace.tex"}));
    // The sources have not changed since the build above, so force_pre makes the copies again and
    // lets the effect of the other options show.
    options.force_pre = true;
    options.force_tilde = true;
    EXPECT_EQ(build("main.tex"), (std::vector<std::string>{
                                     "cctspace -t ruvotemp_main.tex", "cctconv ruvotemp_main.tex",
                                     "cctspace -t ruvotemp_plain.tex", "cctconv ruvotemp_plain.tex",
                                     "cctconv ruvotemp_nospace.tex"}));
    // force_tilde is still set, but -t is an option of cctspace and goes away with it.
    options.run_cctspace = false;
    EXPECT_EQ(build("main.tex"),
              (std::vector<std::string>{"cctconv ruvotemp_main.tex", "cctconv ruvotemp_plain.tex",
                                        "cctconv ruvotemp_nospace.tex"}));
    EXPECT_EQ(read_file("ruvotemp_nospace.tex"), stamp + "%& -quiet -no-cctspace\nq");
}

TEST_F(preprocess_test, ctx_document_goes_through_cct) {
    write_file("thesis.ctx", "\\input{chap}");
    write_file("chap.ctx", "c");
    // Both chap.ctx and chap.tex could answer \input{chap}. In a ctx document the first is taken,
    // as the "c" in the copy shows, and the copy still gets the extension .tex.
    write_file("chap.tex", "t");
    ctx_document = true;
    EXPECT_EQ(build("thesis.ctx"),
              (std::vector<std::string>{"cct -q ruvotemp_thesis.tex", "cct -q ruvotemp_chap.tex"}));
    EXPECT_EQ(map_entries(), (entries{{"thesis.ctx", "thesis.tex"}, {"chap.ctx", "chap.tex"}}));
    EXPECT_EQ(ctx->main_temp_name, "ruvotemp_thesis.tex");
    EXPECT_EQ(ctx->base_name, "ruvotemp_thesis");
    EXPECT_EQ(read_file("ruvotemp_chap.tex"), stamp + "c");
}

TEST_F(preprocess_test, same_name_in_two_directories_has_two_copies) {
    // Four inclusions but three files: ./a//intro is another spelling of a/intro. The file in the
    // working folder keeps the plain name, and those in folders get a suffix made from their path.
    write_file("main.tex", "\\input{a/intro}\\input{b/intro}\\input{./a//intro}\\input{intro}");
    write_file("a/intro.tex", "from a");
    write_file("b/intro.tex", "from b");
    write_file("intro.tex", "from here");
    const std::string a = "ruvotemp_intro-2a3ae8a2.tex", b = "ruvotemp_intro-f788f767.tex";
    EXPECT_EQ(
        build("main.tex"),
        (std::vector<std::string>{"cctspace ruvotemp_main.tex", "cctconv ruvotemp_main.tex",
                                  "cctspace " + a, "cctconv " + a, "cctspace " + b, "cctconv " + b,
                                  "cctspace ruvotemp_intro.tex", "cctconv ruvotemp_intro.tex"}));
    // The key is the copy's name without the nine characters of "ruvotemp_", so a.substr(9) is
    // "intro-2a3ae8a2.tex".
    const entries expected = {{"main.tex", "main.tex"},
                              {"a/intro.tex", a.substr(9)},
                              {"b/intro.tex", b.substr(9)},
                              {"intro.tex", "intro.tex"}};
    EXPECT_EQ(map_entries(), expected);
    EXPECT_EQ(read_file(a), stamp + "from a");
    EXPECT_EQ(read_file(b), stamp + "from b");
    EXPECT_EQ(read_file("ruvotemp_intro.tex"), stamp + "from here");

    // The names do not depend on the order the files are met in: the next build, with the
    // inclusions swapped, makes the main copy again and reuses the others.
    write_file("main.tex", "\\input{b/intro}\\input{a/intro}");
    make_newer("main.tex");
    EXPECT_EQ(build("main.tex"), (std::vector<std::string>{"cctspace ruvotemp_main.tex",
                                                           "cctconv ruvotemp_main.tex"}));
    EXPECT_EQ(read_file("ruvotemp_main.tex"), stamp + "\\input{" + b + "}\\input{" + a + "}");
}

// Lists kept from a build that gave files in folders their bare names: the includer's copy is
// made again, so that each file gets a copy of its own.
TEST_F(preprocess_test, kept_list_with_bare_names_of_files_in_folders_is_made_again) {
    write_file("main.tex", "\\input{a/intro}\\input{b/intro}");
    write_file("a/intro.tex", "from a");
    write_file("b/intro.tex", "from b");
    build("main.tex");
    write_file("ruvotemp_main.tex.lst",
               "a/intro.tex\nruvotemp_intro.tex\nb/intro.tex\nruvotemp_intro.tex\n");
    // The first build already made the copies with suffixes, and they are still up to date, so
    // only the includer goes through the tools.
    EXPECT_EQ(build("main.tex"), (std::vector<std::string>{"cctspace ruvotemp_main.tex",
                                                           "cctconv ruvotemp_main.tex"}));
    EXPECT_EQ(
        read_file("ruvotemp_main.tex.lst"),
        "a/intro.tex\nruvotemp_intro-2a3ae8a2.tex\nb/intro.tex\nruvotemp_intro-f788f767.tex\n");
}

// A main document in a folder that includes a file of its name from the working folder: one
// temporary name for two files. TeX reads the main copy for both, and a warning says so.
TEST_F(preprocess_test, two_files_for_one_temporary_name_give_a_warning) {
    write_file("papers/thesis.tex", "\\input{thesis}");
    write_file("thesis.tex", "other");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(
        build("papers/thesis.tex"),
        (std::vector<std::string>{"cctspace ruvotemp_thesis.tex", "cctconv ruvotemp_thesis.tex"}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: \"thesis.tex\" has the temporary name \"ruvotemp_thesis.tex\" of "
              "\"papers/thesis.tex\"; TeX reads that file in its place.\n");
    // The copy of a main document is named without its folder and without a suffix, which is how
    // the names meet. The included file is not registered, since its copy would replace that of
    // the main document.
    EXPECT_EQ(map_entries(), (entries{{"papers/thesis.tex", "thesis.tex"}}));
    EXPECT_EQ(read_file("ruvotemp_thesis.tex"), stamp + "\\input{ruvotemp_thesis.tex}");
}

TEST_F(preprocess_test, kept_list_naming_a_deleted_file_ends_the_build) {
    write_thesis();
    build("thesis.tex");
    std::filesystem::remove("sec.tex");
    // The build runs in a child process, so its exit does not end the test. The expected text is a
    // regular expression, hence the escaped parentheses.
    EXPECT_EXIT(build("thesis.tex"), ::testing::ExitedWithCode(1),
                "Can't find sec.tex.\nThis shouldn't happen \\(try 'ruvo -clean' first\\).\n");
}

TEST_F(preprocess_test, xref_lines) {
    write_thesis();
    std::FILE* xref = std::fopen("thesis.xref", "w+");
    ASSERT_NE(xref, nullptr);
    xref_file = xref;
    build("thesis.tex");
    build("thesis.tex");  // the kept lists give the same text
    xref_file = nullptr;
    std::fclose(xref);
    // The block of fig.eps comes before that of chap1.tex although the figure is included after
    // it, so the order of blocks is not simply that of the inclusions.
    std::string one =
        "thesis.tex:\n\tthesis.tex: chap1.tex fig.eps\nfig.eps:\n\tfig.eps:\n"
        "chap1.tex:\n\tchap1.tex: sec.tex\nsec.tex:\n\tsec.tex:\n";
    EXPECT_EQ(read_file("thesis.xref"), one + one);
}

TEST_F(preprocess_test, progress_lines) {
    write_file("main.tex", "m");
    verbose = true;
    ::testing::internal::CaptureStderr();
    build("main.tex");
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("+++ ruvoscan: main.tex -> " + scratch_name + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("+++ del \"" + scratch_name + "\"\n"), std::string::npos) << out;
}

TEST_F(preprocess_test, tool_command_lines) {
    // With two tools, cctspace writes the copy, which is then moved back over the scratch file so
    // that cctconv can read it there; cctconv alone needs no move. In the last row cctspace and
    // tilde are on, yet a ctx document goes through cct only.
    struct {
        const char* what;
        bool ctx, cctspace, tilde;
        const char* main;
        std::string tools;  // the lines between the scan and the deletion, S for the scratch
    } cases[] = {
        {"cctspace and cctconv", 0, 1, 0, "main.tex",
         "+++ cctspace  \"S\" \"ruvotemp_main.tex\"\n+++ move \"ruvotemp_main.tex\" -> \"S\"\n"
         "+++ cctconv \"S\" \"ruvotemp_main.tex\"\n"},
        {"tilde", 0, 1, 1, "main.tex",
         "+++ cctspace -t \"S\" \"ruvotemp_main.tex\"\n+++ move \"ruvotemp_main.tex\" -> \"S\"\n"
         "+++ cctconv \"S\" \"ruvotemp_main.tex\"\n"},
        {"cctconv alone", 0, 0, 0, "main.tex", "+++ cctconv \"S\" \"ruvotemp_main.tex\"\n"},
        {"ctx document", 1, 1, 1, "main.ctx", "+++ cct -q \"S\" \"ruvotemp_main.tex\"\n"},
    };
    write_file("main.tex", "m");
    write_file("main.ctx", "m");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one temporary name and unchanged sources. Without the removal, a later
        // case could find the copy up to date and run no tool.
        std::filesystem::remove("ruvotemp_main.tex");
        verbose = true;
        options.run_cctspace = c.cctspace;
        options.force_tilde = c.tilde;
        ctx_document = c.ctx;
        ::testing::internal::CaptureStderr();
        build(c.main);
        std::string out = ::testing::internal::GetCapturedStderr();
        std::string expected =
            "+++ ruvoscan: " + std::string(c.main) + " -> S\n" + c.tools + "+++ del \"S\"\n";
        // Built anew rather than replaced in place: GCC 12 warns (-Wrestrict) on the latter.
        std::string shown;
        // Copies the output with S in place of the scratch name. The <= matters when the name ends
        // the text: from then equals the size, the search finds nothing, and an empty rest ends
        // the loop. The name must not be empty, or from would stand still.
        for (std::size_t from = 0, at; from <= out.size(); from = at + scratch_name.size()) {
            at = out.find(scratch_name, from);
            if (at == std::string::npos) {
                shown += out.substr(from);
                break;
            }
            shown += out.substr(from, at - from) + "S";
        }
        EXPECT_EQ(shown, expected);
    }
}

// A list may name files that are used as they stand ("<copy>"); they are registered but
// never written, and neither is a user's file that a list gives as its own copy.
TEST_F(preprocess_test, user_files_are_never_overwritten) {
    write_file("thesis.tex", "t");
    build("thesis.tex");
    // One-byte files: a copy that short would be made again.
    write_file("user.tex", "u");
    write_file("ruvotemp_self.tex", "s");
    // Three pairs: a file used as it stands, a file given as its own copy, and the same file
    // spelled with "./". The last two make one entry, whose key loses the prefix, while user.tex
    // has none to lose.
    write_file("ruvotemp_thesis.tex.lst",
               "user.tex\n<copy>\nruvotemp_self.tex\nruvotemp_self.tex\n./ruvotemp_self.tex\n"
               "ruvotemp_self.tex\n");
    EXPECT_EQ(build("thesis.tex"), std::vector<std::string>{});
    EXPECT_EQ(read_file("user.tex"), "u");
    EXPECT_EQ(read_file("ruvotemp_self.tex"), "s");
    EXPECT_EQ(map_entries(), (entries{{"thesis.tex", "thesis.tex"},
                                      {"user.tex", "user.tex"},
                                      {"ruvotemp_self.tex", "self.tex"}}));
}

TEST_F(preprocess_test, kept_list_with_a_bad_temporary_name_ends_the_build) {
    write_file("thesis.tex", "t");
    write_file("a.tex", "a");
    build("thesis.tex");
    // Temporary names stand between double quotes in the tool command lines, where a quote would
    // end the name early. The second name, ruvotemp_/../../a.tex, leads to ../a.tex, outside the
    // working folder.
    write_file("ruvotemp_thesis.tex.lst", "a.tex\nruvotemp_\" -x \"a.tex\n");
    EXPECT_EXIT(build("thesis.tex"), ::testing::ExitedWithCode(1),
                "add_to_fnmap: bad temporary name");
    write_file("ruvotemp_thesis.tex.lst", "a.tex\nruvotemp_/../../a.tex\n");
    EXPECT_EXIT(build("thesis.tex"), ::testing::ExitedWithCode(1),
                "add_to_fnmap: bad temporary name");
}

TEST_F(preprocess_test, list_lines_longer_than_a_name_are_passed_over) {
    write_file("thesis.tex", "t");
    write_file("a.tex", "a");
    build("thesis.tex");
    // The long line is the source in the first pair and the copy in the second. Either way the
    // whole pair is dropped and the reading stays in step, so the third pair is still understood.
    write_file("ruvotemp_thesis.tex.lst", std::string(400, 'x') + "\nruvotemp_x.tex\na.tex\n" +
                                              std::string(300, 'y') + "\na.tex\nruvotemp_a.tex\n");
    ::testing::internal::CaptureStderr();
    build("thesis.tex");
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors,
              "Warning: name too long in list file \"ruvotemp_thesis.tex.lst\", ignored.\n"
              "Warning: name too long in list file \"ruvotemp_thesis.tex.lst\", ignored.\n");
    EXPECT_EQ(map_entries(), (entries{{"thesis.tex", "thesis.tex"}, {"a.tex", "a.tex"}}));
}

TEST_F(preprocess_test, scratch_file_that_cannot_be_created_ends_the_build) {
    write_file("main.tex", "m");
    // Set by hand, because build() would replace it with a name that can be created.
    ctx->scratch_name = "no/such/dir/ruvotemp_.x";
    EXPECT_EXIT(preprocess_inputs(options, *ctx, command_runner(system_world(), false), "main.tex"),
                ::testing::ExitedWithCode(1),
                "^Cannot create 'no/such/dir/ruvotemp_.x', abort.\n$");
}

TEST(fnmap_order, comparison_and_search) {
    // The underscore lies between the capitals and the small letters in ASCII, so it sorts before
    // the letters only if case is folded to small ones; folding to capitals would turn the order
    // round.
    EXPECT_LT(compare_keys("a_b.tex", "aa.tex"), 0);  // '_' before the letters
    EXPECT_EQ(compare_keys("Chap1.TEX", "chap1.tex"), 0);
    EXPECT_LT(compare_keys("chap", "chap1"), 0);
    // As a signed char this byte would be negative and sort before 'z'.
    EXPECT_GT(compare_keys("\xe4.tex", "z.tex"), 0);  // unsigned bytes
    // Plain byte order would put "Zeta.tex" first; without regard to case it belongs last. The
    // entries are sorted by key, not by path, as a/intro.tex shows.
    std::vector<fnmap_entry> map = {{"Zeta.tex", "Zeta.tex"},
                                    {"a/intro.tex", "intro.tex"},
                                    {"thesis.ctx", "thesis.tex"},
                                    {"x_y.tex", "x_y.tex"},
                                    {"xa.tex", "xa.tex"}};
    sort_fnmap(map);
    std::vector<std::string> keys;
    for (const fnmap_entry& e : map) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"intro.tex", "thesis.tex", "x_y.tex", "xa.tex",
                                              "Zeta.tex"}));
    for (const fnmap_entry& e : map) {
        const fnmap_entry* found = find_fnmap_entry(map, e.key);
        ASSERT_NE(found, nullptr) << e.key;
        EXPECT_EQ(found->path, e.path);
    }
    ASSERT_NE(find_fnmap_entry(map, "THESIS.TEX"), nullptr);
    // The start of a key is not a match, and a map of length zero gives null.
    EXPECT_EQ(find_fnmap_entry(map, "thesis.te"), nullptr);
    EXPECT_EQ(find_fnmap_entry(map.data(), 0, "intro.tex"), nullptr);
}

TEST(name_rules, extensions_directories_and_temporary_names) {
    struct {
        const char* path;
        const char* ext;
        const char* bare;
        const char* main_temp;
    } cases[] = {
        {"thesis.tex", ".tex", "thesis.tex", "ruvotemp_thesis.tex"},
        {"thesis.ctx", ".ctx", "thesis.ctx", "ruvotemp_thesis.tex"},
        {"dir/thesis.CTX", ".CTX", "thesis.CTX", "ruvotemp_thesis.tex"},
        {"thesis.ltx", ".ltx", "thesis.ltx", "ruvotemp_thesis.ltx"},
        {"thesis", "", "thesis", "ruvotemp_thesis.tex"},
        {"a.b/thesis", "", "thesis", "ruvotemp_thesis.tex"},
        {"c:\\x.y\\doc.tex", ".tex", "doc.tex", "ruvotemp_doc.tex"},
        {"d:doc", "", "doc", "ruvotemp_doc.tex"},
        {"dir/", "", "", "ruvotemp_.tex"},
    };
    // A dot in a folder's name does not begin an extension, so "a.b/thesis" has none; slash,
    // backslash and drive colon all end the folder part. For a main document .ctx in either case
    // becomes .tex, a missing extension is filled in, and .ltx is kept.
    for (const auto& c : cases) {
        EXPECT_EQ(file_ext(c.path), c.ext) << c.path;
        EXPECT_EQ(name_without_dir(c.path), c.bare) << c.path;
        EXPECT_EQ(main_temp_name_of(c.path), c.main_temp) << c.path;
    }
    EXPECT_EQ(temp_name_of("parts/one.tex"), "ruvotemp_one.tex");
    // The suffix goes before the extension, or at the end if there is none. "./one.tex" gets no
    // suffix because it is a file of the working folder.
    EXPECT_EQ(copy_name_for("ruvotemp_one.tex", "parts/one.tex"), "ruvotemp_one-5fc88581.tex");
    EXPECT_EQ(copy_name_for("ruvotemp_one", "parts/one.tex"), "ruvotemp_one-5fc88581");
    EXPECT_EQ(copy_name_for("ruvotemp_one.tex", "./one.tex"), "ruvotemp_one.tex");
    EXPECT_EQ(key_of_temp_name("ruvotemp_one.tex"), "one.tex");
    EXPECT_EQ(key_of_temp_name("user.tex"), "user.tex");
}

TEST(name_rules, one_spelling_per_path) {
    struct {
        const char* path;
        const char* normalised;
    } cases[] = {
        {"a/intro.tex", "a/intro.tex"},
        {"./a/intro.tex", "a/intro.tex"},
        {"a//intro.tex", "a/intro.tex"},
        {"a/../a/intro.tex", "a/intro.tex"},
        {"a\\.\\intro.tex", "a/intro.tex"},
        {"a/b/../../intro.tex", "intro.tex"},
        {"../up.tex", "../up.tex"},
        {"../../x/../up.tex", "../../up.tex"},
        {"/abs/x.tex", "/abs/x.tex"},
        {"/../x.tex", "/x.tex"},
        {"//server/x.tex", "//server/x.tex"},
        {"c:\\d\\x.tex", "c:/d/x.tex"},
        {"", ""},
    };
    // None of these files need exist: the path is worked out from its text. A ".." removes a named
    // folder before it but not another "..", so "../../x/../up.tex" becomes "../../up.tex", and
    // directly below the root it is dropped. Two leading slashes are kept, as they can name a
    // server.
    for (const auto& c : cases) EXPECT_EQ(normalised_path(c.path), c.normalised) << c.path;
    // Names in folders: a suffix from the path alone; one spelling, one name.
    EXPECT_EQ(copy_name_for("ruvotemp_intro.tex", "./a//intro.tex"),
              copy_name_for("ruvotemp_intro.tex", "a/intro.tex"));
    EXPECT_NE(copy_name_for("ruvotemp_intro.tex", "b/intro.tex"),
              copy_name_for("ruvotemp_intro.tex", "a/intro.tex"));
    // The folder cancels out before the name is chosen, so this counts as a file of the working
    // folder and gets no suffix.
    EXPECT_EQ(copy_name_for("ruvotemp_intro.tex", "a/../intro.tex"), "ruvotemp_intro.tex");
}

}  // namespace
}  // namespace ruvo
