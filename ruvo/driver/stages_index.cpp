// The index and glossary passes between the LaTeX runs.
#include <cstdio>
#include <string>

#include "ruvo/driver/glossary_encaps.h"
#include "ruvo/driver/stages.h"
#include "ruvo/driver/tool_outputs.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// The last command that sorted a pass's input, kept beside it: a change of the options
// sorts the input again, across builds, without a line in the input that the sorting
// program would reject.
std::string command_stamp_name(const std::string& input) {
    return input + ".cmd";
}

bool same_command_as_last(build_world& world, const std::string& input,
                          const std::string& command) {
    std::FILE* file = world.open_file(command_stamp_name(input), "rb");
    if (!file) return false;
    std::string last(command.size() + 1, '\0');
    last.resize(std::fread(last.data(), 1, last.size(), file));
    std::fclose(file);
    return last == command;
}

// A stamp cut short only makes the next build sort once more.
void remember_command(build_world& world, const std::string& input, const std::string& command) {
    std::FILE* file = world.open_file(command_stamp_name(input), "wb");
    if (!file) return;
    std::fwrite(command.data(), 1, command.size(), file);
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
    if (job.build.ctx_document && !is_utf8_format(job.settings)) {
        job.runner.run_command(uncct_command(job.build, pass), on_failure::abort);
        job.runner.move_file(job.build.scratch_name, input);
    }
    std::string command = index_command(job.settings, job.build, pass, style);
    bool same_command = same_command_as_last(world, input, command);
    if (is_fresh(world, job.build, pass.output_ext) &&
        comp_md5(world, digests, base, pass.input_ext) == 0 && same_command)
        return false;
    remove_links_at(world, index_outputs(base, pass));
    job.runner.run_command(command, on_failure::abort);
    repair_glossary_encaps(job, pass, style, command);
    if (!same_command) remember_command(world, input, command);
    return true;
}

}  // namespace ruvo
