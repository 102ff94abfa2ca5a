// The build driver: the options record and its table, start-up, and the file helpers that
// the stages share. Start-up fills a driver_settings and the first part of a build_context;
// from then on the settings are read-only and both are handed to the stages as parameters.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "ruvo/machinery/build_context.h"
#include "ruvo/machinery/command_runner.h"
#include "ruvo/machinery/world.h"

namespace ruvo {

constexpr std::size_t line_buffer_size = 16384;
constexpr std::size_t path_buffer_size = 260;
// The input argument must leave room for ".ctx" or ".tex" and the NUL.
constexpr std::size_t input_name_limit = path_buffer_size - 5;
constexpr std::size_t document_stream_buffer = 32768;
constexpr int format_count = 9;
constexpr int option_count = 32;
constexpr std::size_t usage_column = 28;
constexpr const char* version_text = "0.2.14";

// Format indices into format_names.
constexpr int format_true = 0;
constexpr int format_tex = 1;
constexpr int format_amstex = 2;
constexpr int format_pdftex = 3;
constexpr int format_latex = 4;
constexpr int format_amslatex = 5;
constexpr int format_pdflatex = 6;
// Engines of UTF-8 sources that write PDF themselves.
constexpr int format_xelatex = 7;
constexpr int format_lualatex = 8;

// What Stage 3 runs on the DVI file: the values of driver_settings::dvi_driver.
constexpr int dvi_driver_none = 0;
constexpr int dvi_driver_dvips = 1;
constexpr int dvi_driver_dvipdfmx = 2;

// The options of one run, from the built-in values, the program's own name, the "%&" lines
// and the command line, in that order. A string setting that is empty is "none" (an option
// value that ends up empty sets none), and a command line writes it as an empty text.
struct driver_settings {
    int tex_format = format_latex;
    bool verbose = true;
    bool run_patchdvi = true;
    int latex_runs = 4;
    int dpi = 600;
    bool run_cctspace = true;
    int max_depth = 8;
    bool force_patchdvi = false;
    bool force_tilde = false;
    int dvi_driver = dvi_driver_none;
    bool run_bibtex = false;
    bool force_pre = false;
    bool watch = false;  // build again whenever a file the build read changes
    bool make_xref = false;
    bool clean_mode = false;
    bool show_help = false;
    std::string gbk2uni_opts = "-s";
    std::string bibtex_opts;
    std::string makeindex_prog = "cctmkind";
    std::string makeindex_opts;
    std::string glossary_opts = "-s gglo.ist";
    std::string dvips_opts;
    std::string dvipdfmx_opts;
    std::string patchdvi_opts = "-b";
    // glossary_opts was given by an option: it then wins over the style the .aux names.
    bool glossary_opts_given = false;
};

enum class option_kind : int { integer = 1, flag = 2, string = 3 };

// One row of option_table; exactly one of the three setting pointers is set, by kind.
struct option_row {
    const char* name;  // written after a '-'
    const char* help;
    option_kind kind;
    bool takes_value;  // written as -name=value
    int value;         // what an option without a value stores
    int driver_settings::*integer_setting;
    bool driver_settings::*flag_setting;
    std::string driver_settings::*string_setting;
};

extern const option_row option_table[option_count];
extern const char* const format_names[format_count];

// ---- Options and start-up ----

// 1 when text is one of the driver's own options (its value is then stored), else 0.
int parse_option(driver_settings& settings, const char* text);

// The same for the text after "%&" in the main document, which may come from anyone:
// what document_options.h does not allow is refused with a warning (and consumed).
// Returns 1 when the text was consumed (stored or refused), 0 when it is to be passed to
// TeX.
int parse_document_option(driver_settings& settings, const char* text);

// A text that goes to TeX but would be one of ruvo's options with one dash less
// (--bibtex): a warning naming ruvo's option.
void warn_own_option_with_two_dashes(const char* text);

// Appends one blank and text to build.tex_options.
void append_tex_option(build_context& build, const char* text);

// Sets settings.tex_format from argument zero (cct prefix and ".exe" dropped); keeps it
// when the name is no format.
void choose_format_from_name(driver_settings& settings, const char* argv0);

// Reads the block of "%&" lines at the top of an open document into the settings and
// build.tex_options. Refused texts never reach tex_options.
void read_document_options(driver_settings& settings, build_context& build, std::FILE* document);

enum class document_open { opened, not_found, name_too_long };

// Resolves the input argument (name.ctx, name.tex, then the name when it has an
// extension; folders are passed over) and sets build.input_path to the name tried last.
// On opened, *document is the open stream (the caller closes it).
document_open open_main_document(build_world& world, build_context& build, const char* argument,
                                 std::FILE** document);

// Usage text with the current settings as defaults.
void write_usage(std::FILE* out, const driver_settings& settings, const char* program);
// The usage text on stderr; returns the exit status of a run that ends with it (1).
int print_usage(const driver_settings& settings, const char* program);
void print_banner(const char* program);

// Cleaning mode: deletes the ruvotemp_ files of the current directory. Returns 0.
int clean_temporary_files(build_world& world, bool verbose);

// The build of the stages, run once the options are settled; its result is the exit
// status. The settings are copied and adjusted for the stages (adjust_dvi_driver).
// With result given, it receives what the stages found out.
struct build_outcome;
int run_build(const driver_settings& settings, build_context& build, build_world& world,
              build_outcome* result = nullptr);

// Start-up: the settings and the first part of build from the program's name, the "%&"
// lines and the command line. Returns the exit status of a run that ends here (usage text,
// cleaning), or -1 when the build is to follow.
int start_up(int argc, char** argv, build_world& world, driver_settings& settings,
             build_context& build);

// The whole program: start-up, then cleaning, the build or the usage text. The first form
// runs in the real world.
int driver_main(int argc, char** argv);
int driver_main(int argc, char** argv, build_world& world);

// ---- File helpers of the stages ----

// Moves build.base_name+ext (ext with its point) to the same name without the ruvotemp_
// prefix, when it exists, once it is on the disk (give_users_name).
void rename_output(const command_runner& runner, const build_context& build, const char* ext);

// 1 when build.base_name.ext (ext without its point) exists and is not older than
// build.main_temp_name (or that cannot be examined), else 0.
int is_fresh(build_world& world, const build_context& build, const char* ext);

}  // namespace ruvo
