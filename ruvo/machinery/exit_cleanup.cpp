/*
 * Keeps one process-wide record of what must be undone and works it off in an exit hook. The hook
 * is registered on the first call of exit_record, so nothing is cleaned up unless some code has
 * asked for the record.
 */
#include "ruvo/machinery/exit_cleanup.h"

#include "ruvo/platform/runtime.h"

#include <utility>

namespace ruvo {

exit_cleanup& exit_record() {
    // Never destroyed: the hook may run after the destructors of other statics.
    static exit_cleanup& record = *new exit_cleanup;
    static const bool hooked = add_exit_hook(cleanup_at_exit) == 0;
    (void)hooked;
    return record;
}

void record_start_dir() {
    exit_cleanup& r = exit_record();
    std::string dir;
    if (get_current_dir(dir) != 0) return;
    if (!dir.empty() && dir.back() == '\\') dir += '.';
    r.start_dir = dir;
}

void cleanup_at_exit() {
    exit_cleanup& r = exit_record();
    if (r.last_words) {
        std::function<void()> words = std::move(r.last_words);
        // Emptied before the call, so that a second run of the clean-up cannot repeat the words.
        r.last_words = nullptr;
        words();
    }
    if (!r.unfinished_copy.empty()) delete_file(r.unfinished_copy.c_str());
    if (!r.unfinished_list.empty()) delete_file(r.unfinished_list.c_str());
    for (const std::string& name : r.unfinished_replacements) delete_file(name.c_str());
    if (!r.scratch_name.empty()) delete_file(r.scratch_name.c_str());
    change_dir(r.start_dir.c_str());
}

}  // namespace ruvo
