// The build and its Stage 2: the TeX runs, for LaTeX formats repeated while the auxiliary
// files change, with bibtex, gbk2uni and the index passes in between.
#include <cstdio>
#include <cstring>

#include "ruvo/driver/aux_file.h"
#include "ruvo/driver/biber_pass.h"
#include "ruvo/driver/build_inputs.h"
#include "ruvo/driver/renaming.h"
#include "ruvo/driver/stages.h"
#include "ruvo/driver/tool_outputs.h"
#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// What the change test remembers between the TeX runs of one build: the digests by extension
// and those of the chapters' .aux files by name.
struct change_test {
    md5_table digests;
    file_digests chapter_digests;
};

// Besides the inputs of the sorting passes, what earlier builds left is the starting point
// of the change test.
constexpr const char* other_starting_digests[] = {"aux", "out", "bbl", "bcf"};
static_assert(std::size(other_starting_digests) + index_pass_count <= md5_record_count,
              "every file of the change test has a digest record");

bool is_latex_format(const driver_settings& settings) {
    return std::strstr(format_name(settings), "latex") != nullptr;
}

// One TeX run; notes whether it wrote its DVI (or PDF) file anew.
std::int16_t run_tex(const build_job& job, build_outcome& outcome) {
    std::string output = job.build.base_name + (is_pdf_format(job.settings) ? ".pdf" : ".dvi");
    file_status before, after;
    bool existed = job.world().stat_file(output, before) == 0;
    outcome.tex_started = true;
    std::int16_t code =
        job.runner.run_command(tex_command(job.settings, job.build), on_failure::go_on);
    outcome.tex_output_written =
        job.world().stat_file(output, after) == 0 &&
        (!existed || after.mtime != before.mtime || after.size != before.size);
    return code;
}

bool changed(const build_job& job, change_test& test, const char* ext) {
    return comp_md5(job.world(), test.digests, job.build.base_name, ext) != 0;
}

// The glossary style the .aux that TeX just wrote names, for this cycle's passes.
glossary_style glossary_style_of(const aux_facts& facts) {
    return glossary_style{facts.glossary_style, facts.letter_order};
}

// The .aux files of the included chapters; true when one of them changed.
bool check_chapters(const build_job& job, const aux_facts& facts, change_test& test) {
    bool any = false;
    for (const std::string& name : facts.included)
        if (test.chapter_digests.changed(job.world(), name)) any = true;
    return any;
}

// bibtex (first cycle only) and the digests of the .aux files (facts: those of the .aux that
// TeX just wrote); true when a file changed.
bool check_aux(const build_job& job, const aux_facts& facts, bool first_cycle, bool bcf_written,
               change_test& test, build_outcome& outcome) {
    if (!is_fresh(job.world(), job.build, "aux")) return false;
    if (bcf_written) outcome.biber_asked = true;
    if (bcf_written && job.settings.run_bibtex) {
        // biblatex's biber backend: biber whenever its inputs changed, in any cycle.
        if (run_biber_pass(job, test.digests, outcome)) return true;
    } else if (first_cycle && job.settings.run_bibtex) {
        remove_links_at(job.world(), bibtex_outputs(job.build.base_name));
        // A failing or missing bibtex does not stop the build; one that cannot be started
        // makes its exit status.
        if (job.runner.run_command(bibtex_command(job.settings, job.build), on_failure::go_on) ==
            -1)
            outcome.bibtex_not_started = true;
        // After a changed .bbl the .aux digests are left for the next cycle.
        if (changed(job, test, "bbl")) return true;
    }
    bool main_changed = changed(job, test, "aux");
    bool chapter_changed = check_chapters(job, facts, test);
    return main_changed || chapter_changed;
}

// The status of each pass's input before a TeX run, to tell afterwards whether the run
// wrote it (a new time stamp or size) or it is left from an earlier build.
struct pass_inputs {
    bool present[index_pass_count] = {};
    file_status status[index_pass_count];

    void take(const build_job& job) {
        for (std::size_t i = 0; i < index_pass_count; ++i)
            present[i] = job.world().stat_file(input_of(job, i), status[i]) == 0;
    }
    bool written(const build_job& job, std::size_t i) const {
        file_status now;
        if (job.world().stat_file(input_of(job, i), now) != 0) return false;
        return !present[i] || now.mtime != status[i].mtime || now.size != status[i].size;
    }
    static std::string input_of(const build_job& job, std::size_t i) {
        return job.build.base_name + "." + index_passes[i].input_ext;
    }
};

// What earlier builds left: the files of the change test by extension, the chapters' .aux.
// Taken only for the first run's files to be compared with.
void take_starting_digests(const build_job& job, change_test& test) {
    for (const char* ext : other_starting_digests) changed(job, test, ext);
    for (const index_pass& pass : index_passes) changed(job, test, pass.input_ext);
    for (const std::string& name :
         read_aux_file(job.world(), job.build.base_name + ".aux").included)
        test.chapter_digests.changed(job.world(), name);
}

