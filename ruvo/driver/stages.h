// The build: Stage 1 (preprocessing and the .xref file), Stage 2 (the TeX runs with bibtex,
// gbk2uni and the index passes in between, the patchdvi decision, the renaming), Stage 3
// (dvips or dvipdfmx) and the closing report. run_build() of driver.h runs them in order.
//
// Every stage gets the build_job: the settings (read-only), the build's record and the
// runner through which it starts programs and touches files. Nothing else is shared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/log_summary.h"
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
inline constexpr std::size_t xref_stream_buffer = 32768;

struct build_job {
    const driver_settings& settings;
    build_context& build;
    const command_runner& runner;

    build_world& world() const { return runner.world(); }
};

// What Stage 2 leaves for Stage 3 and the report.
struct build_outcome {
    int tex_runs = 0;                 // TeX runs made
    std::int16_t tex_exit_code = 0;   // result of the last TeX run
    bool rerun_advised = false;       // files still changed when the loop ended (TeX did not fail)
    bool cct_dvi = false;             // the DVI file is in CCT's format
    bool bibtex_not_started = false;  // bibtex was to run and could not be started
    bool biber_asked = false;         // the document's biblatex asked for biber (a .bcf)
    int biber_result = 0;             // biber's last failure: -1 not started, else its code
    int biber_runs = 0;
    log_summary log;                  // what the last TeX run's log asks the user to act on
    bool log_read = false;            // log holds the summary of the last run's log
    bool tex_started = false;         // a TeX run was made (or tried)
    // The last TeX run wrote its DVI (or PDF) file anew.
    bool tex_output_written = false;
    // dvips or dvipdfmx was asked for, but TeX left no new complete DVI file to convert.
    bool conversion_refused = false;
};

// The exit status of a build that got to its end: 0, or 1 when the last TeX run failed
// or TeX or bibtex could not be started.
int build_status(const build_outcome& outcome);

// Where the options of a sorting pass come from.
enum class pass_options { index, glossary, acronyms, nomenclature };

// One sorting pass over an auxiliary file: the index (.idx -> .ind), the glossary
// (.glo -> .gls), the acronyms of the glossaries package (.acn -> .acr) and the
// nomenclature (.nlo -> .nls). Extensions without their point; log_ext names the
// sorting program's log where the pass chooses it.
struct index_pass {
    const char* input_ext;
    const char* output_ext;
    pass_options options;
    const char* log_ext;
};

inline constexpr int index_pass_count = 4;
extern const index_pass index_passes[index_pass_count];

// ---- Before Stage 1 and Stage 1 (stages_prepare.cpp) ----

// A PDF format gets no Stage 3; a DVI driver to follow makes patchdvi mandatory.
void adjust_dvi_driver(driver_settings& s);

// input_path with its extension replaced by ".xref" (".xref" appended when it has none).
std::string xref_name_of(std::string_view path);

// Opens build.xref_file when make_xref is set and remembers its name in build.xref_path; a
// file that cannot be opened is silently left out.
void open_xref_file(const build_job& job);

// "<57 '='> Ruvo: Stage N" when verbose.
void print_stage_banner(const driver_settings& settings, int stage);

// The options of Stage 1 out of the settings.
preprocess_options preprocess_options_of(const driver_settings& settings);

// Stage 1: banner, .xref file, preprocessing of the main document and its inclusions. On
// return the copies exist, build.fnmap is filled and the names of build are set.
void run_stage_one(const build_job& job);

// ---- Stage 2 (stages.cpp, stages_index.cpp, stages_patchdvi.cpp) ----

// The TeX runs for the chosen format, then the patchdvi decision and the renaming. On return
// the outputs carry the user's names (build.outputs_renamed).
void run_stage_two(const build_job& job, build_outcome& outcome);

// The repeated runs of a LaTeX format, until the auxiliary files stop changing or
// latex_runs is reached, with bibtex (first cycle), gbk2uni and the index passes in
// between. Fills tex_runs, tex_exit_code and rerun_advised of outcome.
void run_latex_loop(const build_job& job, build_outcome& outcome);

// One index pass; true when the sorting program ran (the auxiliary files changed). An
// input that the last TeX run did not write (written_by_tex false) is left alone: it is a
// leftover of an earlier version of the document.
bool run_index_pass(const build_job& job, const index_pass& pass, bool written_by_tex);

// Whether the DVI file is in CCT's format (outcome.cct_dvi), and patchdvi when it is to run.
void decide_patchdvi(const build_job& job, build_outcome& outcome);

// ---- Stage 3 and the report (stages_output.cpp, stages_report.cpp) ----

// dvips or dvipdfmx on the DVI file named after build.output_base(), when one was asked for.
void run_stage_three(const build_job& job, const build_outcome& outcome);

// "cct.exe", "cctspace | cctconv" or "cctconv".
const char* preprocessing_tools_name(const driver_settings& settings, const build_context& build);

// The statistics (when verbose), the .xref line and the two warnings; closes the .xref file.
void write_report(std::FILE* out, const driver_settings& settings, build_context& build,
                  const build_outcome& outcome);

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
// The options of a pass: the settings' for the index; for the glossary and acronyms the
// style the .aux names (unless glossary_opts was given), else glossary_opts; for the
// nomenclature its package's style.
std::string index_pass_options(const driver_settings& settings, const build_context& build,
                               const index_pass& pass);
std::string index_command(const driver_settings& settings, const build_context& build,
                          const index_pass& pass);
// The transcript the sorting program writes for a pass: the one its options name, else
// makeindex's own (the input's name with ".ilg").
std::string index_pass_transcript(const driver_settings& settings, const build_context& build,
                                  const index_pass& pass);
std::string patchdvi_command(const driver_settings& settings, const build_context& build);
// dvips and dvipdfmx read the DVI file named after base.
std::string dvips_command(const driver_settings& settings, const std::string& base);
std::string dvipdfmx_command(const driver_settings& settings, const std::string& base);

}  // namespace ruvo
