// patchdvi_check on any file: the input is written to a scratch DVI file and checked, by the
// name with its extension and by the name without it (".dvi" appended); and the completeness
// test, which takes nothing for whole that does not begin as a DVI file does.
#include "fuzz/fuzz_input.h"
#include "ruvo/dvi/dvi.h"
#include "ruvo/machinery/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::write_file("in.dvi", fuzz::as_text(data, size));
    int with_extension = ruvo::patchdvi_check(ruvo::system_world(), "in.dvi");
    if (with_extension != 0 && with_extension != 1)
        fuzz::fail("patchdvi_check gave neither 0 nor 1");
    if (ruvo::patchdvi_check(ruvo::system_world(), "in") != with_extension)
        fuzz::fail("patchdvi_check differs between in and in.dvi");
    if (ruvo::dvi_file_complete(ruvo::system_world(), "in.dvi") &&
        (size < 2 || data[0] != 247 || data[1] != 2))
        fuzz::fail("dvi_file_complete took a file without the preamble's pre and id");
    return 0;
}
