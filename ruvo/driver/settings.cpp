// The option table and the format names.
#include "ruvo/driver/driver.h"

namespace ruvo {

const char* const format_names[format_count] = {
    "true", "tex", "amstex", "pdftex", "latex", "amslatex", "pdflatex", "xelatex", "lualatex"};

namespace {

// Serves two kinds of row. With takes_value true, as for "dpi", the fixed value is 0; with false,
// the row carries the number itself, so several options can share one member, as "tex" with 1 and
// "pdftex" with 3 share tex_format.
constexpr option_row integer_row(const char* name, const char* help, int driver_settings::*s,
                                 bool takes_value, int value) {
    // Filled by position, so the order must follow the fields of option_row. Of the three member
    // pointers at the end just the one that fits the kind is set.
    return {name, help, option_kind::integer, takes_value, value, s, nullptr, nullptr};
}

// The value is 0 for an option that turns something off, such as "quiet" for verbose, and 1 for
// one that turns something on.
constexpr option_row flag_row(const char* name, const char* help, bool driver_settings::*s,
                              int value) {
    return {name, help, option_kind::flag, false, value, nullptr, s, nullptr};
}

// A string option takes a value in every case; the 0 merely fills the place of the fixed number.
constexpr option_row string_row(const char* name, const char* help,
                                std::string driver_settings::*s) {
    return {name, help, option_kind::string, true, 0, nullptr, nullptr, s};
}

using s = driver_settings;

}  // namespace

const option_row option_table[option_count] = {
    integer_row("dpi", "resolution (DPI)", &s::dpi, true, 0),
    integer_row("max-depth", "maxi. depth of nested \\input's", &s::max_depth, true, 0),
    integer_row("latex-runs", "maxi. number of times to run latex", &s::latex_runs, true, 0),
    flag_row("quiet", "run quietly", &s::verbose, 0),
    flag_row("no-cctspace", "don't run `cctspace'", &s::run_cctspace, 0),
    flag_row("no-patchdvi", "don't run `patchdvi'", &s::run_patchdvi, 0),
    flag_row("force-patchdvi", "force running patchdvi", &s::force_patchdvi, 1),
    flag_row("force-tilde", "force cctspace to insert '~' instead of ' '", &s::force_tilde, 1),
    integer_row("tex", "process the document with `tex'", &s::tex_format, false, format_tex),
    integer_row("amstex", "process the document with `amstex'", &s::tex_format, false,
                format_amstex),
    integer_row("pdftex", "process the document with `pdftex'", &s::tex_format, false,
                format_pdftex),
    integer_row("latex", "process the document with `latex' (default)", &s::tex_format, false,
                format_latex),
    integer_row("amslatex", "process the document with `amslatex'", &s::tex_format, false,
                format_amslatex),
    integer_row("pdflatex", "process the document with `pdflatex'", &s::tex_format, false,
                format_pdflatex),
    integer_row("xelatex", "process the document with `xelatex'", &s::tex_format, false,
                format_xelatex),
    integer_row("lualatex", "process the document with `lualatex'", &s::tex_format, false,
                format_lualatex),
    integer_row("dvips", "run `dvips' after TeXing the document", &s::dvi_driver, false,
                dvi_driver_dvips),
    integer_row("dvipdfmx", "run `dvipdfmx' after TeXing the document", &s::dvi_driver, false,
                dvi_driver_dvipdfmx),
    flag_row("bibtex", "run `bibtex' to generate .bbl file", &s::run_bibtex, 1),
    flag_row("force-pre", "force (re)preprocessing of all input files", &s::force_pre, 1),
    string_row("gbk2uni_opts", "options to pass to `gbk2uni'", &s::gbk2uni_opts),
    string_row("bibtex_opts", "options to pass to `bibtex'", &s::bibtex_opts),
    string_row("makeindex_prog", "makeindex program", &s::makeindex_prog),
    string_row("makeindex_opts", "makeindex options", &s::makeindex_opts),
    string_row("glossary_opts", "options for glossaries", &s::glossary_opts),
    string_row("dvips_opts", "options to pass to `dvips'", &s::dvips_opts),
    string_row("dvipdfmx_opts", "options to pass to `dvipdfmx'", &s::dvipdfmx_opts),
    string_row("patchdvi_opts", "options to pass to `patchdvi'", &s::patchdvi_opts),
    flag_row("xref", "generate .xref file", &s::make_xref, 1),
    flag_row("clean", "remove `ruvotemp_*' (ignoring other arguments)", &s::clean_mode, 1),
    flag_row("help", "display this help message", &s::show_help, 1),
    flag_row("watch", "rebuild whenever an input file changes, until Ctrl-C", &s::watch, 1),
};

}  // namespace ruvo
