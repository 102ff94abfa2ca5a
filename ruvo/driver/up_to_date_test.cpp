// The up-to-date decision on a scripted world: a build, a change, a second build, and the
// programs the second build ran.
#include "ruvo/driver/up_to_date.h"

#include <chrono>
#include <filesystem>
#include <functional>

#include "ruvo/driver/build_inputs.h"
#include "ruvo/driver/driver.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/scripted_world.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

using testing_support::scripted_run;
using testing_support::scripted_world;

constexpr const char* doc_text = "\\documentclass{article}\n";
constexpr const char* aux_text = "\\relax\n\\bibstyle{plain}\n\\bibdata{refs}\n";
// What TeX's recorder names: the copy, a package of the folder and the format file.
constexpr const char* recorder_text =
    "PWD /somewhere\nINPUT ./ruvotemp_doc.tex\nINPUT ./local.sty\nINPUT fmt/pdflatex.fmt\n"
    "OUTPUT ruvotemp_doc.pdf\n";
constexpr const char* good_log = "(./ruvotemp_doc.tex)\n";

void touch(const std::string& path) {
    auto t = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, t + std::chrono::seconds(5));
}

void append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// An edit that keeps size and time stamp, made in the clock tick in which the build that read
// the file began (the record is dated back to the file's stamp to make that tick certain).
void edit_in_the_same_tick(const std::string& path, const std::string& same_size_text) {
    build_record record;
    ASSERT_TRUE(read_build_record(system_world(), "ruvotemp_doc.built", record));
    auto stamp = std::filesystem::last_write_time(path);
    file_status status;
    ASSERT_EQ(stat_file(path.c_str(), status), 0);
    record.started = status.mtime;
    ASSERT_EQ(write_build_record(system_world(), "ruvotemp_doc.built", record), 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << same_size_text;
    std::filesystem::last_write_time(path, stamp);
}

class up_to_date_build : public testing_support::scratch_folder_test {
  protected:
    void TearDown() override {
        exit_record() = exit_cleanup{};
        scratch_folder_test::TearDown();
    }

    static scripted_run tex_run(int exit_code, const std::string& log) {
        return scripted_run{exit_code,
                            {{"ruvotemp_doc.aux", aux_text},
                             {"ruvotemp_doc.log", log},
                             {"ruvotemp_doc.pdf", "%PDF-1.5\n%%EOF\n"},
                             {"ruvotemp_doc.fls", recorder_text}}};
    }

    // A TeX run during which the user saves a file.
    static scripted_run saved_during(scripted_run run, const char* file, const char* text) {
        run.writes.emplace_back(file, text);
        return run;
    }

    // "ruvo -quiet -pdflatex -bibtex [options] doc.tex"; the programs it ran.
    std::string build(const std::vector<std::string>& options,
                      scripted_run tex = tex_run(0, good_log)) {
        scripted_world world;
        world.script = {
            {"cctspace", {scripted_run{0, {{"ruvotemp_doc.tex", "spaced"}}}}},
            {"cctconv", {scripted_run{0, {{"ruvotemp_doc.tex", "converted"}}}}},
            {"pdflatex", {tex}},
            {"bibtex", {scripted_run{0, {{"ruvotemp_doc.bbl", "bbl"}}}}},
        };
        std::vector<std::string> args = {"ruvo", "-quiet", "-pdflatex", "-bibtex"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("doc.tex");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        status = driver_main(static_cast<int>(args.size()), argv.data(), world);
        ::testing::internal::GetCapturedStderr();
        exit_record() = exit_cleanup{};
        return world.sequence();
    }

    int status = -1;
};

// The second build: the copies made again (or kept), TeX, bibtex after the first run, and
// no second run as the .aux and .bbl are those of the first build.
constexpr const char* whole_build = "!cctspace !cctconv pdflatex bibtex";
constexpr const char* tex_again = "pdflatex bibtex";

TEST_F(up_to_date_build, the_second_build_runs_only_when_something_changed) {
    struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> options;  // of the second build
        const char* second;                // the programs it runs ("" none)
        scripted_run first_tex = tex_run(0, good_log);
        std::vector<std::string> first_options = {};
    } cases[] = {
        {"nothing changed", [] {}, {}, ""},
        {"main document edited", [] { append("doc.tex", "%\n"); }, {}, whole_build},
        {"main document touched", [] { touch("doc.tex"); }, {}, ""},
        {"package edited", [] { append("local.sty", "%\n"); }, {}, tex_again},
        {"package touched", [] { touch("local.sty"); }, {}, ""},
        {"package edited in the tick of the build, same size and time stamp",
         [] { edit_in_the_same_tick("local.sty", "\\def\\y{}\n"); },
         {},
         tex_again},
        {"package rewritten unchanged in the tick of the build",
         [] { edit_in_the_same_tick("local.sty", "\\def\\x{}\n"); },
         {},
         ""},
        {"package saved while TeX ran",
         [] {},
         {},
         tex_again,
         saved_during(tex_run(0, good_log), "local.sty", "\\def\\y{}\n")},
        {"package deleted", [] { std::filesystem::remove("local.sty"); }, {}, tex_again},
        {"format file rebuilt", [] { append("fmt/pdflatex.fmt", "x"); }, {}, tex_again},
        {".bib edited", [] { append("refs.bib", "@misc{b}\n"); }, {}, tex_again},
        {".bib touched", [] { touch("refs.bib"); }, {}, ""},
        {"a .bst of the folder appears", [] { write("plain.bst", "style"); }, {}, tex_again},
        {"an option changed", [] {}, {"-dpi=300"}, tex_again},
        {"output deleted", [] { std::filesystem::remove("doc.pdf"); }, {}, tex_again},
        {"output replaced", [] { write("doc.pdf", "%PDF-1.4\n%%EOF\n"); }, {}, tex_again},
        {"output touched", [] { touch("doc.pdf"); }, {}, ""},
        {"log deleted", [] { std::filesystem::remove("doc.log"); }, {}, tex_again},
        {"record damaged", [] { append("ruvotemp_doc.built", "x"); }, {}, tex_again},
        {"forced", [] {}, {"-force-pre"}, whole_build},
        {"last build failed", [] {}, {}, tex_again, tex_run(1, good_log)},
        {"last build advised a rerun",
         [] {},
         {"-latex-runs=1"},
         tex_again,
         tex_run(0, good_log),
         {"-latex-runs=1"}},
        {"references left undefined",
         [] {},
         {},
         tex_again,
         tex_run(0, "LaTeX Warning: Reference `x' on page 1 undefined on input line 3.\n")},
    };
    const std::filesystem::path here = std::filesystem::current_path();
    int n = 0;
    for (auto& c : cases) {
        std::filesystem::path folder = here / std::to_string(n++);
        std::filesystem::create_directories(folder / "fmt");
        std::filesystem::current_path(folder);
        write("doc.tex", doc_text);
        write("local.sty", "\\def\\x{}\n");
        write("fmt/pdflatex.fmt", "format");
        write("refs.bib", "@misc{a}\n");
        EXPECT_EQ(build(c.first_options, c.first_tex).substr(0, 20), "!cctspace !cctconv p")
            << c.name;
        c.change();
        EXPECT_EQ(build(c.options), c.second) << c.name;
        EXPECT_EQ(status, 0) << c.name;
        // A skipped build leaves the record; a build that ran leaves a new one.
        EXPECT_TRUE(exists("ruvotemp_doc.built")) << c.name;
        EXPECT_FALSE(exists("doc.fls")) << c.name;  // ruvo's own recorder file is not the user's
    }
    std::filesystem::current_path(here);
}

TEST_F(up_to_date_build, touched_files_get_their_new_time_stamps_without_a_build) {
    write("doc.tex", doc_text);
    write("local.sty", "\\def\\x{}\n");
    write("refs.bib", "");
    std::filesystem::create_directory("fmt");
    write("fmt/pdflatex.fmt", "format");
    build({});
    touch("local.sty");
    build_record before, after;
    ASSERT_TRUE(read_build_record(system_world(), "ruvotemp_doc.built", before));
    EXPECT_EQ(build({}), "");
    ASSERT_TRUE(read_build_record(system_world(), "ruvotemp_doc.built", after));
    file_status now;
    ASSERT_EQ(stat_file("local.sty", now), 0);
    for (const recorded_file& f : after.inputs) {
        if (f.path == "local.sty") {
            EXPECT_EQ(f.mtime, now.mtime);
        }
    }
    EXPECT_NE(before.inputs.size(), 0u);
    EXPECT_EQ(before.inputs.size(), after.inputs.size());
}

// The record's own file: what it names is read back as written, and anything else is no
// record (a build then runs).
TEST(build_record_text, round_trip_and_damage) {
    build_record r;
    r.options = std::string("a\nb\0c", 5);
    r.started = 1700000000123456789;
    r.inputs = {{"dir/a file.tex", true, 12, 34, std::string(32, 'a')},
                {"gone.sty", false, 0, 0, ""}};
    r.outputs = {{"doc.pdf", true, 5, 6, std::string(32, 'b')}};
    std::string text;
    ASSERT_TRUE(format_build_record(r, text));
    build_record back;
    ASSERT_TRUE(parse_build_record(text, back));
    EXPECT_EQ(back.options, r.options);
    EXPECT_EQ(back.started, r.started);
    ASSERT_EQ(back.inputs.size(), 2u);
    EXPECT_EQ(back.inputs[0].path, "dir/a file.tex");
    EXPECT_EQ(back.inputs[0].mtime, 34);
    EXPECT_FALSE(back.inputs[1].present);
    EXPECT_EQ(back.outputs[0].digest, r.outputs[0].digest);
    for (std::string bad : {text.substr(0, text.size() - 4), text + "x\n", "x" + text,
                            std::string("ruvo build record 1\nin 1 2 3 short p\nend\n")})
        EXPECT_FALSE(parse_build_record(bad, back)) << bad;
    r.inputs[0].path = "line\nend";
    EXPECT_FALSE(format_build_record(r, text));
}

TEST(recorder_file, inputs_each_once_without_dot_slash) {
    EXPECT_EQ(recorder_inputs("PWD /x\nINPUT ./a.tex\nINPUT a.tex\r\nOUTPUT b.aux\nINPUT "
                              "/usr/fmt/latex.fmt\nINPUT ./b.aux\n"),
              (std::vector<std::string>{"a.tex", "/usr/fmt/latex.fmt", "b.aux"}));
    EXPECT_TRUE(recorder_asked("--translate-file=cp8bit.tcx -recorder"));
    EXPECT_TRUE(recorder_asked("--recorder -x"));
    EXPECT_FALSE(recorder_asked("-recorderx --translate-file=recorder"));
    EXPECT_EQ(bibtex_inputs("\\bibstyle{plain}\n\\bibdata{a, b.bib}\n"),
              (std::vector<std::string>{"a.bib", "b.bib", "plain.bst"}));
    EXPECT_EQ(style_of_pass_options("-s \"ruvotemp_doc.ist\" -t x"), "ruvotemp_doc.ist");
    EXPECT_EQ(style_of_pass_options("-s gglo.ist"), "gglo.ist");
    EXPECT_EQ(style_of_pass_options("-l"), "");
}

}  // namespace
}  // namespace ruvo

