// The renaming step at the end of Stage 2: the outputs that TeX wrote under the temporary
// base name get the user's names, the DVI file and the log get the user's file names back.
#pragma once

namespace ruvo {

struct build_job;
struct build_outcome;

// Renames the .pdf, writes the user's .dvi through patch_dvi_file (renaming the temporary one
// when that fails), converts the log with the names of build.fnmap (sorted by key), and sets
// outcome.outputs_renamed: from then on the outputs are named after build.user_base_name.
// An output that is not complete keeps its temporary name and sets outcome.old_output_kept.
// Ends the process when the user's log cannot be created or a rename fails.
void rename_outputs(const build_job& job, build_outcome& outcome);

}  // namespace ruvo
