// Lines of TeX's log that name a file by its bare name rather than as opened: the
// "Document Class:" and "Package:" lines of a local class or package (its copy's name less
// the extension), and "Output written on" and "Transcript written on" (TeX's outputs, which
// the renaming gives the user's names).
#pragma once

#include <cstddef>
#include <string>

namespace ruvo {

struct fnmap_entry;

// Drops the prefix of the copy's name in such a line when the name stands for a local .cls
// or .sty of the map (sorted by key) or for an output. Other lines stay as they are.
void restore_log_own_names(std::string& line, const fnmap_entry* map, std::size_t count);

}  // namespace ruvo
