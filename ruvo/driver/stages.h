// The build: Stage 1 (preprocessing and the .xref file), Stage 2 (the TeX runs with bibtex,
// gbk2uni and the index passes in between, the patchdvi decision, the renaming), Stage 3
// (dvips or dvipdfmx) and the closing report. run_build() of driver.h runs them in order.
//
// Stage 1 writes the build's record (build_context); the later stages get it read-only in the
// build_job, with the settings and the runner through which they start programs and touch
// files, and fill the build_outcome. Nothing else is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/log_summary.h"
#include "ruvo/driver/xref_file.h"
#include "ruvo/machinery/md5_change.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

// The scratch file's name template; the runtime replaces the six X.
inline constexpr const char* scratch_template = "ruvotemp_.XXXXXX";
// Every file of a build's own names: the copies, their lists, the scratch file and what TeX
// and the tools write for the copies.
inline constexpr const char* temp_files_pattern = "ruvotemp_*.*";
// patchdvi always writes its repaired DVI file under this name.
inline constexpr const char* patchdvi_output = "ruvotemp_.dvi";
// Present while the copies of the folder are plain ones (of a UTF-8 engine's build).
inline constexpr const char* plain_copies_marker = "ruvotemp_.utf8-copies";
// The rule of 57 '=' in front of each stage banner.
inline constexpr const char* stage_rule =
    "=========================================================";

// What the stages after Stage 1 read.
struct build_job {
    const driver_settings& settings;
    const build_context& build;
    const command_runner& runner;

    build_world& world() const { return runner.world(); }
};

// What the stages find out, filled as they go; the report and the exit status are made of it.
struct build_outcome {
    // Stage 2.
    int tex_runs = 0;                 // TeX runs made
    std::int16_t tex_exit_code = 0;   // result of the last TeX run
    bool rerun_advised = false;       // files still changed when the loop ended (TeX did not fail)
    bool cct_dvi = false;             // the DVI file is in CCT's format
    bool bibtex_not_started = false;  // bibtex was to run and could not be started
    bool biber_asked = false;         // the document's biblatex asked for biber (a .bcf)
    int biber_result = 0;             // biber's last failure: -1 not started, else its code
    int biber_runs = 0;
    log_summary log;           // what the last TeX run's log asks the user to act on
    bool log_read = false;     // log holds the summary of the last run's log
    bool tex_started = false;  // a TeX run was made (or tried)
    // The last TeX run wrote its DVI (or PDF) file anew.
    bool tex_output_written = false;
    // dvips or dvipdfmx was asked for, but TeX left no new complete DVI file to convert.
    bool conversion_refused = false;
    // What the last glossary pass ran with (the style the .aux names), if one ran.
    std::string glossary_options_run;
    // The renaming step: the outputs carry the user's names; a user's output was left as it
    // was because its new one is not complete.
    bool outputs_renamed = false;
    bool old_output_kept = false;
    // After Stage 3.
    xref_result xref;
    // For the up-to-date record: the recorder text of the last TeX run; an output the user
    // got is not the one a build with room writes.
    std::string recorder_text;
    bool outputs_partial = false;
};

// The exit status of a build that got to its end: 0, or 1 when the last TeX run failed, TeX,
// bibtex or biber could not be started, biber failed, Stage 3 had no new DVI file to convert,
// or a user's file (an output, the .xref) was left as it was. The one place where it is
// decided.
int build_status(const build_outcome& outcome);

// The base name of the outputs for Stage 3 and the report: the user's once the renaming step
// has run.
const std::string& output_base(const build_context& build, const build_outcome& outcome);

// Where the options of a sorting pass come from: the settings' index options, the glossary
// style that the .aux names (else the glossary options), nomencl's style.
enum class pass_options { index, glossary, nomenclature };

// One sorting pass over an auxiliary file that TeX writes. Extensions without their point;
// log_ext names the sorting program's log where the pass chooses it.
struct index_pass {
    const char* input_ext;
    const char* output_ext;
    pass_options options;
    const char* log_ext;
};

// The passes, in the order they run after each TeX run; a new kind of index is one row here
// (its input is then also one of the starting digests of the change test).
inline constexpr index_pass index_passes[] = {
    {"idx", "ind", pass_options::index, nullptr},       // the index
    {"glo", "gls", pass_options::glossary, "glg"},      // the glossary
    {"acn", "acr", pass_options::glossary, "alg"},      // the glossaries' acronyms
    {"nlo", "nls", pass_options::nomenclature, "nlg"},  // nomencl's nomenclature
};
inline constexpr std::size_t index_pass_count = std::size(index_passes);

// The style of the glossary passes, as the .aux that TeX just wrote names it.
struct glossary_style {
    std::string style_file;     // \@istfilename, or empty
    bool letter_order = false;  // \@glsorder{letter}
};

// ---- Before Stage 1 and Stage 1 (stages_prepare.cpp) ----

