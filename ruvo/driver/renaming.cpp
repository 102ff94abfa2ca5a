// The renaming step that ends Stage 2.
#include "ruvo/driver/renaming.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "ruvo/driver/stages.h"
#include "ruvo/dvi/dvi.h"
#include "ruvo/machinery/replacement.h"
#include "ruvo/machinery/stdio_file.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/restore/aux_outputs.h"
#include "ruvo/restore/convert_log.h"

namespace ruvo {
namespace {

// A PDF file ends with its end-of-file marker, followed at most by a line end; it is looked
// for in this many bytes at the end.
constexpr long pdf_tail = 1024;

bool dvi_complete(build_world& world, const std::string& name) {
    return dvi_file_complete(world, name.c_str());
}

bool pdf_complete(build_world& world, const std::string& name) {
    stdio_file f(world.open_file(name, "rb"));
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(f.get());
    long from = size > pdf_tail ? size - pdf_tail : 0;
    if (size < 0 || std::fseek(f.get(), from, SEEK_SET) != 0) return false;
    std::string tail(static_cast<std::size_t>(size - from), '\0');
    tail.resize(std::fread(tail.data(), 1, tail.size(), f.get()));
    return tail.find("%%EOF") != std::string::npos;
}

// rename_output for a file that must be complete to take the user's name. An incomplete one
// (a full disk, a killed TeX) keeps its temporary name and the user's file stays as it was.
void rename_if_complete(const build_job& job, const char* ext,
                        bool (*complete)(build_world&, const std::string&),
                        build_outcome& outcome) {
    const build_context& build = job.build;
    std::string temp = build.base_name + ext;
    file_status status;
    if (job.world().stat_file(temp, status) != 0) return;
    if (complete(job.world(), temp)) {
        rename_output(job.runner, build, ext);
        return;
    }
    std::fprintf(stderr, "Warning: %s is not complete, %s is left as it was.\n", temp.c_str(),
                 (build.user_base_name + ext).c_str());
    outcome.old_output_kept = true;
}

// The user's DVI file, written with the names restored, or the temporary one renamed.
void restore_dvi(const build_job& job, build_outcome& outcome) {
    const build_context& build = job.build;
    std::string in = build.base_name + ".dvi";
    std::string out = build.user_base_name + ".dvi";
    if (job.settings.verbose)
        std::fprintf(stderr, "+++ Converting \"%s\" --> \"%s\"\n", in.c_str(), out.c_str());
    file_replacement patched(job.world(), out);
    if (patched.reserve() == 0 &&
        patch_dvi_file(job.world(), in.c_str(), patched.temp_name().c_str(), build.fnmap.data(),
                       build.fnmap.size()) == patch_ok &&
        dvi_file_complete(job.world(), patched.temp_name().c_str()) && patched.commit() == 0) {
        job.world().delete_file(in);
        return;
    }
    patched.discard();
    // The user gets TeX's own DVI file: complete, but not what a build with room gives.
    outcome.outputs_partial = true;
    rename_if_complete(job, ".dvi", dvi_complete, outcome);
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

void rename_outputs(const build_job& job, build_outcome& outcome) {
    const build_context& build = job.build;
    if (build.base_name.size() >= temp_prefix_length) {
        rename_if_complete(job, ".pdf", pdf_complete, outcome);
        if (build.fnmap.empty()) {
            rename_if_complete(job, ".dvi", dvi_complete, outcome);
            rename_output(job.runner, build, ".log");
        } else {
            if (!is_pdf_format(job.settings)) restore_dvi(job, outcome);
            if (convert_log(job.runner, build) != 0) outcome.old_output_kept = true;
        }
        restore_aux_outputs(
            job.world(), build.base_name, build.user_base_name,
            [&build](std::string_view key, std::string& path) {
                return user_path_of(build, key, path);
            },
            job.settings.verbose);
    }
    outcome.outputs_renamed = true;
}

}  // namespace ruvo
