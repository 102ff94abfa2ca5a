// The build and its Stage 2: the TeX runs, for LaTeX formats repeated while the auxiliary
// files change, with bibtex, gbk2uni and the index passes in between.
#include <cstdio>
#include <cstring>

#include "ruvo/driver/renaming.h"
#include "ruvo/driver/stages.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

std::string xref_path;

namespace {

// What earlier builds left behind is the starting point of the change test.
constexpr const char* starting_digests[] = {"aux", "idx", "out", "bbl"};

bool is_latex_format() {
    return std::strstr(format_name(), "latex") != nullptr;
}

std::int16_t run_tex() {
    build_tex_command();
    return run_command(0);
}

// bibtex (first cycle only) and the digest of the .aux file; 1 when a file changed.
flag check_aux(bool first_cycle) {
    if (!is_fresh("aux")) return 0;
    if (first_cycle && settings.run_bibtex) {
        build_bibtex_command();
        run_command(0);  // a failing or missing bibtex does not stop the build
        // After a changed .bbl the .aux digest is left for the next cycle.
        if (comp_md5("bbl")) return 1;
    }
    return comp_md5("aux") ? 1 : 0;
}

// gbk2uni after every run that wrote the bookmarks; 1 when they changed.
flag check_out() {
    if (!is_fresh("out")) return 0;
    build_gbk2uni_command();
    run_command(1);
    return comp_md5("out") ? 1 : 0;
}

}  // namespace

void run_latex_loop(build_outcome& outcome) {
    for (const char* ext : starting_digests) comp_md5(ext);
    outcome.tex_runs = 0;
    outcome.tex_exit_code = 0;
    outcome.rerun_advised = 0;
    if (settings.latex_runs <= 0) return;
    for (;;) {
        outcome.tex_exit_code = run_tex();
        flag changed = check_aux(outcome.tex_runs == 0);
        if (check_out()) changed = 1;
        for (const index_pass& pass : index_passes) {
            if (run_index_pass(pass)) changed = 1;
        }
        ++outcome.tex_runs;
        if (!changed) {
            outcome.rerun_advised = 0;
            return;
        }
        if (outcome.tex_exit_code != 0 || outcome.tex_runs >= settings.latex_runs) {
            outcome.rerun_advised = 1;
            return;
        }
    }
}

void run_stage_two(build_outcome& outcome) {
    print_stage_banner(2);
    if (is_latex_format()) {
        run_latex_loop(outcome);
    } else {
        outcome.tex_exit_code = run_tex();
        outcome.tex_runs = 1;
        outcome.rerun_advised = 0;
    }
    decide_patchdvi(outcome);
    rename_outputs();
}

int run_build() {
    if (make_scratch_name(scratch_template, scratch_name) != 0) {
        scratch_name.clear();
        std::fprintf(stderr, "Cannot obtain temp filename, abort.\n");
        return 1;
    }
    adjust_dvi_driver(settings);
    run_stage_one();
    build_outcome outcome;
    if (settings.tex_format != format_true) run_stage_two(outcome);
    run_stage_three(outcome);
    write_report(stderr, outcome);
    return 0;
}

}  // namespace ruvo
