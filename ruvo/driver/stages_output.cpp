// Stage 3: the user's DVI file converted by dvips or dvipdfmx.
#include <cstdio>

#include "ruvo/driver/stages.h"

namespace ruvo {

void run_stage_three(const build_outcome& outcome) {
    if (settings.dvi_driver == 0) return;
    print_stage_banner(3);
    if (settings.dvi_driver == 1) {
        build_dvips_command();
        run_command(1);
    } else if (settings.dvi_driver == 2) {
        // dvipdfmx cannot read CCT's fonts.
        if (outcome.cct_dvi) {
            std::fprintf(stderr,
                         "Warning: CCT's dvi file format detected, dvipdfmx not executed\n");
            return;
        }
        build_dvipdfmx_command();
        run_command(1);
    }
}

}  // namespace ruvo
