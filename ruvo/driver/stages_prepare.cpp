// What comes before the TeX runs: the settings' last adjustment, the .xref file and Stage 1.
#include <cstdio>

#include "ruvo/driver/stages.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

void adjust_dvi_driver(driver_settings& s) {
    if (s.tex_format == format_pdflatex || s.tex_format == format_pdftex) {
        s.dvi_driver = 0;
    } else if (s.dvi_driver != 0) {
        s.run_patchdvi = 1;
    }
}

std::string xref_name_of(std::string_view path) {
    std::string name(path.substr(0, file_ext_pos(path)));
    name += ".xref";
    return name;
}

void open_xref_file() {
    if (!settings.make_xref) return;
    std::string name = xref_name_of(input_path);
    xref_file = std::fopen(name.c_str(), "w+");
    if (!xref_file) return;
    // Fully buffered; the stream owns the buffer, so it lives exactly as long as the file.
    std::setvbuf(xref_file, nullptr, _IOFBF, xref_stream_buffer);
    xref_path = name;
}

void print_stage_banner(int stage) {
    if (settings.verbose) std::fprintf(stderr, "%s Ruvo: Stage %d\n", stage_rule, stage);
}

void run_stage_one() {
    print_stage_banner(1);
    open_xref_file();
    preprocess_inputs(input_path.c_str());
}

}  // namespace ruvo
