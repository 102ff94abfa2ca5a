// What comes before the TeX runs: the settings' last adjustment, the .xref file and Stage 1.
#include <cstdio>
#include <memory>
#include <utility>

#include "ruvo/driver/stages.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

void adjust_dvi_driver(driver_settings& s) {
    if (is_pdf_format(s)) {
        s.dvi_driver = 0;
    } else if (s.dvi_driver != 0) {
        s.run_patchdvi = true;
    }
}

std::string xref_name_of(std::string_view path) {
    std::string name(path.substr(0, file_ext_pos(path)));
    name += ".xref";
    return name;
}

void open_xref_file(const build_job& job) {
    if (!job.settings.make_xref) return;
    build_context& build = job.build;
    std::string name = xref_name_of(build.input_path);
    auto out = std::make_unique<file_replacement>(job.world(), name);
    build.xref_file = out->open("w+");
    if (!build.xref_file) return;
    build.xref_out = std::move(out);
    // Fully buffered; the stream owns the buffer, so it lives exactly as long as the file.
    std::setvbuf(build.xref_file, nullptr, _IOFBF, xref_stream_buffer);
    build.xref_path = name;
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

void run_stage_one(const build_job& job) {
    print_stage_banner(job.settings, 1);
    open_xref_file(job);
    preprocess_options options = preprocess_options_of(job.settings);
    // Copies made by the CCT tools are no copies for a UTF-8 engine, and the other way round:
    // a change of the kind makes every copy again.
    build_world& world = job.world();
    file_status status;
    bool plain_before = world.stat_file(plain_copies_marker, status) == 0;
    if (plain_before != options.plain_copies) options.force_pre = true;
    if (!options.plain_copies) world.delete_file(plain_copies_marker);
    preprocess_inputs(options, job.build, job.runner, job.build.input_path.c_str());
    if (options.plain_copies && !plain_before) {
        if (std::FILE* f = world.open_file(plain_copies_marker, "wb")) std::fclose(f);
    }
}

}  // namespace ruvo
