#include "ruvo/driver/driver.h"

#include <algorithm>
#include <cstring>

#include "ruvo/machinery/test_support.h"

namespace ruvo {
namespace {

class entry_test : public testing_support::scratch_folder_test {
  protected:
    // Reads the "%&" block of a document holding text.
    std::string options_of(const std::string& text) {
        write("doc.tex", text);
        std::FILE* f = std::fopen("doc.tex", "r");
        read_document_options(settings, build, f);
        std::fclose(f);
        return build.tex_options.substr(std::strlen(initial_tex_options));
    }
    std::FILE* open_main(const char* argument) {
        std::FILE* doc = nullptr;
        open_main_document(system_world(), build, argument, &doc);
        return doc;
    }
    driver_settings settings;
    build_context build;
};

TEST_F(entry_test, main_document_resolution_order) {
    struct {
        std::vector<const char*> files;
        const char* argument;
        const char* opened;  // nullptr: none
    } cases[] = {
        {{"foo.ctx", "foo.tex", "foo"}, "foo", "foo.ctx"},
        {{"foo.tex", "foo"}, "foo", "foo.tex"},
        {{"foo"}, "foo", nullptr},
        {{"foo.ltx", "foo.ltx.tex"}, "foo.ltx", "foo.ltx.tex"},
        {{"foo.ltx"}, "foo.ltx", "foo.ltx"},
        {{"d.x/foo"}, "d.x/foo", nullptr},
        // A name ending in '/' is made a folder: folders are never opened.
        {{"foo.ctx/", "foo.tex"}, "foo", "foo.tex"},
        {{"foo.d/"}, "foo.d", nullptr},
    };
    std::filesystem::create_directory("d.x");
    for (const auto& c : cases) {
        for (const char* f : c.files) {
            if (std::string(f).back() == '/')
                std::filesystem::create_directory(f);
            else
                write(f, "x");
        }
        std::FILE* doc = open_main(c.argument);
        EXPECT_EQ(doc != nullptr, c.opened != nullptr) << c.argument;
        if (doc) {
            EXPECT_EQ(build.input_path, c.opened);
            std::fclose(doc);
        }
        for (const char* f : c.files) std::filesystem::remove(f);
    }
}

TEST_F(entry_test, too_long_input_name_is_refused) {
    std::string name(input_name_limit + 1, 'a');
    std::FILE* doc = nullptr;
    EXPECT_EQ(open_main_document(system_world(), build, name.c_str(), &doc),
              document_open::name_too_long);
    EXPECT_EQ(doc, nullptr);
    char program[] = "ruvo";
    char* argv[] = {program, name.data(), nullptr};
    EXPECT_EXIT(driver_main(2, argv), ::testing::ExitedWithCode(1),
                "^Input file name longer than 255 characters, abort.\n$");
    std::string fits(input_name_limit - 4, 'b');
    write(fits + ".tex", "");
    doc = open_main(fits.c_str());
    ASSERT_NE(doc, nullptr);
    std::fclose(doc);
}

TEST_F(entry_test, percent_lines_form_the_block_at_the_top) {
    struct {
        const char* text;
        const char* passed;
        int bibtex;
    } cases[] = {
        {"%& --src-specials   \n\\documentclass{article}\n", "  --src-specials", 0},
        {"%&-bibtex\n", "", 1},
        {"%&   -BIBTEX   \n", "", 1},
        {"%&-bibtex other words\n", "", 1},
        {"% comment\n%&-8bit\n%comment\n%&&fmt\n", " -8bit &fmt", 0},
        {"%&-8bit\n\n%&-bibtex\n", " -8bit", 0},
        {"%&-8bit\ntext\n%&-recorder\n", " -8bit", 0},
        {"\n%&-8bit\n", "", 0},
        {"%&-8bit\r\n%&-recorder", " -8bit -recorder", 0},
        {"%&-no-such-option\n", "", 0},  // refused: not for TeX from a document
    };
    for (const auto& c : cases) {
        settings = driver_settings{};
        build.tex_options = initial_tex_options;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(options_of(c.text), c.passed) << c.text;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.run_bibtex, c.bibtex) << c.text;
    }
}

// One of ruvo's options written with two dashes on the command line still goes to TeX,
// with a warning that names ruvo's option; TeX's own options pass silently. From a
// document such a text is no TeX option a document may give, so it is refused.
TEST_F(entry_test, own_option_with_two_dashes_goes_to_tex_with_a_warning) {
    struct {
        const char* text;
        const char* warning;
    } cases[] = {
        {"--bibtex", "Warning: \"--bibtex\" goes to TeX; ruvo's own option is \"-bibtex\".\n"},
        {"--dpi=300", "Warning: \"--dpi=300\" goes to TeX; ruvo's own option is \"-dpi\".\n"},
        {"--src-specials", ""},
        {"---bibtex", ""},
    };
    for (const auto& c : cases) {
        settings = driver_settings{};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse_option(settings, c.text), 0) << c.text;
        warn_own_option_with_two_dashes(c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning) << c.text;
        EXPECT_FALSE(settings.run_bibtex);
        EXPECT_EQ(settings.dpi, 600);
    }
    for (const char* text : {"%&--bibtex\n", "%& --dpi=300\n"}) {
        settings = driver_settings{};
        build.tex_options = initial_tex_options;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(options_of(text), "") << text;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("is not one of the TeX options a document may give"), std::string::npos)
            << err;
        EXPECT_FALSE(settings.run_bibtex);
        EXPECT_EQ(settings.dpi, 600);
    }
    settings = driver_settings{};
    build.tex_options = initial_tex_options;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(options_of("%&--src-specials\n"), " --src-specials");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(entry_test, long_percent_line_is_read_in_pieces) {
    // The first piece is 16383 characters; the second piece does not begin with '%'
    // and ends the block, so the later line is not read.
    // Allowed words that fill the piece exactly: 3 of 7 characters and 2335 of 6.
    std::string value = "--terse --terse --terse";
    for (int i = 0; i < 2335; ++i) value += " -terse";
    ASSERT_EQ(value.size(), 16383 - std::strlen("%&-bibtex_opts="));
    std::string text = "%&-bibtex_opts=" + value + "tail\n%&-quiet\n";
    EXPECT_EQ(options_of(text), "");
    EXPECT_EQ(settings.bibtex_opts, value);
    EXPECT_EQ(settings.verbose, 1);
    // A continuation that begins with "%&" is taken as a line of its own.
    std::string pad = std::string(16383 - 2 - 5, ' ') + "-8bit";
    EXPECT_EQ(options_of("%&" + pad + "%&-quiet\n"), " " + pad);
    EXPECT_EQ(settings.verbose, 0);
}

