// Start-up of the driver: the settings from the built-in values, the program's own name,
// the "%&" lines of the main document and the command line, in that order.
#include <cstring>
#include <vector>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/incremental_build.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/fatal.h"
#include "ruvo/machinery/text.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// A folder is no document, even where the system lets fopen open one.
std::FILE* open_document(build_world& world, const std::string& name) {
    file_status status;
    // A failed stat_file does not end the attempt: fopen then decides about the name, and a
    // missing file comes back as nullptr.
    if (world.stat_file(name, status) == 0 && status.is_directory) return nullptr;
    std::FILE* file = world.open_file(name, "r");
    // The buffer has to be set before the first read of the stream; with a null pointer the
    // library provides the memory itself.
    if (file) std::setvbuf(file, nullptr, _IOFBF, document_stream_buffer);
    return file;
}

// The input argument, or nullptr; more than one is a usage error (*twice set).
const char* find_input_argument(int argc, char** argv, bool* twice) {
    const char* input = nullptr;
    *twice = false;
    for (int i = 1; i < argc; ++i) {
        // Options are passed over here and read later by start_up. An empty argument starts with
        // neither character, so it counts as the input; "a -8bit b" holds two inputs.
        if (argv[i][0] == '&' || argv[i][0] == '-') continue;
        if (input) {
            *twice = true;
            return input;
        }
        input = argv[i];
    }
    return input;
}

}  // namespace

// The ".exe" goes first, then the prefix, so "CCTLaTeX.EXE" becomes "LaTeX" and is compared
// without regard to case. The prefix is optional. The size tests keep size() - 4 from wrapping
// round on a short name, where substr would throw.
void choose_format_from_name(driver_settings& settings, const char* argv0) {
    std::string name(name_without_dir(argv0));
    if (name.size() >= 4 && same_name_ignoring_case(name.substr(name.size() - 4), ".exe"))
        name.resize(name.size() - 4);
    if (name.size() >= 3 && same_name_ignoring_case(name.substr(0, 3), "cct")) name.erase(0, 3);
    for (int i = 0; i < format_count; ++i)
        if (same_name_ignoring_case(name, format_names[i])) settings.tex_format = i;
}

document_open open_main_document(build_world& world, build_context& build, const char* argument,
                                 std::FILE** document) {
    *document = nullptr;
    // Measured before a suffix is added: 255 characters, 4 of suffix and the NUL fill the 260
    // exactly. A name that is too long leaves build.input_path as it was.
    if (std::strlen(argument) > input_name_limit) return document_open::name_too_long;
    // Taken from the argument as typed. A plain "foo" is therefore never opened under its bare
    // name, while "foo.ltx" is tried as foo.ltx.ctx, foo.ltx.tex and at last foo.ltx.
    bool has_extension = !file_ext(argument).empty();
    for (const char* suffix : {".ctx", ".tex"}) {
        std::string name = std::string(argument) + suffix;
        if (std::FILE* file = open_document(world, name)) {
            build.input_path = name;
            *document = file;
            return document_open::opened;
        }
    }
    build.input_path = argument;
    if (has_extension) *document = open_document(world, build.input_path);
    return *document ? document_open::opened : document_open::not_found;
}

void read_document_options(driver_settings& settings, build_context& build, std::FILE* document) {
    std::vector<char> line(line_buffer_size);
    // fgets delivers at most 16383 characters, so a longer line arrives in pieces and each piece
    // is judged by its own first characters.
    while (std::fgets(line.data(), static_cast<int>(line.size()), document)) {
        // An empty line also ends the block, since it starts with the newline; an ordinary "%"
        // comment does not. After a '%' the next character is at worst the NUL, so looking at
        // line[1] stays within what was read.
        if (line[0] != '%') break;
        if (line[1] != '&') continue;
        char* text = line.data() + 2;
        // Cutting the white space at the end also removes the line ending, so CR LF and LF
        // documents give the same text. Leading blanks stay and reach TeX with the text.
        std::size_t length = std::strlen(text);
        while (length > 0 && is_space(text[length - 1])) text[--length] = '\0';
        if (!parse_document_option(settings, text)) {
            warn_own_option_with_two_dashes(text);
            append_tex_option(build, text);
        }
    }
}

int driver_main(int argc, char** argv) {
    return driver_main(argc, argv, system_world());
}

int start_up(int argc, char** argv, build_world& world, driver_settings& settings,
             build_context& build) {
    if (argc > 0 && argv[0]) build.program_path = argv[0];
    const char* program = build.program_path.c_str();
    // The exit hooks return to the folder the run started in.
    record_start_dir();
    // The program's name has the weakest say, so it comes before the document and the command
    // line, which may both store another format.
    choose_format_from_name(settings, program);
    bool two_inputs = false;
    // The input is looked up ahead of the options because the document's own lines must be read
    // before the command line is applied.
    const char* input = find_input_argument(argc, argv, &two_inputs);
    if (two_inputs) return print_usage(settings, program);
    if (input) {
        std::FILE* document = nullptr;
        switch (open_main_document(world, build, input, &document)) {
            case document_open::name_too_long:
                // fatal ends the program with this status, so control does not run on into the
                // next case or reach the reading below with a null document.
                fatal(1, "Input file name longer than %zu characters, abort.\n", input_name_limit);
            case document_open::not_found:
                fatal(1, "Cannot open input file.\n");
            case document_open::opened:
                break;
        }
        read_document_options(settings, build, document);
        std::fclose(document);
        // A document must not keep the program running: only the user starts the watch.
        if (settings.watch)
            std::fprintf(stderr, "Warning: -watch is taken from the command line only.\n");
        settings.watch = false;
    }
    build.ctx_document = same_name_ignoring_case(file_ext(build.input_path), ".ctx");
    // This second pass over the arguments comes after the document, so the later store wins:
    // "%&-dpi=300" in the document and -dpi=600 here give 600. Texts for TeX keep the same order,
    // the document's first.
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' && argv[i][0] != '&') continue;
        if (!parse_option(settings, argv[i])) {
            warn_own_option_with_two_dashes(argv[i]);
            append_tex_option(build, argv[i]);
        }
    }
    // The banner waits until both sources have been read, so that -quiet in either of them
    // silences it.
    if (settings.verbose) print_banner(program);
    if (settings.show_help) return print_usage(settings, program);
    // Cleaning needs no document, so it is decided before a missing input is treated as a usage
    // error.
    if (settings.clean_mode) return clean_temporary_files(world, settings.verbose);
    if (!input) return print_usage(settings, program);
    return -1;
}

int driver_main(int argc, char** argv, build_world& world) {
    driver_settings settings;
    build_context build;
    int status = start_up(argc, argv, world, settings, build);
    // Cleaning ends with 0 and the usage text with 1; the -1 of start_up lets the run go on to a
    // build.
    if (status >= 0) return status;
    if (settings.watch) return watch_builds(argc, argv, world);
    return build_when_changed(settings, build, world);
}

}  // namespace ruvo
