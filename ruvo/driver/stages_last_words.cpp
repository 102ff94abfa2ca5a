// TeX's verdict for the user: the errors of the last run and the warnings about its exit
// code. The report prints it at the end; a build that ends early through a fatal tool prints
// it from the exit hook, so that a failed TeX run is never hidden behind a later message.
#include <cstdio>
#include <vector>

#include "ruvo/driver/stages.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/restore/convert_log.h"

namespace ruvo {
namespace {

// The names of the log restored as in the user's log (the map is sorted by key).
void restore_log_names(log_summary& log, const build_context& build) {
    const std::vector<fnmap_entry>& map = build.fnmap;
    auto restore = [&map](std::string& file) {
        if (file.size() <= line_piece_limit) convert_log_line(file, map.data(), map.size());
    };
    for (tex_error& e : log.errors) restore(e.file);
    for (undefined_use& u : log.reference_uses) restore(u.file);
    for (undefined_use& u : log.citation_uses) restore(u.file);
}

}  // namespace

void read_tex_log(const build_job& job, build_outcome& outcome) {
    // Before the renaming the log is TeX's own; after it the user's, its names restored.
    outcome.log = summarize_log_file(job.world(), output_base(job.build, outcome) + ".log");
    if (!outcome.outputs_renamed) restore_log_names(outcome.log, job.build);
    outcome.log_read = true;
}

void write_tex_verdict(std::FILE* out, const driver_settings& settings, const build_context& build,
                       const build_outcome& outcome) {
    write_log_summary(out, outcome.log, build.input_path, settings.run_bibtex,
                      outcome.biber_asked ? "biber" : "bibtex");
    if (outcome.tex_exit_code != 0) {
        std::fprintf(out, "\nWarning: exit code (%d) of \"%s\" is not 0.\n", outcome.tex_exit_code,
                     format_name(settings));
    }
    if (outcome.tex_exit_code == -1) {
        std::fprintf(out, "\nWarning: \"%s\" could not be started.\n", format_name(settings));
    } else if (outcome.tex_exit_code != 0) {
        std::string log = output_base(build, outcome) + ".log";
        std::fprintf(out, "\nWarning: \"%s\" reported an error, see \"%s\".\n",
                     format_name(settings), log.c_str());
    }
}

void arm_last_words(const build_job& job, build_outcome& outcome) {
    // exit() does not unwind: the job and the outcome on the build's stack are still there.
    const build_job* j = &job;
    build_outcome* o = &outcome;
    exit_record().last_words = [j, o] {
        if (!o->tex_started) return;
        if (!o->log_read) read_tex_log(*j, *o);
        write_tex_verdict(stderr, j->settings, j->build, *o);
    };
}

void disarm_last_words() {
    exit_record().last_words = nullptr;
}

}  // namespace ruvo
