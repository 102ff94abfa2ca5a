// Registration files on the scratch embedded registry. The first byte of the input chooses
// the encoding of the rest: 0 the bytes as they are (8-bit, or UTF-16 when they begin with a
// byte-order mark), 1 each byte widened to a UTF-16LE unit behind a byte-order mark, 2 the
// bytes behind a UTF-16LE byte-order mark as they are. The file is imported, then what it
// marks with "--uninstall" is removed.
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/korvane_scratch.h"
#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"

namespace {

std::string encoded(std::string_view text, unsigned choice) {
    std::string file;
    switch (choice) {
        case 1:
            file = "\xff\xfe";
            for (char c : text) {
                file += c;
                file += '\0';
            }
            return file;
        case 2:
            return "\xff\xfe" + std::string(text);
        default:
            return std::string(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    korvane::set_locale("chinese-simplified");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::reset_registry();
    fuzz::write_file("in.reg", encoded(fuzz::as_text(data + 1, size - 1), data[0] % 3));
    // 1 is the answer for a file that cannot be applied whole (a line too long, a UTF-16
    // line that cannot be decoded, a text the store refuses); nothing else may come back.
    for (korvane::reg_file_mode mode :
         {korvane::reg_file_mode::import, korvane::reg_file_mode::remove}) {
        korvane::registry_transaction transaction;  // as the operation word runs it
        const int result = korvane::apply_reg_file("in.reg", mode);
        if (result != 0 && result != 1) fuzz::fail("apply_reg_file gave neither 0 nor 1");
    }
    return 0;
}
