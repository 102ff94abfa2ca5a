// The patchdvi decision at the end of the TeX runs: a DVI file written with CCT's fonts is
// repaired by patchdvi before anything else reads it.
#include <string>

#include "ruvo/driver/stages.h"
#include "ruvo/driver/tool_outputs.h"
#include "ruvo/dvi/dvi.h"

namespace ruvo {
namespace {

void run_patchdvi(const build_job& job) {
    remove_links_at(job.world(), patchdvi_outputs());
    job.runner.run_command(patchdvi_command(job.settings, job.build), on_failure::abort);
    job.runner.move_file(patchdvi_output, job.build.base_name + ".dvi");
}

}  // namespace

void decide_patchdvi(const build_job& job, build_outcome& outcome) {
    const driver_settings& settings = job.settings;
    if (is_pdf_format(settings)) return;
    if (settings.force_patchdvi) {
        if (settings.run_patchdvi) run_patchdvi(job);
        outcome.cct_dvi = true;
        return;
    }
    // The DVI file TeX wrote: the base name may hold a point of its own (paper-v1.2).
    outcome.cct_dvi = patchdvi_check(job.world(), (job.build.base_name + ".dvi").c_str()) != 0;
    if (settings.run_patchdvi && outcome.cct_dvi) run_patchdvi(job);
}

}  // namespace ruvo
