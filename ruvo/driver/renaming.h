// The renaming step at the end of Stage 2: the outputs that TeX wrote under the temporary
// base name get the user's names, the DVI file and the log get the user's file names back.
#pragma once

namespace ruvo {

struct build_job;

// Renames the .pdf, writes the user's .dvi through patch_dvi_file (renaming the temporary one
// when that fails), converts the log, and sets build.outputs_renamed: from then on the
// outputs are named after build.user_base_name. Sorts build.fnmap by key first. Ends the
// process when the user's log cannot be created or a rename fails.
void rename_outputs(const build_job& job);

}  // namespace ruvo
