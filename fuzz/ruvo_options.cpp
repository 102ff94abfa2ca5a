// The option texts of ruvo: each line of the input as a command-line argument (parse_option),
// and the whole input as the top of a main document ("%&" lines, read_document_options).
// Neither path reaches a fatal condition. A document may not turn on TeX's shell escape, so
// the TeX options it leaves must not hold one, as TeX would receive its command line.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ruvo/driver/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);

    {
        ruvo::driver_settings settings;
        ruvo::build_context build;
        for (const std::string& line : fuzz::split(text, '\n')) {
            if (!ruvo::parse_option(settings, line.c_str()))
                ruvo::append_tex_option(build, line.c_str());
        }
    }

    ruvo::driver_settings settings;
    ruvo::build_context build;
    std::string document(text);
    std::FILE* f = fmemopen(document.data(), document.size() ? document.size() : 1, "r");
    if (!f) return 0;
    ruvo::read_document_options(settings, build, f);
    std::fclose(f);
    std::string command = build.tex_options + " \"ruvotemp_doc.tex\"";
    if (ruvo::enables_shell_escape(command.c_str()))
        fuzz::fail("the document's %& lines turned on the shell escape");
    return 0;
}
