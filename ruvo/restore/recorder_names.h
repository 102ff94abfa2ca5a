// The recorder file of a build (.fls) under the user's names.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "ruvo/restore/temp_paths.h"

namespace ruvo {

// Converts a recorder file held in `in` into `out`: every "INPUT PATH" and "OUTPUT PATH"
// line whose PATH names a temporary copy names the user's file. Returns the number of lines
// changed.
long restore_recorder_names(std::string_view in, const temp_name_lookup& lookup, std::string& out);

// The same from the stream `in` to the stream `out`, line by line; -1 with `error` set when
// one of them fails.
long restore_recorder_names(std::FILE* in, const temp_name_lookup& lookup, std::FILE* out,
                            std::string& error);

}  // namespace ruvo
