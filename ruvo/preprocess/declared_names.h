// A local class or package is read by TeX under its copy's name (ruvotemp_mine.sty); LaTeX
// must still know it under the user's name, so that \@ifpackageloaded{mine},
// \@ifpackagelater{mine}{...} and \@ifclassloaded{...} answer as without the copies.
#pragma once

#include <string>
#include <string_view>

namespace ruvo {

// The text put in front of the first line of the copy of a .sty or .cls file (on the same
// line, so that line numbers stay): once LaTeX has loaded the copy as a package or class,
// the user's name stands for it too (its version and options). Empty for other files, and
// when the copy has the user's name.
std::string declared_name_prologue(std::string_view source_path, std::string_view copy_name);

}  // namespace ruvo
