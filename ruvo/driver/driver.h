// The build driver: settings, option table, start-up, the command runner and the file
// helpers that the stages share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ruvo {

// A flag is a 16-bit integer used as a Boolean.
using flag = std::int16_t;

constexpr std::size_t line_buffer_size = 16384;
constexpr std::size_t line_read_limit = line_buffer_size - 1;  // characters per read
constexpr std::size_t path_buffer_size = 260;
// The input argument must leave room for ".ctx" or ".tex" and the NUL.
constexpr std::size_t input_name_limit = path_buffer_size - 5;
constexpr std::size_t document_stream_buffer = 32768;
constexpr int format_count = 7;
constexpr int option_count = 29;
constexpr std::size_t usage_column = 28;
constexpr std::size_t echo_limit = 75;  // longer texts are cut for the echo...
constexpr std::size_t echo_keep = 71;   // ...to this many characters and " ..."
constexpr const char* version_text = "0.2.14";
constexpr const char* initial_tex_options = "--translate-file=cp8bit.tcx";

// Format indices into format_names.
constexpr int format_true = 0;
constexpr int format_tex = 1;
constexpr int format_amstex = 2;
constexpr int format_pdftex = 3;
constexpr int format_latex = 4;
constexpr int format_amslatex = 5;
constexpr int format_pdflatex = 6;

// The process-wide settings, written during start-up only. A string setting that is
// empty is "none" (an option value that ends up empty sets none), and a command line
// writes it as an empty text.
struct driver_settings {
    int tex_format = format_latex;
    flag verbose = 1;
    flag run_patchdvi = 1;
    int latex_runs = 4;
    int dpi = 600;
    flag run_cctspace = 1;
    int max_depth = 8;
    flag force_patchdvi = 0;
    flag force_tilde = 0;
    int dvi_driver = 0;  // 0 none, 1 dvips, 2 dvipdfmx
    flag run_bibtex = 0;
    flag force_pre = 0;
    flag make_xref = 0;
    flag clean_mode = 0;
    flag show_help = 0;
    std::string gbk2uni_opts = "-s";
    std::string bibtex_opts;
    std::string makeindex_prog = "cctmkind";
    std::string makeindex_opts;
    std::string glossary_opts = "-s gglo.ist";
    std::string dvips_opts;
    std::string dvipdfmx_opts;
    std::string patchdvi_opts = "-b";
};

extern driver_settings settings;

enum class option_kind : int { integer = 1, flag = 2, string = 3 };

// One row of option_table; exactly one of the three setting pointers is set, by kind.
struct option_row {
    const char* name;  // written after a '-'
    const char* help;
    option_kind kind;
    flag takes_value;  // 1 when written as -name=value
    int value;         // what an option without a value stores
    int driver_settings::*integer_setting;
    flag driver_settings::*flag_setting;
    std::string driver_settings::*string_setting;
};

extern const option_row option_table[option_count];
extern const char* const format_names[format_count];

// One buffer in which command lines are built and text lines are read. A user owns it
// until its next use.
extern char line_buffer[line_buffer_size];

extern std::string tex_options;     // handed to TeX; starts as initial_tex_options
extern std::string input_path;      // the main document as opened
extern flag ctx_document;           // input_path ends in ".ctx" (any case)
extern const char* program_path;    // argument zero, for messages
extern std::string start_dir;       // "." until start-up reads the current directory
extern std::string scratch_name;    // empty until the build makes it
extern std::string base_name;       // set by the preprocessing: ruvotemp_thesis
extern std::string main_temp_name;  // set by the preprocessing: ruvotemp_thesis.tex

// ---- Options and start-up ----

// 1 when text is one of the driver's own options (its value is then stored), else 0.
int parse_option(const char* text);

// The same for the text after "%&" in the main document, which may come from anyone:
// what document_options.h does not allow is refused with a warning (and consumed).
// Returns 1 when the text was consumed (stored or refused), 0 when it is to be passed to
// TeX.
int parse_document_option(const char* text);

// Appends one blank and text to tex_options.
void append_tex_option(const char* text);

// Sets settings.tex_format from argument zero (cct prefix and ".exe" dropped); keeps it
// when the name is no format.
void choose_format_from_name(const char* argv0);

// Reads the block of "%&" lines at the top of an open document into the settings and
// tex_options. Refused texts never reach tex_options.
void read_document_options(std::FILE* document);

// Resolves the input argument (name.ctx, name.tex, then the name when it has an
// extension), sets input_path and returns the open document, or nullptr.
std::FILE* open_main_document(const char* argument);

// Usage text with the current settings as defaults.
void write_usage(std::FILE* out, const char* program);
[[noreturn]] void print_usage(const char* program);
void print_banner(const char* program);

// Cleaning mode: deletes the ruvotemp_ files of the current directory. Returns 0.
int clean_temporary_files();

// The build of the stages, run once the options are settled; its result is the exit
// status. Defined by the stages.
int run_build();

// The whole program: start-up, then cleaning, the build or the usage text.
int driver_main(int argc, char** argv);

// ---- Command runner and file helpers ----

// Formats a command line into line_buffer. A line that does not fit ends the process
// with a message and status 1 (a command is never run cut short).
#if defined(__clang__)
#define RUVO_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
// gnu_printf, so that MinGW checks %zu as the C runtime we link understands it.
#define RUVO_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#endif
void build_line(const char* format, ...) RUVO_PRINTF_FORMAT(1, 2);

// Runs the command line in line_buffer (left unchanged) and returns the program's exit
// code, -1 when it cannot be started, 0 for a line without arguments. With fatal set, a
// nonzero result ends the process with that result after "Cannot execute".
std::int16_t run_command(flag fatal);

// The result of run_command for what the spawn returned: its low 16 bits as a signed
// value, except that a nonzero code never comes out as 0 (it gives 1).
std::int16_t command_result(int spawn_result);

// The argument split of run_command (quotes kept) and its program-name rule (".exe"
// appended when the name has no extension). Exposed for tests.
std::vector<std::string> split_command_line(const char* line);

// "+++ text" when verbose; texts longer than echo_limit are cut.
void echo_command(const char* text);

// Renames from to to, replacing an existing to. Returns only on success.
void move_file(const char* from, const char* to);

// Moves base_name+ext (ext with its point) to the same name without the ruvotemp_
// prefix, when it exists.
void rename_output(const char* ext);

// 1 when base_name.ext (ext without its point) exists and is not older than
// main_temp_name (or main_temp_name cannot be examined), else 0.
int is_fresh(const char* ext);

// NUL-terminated strings one after another; the end is marked by an empty string.
struct string_pool {
    std::vector<char> bytes;
    std::size_t used() const { return bytes.size(); }
};

void append_string(string_pool& pool, const char* text);

// Deletes the scratch file, if made, and returns to start_dir. Registered at start-up.
void cleanup_at_exit();

}  // namespace ruvo
