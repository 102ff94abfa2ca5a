// The SyncTeX and recorder conversion of the renaming step. First byte: what the rest is.
//   0: a .synctex.gz file, converted as it is;
//   1: SyncTeX text, compressed here (level and sync-flush spacing from the next two bytes)
//      with blocks of every kind, then converted;
//   2: a recorder file.
// A converted gzip file must decompress to the text converted as plain SyncTeX.
#include <string>

#include "fuzz/fuzz_input.h"
#include "ruvo/restore/gzip_test_util.h"
#include "ruvo/restore/recorder_names.h"
#include "ruvo/restore/synctex_names.h"

namespace {

bool lookup(std::string_view key, std::string& path) {
    if (key == "thesis.tex")
        path = "thesis.tex";
    else if (key == "intro.tex")
        path = "chapters/intro.tex";
    else if (key == "a b.tex")
        path = "/abs/a b.tex";
    else
        return false;
    return true;
}

void check_gzip(std::string_view gz) {
    std::string out, error, content, back, plain;
    long n = ruvo::restore_synctex_names(gz, true, lookup, out, error);
    if (n < 0) return;
    if (!ruvo::gzip_test::gunzip(gz, content)) fuzz::fail("a damaged gzip file was accepted");
    if (!ruvo::gzip_test::gunzip(out, back)) fuzz::fail("the converted gzip file is damaged");
    ruvo::restore_synctex_names(content, false, lookup, plain, error);
    if (back != plain) fuzz::fail("the converted gzip file holds other text");
    if (n == 0 && out != gz) fuzz::fail("a file without changes was not copied");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::string_view text = fuzz::as_text(data + 3, size - 3);
    switch (data[0] % 3) {
        case 0:
            check_gzip(text);
            break;
        case 1:
            check_gzip(ruvo::gzip_test::gzip(text, data[1] % 10, data[2] * 16u, data[1] & 16));
            break;
        default: {
            std::string out;
            ruvo::restore_recorder_names(text, lookup, out);
            if (text.find("ruvotemp_") == std::string_view::npos && out != text)
                fuzz::fail("a recorder file without temporary names was changed");
        }
    }
    return 0;
}
