// What the LaTeX loop reads in the .aux file that TeX wrote: the .aux files of included
// chapters (\@input{...}) and the makeindex style that the glossaries package names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

class build_world;

// A chain of \@input deeper than this is not followed (TeX's own limit is far below).
inline constexpr int aux_nesting_limit = 16;
// A larger .aux file is not read: a book's is a few megabytes, and the file may be anything a
// document names.
inline constexpr std::int64_t aux_size_limit = 64 << 20;

struct aux_facts {
    std::vector<std::string> included;  // .aux files pulled in, in order, each once
    std::string glossary_style;         // \@istfilename{...}; empty when none or unusable
    bool letter_order = false;          // \@glsorder{letter}
};

// The facts of one .aux text (no file is followed).
void read_aux_text(std::string_view text, aux_facts& facts);

// The facts of the .aux file `path`, following \@input recursively (a file named twice
// is read once) to regular files inside the folder only, never through a link, each of at
// most aux_size_limit bytes; a name refused or a file too large is warned about and gives no
// facts, as does a missing file.
aux_facts read_aux_file(build_world& world, const std::string& path);

}  // namespace ruvo
