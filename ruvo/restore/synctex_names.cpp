// Input lines of a SyncTeX file: the paths of temporary copies become the user's paths.
#include "ruvo/restore/synctex_names.h"

#include <cstring>

#include "ruvo/restore/gzip_edit.h"
#include "ruvo/restore/line_stream.h"

namespace ruvo {
namespace {

constexpr std::string_view input_record = "Input:";

// The path of an Input line [begin, end): after the tag and its colon.
void add_input_edit(std::string_view content, std::size_t begin, std::size_t end,
                    const temp_name_lookup& lookup, std::vector<text_edit>& edits) {
    // The search starts behind "Input:" and stops at the colon that closes the tag. In
    // "Input:5:./ruvotemp_intro.tex" that is offset 7, so the path begins at 8; later colons, such
    // as a drive's, stay in the path.
    std::size_t colon = content.find(':', begin + input_record.size());
    // find runs on past the line's end, so a colon at or beyond end belongs to a later line and
    // this one has no tag.
    if (colon == std::string_view::npos || colon >= end) return;
    std::size_t path = colon + 1;
    // Leaves the carriage return outside the edit; the first test keeps an empty path from
    // stepping back onto the colon.
    if (end > path && content[end - 1] == '\r') --end;
    std::string restored;
    if (restore_written_path(content.substr(path, end - path), lookup, restored))
        edits.push_back({path, end, std::move(restored)});
}

}  // namespace

// Offsets count from the start of content. Lines are visited front to back with at most one edit
// each, so the edits come out in the order apply_edits needs.
std::vector<text_edit> synctex_input_edits(std::string_view content,
                                           const temp_name_lookup& lookup) {
    std::vector<text_edit> edits;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const void* nl = std::memchr(content.data() + pos, '\n', content.size() - pos);
        std::size_t end =
            nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - content.data())
               : content.size();
        // The test of the first letter spares lines of other records the longer compare; pos is
        // below the size here, so the index is valid.
        if (content[pos] == 'I' && content.compare(pos, input_record.size(), input_record) == 0)
            add_input_edit(content, pos, end, lookup, edits);
        pos = end + 1;
    }
    return edits;
}

long restore_synctex_names(std::string_view in, bool compressed, const temp_name_lookup& lookup,
                           std::string& out, std::string& error) {
    auto find = [&lookup](std::string_view content) {
        return synctex_input_edits(content, lookup);
    };
    // Only this branch can fail and set error; the plain one returns the number of edits, which
    // may be 0.
    if (compressed) return edit_gzip(in, find, out, error);
    std::vector<text_edit> edits = find(in);
    out = apply_edits(in, edits);
    return static_cast<long>(edits.size());
}

long restore_synctex_names(std::FILE* in, bool compressed, const temp_name_lookup& lookup,
                           std::FILE* out, std::string& error) {
    // An Input record lies within one line, so each line can be searched alone, with offsets
    // counted from its own start. Without an edit, edited is left as it was and false is returned.
    auto edit = [&lookup](std::string_view line, std::string& edited) {
        std::vector<text_edit> edits = synctex_input_edits(line, lookup);
        if (edits.empty()) return false;
        edited = apply_edits(line, edits);
        return true;
    };
    return edit_lines(in, out, compressed, edit, error);
}

}  // namespace ruvo
