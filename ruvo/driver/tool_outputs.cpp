/*
 * Joins a base name with the extensions each tool writes and returns the names without touching
 * the disk; patchdvi's name is fixed and needs no base. Such a list is what remove_links_at takes,
 * the one function here that changes the folder.
 */
#include "ruvo/driver/tool_outputs.h"

#include "ruvo/driver/stages.h"
#include "ruvo/machinery/world.h"

namespace ruvo {

std::vector<std::string> bibtex_outputs(const std::string& base) {
    return {base + ".bbl", base + ".blg"};
}

std::vector<std::string> index_outputs(const std::string& base, const index_pass& pass) {
    std::vector<std::string> names{base + "." + pass.output_ext, base + ".ilg"};
    if (pass.log_ext) names.push_back(base + "." + pass.log_ext);
    return names;
}

std::vector<std::string> gbk2uni_outputs(const std::string& base) {
    return {base + ".out"};
}

std::vector<std::string> patchdvi_outputs() {
    return {patchdvi_output};
}

std::vector<std::string> dvips_outputs(const std::string& base) {
    return {base + ".ps"};
}

std::vector<std::string> dvipdfmx_outputs(const std::string& base) {
    return {base + ".pdf"};
}

int remove_links_at(build_world& world, const std::vector<std::string>& names) {
    int removed = 0;
    // The link test comes first, so a regular file is left alone; a link that cannot be deleted is
    // not counted and the loop goes on.
    for (const std::string& name : names)
        if (world.is_symbolic_link(name) && world.delete_file(name) == 0) ++removed;
    return removed;
}

}  // namespace ruvo
