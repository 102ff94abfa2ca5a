// Reading, converting and safely replacing the SyncTeX and recorder files of a build.
#include "ruvo/restore/aux_outputs.h"

#include <cstdio>

#include "ruvo/machinery/replacement.h"
#include "ruvo/machinery/world.h"
#include "ruvo/restore/recorder_names.h"
#include "ruvo/restore/synctex_names.h"

namespace ruvo {
namespace {

// Writes `text` as the new `user` file with the access rights of `temp`.
bool write_replacing(build_world& world, const std::string& temp, const std::string& user,
                     const std::string& text) {
    file_replacement replacement(world, user);
    std::FILE* f = replacement.open("wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return false;
    world.copy_file_mode(temp, replacement.temp_name());
    return replacement.commit() == 0;
}

// TeX's own file under the user's name, once it is on the disk.
bool move_synced(build_world& world, const std::string& temp, const std::string& user) {
    return world.sync_file(temp) == 0 && world.replace_file(temp, user) == 0;
}

}  // namespace

int restore_aux_output(build_world& world, const std::string& temp, const std::string& user,
                       aux_kind kind, const temp_name_lookup& lookup, bool verbose) {
    file_status status;
    if (world.stat_file(temp, status) != 0 || status.is_directory) return 0;
    if (verbose)
        std::fprintf(stderr, "+++ Converting \"%s\" --> \"%s\"\n", temp.c_str(), user.c_str());
    std::string in, out, error = "read error";
    long changed = -1;
    if (read_whole_file(world, temp, in)) {
        changed = kind == aux_kind::recorder
                      ? restore_recorder_names(in, lookup, out)
                      : restore_synctex_names(in, kind == aux_kind::synctex_gz, lookup, out, error);
    }
    if (changed < 0) {
        std::fprintf(stderr, "Warning: cannot read %s completely (%s), it keeps its name.\n",
                     temp.c_str(), error.c_str());
        return 1;
    }
    bool ok =
        changed == 0 ? move_synced(world, temp, user) : write_replacing(world, temp, user, out);
    if (ok && changed > 0) world.delete_file(temp);
    if (!ok) {
        std::fprintf(stderr, "Warning: cannot write %s completely, the data is kept in %s.\n",
                     user.c_str(), temp.c_str());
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