TEST_F(entry_test, document_refusals_keep_the_rest) {
    ::testing::internal::CaptureStderr();
    std::string passed = options_of(
        "%&-shell-escape\n%&-makeindex_prog=sh\n%&-dvips_opts=-R0\n%&-interaction=batchmode\n"
        "%&-dpi=300\n");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, " -interaction=batchmode");
    EXPECT_EQ(settings.makeindex_prog, "cctmkind");
    EXPECT_EQ(settings.dvips_opts, "");
    EXPECT_EQ(settings.dpi, 300);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
}

TEST_F(entry_test, quote_left_open_by_an_earlier_line_cannot_make_shell_escape) {
    // Alone, the second text hands TeX one quoted word; after the first it would be
    // "a b" -shell-escape. A text that leaves a quote open is refused, so each text
    // reaches TeX as it was checked.
    ::testing::internal::CaptureStderr();
    std::string passed = options_of("%&\"a\n%&b\" -shell-escape\n%&-8bit\n");
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, " -8bit");
    EXPECT_EQ(err,
              "Warning: option \"\"a\" in the document leaves a quote open; ignored here, it "
              "can be given on the command line.\n"
              "Warning: option \"b\" -shell-escape\" in the document leaves a quote open; "
              "ignored here, it can be given on the command line.\n");
}

TEST_F(entry_test, cleaning_mode_deletes_only_temporary_files) {
    for (const char* f : {"ruvotemp_thesis.tex", "RUVOTEMP_x.aux", "ruvotemp_.a1b2c3",
                          "ruvotemp_noext", "thesis.tex", "ruvotemp", "my_ruvotemp_a.tex"})
        write(f, "x");
    std::filesystem::create_directory("ruvotemp_dir.d");
    // The prefix is matched as the file system compares names: RUVOTEMP_ is one of ours
    // only where names compare without regard to case (Windows).
    bool case_blind = exists("ruvotemp_x.aux");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(clean_temporary_files(system_world(), true), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* f : {"ruvotemp_thesis.tex", "ruvotemp_.a1b2c3", "ruvotemp_noext"})
        EXPECT_FALSE(exists(f)) << f;
    EXPECT_EQ(exists("RUVOTEMP_x.aux"), !case_blind);
    for (const char* f : {"thesis.tex", "ruvotemp", "my_ruvotemp_a.tex", "ruvotemp_dir.d"})
        EXPECT_TRUE(exists(f)) << f;
    EXPECT_EQ(err, std::string(case_blind ? " Deleting \"RUVOTEMP_x.aux\"\n" : "") +
                       " Deleting \"ruvotemp_.a1b2c3\"\n"
                       "Warning: skipping subdirectory ruvotemp_dir.d\n"
                       " Deleting \"ruvotemp_noext\"\n"
                       " Deleting \"ruvotemp_thesis.tex\"\n"
                       "Done.\n");
    write("ruvotemp_a", "");
    ::testing::internal::CaptureStderr();
    clean_temporary_files(system_world(), false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: skipping subdirectory ruvotemp_dir.d\n");
}

}  // namespace
}  // namespace ruvo
