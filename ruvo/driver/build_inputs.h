// What a finished build read and what it left for the user: the files of its up-to-date
// record. TeX's own reads come from its recorder (.fls), asked for under the copy's name;
// Stage 1 adds the sources, the passes their inputs (.bib, .bst, .ist).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/up_to_date.h"

namespace ruvo {

// The user's outputs a record keeps, after the user's base name.
inline constexpr const char* recorded_output_exts[] = {".dvi", ".pdf",        ".ps",     ".log",
                                                       ".fls", ".synctex.gz", ".synctex"};

// Whether TeX's options ask for the recorder (-recorder or --recorder).
bool recorder_asked(std::string_view tex_options);

// The files on the INPUT lines of a recorder text, "./" dropped, each once, in order.
std::vector<std::string> recorder_inputs(std::string_view text);

// The .bib and .bst files that the .aux text names for bibtex.
std::vector<std::string> bibtex_inputs(std::string_view aux_text);

// The style file after "-s" in the options of a sorting pass, or empty.
std::string style_of_pass_options(std::string_view options);

// The options of a build as the record compares them: the settings that shape the outputs,
// TeX's options and the main document.
std::string build_options_key(const driver_settings& settings, const build_context& build);

// The name of the record of the document of build.input_path.
std::string build_record_path(const build_context& build);

// Before the renaming step: the recorder text of the last TeX run into text. A recorder file
// that ruvo asked for itself is deleted, so it never takes the user's name.
void take_recorder_file(build_world& world, const build_context& build, std::string& text);

// Whether a finished build may stand as up to date: TeX ran, no rerun advised, nothing left
// for the user to act on, every output the one a build with room writes.
struct build_outcome;
bool finished_clean(const build_outcome& outcome);

// Every file the finished build read and every output it left, examined now; a file that
// last (the record before, when given) has with the same size and time stamp keeps its
// digest unread. started is when the build began (file_clock_now, 0 unknown): a file of the
// user's written since then is recorded without digest, as the build may have read an
// earlier content.
build_record record_of_build(build_world& world, const driver_settings& settings,
                             const build_context& build, const std::string& recorder_text,
                             const std::string& options, const build_record* last = nullptr,
                             std::int64_t started = 0);

}  // namespace ruvo
