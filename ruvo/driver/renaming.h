// The renaming step at the end of Stage 2: the outputs that TeX wrote under the temporary
// base name get the user's names, the DVI file and the log get the user's file names back.
#pragma once

namespace ruvo {

// Renames the .pdf, writes the user's .dvi through patch_dvi_file (renaming the temporary one
// when that fails), converts the log, and drops the "ruvotemp_" prefix from base_name and
// main_temp_name. Sorts fnmap by key first. Ends the process when the user's log cannot be
// created or a rename fails.
void rename_outputs();

}  // namespace ruvo
