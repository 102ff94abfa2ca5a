// The SyncTeX file of a build under the user's names: its Input lines that name temporary
// copies name the user's files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ruvo/restore/temp_paths.h"
#include "ruvo/restore/text_edits.h"

namespace ruvo {

// The edits that make every "Input:TAG:PATH" line (at the start of a line) whose PATH names
// a temporary copy name the user's file; everything else stays as it is.
std::vector<text_edit> synctex_input_edits(std::string_view content,
                                           const temp_name_lookup& lookup);

// Converts a SyncTeX file held in `in` (gzip-compressed when `compressed`) into `out`.
// Returns the number of lines changed (0: `out` equals `in`), or -1 with `error` set when a
// compressed file is damaged or incomplete.
long restore_synctex_names(std::string_view in, bool compressed, const temp_name_lookup& lookup,
                           std::string& out, std::string& error);

// The same from the stream `in` to the stream `out`, line by line, in memory that does not
// grow with the file.
long restore_synctex_names(std::FILE* in, bool compressed, const temp_name_lookup& lookup,
                           std::FILE* out, std::string& error);

}  // namespace ruvo
