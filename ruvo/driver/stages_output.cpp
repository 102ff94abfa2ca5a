// Stage 3: the user's DVI file converted by dvips or dvipdfmx.
#include <cstdio>

#include "ruvo/driver/stages.h"
#include "ruvo/driver/tool_outputs.h"

namespace ruvo {

void run_stage_three(const build_job& job, const build_outcome& outcome) {
    const driver_settings& settings = job.settings;
    if (settings.dvi_driver == dvi_driver_none) return;
    if (outcome.conversion_refused) {
        // A missing DVI file, or the one of an earlier build: converting it would hide that
        // TeX failed.
        std::fprintf(stderr, "\nWarning: no new complete DVI file from \"%s\", \"%s\" not run.\n",
                     format_name(settings),
                     settings.dvi_driver == dvi_driver_dvips ? "dvips" : "dvipdfmx");
        return;
    }
    print_stage_banner(settings, 3);
    const std::string& base = output_base(job.build, outcome);
    if (settings.dvi_driver == dvi_driver_dvips) {
        // dvips and dvipdfmx write beside the user's DVI file themselves.
        remove_links_at(job.world(), dvips_outputs(base));
        job.runner.run_command(dvips_command(settings, base), on_failure::abort);
    } else if (settings.dvi_driver == dvi_driver_dvipdfmx) {
        // dvipdfmx cannot read CCT's fonts.
        if (outcome.cct_dvi) {
            std::fprintf(stderr,
                         "Warning: CCT's dvi file format detected, dvipdfmx not executed\n");
            return;
        }
        remove_links_at(job.world(), dvipdfmx_outputs(base));
        job.runner.run_command(dvipdfmx_command(settings, base), on_failure::abort);
    }
}

}  // namespace ruvo
