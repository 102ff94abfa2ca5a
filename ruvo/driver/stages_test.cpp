#include "ruvo/driver/stages.h"

#include <cstdio>
#include <string>

#include "ruvo/driver/test_support.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// Puts the build's shared state back to the start-up values around each test.
class stages_state : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        settings = driver_settings{};
        tex_options = initial_tex_options;
        base_name = "ruvotemp_thesis";
        main_temp_name = "ruvotemp_thesis.tex";
        scratch_name = "ruvotemp_.a1b2c3";
        input_path = "thesis.tex";
        ctx_document = 0;
        program_path = "C:\\tools\\ruvo.exe";
        xref_file = nullptr;
        xref_path.clear();
    }
};

std::string report_of(const build_outcome& outcome) {
    std::FILE* out = std::tmpfile();
    write_report(out, outcome);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

using command_stages = stages_state;

TEST_F(command_stages, every_command_line_byte_for_byte) {
    const std::string latex = "latex --translate-file=cp8bit.tcx \"ruvotemp_thesis.tex\"";
    build_tex_command();
    EXPECT_STREQ(line_buffer, latex.c_str());
    build_bibtex_command();
    EXPECT_STREQ(line_buffer, "bibtex  \"ruvotemp_thesis\"");
    build_gbk2uni_command();
    EXPECT_STREQ(line_buffer, "gbk2uni -s \"ruvotemp_thesis.out\"");
    build_uncct_command(index_passes[0]);
    EXPECT_STREQ(line_buffer, "uncct \"ruvotemp_thesis.idx\" \"ruvotemp_.a1b2c3\"");
    build_index_command(index_passes[0]);
    EXPECT_STREQ(line_buffer, "cctmkind -o \"ruvotemp_thesis.ind\"  \"ruvotemp_thesis.idx\"");
    build_index_command(index_passes[1]);
    EXPECT_STREQ(line_buffer,
                 "cctmkind -o \"ruvotemp_thesis.gls\" -s gglo.ist \"ruvotemp_thesis.glo\"");
    build_patchdvi_command();
    EXPECT_STREQ(line_buffer, "patchdvi -b -q -y -r600 \"ruvotemp_thesis.dvi\" ruvotemp_.dvi");
    base_name = "thesis";
    build_dvips_command();
    EXPECT_STREQ(line_buffer, "dvips -D 600  \"thesis\"");
    build_dvipdfmx_command();
    EXPECT_STREQ(line_buffer, "dvipdfmx -r 600  \"thesis\"");
}

TEST_F(command_stages, options_and_unset_settings_fill_their_places) {
    settings.tex_format = format_pdflatex;
    tex_options += " -interaction=nonstopmode &myfmt";
    settings.bibtex_opts = "-min-crossrefs=2 -terse";
    settings.gbk2uni_opts.clear();
    settings.makeindex_prog = "makeindex";
    settings.makeindex_opts = "-s my.ist";
    settings.glossary_opts.clear();
    settings.patchdvi_opts.clear();
    settings.dpi = 300;
    settings.dvips_opts = "-Ppdf";
    settings.dvipdfmx_opts = "-p a4";
    struct {
        void (*build)();
        const char* line;
    } cases[] = {
        {build_tex_command,
         "pdflatex --translate-file=cp8bit.tcx -interaction=nonstopmode &myfmt "
         "\"ruvotemp_thesis.tex\""},
        {build_bibtex_command, "bibtex -min-crossrefs=2 -terse \"ruvotemp_thesis\""},
        {build_gbk2uni_command, "gbk2uni  \"ruvotemp_thesis.out\""},
        {[] { build_index_command(index_passes[0]); },
         "makeindex -o \"ruvotemp_thesis.ind\" -s my.ist \"ruvotemp_thesis.idx\""},
        {[] { build_index_command(index_passes[1]); },
         "makeindex -o \"ruvotemp_thesis.gls\"  \"ruvotemp_thesis.glo\""},
        {build_patchdvi_command, "patchdvi  -q -y -r300 \"ruvotemp_thesis.dvi\" ruvotemp_.dvi"},
        {build_dvips_command, "dvips -D 300 -Ppdf \"ruvotemp_thesis\""},
        {build_dvipdfmx_command, "dvipdfmx -r 300 -p a4 \"ruvotemp_thesis\""},
    };
    for (const auto& c : cases) {
        c.build();
        EXPECT_STREQ(line_buffer, c.line);
    }
}

TEST(adjust_dvi_driver, pdf_formats_drop_stage_three_drivers_force_patchdvi) {
    struct {
        int format, driver;
        flag patchdvi;
        int want_driver;
        flag want_patchdvi;
    } cases[] = {
        {format_pdflatex, 1, 0, 0, 0}, {format_pdftex, 2, 1, 0, 1}, {format_latex, 2, 0, 2, 1},
        {format_tex, 1, 0, 1, 1},      {format_latex, 0, 0, 0, 0},  {format_true, 2, 0, 2, 1},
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

using report_stages = stages_state;

TEST_F(report_stages, tools_name_follows_document_kind_and_cctspace) {
    EXPECT_STREQ(preprocessing_tools_name(), "cctspace | cctconv");
    settings.run_cctspace = 0;
    EXPECT_STREQ(preprocessing_tools_name(), "cctconv");
    ctx_document = 1;
    EXPECT_STREQ(preprocessing_tools_name(), "cct.exe");
}

TEST_F(report_stages, statistics_with_defaults_and_one_run) {
    build_outcome outcome;
    outcome.tex_runs = 1;
    EXPECT_EQ(report_of(outcome),
              "\nStatistics:\n"
              "  Input file(s) preprocessed by `cctspace | cctconv'.\n"
              "  gbk2uni options:   `-s'\n"
              "  glossary options:  `-s gglo.ist'\n"
              "\n");
}

TEST_F(report_stages, every_line_under_its_condition) {
    settings.tex_format = format_amslatex;
    settings.bibtex_opts = "-terse";
    settings.makeindex_opts = "-l";
    settings.gbk2uni_opts.clear();
    settings.dvi_driver = 1;
    settings.dpi = 300;
    build_outcome outcome;
    outcome.tex_runs = 3;
    outcome.tex_exit_code = -1;
    outcome.rerun_advised = 1;
    EXPECT_EQ(report_of(outcome),
              "\nStatistics:\n"
              "  Input file(s) preprocessed by `cctspace | cctconv'.\n"
              "  'amslatex' has been run 3 times.\n"
              "  bibtex options:    `-terse'\n"
              "  makeindex options: `-l'\n"
              "  glossary options:  `-s gglo.ist'\n"
              "  dvips options:     `-D 300 '\n"
              "\nWarning: exit code (-1) of \"amslatex\" is not 0.\n"
              "\nWarning: you may need to run \"ruvo.exe\" again to get cross references "
              "right.\n"
              "\n");
    settings.dvi_driver = 2;
    settings.dvipdfmx_opts = "-p a4";
    EXPECT_NE(report_of(outcome).find("  dvipdfmx options:  `-r 300 -p a4'\n"), std::string::npos);
}

TEST_F(report_stages, quiet_keeps_the_xref_line_and_the_warnings) {
    settings.verbose = 0;
    xref_file = std::tmpfile();
    xref_path = "thesis.xref";
    build_outcome outcome;
    outcome.tex_runs = 2;
    outcome.tex_exit_code = 1;
    outcome.rerun_advised = 1;
    program_path = "/usr/bin/cctlatex";
    EXPECT_EQ(report_of(outcome),
              "  cross references written in \"thesis.xref\".\n"
              "\nWarning: exit code (1) of \"latex\" is not 0.\n"
              "\nWarning: you may need to run \"cctlatex\" again to get cross references "
              "right.\n");
    EXPECT_EQ(xref_file, nullptr);  // closed by the report
}

}  // namespace
}  // namespace ruvo
