// The renaming step that ends Stage 2.
#include "ruvo/driver/renaming.h"

#include <cstdio>
#include <string>

#include "ruvo/driver/aux_outputs.h"
#include "ruvo/driver/convert_log.h"
#include "ruvo/driver/stages.h"
#include "ruvo/dvi/dvi.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

bool pdf_format(const driver_settings& settings) {
    int f = settings.tex_format;
    if (f < 0 || f >= format_count) return false;
    return std::string_view(format_names[f]).substr(0, 3) == "pdf";
}

// The user's DVI file, written with the names restored, or the temporary one renamed.
void restore_dvi(const build_job& job) {
    const build_context& build = job.build;
    std::string in = build.base_name + ".dvi";
    std::string out = build.user_base_name + ".dvi";
    if (job.settings.verbose)
        std::fprintf(stderr, "+++ Converting \"%s\" --> \"%s\"\n", in.c_str(), out.c_str());
    if (patch_dvi_file(in.c_str(), out.c_str(), build.fnmap.data(), build.fnmap.size()) != 0)
        rename_output(job.runner, build, ".dvi");
    else
        job.world().delete_file(in);
}

// A temporary copy's user path from the map (sorted by then); an output renamed here keeps
// its name less the prefix.
bool user_path_of(const build_context& build, std::string_view key, std::string& path) {
    if (const fnmap_entry* e = find_fnmap_entry(build.fnmap, key)) {
        path = e->path;
        return true;
    }
    std::string_view user = build.user_base_name;
    for (std::string_view ext : {".dvi", ".pdf", ".log"}) {
        if (key.size() == user.size() + ext.size() && key.substr(0, user.size()) == user &&
            key.substr(user.size()) == ext) {
            path = key;
            return true;
        }
    }
    return false;
}

}  // namespace

void rename_outputs(const build_job& job) {
    build_context& build = job.build;
    if (build.base_name.size() >= temp_prefix_length) {
        rename_output(job.runner, build, ".pdf");
        if (build.fnmap.empty()) {
            rename_output(job.runner, build, ".dvi");
            rename_output(job.runner, build, ".log");
        } else {
            sort_fnmap(build.fnmap);
            if (!pdf_format(job.settings)) restore_dvi(job);
            convert_log(job.runner, build);
        }
        restore_aux_outputs(
            build.base_name, build.user_base_name,
            [&build](std::string_view key, std::string& path) {
                return user_path_of(build, key, path);
            },
            job.settings.verbose);
    }
    build.outputs_renamed = true;
}

}  // namespace ruvo
