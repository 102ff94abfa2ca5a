// Paths that TeX wrote for the temporary copies, turned into paths of the user's files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ruvo {

// The user's path of a temporary copy, given the copy's name less "ruvotemp_"
// (thesis.tex -> chapters/thesis.tex); false when the name is no copy's.
using temp_name_lookup = std::function<bool(std::string_view key, std::string& user_path)>;

// A path as TeX wrote it for a temporary copy ("/home/u/doc/./ruvotemp_intro.tex",
// "./ruvotemp_intro.tex") becomes the path TeX would have written for the user's file: the
// same folder text followed by the user's path ("/home/u/doc/./chapters/intro.tex"); a user's
// path that is absolute stands alone. False, and `restored` untouched, when the path's last
// name is not "ruvotemp_" followed by a name the lookup knows.
bool restore_written_path(std::string_view written, const temp_name_lookup& lookup,
                          std::string& restored);

}  // namespace ruvo
