// The index and glossary passes between the LaTeX runs.
#include <cstdio>
#include <string>

#include "ruvo/driver/stages.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// The sorting command is appended to the input as a comment line, so the input's digest
// also changes when only the options of the sorting program change.
void append_comment_line(build_world& world, const std::string& input, const std::string& command) {
    std::FILE* file = world.open_file(input, "a");
    if (!file) return;
    std::fprintf(file, "\n%% %s\n", command.c_str());
    std::fclose(file);
}

}  // namespace

bool run_index_pass(const build_job& job, const index_pass& pass, const glossary_style& style,
                    bool written_by_tex, md5_table& digests) {
    build_world& world = job.world();
    const std::string& base = job.build.base_name;
    std::string input = base + "." + pass.input_ext;
    file_status in_status, out_status;
    // An empty input without an older output has nothing to sort.
    if (world.stat_file(input, in_status) == 0 && in_status.size == 0 &&
        world.stat_file(base + "." + pass.output_ext, out_status) != 0) {
        return false;
    }
    if (!written_by_tex || !is_fresh(world, job.build, pass.input_ext)) return false;
    if (job.build.ctx_document) {
        job.runner.run_command(uncct_command(job.build, pass), on_failure::abort);
        job.runner.move_file(job.build.scratch_name, input);
    }
    std::string command = index_command(job.settings, job.build, pass, style);
    append_comment_line(world, input, command);
    if (is_fresh(world, job.build, pass.output_ext) &&
        comp_md5(world, digests, base, pass.input_ext) == 0)
        return false;
    job.runner.run_command(command, on_failure::abort);
    return true;
}

}  // namespace ruvo
