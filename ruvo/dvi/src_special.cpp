/*
 * Finds the file name in a source special and, if it carries the temporary prefix and the map
 * knows the rest, puts the mapped path in its place in the work buffer. rewrite gets the name's
 * position from src_name_part, takes off directory and prefix, and asks find, which remembers its
 * last answer.
 */
#include "ruvo/dvi/src_special.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "ruvo/machinery/file_names.h"
#include "ruvo/machinery/text.h"

namespace ruvo {
namespace {

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool has_temp_prefix(std::string_view name) {
    if (name.size() < temp_prefix_length) return false;
    std::string_view head = name.substr(0, temp_prefix_length);
    // ruvo writes the prefix in lower case; other spellings come from elsewhere.
    return head == temp_prefix || same_name_ignoring_case(head, temp_prefix);
}

}  // namespace

// Both numbers are optional: "src:12:5 a.tex" gives name_pos 9 and separated true. Without a
// leading "src:" neither output is set.
bool src_name_part(const unsigned char* text, std::size_t n, std::size_t& name_pos,
                   bool& separated) {
    if (n < 4 || std::memcmp(text, "src:", 4) != 0) return false;
    std::size_t i = 4;
    while (i < n && is_space(text[i])) ++i;
    while (i < n && is_digit(text[i])) ++i;
    if (i < n && text[i] == ':') {
        ++i;
        while (i < n && is_digit(text[i])) ++i;
    }
    separated = false;
    if (i < n && is_space(text[i])) {
        separated = true;
        while (i < n && is_space(text[i])) ++i;
    }
    name_pos = i;
    return i < n;
}

const fnmap_entry* src_rewriter::find(std::string_view key) {
    if (key.size() == last_size_ && std::memcmp(key.data(), last_key_, key.size()) == 0)
        return last_;
    last_ = find_fnmap_entry(map_, count_, key);
    last_size_ = key.size() <= key_kept ? key.size() : key_kept + 1;
    // key points into the work buffer, which rewrite is about to overwrite, so its bytes are
    // copied.
    if (key.size() <= key_kept) std::memcpy(last_key_, key.data(), key.size());
    return last_;
}

bool src_rewriter::rewrite(work_buffer& buf, std::size_t& n) {
    std::size_t name_pos;
    bool separated;
    if (!src_name_part(buf.data(), n, name_pos, separated)) return true;
    std::string_view name(reinterpret_cast<const char*>(buf.data()) + name_pos, n - name_pos);
    std::string_view bare = name_without_dir(name);
    if (!has_temp_prefix(bare)) return true;
    std::string_view key = bare.substr(temp_prefix_length);
    const fnmap_entry* e = find(key);
    if (!e) return true;

    std::size_t space = !separated && !e->path.empty() && is_digit(e->path[0]) ? 1 : 0;
    std::size_t m = name_pos + space + e->path.size();
    if (m > 0xFFFFFFFFu) return true;  // no length field could hold it
    // Growing may move the text, so name, bare and key must not be used below; name_pos and the
    // map entry stay valid.
    if (m >= buf.size() && !buf.grow(m + 1)) return false;
    if (space) buf.data()[name_pos] = ' ';
    std::memcpy(buf.data() + name_pos + space, e->path.data(), e->path.size());
    buf.data()[m] = 0;
    n = m;
    return true;
}

}  // namespace ruvo