namespace ruvo {
namespace {

// A file whose size and time stamp are those of the record before keeps that record's
// digest without being read; any other is read.
class examine_test : public testing_support::scratch_folder_test {};

TEST_F(examine_test, same_size_and_time_keep_the_known_digest_unread) {
    write("a.tex", "abc");
    recorded_file now = examine_file(system_world(), "a.tex");
    ASSERT_TRUE(now.present);
    EXPECT_EQ(now.digest, "900150983cd24fb0d6963f7d28e17f72");  // MD5 of "abc"
    build_record last;
    last.inputs.push_back(now);
    last.inputs[0].digest = std::string(32, 'e');
    // A build that began in the tick the file was written vouches for nothing.
    last.started = now.mtime;
    known_digests same_tick(last);
    EXPECT_EQ(examine_file(system_world(), "a.tex", &same_tick).digest, now.digest);
    last.started = now.mtime + racy_stamp_margin + 1;
    known_digests known(last);
    EXPECT_EQ(examine_file(system_world(), "a.tex", &known).digest, std::string(32, 'e'));
    // Written after the build began: what the build read is not known.
    EXPECT_EQ(examine_file(system_world(), "a.tex", &known, now.mtime - 1).digest, "");
    touch("a.tex");
    EXPECT_EQ(examine_file(system_world(), "a.tex", &known).digest, now.digest);
    EXPECT_FALSE(examine_file(system_world(), "missing.tex", &known).present);
}

}  // namespace
}  // namespace ruvo
