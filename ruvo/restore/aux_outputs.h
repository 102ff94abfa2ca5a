// The SyncTeX and recorder files of a build under the user's names.
#pragma once

#include <string>

#include "ruvo/restore/temp_paths.h"

namespace ruvo {

class build_world;

enum class aux_kind { synctex_gz, synctex, recorder };

// Moves the file `temp` that TeX wrote to `user`, with the names of temporary copies in it
// restored; the files are reached through world. `user` is replaced only by a complete new
// file, on the disk before it takes the name. Returns 0 when done or when
// `temp` does not exist; 1, with a warning, when `temp` cannot be read or `user` not written
// completely: `temp` then stays as it was.
int restore_aux_output(build_world& world, const std::string& temp, const std::string& user,
                       aux_kind kind, const temp_name_lookup& lookup, bool verbose);

// The SyncTeX file (.synctex.gz or .synctex) and the recorder file (.fls) of the base name
// `temp_base` ("ruvotemp_thesis"), those that exist, go to `user_base` ("thesis").
void restore_aux_outputs(build_world& world, const std::string& temp_base,
                         const std::string& user_base, const temp_name_lookup& lookup,
                         bool verbose);

}  // namespace ruvo