// A PDF format gets no Stage 3; a DVI driver to follow makes patchdvi mandatory.
void adjust_dvi_driver(driver_settings& s);

// "<57 '='> Ruvo: Stage N" when verbose.
void print_stage_banner(const driver_settings& settings, int stage);

// The options of Stage 1 out of the settings.
preprocess_options preprocess_options_of(const driver_settings& settings);

// Stage 1: banner, preprocessing of the main document and its inclusions, their .xref lines
// to xref when it is not nullptr. On return the copies exist, build.fnmap is filled and
// sorted by key, and the names of build are set.
void run_stage_one(const driver_settings& settings, const command_runner& runner, std::FILE* xref,
                   build_context& build);

// ---- Stage 2 (stages.cpp, stages_index.cpp, stages_patchdvi.cpp) ----

// The TeX runs for the chosen format, then the patchdvi decision and the renaming. On return
// the outputs carry the user's names (outcome.outputs_renamed).
void run_stage_two(const build_job& job, build_outcome& outcome);

// The repeated runs of a LaTeX format, until the auxiliary files stop changing or
// latex_runs is reached, with bibtex (first cycle), gbk2uni and the index passes in
// between; the digests of the change test start from what earlier builds left. Fills
// tex_runs, tex_exit_code, rerun_advised and bibtex_not_started of outcome.
void run_latex_loop(const build_job& job, build_outcome& outcome);

// One index pass; true when the sorting program ran (the auxiliary files changed). An
// input that the last TeX run did not write (written_by_tex false) is left alone: it is a
// leftover of an earlier version of the document. Compares the input with its digest in
// digests and remembers the new one.
bool run_index_pass(const build_job& job, const index_pass& pass, const glossary_style& style,
                    bool written_by_tex, md5_table& digests);

// Whether the DVI file is in CCT's format (outcome.cct_dvi), and patchdvi when it is to run.
void decide_patchdvi(const build_job& job, build_outcome& outcome);

// ---- Stage 3 and the report (stages_output.cpp, stages_report.cpp) ----

// dvips or dvipdfmx on the DVI file named after output_base(), when one was asked for.
void run_stage_three(const build_job& job, const build_outcome& outcome);

// "cct.exe", "cctspace | cctconv" or "cctconv".
const char* preprocessing_tools_name(const driver_settings& settings, const build_context& build);

// The statistics (when verbose), the .xref line and the warnings.
void write_report(std::FILE* out, const build_job& job, const build_outcome& outcome);

// ---- What the user must act on, also when the build ends early (stages_last_words.cpp) ----

// TeX's errors and undefined references (with the user's names) and the warnings about
// TeX's exit code, naming the log.
void write_tex_verdict(std::FILE* out, const driver_settings& settings, const build_context& build,
                       const build_outcome& outcome);

// The summary of the last run's log into outcome.log, its names restored when the outputs
// have the user's names already or the map can give them.
void read_tex_log(const build_job& job, build_outcome& outcome);

// From the first TeX run on, a fatal end of the build (a tool that fails, a move) still
// prints TeX's verdict after its own message. The job and outcome must outlive the build.
void arm_last_words(const build_job& job, build_outcome& outcome);
void disarm_last_words();

// ---- Command lines (stages_commands.cpp) ----

const char* format_name(const driver_settings& settings);  // format_names[tex_format]
// pdftex, pdflatex, xelatex and lualatex: TeX writes a PDF file, no DVI file.
bool is_pdf_format(const driver_settings& settings);
// xelatex and lualatex read UTF-8 sources: no CCT tool and no gbk2uni touches their files.
bool is_utf8_format(const driver_settings& settings);
std::string tex_command(const driver_settings& settings, const build_context& build);
std::string bibtex_command(const driver_settings& settings, const build_context& build);
std::string gbk2uni_command(const driver_settings& settings, const build_context& build);
std::string uncct_command(const build_context& build, const index_pass& pass);
// The options of a pass: the settings' for the index; for the glossary passes the style the
// .aux names (unless glossary_opts was given), else glossary_opts; for the nomenclature its
// package's style.
std::string index_pass_options(const driver_settings& settings, const build_context& build,
                               const index_pass& pass, const glossary_style& style);
std::string index_command(const driver_settings& settings, const build_context& build,
                          const index_pass& pass, const glossary_style& style);
// The transcript the sorting program writes for a pass: the one its options name, else
// makeindex's own (the input's name with ".ilg").
std::string index_pass_transcript(const driver_settings& settings, const build_context& build,
                                  const index_pass& pass, const glossary_style& style);
std::string patchdvi_command(const driver_settings& settings, const build_context& build);
// dvips and dvipdfmx read the DVI file named after base.
std::string dvips_command(const driver_settings& settings, const std::string& base);
std::string dvipdfmx_command(const driver_settings& settings, const std::string& base);

}  // namespace ruvo
