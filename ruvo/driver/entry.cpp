// Start-up of the driver: the settings from the built-in values, the program's own name,
// the "%&" lines of the main document and the command line, in that order.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ruvo/driver/driver.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

bool is_space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool equal_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// A folder is no document, even where the system lets fopen open one.
std::FILE* open_document(const std::string& name) {
    file_status status;
    if (stat_file(name.c_str(), status) == 0 && status.is_directory) return nullptr;
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (file) std::setvbuf(file, nullptr, _IOFBF, document_stream_buffer);
    return file;
}

const char* find_input_argument(int argc, char** argv) {
    const char* input = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '&' || argv[i][0] == '-') continue;
        if (input) print_usage(program_path);
        input = argv[i];
    }
    return input;
}

void read_start_dir() {
    std::string dir;
    if (get_current_dir(dir) != 0) return;
    if (!dir.empty() && dir.back() == '\\') dir += '.';
    start_dir = dir;
}

}  // namespace

void choose_format_from_name(const char* argv0) {
    std::string name(name_without_dir(argv0));
    if (name.size() >= 4 && equal_ignoring_case(name.c_str() + name.size() - 4, ".exe"))
        name.resize(name.size() - 4);
    if (name.size() >= 3 && equal_ignoring_case(name.substr(0, 3).c_str(), "cct")) name.erase(0, 3);
    for (int i = 0; i < format_count; ++i)
        if (equal_ignoring_case(name.c_str(), format_names[i])) settings.tex_format = i;
}

std::FILE* open_main_document(const char* argument) {
    if (std::strlen(argument) > input_name_limit) {
        std::fprintf(stderr, "Input file name longer than %zu characters, abort.\n",
                     input_name_limit);
        std::exit(1);
    }
    bool has_extension = !file_ext(argument).empty();
    for (const char* suffix : {".ctx", ".tex"}) {
        std::string name = std::string(argument) + suffix;
        if (std::FILE* file = open_document(name)) {
            input_path = name;
            return file;
        }
    }
    input_path = argument;
    return has_extension ? open_document(input_path) : nullptr;
}

void read_document_options(std::FILE* document) {
    while (std::fgets(line_buffer, static_cast<int>(line_buffer_size), document)) {
        if (line_buffer[0] != '%') break;
        if (line_buffer[1] != '&') continue;
        char* text = line_buffer + 2;
        std::size_t length = std::strlen(text);
        while (length > 0 && is_space(text[length - 1])) text[--length] = '\0';
        if (!parse_document_option(text)) append_tex_option(text);
    }
}

int driver_main(int argc, char** argv) {
    if (argc > 0 && argv[0]) program_path = argv[0];
    read_start_dir();
    add_exit_hook(cleanup_at_exit);
    choose_format_from_name(program_path);
    const char* input = find_input_argument(argc, argv);
    tex_options = initial_tex_options;
    if (input) {
        std::FILE* document = open_main_document(input);
        if (!document) {
            std::fprintf(stderr, "Cannot open input file.\n");
            std::exit(1);
        }
        read_document_options(document);
        std::fclose(document);
    }
    ctx_document = equal_ignoring_case(std::string(file_ext(input_path)).c_str(), ".ctx") ? 1 : 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-' && argv[i][0] != '&') continue;
        if (!parse_option(argv[i])) append_tex_option(argv[i]);
    }
    if (settings.verbose) print_banner(program_path);
    if (settings.show_help) print_usage(program_path);
    if (settings.clean_mode) std::exit(clean_temporary_files());
    if (!input) print_usage(program_path);
    return run_build();
}

}  // namespace ruvo
