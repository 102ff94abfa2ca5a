// patch_dvi_file on any file: the input is written to a scratch DVI file and copied with the
// names of a small map restored. A copy that succeeds is a DVI file the copy accepts again,
// and copying it once more changes nothing: its specials already name the users' files.
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "ruvo/dvi/dvi.h"
#include "ruvo/preprocess/preprocess.h"

namespace {

std::vector<ruvo::fnmap_entry> map;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    map = {
        {"thesis.tex", "thesis.tex"},
        {"chapters/chap1.tex", "chap1.tex"},
        {"a very long directory name/with blanks/and more/chap2.tex", "chap2.tex"},
        {"x", "x.tex"},
    };
    ruvo::sort_fnmap(map);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_file("in.dvi", fuzz::as_text(data, size));
    std::remove("out.dvi");
    int result = ruvo::patch_dvi_file("in.dvi", "out.dvi", map.data(), map.size());
    if (result != ruvo::patch_ok) return 0;
    if (ruvo::patch_dvi_file("out.dvi", "again.dvi", map.data(), map.size()) != ruvo::patch_ok)
        fuzz::fail("the copy of a DVI file is refused as input");
    if (fuzz::read_file("out.dvi") != fuzz::read_file("again.dvi"))
        fuzz::fail("copying a copied DVI file changed it");
    return 0;
}
