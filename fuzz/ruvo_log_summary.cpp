// The reading of TeX's log and .aux file at the end of a build. Input: a log
// (summarize_log, write_log_summary), and the same bytes as an .aux text (read_aux_text).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "ruvo/driver/aux_file.h"
#include "ruvo/driver/log_summary.h"
#include "ruvo/driver/undefined_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);
    ruvo::log_summary summary = ruvo::summarize_log(text);
    for (const ruvo::tex_error& e : summary.errors) {
        if (e.line < 0) fuzz::fail("an error line below 0");
        if (e.message.find('\n') != std::string::npos) fuzz::fail("a message of two lines");
    }
    char* out = nullptr;
    std::size_t out_size = 0;
    std::FILE* stream = open_memstream(&out, &out_size);
    if (stream) {
        ruvo::write_log_summary(stream, summary, "doc.tex", false);
        std::fclose(stream);
    }
    // Ten errors and their count, ten undefined references and ten citations named with a
    // count each, the numbers and the hint: never more lines than that.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < out_size; ++i) lines += out[i] == '\n';
    const std::size_t most =
        1 + ruvo::reported_error_limit + 1 + 2 * (ruvo::named_undefined_limit + 1) + 1 + 1;
    if (lines > most) fuzz::fail("more lines than the summary holds");
    if (summary.empty() != (out_size == 0))
        fuzz::fail("an empty summary printed, or a full one not");
    std::free(out);

    ruvo::aux_facts facts;
    ruvo::read_aux_text(text, facts);
    const std::string& style = facts.glossary_style;
    if (!style.empty() && (style[0] == '-' || style.find('"') != std::string::npos))
        fuzz::fail("a style that could end its argument or pass for an option");
    return 0;
}
