// What the clean-up at exit must know. It is the one piece of state that outlives the records
// of a build: the exit hooks run on every way out of the process, the fatal ones included,
// and see nothing but this. Running where no build's world is in reach any more, the
// clean-up calls the runtime itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ruvo {

struct exit_cleanup {
    std::string scratch_name;     // the build's scratch file, once it is made
    std::string start_dir = ".";  // the folder to return to
    // A temporary copy that the tools are writing: should the process end before it is
    // complete, the part that is there would pass for an up-to-date copy at the next build.
    std::string unfinished_copy;
    // The scanner's fresh list of that copy, until it takes the list's name.
    std::string unfinished_list;
    // Files written to replace others (file_replacement) and not yet renamed into place.
    std::vector<std::string> unfinished_replacements;
    // What the build must still tell the user should it end before its report (TeX's
    // errors after a fatal tool); run first, once.
    std::function<void()> last_words;
};

// The record; its first use registers cleanup_at_exit with the runtime.
exit_cleanup& exit_record();

// Takes the current folder as start_dir (kept as it was when the folder cannot be read).
void record_start_dir();

// Deletes the unfinished copy, its list and the replacements and the scratch file (failures are
// ignored), then makes start_dir the current folder again.
void cleanup_at_exit();

}  // namespace ruvo
