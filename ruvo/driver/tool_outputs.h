// The names in the folder that each tool of the build may write with the options it may be
// given. A link at such a name, shipped with the document, would lead the tool's write
// elsewhere: it is removed before the tool runs (the file it points to stays as it is).
#pragma once

#include <string>
#include <vector>

namespace ruvo {

class build_world;
struct index_pass;

// bibtex and biber: the bibliography and the transcript.
std::vector<std::string> bibtex_outputs(const std::string& base);
// The index program: the output, the transcript it is told to write, and the one it names
// after its input when it is told none.
std::vector<std::string> index_outputs(const std::string& base, const index_pass& pass);
// gbk2uni rewrites the bookmarks in place; patchdvi writes its result under our name.
std::vector<std::string> gbk2uni_outputs(const std::string& base);
std::vector<std::string> patchdvi_outputs();
// dvips and dvipdfmx, beside the user's DVI file.
std::vector<std::string> dvips_outputs(const std::string& base);
std::vector<std::string> dvipdfmx_outputs(const std::string& base);

// Deletes the symbolic links among names; how many were deleted.
int remove_links_at(build_world& world, const std::vector<std::string>& names);

}  // namespace ruvo
