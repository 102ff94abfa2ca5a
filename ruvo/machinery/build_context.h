// What one build knows, from start-up to the report. The entry fills the first part, the
// stages the rest; every stage gets the record as a parameter, nothing of it is global.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ruvo/machinery/replacement.h"
#include "ruvo/machinery/md5_change.h"
#include "ruvo/machinery/file_names.h"

namespace ruvo {

inline constexpr const char* initial_tex_options = "--translate-file=cp8bit.tcx";

struct build_context {
    build_context() = default;
    build_context(const build_context&) = delete;
    build_context& operator=(const build_context&) = delete;
    ~build_context() {
        if (xref_file && !xref_out) std::fclose(xref_file);
    }

    // Start-up.
    std::string program_path = "ruvo";  // argument zero, for messages
    std::string tex_options = initial_tex_options;  // handed to TeX
    std::string input_path;                         // the main document as opened
    bool ctx_document = false;                      // input_path ends in ".ctx" (any case)

    // Before Stage 1.
    std::string scratch_name;      // the build's one scratch file
    std::FILE* xref_file = nullptr;  // the .xref stream, when one is written
    std::string xref_path;           // its name
    std::unique_ptr<file_replacement> xref_out;  // what xref_file writes, when it replaces

    // Stage 1: the file name map in registration order (sorted by the renaming step), the
    // nesting level while it is filled, and the names of the main document's copy.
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

    // Stage 2: the digests of the change test (by extension, and of the chapters' .aux
    // files by name); the glossary style the .aux names; whether the outputs have the
    // user's names.
    md5_table digests;
    file_digests chapter_digests;
    std::string glossary_style;          // \@istfilename of the .aux, or empty
    bool glossary_letter_order = false;  // \@glsorder{letter}
    std::string glossary_options_run;    // what the last glossary pass ran with, if one ran
    bool outputs_renamed = false;
    // A user's output was left as it was because its new one is not complete: the status
    // of the build is then not 0.
    bool old_output_kept = false;

    // For the up-to-date record: ruvo asked TeX for its recorder (the user did not), the
    // recorder text of the last TeX run, and whether the build ended without a rerun advised
    // or anything left for the user to act on.
    bool own_recorder = false;
    std::string recorder_text;
    bool finished_clean = false;
    bool outputs_partial = false;  // an output is not the one a build with room writes

    // The base name of the outputs for Stage 3: the user's once the renaming step has run.
    const std::string& output_base() const {
        return outputs_renamed ? user_base_name : base_name;
    }
};

}  // namespace ruvo
