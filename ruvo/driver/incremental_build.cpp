// The up-to-date check around the build, and the record written after it.
#include "ruvo/driver/incremental_build.h"

#include <cstdio>

#include "ruvo/driver/build_inputs.h"
#include "ruvo/driver/stages.h"
#include "ruvo/driver/up_to_date.h"

namespace ruvo {
namespace {

void paths_of(const build_record& record, std::vector<std::string>* read_files) {
    if (!read_files) return;
    read_files->clear();
    for (const recorded_file& f : record.inputs) read_files->push_back(f.path);
}

}  // namespace

int build_when_changed(const driver_settings& settings, build_context& build, build_world& world,
                       std::vector<std::string>* read_files) {
    // Without TeX nothing is recorded: only Stage 1 runs, and it keeps its copies itself.
    if (settings.tex_format == format_true) return run_build(settings, build, world);
    std::string options = build_options_key(settings, build);
    std::string record_path = build_record_path(build);
    build_record last, refreshed;
    bool have_last = read_build_record(world, record_path, last);
    up_to_date_verdict verdict = decide_up_to_date(world, have_last ? &last : nullptr, options,
                                                   settings.force_pre, &refreshed);
    if (verdict.reason == rebuild_reason::none) {
        // Touched files keep their content; their new time stamps spare the next check a read.
        if (verdict.times_moved) write_build_record(world, record_path, refreshed);
        if (settings.verbose)
            std::fprintf(stderr, "+++ Outputs of \"%s\" are up to date.\n",
                         build.input_path.c_str());
        paths_of(last, read_files);
        return 0;
    }
    // A build that stops half-way must not leave the old record standing.
    world.delete_file(record_path);
    build.own_recorder = !recorder_asked(build.tex_options);
    if (build.own_recorder) append_tex_option(build, "-recorder");
    build_outcome outcome;
    std::int64_t started = file_clock_now();
    int status = run_build(settings, build, world, &outcome);
    build_record record = record_of_build(world, settings, build, outcome.recorder_text, options,
                                          have_last ? &last : nullptr, started);
    if (status == 0 && finished_clean(outcome) && !settings.make_xref)
        write_build_record(world, record_path, record);
    paths_of(record, read_files);
    return status;
}

}  // namespace ruvo
