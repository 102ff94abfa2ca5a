// Reading, converting and safely replacing the SyncTeX and recorder files of a build.
#include "ruvo/restore/aux_outputs.h"

#include <cstdint>
#include <cstdio>

#include "ruvo/machinery/replacement.h"
#include "ruvo/machinery/world.h"
#include "ruvo/restore/recorder_names.h"
#include "ruvo/restore/synctex_names.h"

namespace ruvo {
namespace {

// TeX's own file under the user's name, once it is on the disk.
bool move_synced(build_world& world, const std::string& temp, const std::string& user) {
    return world.sync_file(temp) == 0 && world.replace_file(temp, user) == 0;
}

// A compressed SyncTeX file up to this size is edited whole, its deflate blocks away from the
// edits copied bit for bit (fast); a larger one streams through and is compressed again, in
// memory that does not grow with it.
constexpr std::int64_t gzip_edit_limit = 4 << 20;

// The edited content of a small compressed file, converted in memory: the lines changed, or
// -1 with error set.
long convert_in_memory(build_world& world, const std::string& temp, const temp_name_lookup& lookup,
                       std::string& out, std::string& error) {
    std::string in;
    if (!read_whole_file(world, temp, in)) return -1;
    return restore_synctex_names(in, true, lookup, out, error);
}

void warn_not_written(const std::string& temp, const std::string& user) {
    std::fprintf(stderr, "Warning: cannot write %s completely, the data is kept in %s.\n",
                 user.c_str(), temp.c_str());
}

}  // namespace

int restore_aux_output(build_world& world, const std::string& temp, const std::string& user,
                       aux_kind kind, const temp_name_lookup& lookup, bool verbose) {
    file_status status;
    if (world.stat_file(temp, status) != 0 || status.is_directory) return 0;
    if (verbose)
        std::fprintf(stderr, "+++ Converting \"%s\" --> \"%s\"\n", temp.c_str(), user.c_str());
    std::string error = "read error";
    long changed = -1;
    std::string edited;
    bool whole = kind == aux_kind::synctex_gz && status.size <= gzip_edit_limit;
    if (whole) changed = convert_in_memory(world, temp, lookup, edited, error);
    // Otherwise the file streams through: memory does not grow with its size.
    file_replacement replacement(world, user);
    std::FILE* in = whole ? nullptr : world.open_file(temp, "rb");
    std::FILE* out = in || changed > 0 ? replacement.open("wb") : nullptr;
    if ((in || changed > 0) && !out) {
        if (in) std::fclose(in);
        warn_not_written(temp, user);
        return 1;
    }
    if (changed > 0 && std::fwrite(edited.data(), 1, edited.size(), out) != edited.size()) {
        error = "write error";
        changed = -1;
    }
    if (in) {
        changed = kind == aux_kind::recorder
                      ? restore_recorder_names(in, lookup, out, error)
                      : restore_synctex_names(in, kind == aux_kind::synctex_gz, lookup, out, error);
        std::fclose(in);
    }
    if (changed < 0 && error != "write error") {
        std::fprintf(stderr, "Warning: cannot read %s completely (%s), it keeps its name.\n",
                     temp.c_str(), error.c_str());
        return 1;
    }
    bool ok = false;
    if (changed == 0) {
        // Nothing to change: the file itself takes the user's name.
        replacement.discard();
        ok = move_synced(world, temp, user);
    } else if (changed > 0) {
        world.copy_file_mode(temp, replacement.temp_name());
        ok = replacement.commit() == 0;
        if (ok) world.delete_file(temp);
    }
    if (!ok) {
        warn_not_written(temp, user);
        return 1;
    }
    return 0;
}

void restore_aux_outputs(build_world& world, const std::string& temp_base,
                         const std::string& user_base, const temp_name_lookup& lookup,
                         bool verbose) {
    static const struct {
        const char* ext;
        aux_kind kind;
    } files[] = {{".synctex.gz", aux_kind::synctex_gz},
                 {".synctex", aux_kind::synctex},
                 {".fls", aux_kind::recorder}};
    for (const auto& f : files)
        restore_aux_output(world, temp_base + f.ext, user_base + f.ext, f.kind, lookup, verbose);
}

}  // namespace ruvo
