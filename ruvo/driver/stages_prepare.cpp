// What comes before the TeX runs: the settings' last adjustment and Stage 1.
#include <cstdio>

#include "ruvo/driver/stages.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

void adjust_dvi_driver(driver_settings& s) {
    if (is_pdf_format(s)) {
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
    options.plain_copies = is_utf8_format(settings);
    return options;
}

void run_stage_one(const driver_settings& settings, const command_runner& runner, std::FILE* xref,
                   build_context& build) {
    print_stage_banner(settings, 1);
    preprocess_options options = preprocess_options_of(settings);
    // Copies made by the CCT tools are no copies for a UTF-8 engine, and the other way round:
    // a change of the kind makes every copy again.
    build_world& world = runner.world();
    file_status status;
    bool plain_before = world.stat_file(plain_copies_marker, status) == 0;
    if (plain_before != options.plain_copies) options.force_pre = true;
    if (!options.plain_copies) world.delete_file(plain_copies_marker);
    preprocess_inputs(options, build, runner, build.input_path.c_str(), xref);
    if (options.plain_copies && !plain_before) {
        if (std::FILE* f = world.open_file(plain_copies_marker, "wb")) std::fclose(f);
    }
    // The later stages look names up by key.
    sort_fnmap(build.fnmap);
}

}  // namespace ruvo
