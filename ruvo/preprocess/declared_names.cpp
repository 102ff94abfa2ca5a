// The prologue that gives a local class or package its user's name in LaTeX.
#include "ruvo/preprocess/declared_names.h"

#include "ruvo/machinery/file_names.h"

namespace ruvo {
namespace {

std::string_view stem_of(std::string_view name) {
    name = name_without_dir(name);
    return name.substr(0, file_ext_pos(name));
}

// Names that would change what the prologue does: only plain file names are aliased.
bool plain_name(std::string_view name) {
    return !name.empty() && name.find_first_of("{}\\%#^~$& \t") == std::string_view::npos;
}

}  // namespace

std::string declared_name_prologue(std::string_view source_path, std::string_view copy_name) {
    std::string_view ext = file_ext(copy_name);
    bool cls = same_name_ignoring_case(ext, ".cls");
    if (!cls && !same_name_ignoring_case(ext, ".sty")) return {};
    std::string user(stem_of(source_path));
    std::string copy(stem_of(copy_name));
    if (user == copy || !plain_name(user) || !plain_name(copy)) return {};
    std::string suffix = cls ? ".cls" : ".sty";
    auto alias = [&](const char* what) {
        return std::string("\\global\\expandafter\\let\\csname ") + what + user + suffix +
               "\\expandafter\\endcsname\\csname " + what + copy + suffix + "\\endcsname";
    };
    // Only where LaTeX (with e-TeX) loads this very copy as a package or class; the names
    // are compared as strings, whatever the category codes of '_' and '@' are here.
    return "\\expandafter\\ifx\\csname detokenize\\endcsname\\relax\\else\\begingroup"
           "\\edef\\x{\\detokenize{" +
           copy +
           "}}\\edef\\y{\\csname @currname\\endcsname}"
           "\\edef\\y{\\detokenize\\expandafter{\\y}}\\expandafter\\endgroup\\ifx\\x\\y"
           "\\csname AtEndOf" +
           std::string(cls ? "Class" : "Package") + "\\endcsname{" + alias("ver@") + alias("opt@") +
           "}\\fi\\fi";
}

}  // namespace ruvo
