#include "ruvo/driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ruvo/driver/document_options.h"

namespace ruvo {
namespace {

// GoogleTest builds a new fixture for every TEST_F, so settings start from their defaults in each
// test. Inside a test they carry over from call to call unless the loop resets them.
class options_test : public ::testing::Test {
  protected:
    // The wrappers hide the free functions of the same name, hence the ruvo:: qualifier; without
    // it the call would look up the member itself.
    int parse_option(const char* text) { return ruvo::parse_option(settings, text); }
    int parse_document_option(const char* text) {
        return ruvo::parse_document_option(settings, text);
    }
    driver_settings settings;
    // Document options never reach the TeX options; they stay as they started.
    std::string tex_options = initial_tex_options;
};

TEST_F(options_test, table_has_its_rows_in_order) {
    EXPECT_STREQ(option_table[0].name, "dpi");
    EXPECT_STREQ(option_table[13].name, "pdflatex");
    EXPECT_STREQ(option_table[14].name, "xelatex");
    EXPECT_STREQ(option_table[15].name, "lualatex");
    EXPECT_STREQ(option_table[20].name, "gbk2uni_opts");
    EXPECT_STREQ(option_table[30].name, "help");
    int takes_value = 0;
    for (const option_row& row : option_table) {
        int set = (row.integer_setting != nullptr) + (row.flag_setting != nullptr) +
                  (row.string_setting != nullptr);
        EXPECT_EQ(set, 1) << row.name;
        takes_value += row.takes_value;
    }
    EXPECT_EQ(takes_value, 11);
}

TEST_F(options_test, integers_and_flags) {
    struct {
        const char* text;
        int recognised;
        int driver_settings::*field;
        int expected;
    } cases[] = {
        {"-dpi=300", 1, &driver_settings::dpi, 300},
        {"-DPI=300", 1, &driver_settings::dpi, 300},
        {"  -dpi=300", 1, &driver_settings::dpi, 300},
        {"-dpi=abc", 1, &driver_settings::dpi, 0},
        {"-dpi= -12x", 1, &driver_settings::dpi, -12},
        {"-dpi=+7", 1, &driver_settings::dpi, 7},
        {"-dpi=99999999999", 1, &driver_settings::dpi, 2147483647},
        {"-dpi", 0, &driver_settings::dpi, 600},
        {"-dpi 300", 0, &driver_settings::dpi, 600},
        {"-dpix=3", 0, &driver_settings::dpi, 600},
        {"dpi=3", 0, &driver_settings::dpi, 600},
        {"-max-depth=2", 1, &driver_settings::max_depth, 2},
        {"-latex-runs=0", 1, &driver_settings::latex_runs, 0},
        {"-pdflatex", 1, &driver_settings::tex_format, 6},
        {"-XeLaTeX", 1, &driver_settings::tex_format, 7},
        {"-lualatex", 1, &driver_settings::tex_format, 8},
        {"-TeX", 1, &driver_settings::tex_format, 1},
        {"-tex=1", 0, &driver_settings::tex_format, 4},
        {"-texx", 0, &driver_settings::tex_format, 4},
        {"-dvipdfmx", 1, &driver_settings::dvi_driver, dvi_driver_dvipdfmx},
        {"-dvips other words", 1, &driver_settings::dvi_driver, dvi_driver_dvips},
    };
    for (const auto& c : cases) {
        settings = driver_settings{};
        EXPECT_EQ(parse_option(c.text), c.recognised) << c.text;
        EXPECT_EQ(settings.*c.field, c.expected) << c.text;
    }
}

TEST_F(options_test, flag_options) {
    EXPECT_EQ(parse_option("-quiet"), 1);
    EXPECT_EQ(settings.verbose, 0);
    // The option takes no value, so the '=' makes the text unknown instead of being ignored.
    EXPECT_EQ(parse_option("-quiet=1"), 0);
    // Case does not matter, and a blank ends the name just as the end of the text does.
    EXPECT_EQ(parse_option("-BIBTEX   "), 1);
    EXPECT_EQ(settings.run_bibtex, 1);
    EXPECT_EQ(parse_option("-no-patchdvi"), 1);
    EXPECT_EQ(settings.run_patchdvi, 0);
    EXPECT_EQ(parse_option("-clean"), 1);
    EXPECT_EQ(settings.clean_mode, 1);
    // After the first dash the name would be "-clean", which no row has, so the parser leaves a
    // text with two dashes alone.
    EXPECT_EQ(parse_option("--clean"), 0);
    EXPECT_EQ(parse_option("-interaction=nonstopmode"), 0);
}

// Quotes around a value are removed, and what follows the closing quote is dropped. Backslashes
// stay: in the row with two of them before the quote, the pair is copied as it is and the quote
// then ends the value. A missing closing quote brings a warning, but the value read so far is
// still stored.
TEST_F(options_test, string_values) {
    struct {
        const char* text;
        std::string driver_settings::*field;
        const char* expected;
        // True where stderr must hold the missing-quote warning; in the other rows stderr must
        // stay empty.
        bool warns;
    } cases[] = {
        {"-bibtex_opts=-min-crossrefs=2 -terse", &driver_settings::bibtex_opts,
         "-min-crossrefs=2 -terse", false},
        {"-bibtex_opts=\"-terse x\" ignored", &driver_settings::bibtex_opts, "-terse x", false},
        {"-bibtex_opts='a\\'b' c'", &driver_settings::bibtex_opts, "a\\'b", false},
        {"-bibtex_opts=\"a\\\\\" rest", &driver_settings::bibtex_opts, "a\\\\", false},
        {"-bibtex_opts=\"no end", &driver_settings::bibtex_opts, "no end", true},
        {"-bibtex_opts='ends in backslash\\", &driver_settings::bibtex_opts, "ends in backslash\\",
         true},
        {"-bibtex_opts=line end\n", &driver_settings::bibtex_opts, "line end", false},
        {"-gbk2uni_opts=", &driver_settings::gbk2uni_opts, "", false},
        {"-gbk2uni_opts=\"\"", &driver_settings::gbk2uni_opts, "", false},
        {"-Patchdvi_Opts=-x", &driver_settings::patchdvi_opts, "-x", false},
        {"-makeindex_prog=makeindex", &driver_settings::makeindex_prog, "makeindex", false},
    };
    for (const auto& c : cases) {
        settings = driver_settings{};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse_option(c.text), 1) << c.text;
        // Capturing must end before the next row starts it again, as GoogleTest allows one stderr
        // capture at a time.
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.*c.field, c.expected) << c.text;
        // The warning quotes the option without its dash, hence c.text + 1.
        if (c.warns)
            EXPECT_EQ(err, std::string("Warning: missing closing quote in option \"") +
                               (c.text + 1) + "\".\n");
        else
            EXPECT_EQ(err, "") << c.text;
    }
    // A string option without '=' is not recognised, unlike one with an empty value.
    EXPECT_EQ(parse_option("-bibtex_opts"), 0);
}

