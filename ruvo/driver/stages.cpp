// The build and its Stage 2: the TeX runs, for LaTeX formats repeated while the auxiliary
// files change, with bibtex, gbk2uni and the index passes in between.
#include <cstdio>
#include <cstring>

#include "ruvo/driver/renaming.h"
#include "ruvo/driver/stages.h"
#include "ruvo/platform/exit_cleanup.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// What earlier builds left behind is the starting point of the change test.
constexpr const char* starting_digests[] = {"aux", "idx", "out", "bbl"};

bool is_latex_format(const driver_settings& settings) {
    return std::strstr(format_name(settings), "latex") != nullptr;
}

std::int16_t run_tex(const build_job& job) {
    return job.runner.run_command(tex_command(job.settings, job.build), on_failure::go_on);
}

bool changed(const build_job& job, const char* ext) {
    return comp_md5(job.world(), job.build, ext) != 0;
}

// bibtex (first cycle only) and the digest of the .aux file; true when a file changed.
bool check_aux(const build_job& job, bool first_cycle) {
    if (!is_fresh(job.world(), job.build, "aux")) return false;
    if (first_cycle && job.settings.run_bibtex) {
        // A failing or missing bibtex does not stop the build.
        job.runner.run_command(bibtex_command(job.settings, job.build), on_failure::go_on);
        // After a changed .bbl the .aux digest is left for the next cycle.
        if (changed(job, "bbl")) return true;
    }
    return changed(job, "aux");
}

// gbk2uni after every run that wrote the bookmarks; true when they changed.
bool check_out(const build_job& job) {
    if (!is_fresh(job.world(), job.build, "out")) return false;
    job.runner.run_command(gbk2uni_command(job.settings, job.build), on_failure::abort);
    return changed(job, "out");
}

}  // namespace

void run_latex_loop(const build_job& job, build_outcome& outcome) {
    for (const char* ext : starting_digests) comp_md5(job.world(), job.build, ext);
    outcome.tex_runs = 0;
    outcome.tex_exit_code = 0;
    outcome.rerun_advised = false;
    if (job.settings.latex_runs <= 0) return;
    for (;;) {
        outcome.tex_exit_code = run_tex(job);
        bool any_changed = check_aux(job, outcome.tex_runs == 0);
        if (check_out(job)) any_changed = true;
        for (const index_pass& pass : index_passes) {
            if (run_index_pass(job, pass)) any_changed = true;
        }
        ++outcome.tex_runs;
        if (!any_changed) {
            outcome.rerun_advised = false;
            return;
        }
        if (outcome.tex_exit_code != 0 || outcome.tex_runs >= job.settings.latex_runs) {
            outcome.rerun_advised = true;
            return;
        }
    }
}

void run_stage_two(const build_job& job, build_outcome& outcome) {
    print_stage_banner(job.settings, 2);
    if (is_latex_format(job.settings)) {
        run_latex_loop(job, outcome);
    } else {
        outcome.tex_exit_code = run_tex(job);
        outcome.tex_runs = 1;
        outcome.rerun_advised = false;
    }
    decide_patchdvi(job, outcome);
    rename_outputs(job);
}

int run_build(const driver_settings& options, build_context& build, build_world& world) {
    if (world.make_scratch_file(scratch_template, build.scratch_name) != 0) {
        build.scratch_name.clear();
        std::fprintf(stderr, "Cannot obtain temp filename, abort.\n");
        return 1;
    }
    exit_record().scratch_name = build.scratch_name;
    driver_settings settings = options;
    adjust_dvi_driver(settings);
    command_runner runner(world, settings.verbose);
    build_job job{settings, build, runner};
    // The tools write under our prefix and TeX after the copy's name; a link shipped under
    // such a name would lead their writes elsewhere.
    remove_links(world, temp_files_pattern);
    run_stage_one(job);
    build_outcome outcome;
    if (settings.tex_format != format_true) run_stage_two(job, outcome);
    run_stage_three(job, outcome);
    write_report(stderr, settings, build, outcome);
    return build.old_output_kept ? 1 : 0;
}

}  // namespace ruvo
