// The command lines of the build, each built in line_buffer. An unset string setting is an
// empty std::string, so it is written as an empty text.
#include "ruvo/driver/stages.h"

namespace ruvo {

const index_pass index_passes[index_pass_count] = {
    {"idx", "ind", &driver_settings::makeindex_opts},
    {"glo", "gls", &driver_settings::glossary_opts},
};

const char* format_name() {
    return format_names[settings.tex_format];
}

void build_tex_command() {
    build_line("%s %s \"%s\"", format_name(), tex_options.c_str(), main_temp_name.c_str());
}

void build_bibtex_command() {
    build_line("bibtex %s \"%s\"", settings.bibtex_opts.c_str(), base_name.c_str());
}

void build_gbk2uni_command() {
    build_line("gbk2uni %s \"%s.out\"", settings.gbk2uni_opts.c_str(), base_name.c_str());
}

void build_uncct_command(const index_pass& pass) {
    build_line("uncct \"%s.%s\" \"%s\"", base_name.c_str(), pass.input_ext, scratch_name.c_str());
}

void build_index_command(const index_pass& pass) {
    build_line("%s -o \"%s.%s\" %s \"%s.%s\"", settings.makeindex_prog.c_str(), base_name.c_str(),
               pass.output_ext, (settings.*pass.options).c_str(), base_name.c_str(),
               pass.input_ext);
}

void build_patchdvi_command() {
    build_line("patchdvi %s -q -y -r%d \"%s.dvi\" %s", settings.patchdvi_opts.c_str(), settings.dpi,
               base_name.c_str(), patchdvi_output);
}

void build_dvips_command() {
    build_line("dvips -D %d %s \"%s\"", settings.dpi, settings.dvips_opts.c_str(),
               base_name.c_str());
}

void build_dvipdfmx_command() {
    build_line("dvipdfmx -r %d %s \"%s\"", settings.dpi, settings.dvipdfmx_opts.c_str(),
               base_name.c_str());
}

}  // namespace ruvo
