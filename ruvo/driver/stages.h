// The build: Stage 1 (preprocessing and the .xref file), Stage 2 (the TeX runs with bibtex,
// gbk2uni and the index passes in between, the patchdvi decision, the renaming), Stage 3
// (dvips or dvipdfmx) and the closing report. run_build() of driver.h runs them in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "ruvo/driver/driver.h"

namespace ruvo {

// The scratch file's name template; the runtime replaces the six X.
inline constexpr const char* scratch_template = "ruvotemp_.XXXXXX";
// patchdvi always writes its repaired DVI file under this name.
inline constexpr const char* patchdvi_output = "ruvotemp_.dvi";
// The rule of 57 '=' in front of each stage banner.
inline constexpr const char* stage_rule =
    "=========================================================";
inline constexpr std::size_t xref_stream_buffer = 32768;

// What Stage 2 leaves for Stage 3 and the report.
struct build_outcome {
    int tex_runs = 0;                // TeX runs made
    std::int16_t tex_exit_code = 0;  // result of the last TeX run
    flag rerun_advised = 0;          // files still changed when the loop ended
    flag cct_dvi = 0;                // the DVI file is in CCT's format
};

// One sorting pass over an auxiliary file: the index (.idx -> .ind) or the glossary
// (.glo -> .gls). Extensions without their point.
struct index_pass {
    const char* input_ext;
    const char* output_ext;
    std::string driver_settings::*options;
};

inline constexpr int index_pass_count = 2;
extern const index_pass index_passes[index_pass_count];

// ---- Before Stage 1 and Stage 1 (stages_prepare.cpp) ----

// A PDF format gets no Stage 3; a DVI driver to follow makes patchdvi mandatory.
void adjust_dvi_driver(driver_settings& s);

// input_path with its extension replaced by ".xref" (".xref" appended when it has none).
std::string xref_name_of(std::string_view path);

// Opens xref_file when make_xref is set and remembers its name in xref_path; a file that
// cannot be opened is silently left out.
void open_xref_file();
extern std::string xref_path;

// "<57 '='> Ruvo: Stage N" when verbose.
void print_stage_banner(int stage);

// Stage 1: banner, .xref file, preprocessing of the main document and its inclusions.
void run_stage_one();

// ---- Stage 2 (stages.cpp, stages_index.cpp, stages_patchdvi.cpp) ----

// The TeX runs for the chosen format, then the patchdvi decision and the renaming.
void run_stage_two(build_outcome& outcome);

// The repeated runs of a LaTeX format, until the auxiliary files stop changing.
void run_latex_loop(build_outcome& outcome);

// One index pass; returns 1 when the sorting program ran (the auxiliary files changed).
flag run_index_pass(const index_pass& pass);

// Whether the DVI file is in CCT's format, and patchdvi when it is to run.
void decide_patchdvi(build_outcome& outcome);

// ---- Stage 3 and the report (stages_output.cpp, stages_report.cpp) ----

// dvips or dvipdfmx on the user's DVI file, when one was asked for.
void run_stage_three(const build_outcome& outcome);

// "cct.exe", "cctspace | cctconv" or "cctconv".
const char* preprocessing_tools_name();

// The statistics (when verbose), the .xref line and the two warnings; closes xref_file.
void write_report(std::FILE* out, const build_outcome& outcome);

// ---- Command lines, each built in line_buffer (stages_commands.cpp) ----

const char* format_name();  // format_names[settings.tex_format]
void build_tex_command();
void build_bibtex_command();
void build_gbk2uni_command();
void build_uncct_command(const index_pass& pass);
void build_index_command(const index_pass& pass);
void build_patchdvi_command();
void build_dvips_command();
void build_dvipdfmx_command();

}  // namespace ruvo
