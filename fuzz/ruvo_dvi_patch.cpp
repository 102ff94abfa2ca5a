// patch_dvi_file on any file: the input is written to a scratch DVI file and copied with the
// names of a small map restored. A copy of a complete file (no "unexpected EOF": a cut file
// is copied as far as it goes and padded, by design) is a DVI file the copy accepts again, and
// copying it once more changes nothing: its specials already name the users' files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "ruvo/dvi/dvi.h"
#include "ruvo/machinery/world.h"
#include "ruvo/preprocess/preprocess.h"

namespace {

std::vector<ruvo::fnmap_entry> map;

// patch_dvi_file with its messages caught in a file; true when it met the end of the input
// before the postamble's end.
int patch_catching(const char* in, const char* out, bool& cut_short) {
    std::fflush(stderr);
    int saved = dup(2);
    int caught = open("messages.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(caught, 2);
    close(caught);
    int result = ruvo::patch_dvi_file(ruvo::system_world(), in, out, map.data(), map.size());
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    cut_short = fuzz::read_file("messages.txt").find("unexpected EOF") != std::string::npos;
    return result;
}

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
    bool cut_short = false;
    int result = patch_catching("in.dvi", "out.dvi", cut_short);
    if (result != ruvo::patch_ok || cut_short) return 0;
    if (ruvo::patch_dvi_file(ruvo::system_world(), "out.dvi", "again.dvi", map.data(),
                             map.size()) != ruvo::patch_ok)
        fuzz::fail("the copy of a DVI file is refused as input");
    if (fuzz::read_file("out.dvi") != fuzz::read_file("again.dvi"))
        fuzz::fail("copying a copied DVI file changed it");
    return 0;
}
