// The command lines of the build. An unset string setting is an empty std::string, so it is
// written as an empty text.
#include "ruvo/driver/stages.h"

#include <string_view>

namespace ruvo {

namespace {

// The style file of the nomencl package.
constexpr const char* nomenclature_style = "nomencl.ist";

}  // namespace

const char* format_name(const driver_settings& settings) {
    return format_names[settings.tex_format];
}

bool is_pdf_format(const driver_settings& settings) {
    return std::string_view(format_name(settings)).starts_with("pdf");
}

std::string tex_command(const driver_settings& settings, const build_context& build) {
    return format_command("%s %s \"%s\"", format_name(settings), build.tex_options.c_str(),
                          build.main_temp_name.c_str());
}

std::string bibtex_command(const driver_settings& settings, const build_context& build) {
    return format_command("bibtex %s \"%s\"", settings.bibtex_opts.c_str(),
                          build.base_name.c_str());
}

std::string gbk2uni_command(const driver_settings& settings, const build_context& build) {
    return format_command("gbk2uni %s \"%s.out\"", settings.gbk2uni_opts.c_str(),
                          build.base_name.c_str());
}

std::string uncct_command(const build_context& build, const index_pass& pass) {
    return format_command("uncct \"%s.%s\" \"%s\"", build.base_name.c_str(), pass.input_ext,
                          build.scratch_name.c_str());
}

std::string index_pass_options(const driver_settings& settings, const build_context& build,
                               const index_pass& pass, const glossary_style& style) {
    const char* base = build.base_name.c_str();
    switch (pass.options) {
        case pass_options::index:
            return settings.makeindex_opts;
        case pass_options::glossary:
            if (settings.glossary_opts_given || style.style_file.empty())
                return settings.glossary_opts;
            return format_command("-s \"%s\" -t \"%s.%s\"%s", style.style_file.c_str(), base,
                                  pass.log_ext, style.letter_order ? " -l" : "");
        case pass_options::nomenclature:
            return format_command("-s %s -t \"%s.%s\"", nomenclature_style, base, pass.log_ext);
    }
    return std::string();
}

std::string index_command(const driver_settings& settings, const build_context& build,
                          const index_pass& pass, const glossary_style& style) {
    return format_command("%s -o \"%s.%s\" %s \"%s.%s\"", settings.makeindex_prog.c_str(),
                          build.base_name.c_str(), pass.output_ext,
                          index_pass_options(settings, build, pass, style).c_str(),
                          build.base_name.c_str(), pass.input_ext);
}

std::string patchdvi_command(const driver_settings& settings, const build_context& build) {
    return format_command("patchdvi %s -q -y -r%d \"%s.dvi\" %s", settings.patchdvi_opts.c_str(),
                          settings.dpi, build.base_name.c_str(), patchdvi_output);
}

std::string dvips_command(const driver_settings& settings, const std::string& base) {
    return format_command("dvips -D %d %s \"%s\"", settings.dpi, settings.dvips_opts.c_str(),
                          base.c_str());
}

std::string dvipdfmx_command(const driver_settings& settings, const std::string& base) {
    return format_command("dvipdfmx -r %d %s \"%s\"", settings.dpi, settings.dvipdfmx_opts.c_str(),
                          base.c_str());
}

}  // namespace ruvo
