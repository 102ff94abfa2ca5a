// Stage 1: the preprocessing runs that make the temporary copies of the main document and
// of every file it pulls in.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ruvo/machinery/file_names.h"

namespace ruvo {

struct build_context;
class command_runner;

// --- preprocessing runs -------------------------------------------------------------

// The options that Stage 1 reads (the echo of its progress lines is the runner's).
struct preprocess_options {
    int max_depth = 8;  // deepest nesting of included files
    bool force_pre = false;
    bool run_cctspace = true;
    bool force_tilde = false;
    // The copies are the scanner's output as it stands (UTF-8 sources of XeTeX and LuaTeX,
    // which the CCT tools would garble).
    bool plain_copies = false;
};

// Stage 1. At level 0 path is the main document (build.input_path); registers it and every
// file reached through the list files in build.fnmap (depth first, down to max_depth),
// preprocesses what is out of date into its temporary copy through build.scratch_name and
// the CCT tools, writes the .xref lines to xref unless it is nullptr, and sets
// build.main_temp_name, build.base_name and build.user_base_name. Reads build.ctx_document.
// Its failures end the process.
void preprocess_inputs(const preprocess_options& options, build_context& build,
                       const command_runner& runner, const char* path, std::FILE* xref = nullptr);

}  // namespace ruvo
