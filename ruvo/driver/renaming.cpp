// The renaming step that ends Stage 2.
#include "ruvo/driver/renaming.h"

#include <cstdio>
#include <string>

#include "ruvo/driver/aux_outputs.h"
#include "ruvo/driver/convert_log.h"
#include "ruvo/driver/driver.h"
#include "ruvo/dvi/dvi.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

bool pdf_format() {
    int f = settings.tex_format;
    if (f < 0 || f >= format_count) return false;
    return std::string_view(format_names[f]).substr(0, 3) == "pdf";
}

// The user's DVI file, written with the names restored, or the temporary one renamed.
void restore_dvi() {
    std::string in = base_name + ".dvi";
    std::string out = in.substr(temp_prefix_length);
    if (settings.verbose)
        std::fprintf(stderr, "+++ Converting \"%s\" --> \"%s\"\n", in.c_str(), out.c_str());
    if (patch_dvi_file(in.c_str(), out.c_str(), fnmap.data(), fnmap.size()) != 0)
        rename_output(".dvi");
    else
        delete_file(in.c_str());
}

// A temporary copy's user path from fnmap (sorted by then); an output renamed here keeps its
// name less the prefix.
bool user_path_of(std::string_view key, std::string& path) {
    if (const fnmap_entry* e = find_fnmap_entry(fnmap, key)) {
        path = e->path;
        return true;
    }
    std::string_view user = std::string_view(base_name).substr(temp_prefix_length);
    for (std::string_view ext : {".dvi", ".pdf", ".log"}) {
        if (key.size() == user.size() + ext.size() && key.substr(0, user.size()) == user &&
            key.substr(user.size()) == ext) {
            path = key;
            return true;
        }
    }
    return false;
}

void drop_prefix(std::string& name) {
    name.erase(0, name.size() < temp_prefix_length ? name.size() : temp_prefix_length);
}

}  // namespace

void rename_outputs() {
    if (base_name.size() >= temp_prefix_length) {
        rename_output(".pdf");
        if (fnmap.empty()) {
            rename_output(".dvi");
            rename_output(".log");
        } else {
            sort_fnmap();
            if (!pdf_format()) restore_dvi();
            convert_log();
        }
        restore_aux_outputs(base_name, base_name.substr(temp_prefix_length), user_path_of,
                            settings.verbose != 0);
    }
    drop_prefix(base_name);
    drop_prefix(main_temp_name);
}

}  // namespace ruvo