// Guards against a fixed-size buffer cutting the value short.
TEST_F(options_test, long_value_is_kept_whole) {
    std::string text = "-dvips_opts=" + std::string(100000, 'x');
    EXPECT_EQ(parse_option(text.c_str()), 1);
    EXPECT_EQ(settings.dvips_opts.size(), 100000u);
}

TEST_F(options_test, format_from_program_name) {
    struct {
        const char* name;
        int format;
    } cases[] = {
        {"ruvo", 4},
        {"C:\\bin\\cctpdflatex.exe", 6},
        {"/usr/bin/ccttex", 1},
        {"true.exe", 0},
        {"ccttrue.exe", 0},
        {"CCTLaTeX.EXE", 4},
        {"d:amstex", 2},
        {"cct", 4},
        {"pdflatex.exe.exe", 4},
        {"cctcctlatex", 4},
        {"C:\\bin\\cctxelatex.exe", 7},
        {"/usr/bin/lualatex", 8},
    };
    for (const auto& c : cases) {
        settings = driver_settings{};
        settings.tex_format = 4;
        choose_format_from_name(settings, c.name);
        EXPECT_EQ(settings.tex_format, c.format) << c.name;
    }
}

// Texts from "%&" lines: what a document may not choose.
TEST_F(options_test, document_cannot_enable_shell_escape) {
    // Spelling, case, one or two dashes, quotes and shortened forms make no difference, and the
    // option is also found behind other words. "-interaction=nonstopmode" is refused here only for
    // what follows it; alone it is among the passed texts below.
    const char* refused[] = {"-shell-escape",
                             "--shell-escape",
                             "-Shell-Escape",
                             "--ENABLE-WRITE18",
                             "-enable-write18",
                             "-shell-esc",
                             "-interaction=nonstopmode -shell-escape",
                             "\"-shell-escape\"",
                             "-x 'a -shell-escape '",
                             "-shell-restricted"};
    for (const char* text : refused) {
        tex_options = initial_tex_options;
        ::testing::internal::CaptureStderr();
        // 1 means the text has been dealt with, even though its effect is refused; 0 is for texts
        // the parser does not claim.
        EXPECT_EQ(parse_document_option(text), 1) << text;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(tex_options, initial_tex_options) << text;
        EXPECT_EQ(err.rfind("Warning: ", 0), 0u) << text;
        // The warning must tell the user that the command line is the place for this option.
        EXPECT_NE(err.find("command line"), std::string::npos) << text;
        // One line end means one warning, also where the option is buried in a longer text.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << text;
    }
    const char* passed[] = {"--src-specials", "-no-shell-escape", "&myformat",
                            "-interaction=nonstopmode"};
    // Switching the feature off with "-no-shell-escape" is not refused, although the name contains
    // the refused one.
    for (const char* text : passed) EXPECT_EQ(parse_document_option(text), 0) << text;
}

