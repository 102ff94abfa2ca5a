// The index and glossary passes between the LaTeX runs.
#include <cstdio>
#include <string>

#include "ruvo/driver/stages.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

std::string aux_name(const char* ext) {
    return base_name + "." + ext;
}

bool exists(const std::string& name, file_status& status) {
    return stat_file(name.c_str(), status) == 0;
}

// The sorting command, in line_buffer, is appended to the input as a comment line, so the
// input's digest also changes when only the options of the sorting program change.
void append_comment_line(const std::string& input) {
    std::FILE* file = std::fopen(input.c_str(), "a");
    if (!file) return;
    std::fprintf(file, "\n%% %s\n", line_buffer);
    std::fclose(file);
}

}  // namespace

flag run_index_pass(const index_pass& pass) {
    std::string input = aux_name(pass.input_ext);
    file_status in_status, out_status;
    // An empty input without an older output has nothing to sort.
    if (exists(input, in_status) && in_status.size == 0 &&
        !exists(aux_name(pass.output_ext), out_status)) {
        return 0;
    }
    if (!is_fresh(pass.input_ext)) return 0;
    if (ctx_document) {
        build_uncct_command(pass);
        run_command(1);
        move_file(scratch_name.c_str(), input.c_str());
    }
    build_index_command(pass);
    append_comment_line(input);
    if (is_fresh(pass.output_ext) && !comp_md5(pass.input_ext)) return 0;
    build_index_command(pass);  // line_buffer does not survive the calls above
    run_command(1);
    return 1;
}

}  // namespace ruvo