// gbk2uni after every run that wrote the bookmarks; true when they changed. The bookmarks
// of a UTF-8 engine are Unicode already.
bool check_out(const build_job& job, change_test& test) {
    if (!is_fresh(job.world(), job.build, "out")) return false;
    if (!is_utf8_format(job.settings)) {
        remove_links_at(job.world(), gbk2uni_outputs(job.build.base_name));
        job.runner.run_command(gbk2uni_command(job.settings, job.build), on_failure::abort);
    }
    return changed(job, test, "out");
}

}  // namespace

void run_latex_loop(const build_job& job, build_outcome& outcome) {
    change_test test;
    take_starting_digests(job, test);
    outcome.tex_runs = 0;
    outcome.tex_exit_code = 0;
    outcome.rerun_advised = false;
    if (job.settings.latex_runs <= 0) return;
    for (;;) {
        pass_inputs inputs;
        inputs.take(job);
        file_watch bcf;
        bcf.name = job.build.base_name + ".bcf";
        bcf.take(job.world());
        outcome.tex_exit_code = run_tex(job, outcome);
        aux_facts facts = read_aux_file(job.world(), job.build.base_name + ".aux");
        glossary_style style = glossary_style_of(facts);
        bool any_changed =
            check_aux(job, facts, outcome.tex_runs == 0, bcf.written(job.world()), test, outcome);
        if (check_out(job, test)) any_changed = true;
        for (std::size_t i = 0; i < index_pass_count; ++i) {
            const index_pass& pass = index_passes[i];
            if (!run_index_pass(job, pass, style, inputs.written(job, i), test.digests)) continue;
            any_changed = true;
            // What a glossary pass ran with (the style the .aux names), for the statistics.
            if (pass.options == pass_options::glossary)
                outcome.glossary_options_run =
                    index_pass_options(job.settings, job.build, pass, style);
        }
        ++outcome.tex_runs;
        // A failed run stops the loop; another run would not mend the references.
        if (outcome.tex_exit_code != 0 || !any_changed) {
            outcome.rerun_advised = false;
            return;
        }
        if (outcome.tex_runs >= job.settings.latex_runs) {
            outcome.rerun_advised = true;
            return;
        }
    }
}

int build_status(const build_outcome& outcome) {
    bool failed = outcome.tex_exit_code != 0 || outcome.bibtex_not_started ||
                  outcome.biber_result != 0 || outcome.conversion_refused;
    bool user_file_kept = outcome.old_output_kept || !outcome.xref.complete;
    return failed || user_file_kept ? 1 : 0;
}

const std::string& output_base(const build_context& build, const build_outcome& outcome) {
    return outcome.outputs_renamed ? build.user_base_name : build.base_name;
}

void run_stage_two(const build_job& job, build_outcome& outcome) {
    print_stage_banner(job.settings, 2);
    arm_last_words(job, outcome);
    if (is_latex_format(job.settings)) {
        run_latex_loop(job, outcome);
    } else {
        outcome.tex_exit_code = run_tex(job, outcome);
        outcome.tex_runs = 1;
        outcome.rerun_advised = false;
    }
    // A run that wrote no DVI file leaves nothing of its own to patch.
    bool tex_ran = outcome.tex_runs > 0;
    if (!tex_ran || outcome.tex_output_written) decide_patchdvi(job, outcome);
    // The log as TeX wrote it, before its lines change length with the names.
    read_tex_log(job, outcome);
    take_recorder_file(job.world(), job.build, outcome.recorder_text);
    rename_outputs(job, outcome);
    // Stage 3 converts only what this build's TeX wrote, complete.
    outcome.conversion_refused = job.settings.dvi_driver != dvi_driver_none && tex_ran &&
                                 (!outcome.tex_output_written || outcome.old_output_kept);
}

int run_build(const driver_settings& options, build_context& build, build_world& world,
              build_outcome* result) {
    if (world.make_scratch_file(scratch_template, build.scratch_name) != 0) {
        build.scratch_name.clear();
        std::fprintf(stderr, "Cannot obtain temp filename, abort.\n");
        return 1;
    }
    exit_record().scratch_name = build.scratch_name;
    driver_settings settings = options;
    adjust_dvi_driver(settings);
    command_runner runner(world, settings.verbose);
    // The tools write under our prefix and TeX after the copy's name; a link shipped under
    // such a name would lead their writes elsewhere.
    remove_links(world, temp_files_pattern);
    xref_file xref;
    if (settings.make_xref) xref.open(world, xref_name_of(build.input_path));
    run_stage_one(settings, runner, xref.stream(), build);
    const build_job job{settings, build, runner};
    build_outcome outcome;
    if (settings.tex_format != format_true) run_stage_two(job, outcome);
    run_stage_three(job, outcome);
    disarm_last_words();
    outcome.xref = xref.commit();
    write_report(stderr, job, outcome);
    int status = build_status(outcome);
    if (result) *result = std::move(outcome);
    return status;
}

}  // namespace ruvo
