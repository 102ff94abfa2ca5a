// Korvane's argument walk with the program's own operations on the scratch embedded
// registry. The input is split at NUL bytes into the arguments. Two operations are held in:
// the MiKTeX probe would start a command interpreter for each input and finds nothing here,
// and the broadcast would append a line to a file in the home for each input. Registration
// files are read only from the scratch folder (a.reg, u.reg), never from a named device such
// as /dev/zero, which no import could finish.
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/korvane_scratch.h"
#include "korvane/frontend/dispatcher.h"

namespace {

korvane::operations fuzz_operations() {
    korvane::operations ops = korvane::default_operations();
    korvane::operations real = ops;
    ops.detect_miktex = [](std::string&, std::string&) { return korvane::miktex_kind::none; };
    ops.broadcast_environment_change = [] {};
    ops.apply_reg_file = [real](const char* file, korvane::reg_file_mode mode) {
        if (std::string_view(file).find('/') != std::string_view::npos) return 1;
        return real.apply_reg_file(file, mode);
    };
    return ops;
}

const char* const ansi_reg =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fuzz]\r\n\"Path\"=\"C:\\\\a;C:\\\\b\"\r\n"
    "\"n\"=dword:0000002a\r\n[HKEY_CURRENT_USER\\Software\\Fuzz\\Old]--uninstall\r\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::write_file("a.reg", ansi_reg);
    std::string wide = "\xff\xfe";
    for (const char* p =
             "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\W]\r\n"
             "\"v\"=hex(2):41,00,00,00\r\n";
         *p; ++p) {
        wide += *p;
        wide += '\0';
    }
    fuzz::write_file("u.reg", wide);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const korvane::operations ops = fuzz_operations();
    fuzz::reset_registry();
    std::vector<std::string> args;
    if (size > 0) args = fuzz::split(fuzz::as_text(data, size), '\0');
    int status = korvane::run_korvane(args, ops);
    if (status != korvane::status_done && status != korvane::status_syntax_error &&
        status != korvane::status_operation_failed)
        fuzz::fail("run_korvane gave a status other than 0, 1 and 2");
    return 0;
}
