// The patchdvi decision at the end of the TeX runs: a DVI file written with CCT's fonts is
// repaired by patchdvi before anything else reads it.
#include <string>

#include "ruvo/driver/stages.h"
#include "ruvo/dvi/dvi.h"

namespace ruvo {
namespace {

void run_patchdvi() {
    build_patchdvi_command();
    run_command(1);
    std::string dvi = base_name + ".dvi";
    move_file(patchdvi_output, dvi.c_str());
}

}  // namespace

void decide_patchdvi(build_outcome& outcome) {
    // pdftex and pdflatex write no DVI file.
    if (std::string_view(format_name()).starts_with("pdf")) return;
    if (settings.force_patchdvi) {
        if (settings.run_patchdvi) run_patchdvi();
        outcome.cct_dvi = 1;
        return;
    }
    outcome.cct_dvi = patchdvi_check(base_name.c_str()) != 0 ? 1 : 0;
    if (settings.run_patchdvi && outcome.cct_dvi) run_patchdvi();
}

}  // namespace ruvo
