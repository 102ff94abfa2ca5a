// What comes before the TeX runs: the settings' last adjustment and Stage 1.
#include <cstdio>

#include "ruvo/driver/stages.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

void adjust_dvi_driver(driver_settings& s) {
    if (s.tex_format == format_pdflatex || s.tex_format == format_pdftex) {
        s.dvi_driver = dvi_driver_none;
    } else if (s.dvi_driver != dvi_driver_none) {
        s.run_patchdvi = true;
    }
}

void print_stage_banner(const driver_settings& settings, int stage) {
    if (settings.verbose) std::fprintf(stderr, "%s Ruvo: Stage %d\n", stage_rule, stage);
}

preprocess_options preprocess_options_of(const driver_settings& settings) {
    preprocess_options options;
    options.max_depth = settings.max_depth;
    options.force_pre = settings.force_pre;
    options.run_cctspace = settings.run_cctspace;
    options.force_tilde = settings.force_tilde;
    return options;
}

void run_stage_one(const driver_settings& settings, const command_runner& runner, std::FILE* xref,
                   build_context& build) {
    print_stage_banner(settings, 1);
    preprocess_inputs(preprocess_options_of(settings), build, runner, build.input_path.c_str(),
                      xref);
    // The later stages look names up by key.
    sort_fnmap(build.fnmap);
}

}  // namespace ruvo
