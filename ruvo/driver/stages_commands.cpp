// The command lines of the build. An unset string setting is an empty std::string, so it is
// written as an empty text.
#include "ruvo/driver/stages.h"

#include <string_view>

namespace ruvo {

namespace {

// The style file of the nomencl package.
constexpr const char* nomenclature_style = "nomencl.ist";

}  // namespace

// The index is not checked here, so tex_format must be a valid position in format_names. The
// result serves both as the program to start and as the name in warnings.
const char* format_name(const driver_settings& settings) {
    return format_names[settings.tex_format];
}

// The prefix catches names such as pdflatex; the UTF-8 engines' names lack it and need the second
// test.
bool is_pdf_format(const driver_settings& settings) {
    return std::string_view(format_name(settings)).starts_with("pdf") || is_utf8_format(settings);
}

bool is_utf8_format(const driver_settings& settings) {
    return settings.tex_format == format_xelatex || settings.tex_format == format_lualatex;
}

std::string tex_command(const driver_settings& settings, const build_context& build) {
    // A view, so the trimming below leaves the build's record as it was.
    std::string_view options = build.tex_options;
    // The code page's translation is for 8-bit engines; XeTeX would warn that it ignores it.
    if (is_utf8_format(settings) && options.starts_with(initial_tex_options)) {
        // Only a leading copy of the initial options goes; whatever follows it is kept, so the
        // initial text plus " -x" becomes "-x".
        options.remove_prefix(std::string_view(initial_tex_options).size());
        if (options.starts_with(' ')) options.remove_prefix(1);
        if (options.empty())
            return format_command("%s \"%s\"", format_name(settings), build.main_temp_name.c_str());
    }
    // The view is copied because %s needs a terminated string; the temporary lives until the call
    // returns.
    return format_command("%s %s \"%s\"", format_name(settings), std::string(options).c_str(),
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

// The result goes to the scratch file, which run_index_pass() then moves over the input.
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
            // Options given by the user win even when the .aux names a style.
            if (settings.glossary_opts_given || style.style_file.empty())
                return settings.glossary_opts;
            // With style a.ist, base b and letter order, the "glo" pass gets: -s "a.ist" -t
            // "b.glg" -l. A glossary row therefore needs a log_ext.
            return format_command("-s \"%s\" -t \"%s.%s\"%s", style.style_file.c_str(), base,
                                  pass.log_ext, style.letter_order ? " -l" : "");
        case pass_options::nomenclature:
            return format_command("-s %s -t \"%s.%s\"", nomenclature_style, base, pass.log_ext);
    }
    return std::string();
}

std::string index_pass_transcript(const driver_settings& settings, const build_context& build,
                                  const index_pass& pass, const glossary_style& style) {
    // This must mirror the cases in which index_pass_options() writes -t; otherwise the returned
    // name is not the file written. The index pass is never named, so its null log_ext is not
    // used.
    bool named = pass.options == pass_options::nomenclature ||
                 (pass.options == pass_options::glossary && !settings.glossary_opts_given &&
                  !style.style_file.empty());
    return build.base_name + "." + (named ? pass.log_ext : "ilg");
}

// run_index_pass() compares this text with the stamp of the last sort, so any change in it, even a
// blank, sorts the input again. Empty options leave two blanks in a row.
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

// The base carries no extension; dvips adds ".dvi" itself.
std::string dvips_command(const driver_settings& settings, const std::string& base) {
    return format_command("dvips -D %d %s \"%s\"", settings.dpi, settings.dvips_opts.c_str(),
                          base.c_str());
}

// run_stage_three() asks for this only once CCT's format is ruled out.
std::string dvipdfmx_command(const driver_settings& settings, const std::string& base) {
    return format_command("dvipdfmx -r %d %s \"%s\"", settings.dpi, settings.dvipdfmx_opts.c_str(),
                          base.c_str());
}

}  // namespace ruvo
