// INPUT and OUTPUT lines of a recorder file: paths of temporary copies become the user's.
#include "ruvo/restore/recorder_names.h"

#include <vector>

#include "ruvo/restore/line_stream.h"
#include "ruvo/restore/text_edits.h"

namespace ruvo {

long restore_recorder_names(std::string_view in, const temp_name_lookup& lookup, std::string& out) {
    std::vector<text_edit> edits;
    std::size_t pos = 0;
    while (pos < in.size()) {
        std::size_t end = in.find('\n', pos);
        if (end == std::string_view::npos) end = in.size();
        std::string_view line = in.substr(pos, end - pos);
        // The carriage return is kept out of the path, so the lookup sees the bare name, and the
        // edit ends before it, so a CRLF line ending survives.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The blank belongs to the word, so "INPUTruvotemp_intro.tex" does not match. A line can
        // begin with only one of the two words, so it gives at most one edit and the number of
        // edits is the number of lines changed.
        for (std::string_view word : {std::string_view("INPUT "), std::string_view("OUTPUT ")}) {
            if (line.substr(0, word.size()) != word) continue;
            std::string restored;
            if (restore_written_path(line.substr(word.size()), lookup, restored))
                edits.push_back({pos + word.size(), pos + line.size(), std::move(restored)});
        }
        // For a last line without a newline, end is in.size(), so pos passes the size and the loop
        // stops.
        pos = end + 1;
    }
    out = apply_edits(in, edits);
    return static_cast<long>(edits.size());
}

long restore_recorder_names(std::FILE* in, const temp_name_lookup& lookup, std::FILE* out,
                            std::string& error) {
    auto edit = [&lookup](std::string_view line, std::string& edited) {
        return restore_recorder_names(line, lookup, edited) > 0;
    };
    return edit_lines(in, out, false, edit, error);
}

}  // namespace ruvo
