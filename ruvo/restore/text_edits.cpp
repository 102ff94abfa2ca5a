// Applying replacements of byte ranges.
#include "ruvo/restore/text_edits.h"

namespace ruvo {

bool edits_in_order(const std::vector<text_edit>& edits, std::size_t size) {
    std::size_t pos = 0;
    for (const text_edit& e : edits) {
        // pos is the end of the previous edit, so touching ranges pass: [2, 4) may be followed by
        // [4, 6), but not by [3, 5).
        if (e.begin < pos || e.end < e.begin || e.end > size) return false;
        pos = e.end;
    }
    return true;
}

std::string apply_edits(std::string_view text, const std::vector<text_edit>& edits) {
    std::string out;
    std::size_t grow = 0;
    for (const text_edit& e : edits) grow += e.text.size();
    // An upper bound, since the bytes being replaced are not subtracted.
    out.reserve(text.size() + grow);
    std::size_t pos = 0;
    for (const text_edit& e : edits) {
        // Needs e.begin >= pos; with edits out of order the unsigned difference would wrap.
        out.append(text.substr(pos, e.begin - pos));
        out += e.text;
        pos = e.end;
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace ruvo
