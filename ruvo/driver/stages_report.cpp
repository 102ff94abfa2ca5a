// The report at the end of a build: the statistics, the .xref line and the two warnings.
#include <cstdio>

#include "ruvo/driver/stages.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// The value fills the one %s in format, so a format passed here must hold exactly one string
// conversion. An empty value prints no line at all.
void option_line(std::FILE* out, const char* format, const std::string& value) {
    if (!value.empty()) std::fprintf(out, format, value.c_str());
}

void write_statistics(std::FILE* out, const driver_settings& settings, const build_context& build,
                      const build_outcome& outcome) {
    std::fprintf(out, "\nStatistics:\n");
    if (is_utf8_format(settings))
        std::fprintf(out, "  Input file(s) copied without conversion (UTF-8).\n");
    else
        std::fprintf(out, "  Input file(s) preprocessed by `%s'.\n",
                     preprocessing_tools_name(settings, build));
    // A single run goes unmentioned: tex_runs of 1 prints nothing, 3 prints "has been run 3
    // times".
    if (outcome.tex_runs > 1) {
        std::fprintf(out, "  '%s' has been run %d times.\n", format_name(settings),
                     outcome.tex_runs);
    }
    if (!is_utf8_format(settings))
        option_line(out, "  gbk2uni options:   `%s'\n", settings.gbk2uni_opts);
    option_line(out, "  bibtex options:    `%s'\n", settings.bibtex_opts);
    option_line(out, "  makeindex options: `%s'\n", settings.makeindex_opts);
    // The options a glossary pass ran with (the style the .aux names), else the setting.
    option_line(out, "  glossary options:  `%s'\n",
                outcome.glossary_options_run.empty() ? settings.glossary_opts
                                                     : outcome.glossary_options_run);
    // With dvi_driver_none neither line is printed. The blank after the resolution stays even when
    // the options are empty, as in `-D 300 '.
    if (settings.dvi_driver == dvi_driver_dvips) {
        std::fprintf(out, "  dvips options:     `-D %d %s'\n", settings.dpi,
                     settings.dvips_opts.c_str());
    } else if (settings.dvi_driver == dvi_driver_dvipdfmx) {
        std::fprintf(out, "  dvipdfmx options:  `-r %d %s'\n", settings.dpi,
                     settings.dvipdfmx_opts.c_str());
    }
}

}  // namespace

// ctx_document is tested first, so it decides the name whatever run_cctspace says. The results are
// string literals, so the caller has nothing to free.
const char* preprocessing_tools_name(const driver_settings& settings, const build_context& build) {
    if (build.ctx_document) return "cct.exe";
    return settings.run_cctspace ? "cctspace | cctconv" : "cctconv";
}

// Only the statistics and the closing blank line depend on verbose; the other lines depend on the
// outcome. Their order is fixed, and report_test compares whole reports byte for byte.
void write_report(std::FILE* out, const build_job& job, const build_outcome& outcome) {
    const driver_settings& settings = job.settings;
    const build_context& build = job.build;
    if (settings.verbose) write_statistics(out, settings, build, outcome);
    // An empty path means that there is no .xref to speak of, so complete is not looked at then
    // and cannot bring a warning by itself.
    if (!outcome.xref.path.empty()) {
        // The name of the file as it was opened, beside the main document.
        const char* xref = outcome.xref.path.c_str();
        std::fprintf(out, "  cross references written in \"%s\".\n", xref);
        if (!outcome.xref.complete)
            std::fprintf(out, "Warning: cannot write %s completely, it is left as it was.\n", xref);
    }
    // What the user must act on, also when quiet.
    write_tex_verdict(out, settings, build, outcome);
    if (outcome.bibtex_not_started)
        std::fprintf(out, "\nWarning: \"bibtex\" could not be started.\n");
    // -1 means that biber did not start and 0 brings no message. Other values point to the .blg
    // under base_name, the build's own name: ruvotemp_thesis.blg, not thesis.blg.
    if (outcome.biber_result == -1) {
        std::fprintf(out, "\nWarning: \"biber\" could not be started.\n");
    } else if (outcome.biber_result != 0) {
        std::fprintf(out, "\nWarning: \"biber\" reported an error, see \"%s.blg\".\n",
                     build.base_name.c_str());
    }
    if (outcome.rerun_advised) {
        // The advice names the program without its folder: C:\tools\ruvo.exe becomes ruvo.exe.
        std::string program(name_without_dir(build.program_path));
        std::fprintf(out,
                     "\nWarning: you may need to run \"%s\" again to get cross references "
                     "right.\n",
                     program.c_str());
    }
    if (settings.verbose) std::fprintf(out, "\n");
}

}  // namespace ruvo
