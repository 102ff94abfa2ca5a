// What one build knows of its document: the entry fills the first part, Stage 1 the rest.
// From then on the record is only read; what the later stages find out goes into their
// outcome (stages.h). Nothing of it is global.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ruvo/machinery/file_names.h"

namespace ruvo {

inline constexpr const char* initial_tex_options = "--translate-file=cp8bit.tcx";

struct build_context {
    build_context() = default;
    build_context(const build_context&) = delete;
    build_context& operator=(const build_context&) = delete;

    // Start-up.
    std::string program_path = "ruvo";              // argument zero, for messages
    std::string tex_options = initial_tex_options;  // handed to TeX
    std::string input_path;                         // the main document as opened
    bool ctx_document = false;                      // input_path ends in ".ctx" (any case)
    // ruvo asked TeX for its recorder itself (the user did not): the recorder file is then
    // the up-to-date record's, never the user's.
    bool own_recorder = false;

    // Before Stage 1.
    std::string scratch_name;  // the build's one scratch file

    // Stage 1: the file name map (in registration order while it is filled, then sorted by
    // key), the nesting level while it is filled, and the names of the main document's copy.
    std::vector<fnmap_entry> fnmap;
    int fnmap_level = 0;
    // Each temporary name registered so far: the file it stands for (normalised) and whether
    // its list has been followed. A file is preprocessed and followed once per build.
    struct registration {
        std::string file;
        bool followed = false;
    };
    std::unordered_map<std::string, registration> registered;
    std::string main_temp_name;  // ruvotemp_thesis.tex: the copy TeX runs on
    std::string base_name;       // ruvotemp_thesis: what TeX names its files after
    std::string user_base_name;  // thesis: the same without the prefix
};

}  // namespace ruvo
