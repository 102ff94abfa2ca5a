// What the LaTeX loop reads in the .aux file that TeX wrote: the .aux files of included
// chapters (\@input{...}) and the makeindex style that the glossaries package names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

class build_world;

// A chain of \@input deeper than this is not followed (TeX's own limit is far below).
inline constexpr int aux_nesting_limit = 16;

struct aux_facts {
    std::vector<std::string> included;  // .aux files pulled in, in order, each once
    std::string glossary_style;         // \@istfilename{...}; empty when none or unusable
    bool letter_order = false;          // \@glsorder{letter}
};

// The facts of one .aux text (no file is followed).
void read_aux_text(std::string_view text, aux_facts& facts);

// The facts of the .aux file `path`, following \@input recursively (a file named twice
// is read once). A missing file gives no facts.
aux_facts read_aux_file(build_world& world, const std::string& path);

}  // namespace ruvo
