// Reading, converting and safely replacing the SyncTeX and recorder files of a build.
#include "ruvo/driver/aux_outputs.h"

#include <cstdio>

#include "ruvo/driver/recorder_names.h"
#include "ruvo/driver/synctex_names.h"
#include "ruvo/dvi/stdio_file.h"
#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

// False when the file cannot be opened or a read fails; text may then hold only a part.
bool read_whole(const std::string& name, std::string& text) {
    stdio_file f(std::fopen(name.c_str(), "rb"));
    if (!f) return false;
    text.clear();
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
    // A count of 0 from fread ends the loop both at the end of the file and on an error; only this
    // tells them apart.
    return !std::ferror(f.get());
}

// Writes `text` under a new name beside `temp` (a "ruvotemp_" name, so that a leftover is
// cleaned away) with the access rights of `temp`, and moves it over `user` in one step.
bool write_replacing(const std::string& temp, const std::string& user, const std::string& text) {
    std::string scratch;
    if (make_scratch_name((temp + ".XXXXXX").c_str(), scratch) != 0) return false;
    bool ok = false;
    {
        stdio_file f(std::fopen(scratch.c_str(), "wb"));
        if (f) {
            ok = std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
            // Buffered data may be written out only on closing, so a full disk can show itself
            // first here.
            if (f.close() != 0) ok = false;
        }
    }
    if (ok) copy_file_mode(temp.c_str(), scratch.c_str());
    if (ok && replace_file(scratch.c_str(), user.c_str()) == 0) return true;
    // Reached after a failure to open, write, close or replace; temp is left alone and still holds
    // the data.
    delete_file(scratch.c_str());
    return false;
}

}  // namespace

// Returns 0 when the output is in place or there was none to restore, and 1 after a warning, with
// the data still under temp.
int restore_aux_output(const std::string& temp, const std::string& user, aux_kind kind,
                       const temp_name_lookup& lookup, bool verbose) {
    file_status status;
    if (stat_file(temp.c_str(), status) != 0 || status.is_directory) return 0;
    if (verbose)
        std::fprintf(stderr, "+++ Converting \"%s\" --> \"%s\"\n", temp.c_str(), user.c_str());
    std::string in, out, error = "read error";
    // Negative means unreadable, 0 that no name needed changing, and more that out holds a changed
    // text. Starting at -1 makes a failed read_whole take the unreadable path.
    long changed = -1;
    if (read_whole(temp, in)) {
        changed = kind == aux_kind::recorder
                      ? restore_recorder_names(in, lookup, out)
                      : restore_synctex_names(in, kind == aux_kind::synctex_gz, lookup, out, error);
    }
    if (changed < 0) {
        std::fprintf(stderr, "Warning: cannot read %s completely (%s), it keeps its name.\n",
                     temp.c_str(), error.c_str());
        return 1;
    }
    // With nothing changed, temp itself is moved and no copy is written.
    bool ok = changed == 0 ? replace_file(temp.c_str(), user.c_str()) == 0
                           : write_replacing(temp, user, out);
    // Only a rewritten output leaves temp behind, and it may go only once the new file is in
    // place.
    if (ok && changed > 0) delete_file(temp.c_str());
    if (!ok) {
        std::fprintf(stderr, "Warning: cannot write %s completely, the data is kept in %s.\n",
                     user.c_str(), temp.c_str());
        return 1;
    }
    return 0;
}

void restore_aux_outputs(const std::string& temp_base, const std::string& user_base,
                         const temp_name_lookup& lookup, bool verbose) {
    static const struct {
        const char* ext;
        aux_kind kind;
    } files[] = {{".synctex.gz", aux_kind::synctex_gz},
                 {".synctex", aux_kind::synctex},
                 {".fls", aux_kind::recorder}};
    // The results are not used: each failure has printed its warning, and one output that fails
    // does not keep the others from being restored.
    for (const auto& f : files)
        restore_aux_output(temp_base + f.ext, user_base + f.ext, f.kind, lookup, verbose);
}

}  // namespace ruvo