// A document may not keep TeX running without end; the command line may ask for any number.
TEST_F(options_test, latex_runs_from_a_document_are_capped) {
    struct {
        const char* text;
        int runs;
        bool warned;
    } cases[] = {
        {"-latex-runs=2000000000", document_latex_runs_limit, true},
        {"-latex-runs=11", document_latex_runs_limit, true},
        {"-latex-runs=10", 10, false},
        {"-latex-runs=2", 2, false},
        {"-latex-runs=0", 0, false},
    };
    for (const auto& c : cases) {
        settings = driver_settings{};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse_document_option(c.text), 1);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.latex_runs, c.runs) << c.text;
        EXPECT_EQ(err.rfind("Warning: option \"", 0) == 0, c.warned) << c.text << err;
    }
    EXPECT_EQ(parse_option("-latex-runs=2000000000"), 1);
    EXPECT_EQ(settings.latex_runs, 2000000000);
}

TEST_F(options_test, document_cannot_choose_a_program_or_a_command) {
    struct {
        const char* text;
        std::string driver_settings::*field;
        const char* stored;
        bool refused;
    } cases[] = {
        {"-makeindex_prog=makeindex", &driver_settings::makeindex_prog, "makeindex", false},
        {"-makeindex_prog=MENDEX.EXE", &driver_settings::makeindex_prog, "MENDEX.EXE", false},
        // Only along PATH: never a program in a folder of the document's choice.
        {"-makeindex_prog=C:\\tex\\bin\\MENDEX.EXE", &driver_settings::makeindex_prog, "cctmkind",
         true},
        {"-makeindex_prog=/usr/bin/xindy", &driver_settings::makeindex_prog, "cctmkind", true},
        {"-makeindex_prog=./makeindex", &driver_settings::makeindex_prog, "cctmkind", true},
        {"-makeindex_prog=upmendex.exe", &driver_settings::makeindex_prog, "upmendex.exe", false},
        {"-makeindex_prog=evil", &driver_settings::makeindex_prog, "cctmkind", true},
        {"-makeindex_prog=evil makeindex", &driver_settings::makeindex_prog, "cctmkind", true},
        {"-makeindex_prog=\"/tmp/a b/makeindex\"", &driver_settings::makeindex_prog, "cctmkind",
         true},
        {"-makeindex_prog=makeindex.bat", &driver_settings::makeindex_prog, "cctmkind", true},
        {"-makeindex_prog=", &driver_settings::makeindex_prog, "cctmkind", true},
        {"-dvips_opts=-Ppdf -R0", &driver_settings::dvips_opts, "", true},
        {"-dvips_opts=\"-R0\"", &driver_settings::dvips_opts, "", true},
        {"-dvips_opts=-R2 -Ppdf", &driver_settings::dvips_opts, "-R2 -Ppdf", false},
        {"-dvips_opts=-o !lpr", &driver_settings::dvips_opts, "", true},
        {"-dvips_opts=-o|sh", &driver_settings::dvips_opts, "", true},
        {"-dvips_opts=-o out.ps", &driver_settings::dvips_opts, "", true},
        {"-dvips_opts=-h /etc/passwd", &driver_settings::dvips_opts, "", true},
        {"-makeindex_opts=-o /tmp/x", &driver_settings::makeindex_opts, "", true},
        {"-glossary_opts=-s ../x.ist", &driver_settings::glossary_opts, "-s gglo.ist", true},
        // Checked as the index program's options: a style of its own, but no output.
        {"-glossary_opts=-s gglo.ist -o victim.txt", &driver_settings::glossary_opts, "-s gglo.ist",
         true},
        {"-glossary_opts=-s my.ist -l", &driver_settings::glossary_opts, "-s my.ist -l", false},
        {"-patchdvi_opts=C:x", &driver_settings::patchdvi_opts, "-b", true},
        {"-gbk2uni_opts=-s /x", &driver_settings::gbk2uni_opts, "-s", true},
        {"-dvipdfmx_opts=-D \"sh -c x\"", &driver_settings::dvipdfmx_opts, "", true},
        {"-dvipdfmx_opts=-vD x", &driver_settings::dvipdfmx_opts, "", true},
        {"-dvipdfmx_opts=-d 5 -p a4", &driver_settings::dvipdfmx_opts, "-d 5 -p a4", false},
        {"-bibtex_opts=-R0", &driver_settings::bibtex_opts, "", true},
        {"-bibtex_opts=-terse", &driver_settings::bibtex_opts, "-terse", false},
    };
    for (const auto& c : cases) {
        settings = driver_settings{};
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse_document_option(c.text), 1) << c.text;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.*c.field, c.stored) << c.text;
        EXPECT_EQ(err.rfind("Warning: ", 0) == 0, c.refused) << c.text << err;
        EXPECT_EQ(tex_options, initial_tex_options);
    }
    // The command line keeps full control.
    EXPECT_EQ(parse_option("-makeindex_prog=mytool"), 1);
    EXPECT_EQ(settings.makeindex_prog, "mytool");
    EXPECT_EQ(parse_option("-dvips_opts=-R0"), 1);
    EXPECT_EQ(settings.dvips_opts, "-R0");
    EXPECT_EQ(parse_option("-dvipdfmx_opts=-D x"), 1);
    EXPECT_EQ(settings.dvipdfmx_opts, "-D x");
}

}  // namespace
}  // namespace ruvo
