#include "ruvo/dvi/src_special.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

// The C runtime's space test in the "C" locale, independent of the current locale.
bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}
unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool is_separator(unsigned char c) {
    return c == '/' || c == '\\' || c == ':';
}

bool has_temp_prefix(const unsigned char* p, std::size_t n) {
    if (n < temp_prefix_length) return false;
    // ruvo writes the prefix in lower case; other spellings come from elsewhere.
    if (std::memcmp(p, temp_prefix.data(), temp_prefix_length) == 0) return true;
    for (std::size_t i = 0; i < temp_prefix_length; ++i)
        if (ascii_lower(p[i]) != static_cast<unsigned char>(temp_prefix[i])) return false;
    return true;
}

}  // namespace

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

bool rewrite_src_special(work_buffer& buf, std::size_t& n, const fnmap_entry* map,
                         std::size_t count) {
    return src_rewriter(map, count).rewrite(buf, n);
}

const fnmap_entry* src_rewriter::find(std::string_view key) {
    if (key.size() == last_size_ && std::memcmp(key.data(), last_key_, key.size()) == 0)
        return last_;
    last_ = find_fnmap_entry(map_, count_, key);
    last_size_ = key.size() <= key_kept ? key.size() : key_kept + 1;
    if (key.size() <= key_kept) std::memcpy(last_key_, key.data(), key.size());
    return last_;
}

bool src_rewriter::rewrite(work_buffer& buf, std::size_t& n) {
    std::size_t name_pos;
    bool separated;
    if (!src_name_part(buf.data(), n, name_pos, separated)) return true;
    std::size_t base = n;
    while (base > name_pos && !is_separator(buf.data()[base - 1])) --base;
    if (!has_temp_prefix(buf.data() + base, n - base)) return true;
    std::size_t key_pos = base + temp_prefix_length;
    std::string_view key(reinterpret_cast<const char*>(buf.data()) + key_pos, n - key_pos);
    const fnmap_entry* e = find(key);
    if (!e) return true;

    std::size_t space = !separated && !e->path.empty() && is_digit(e->path[0]) ? 1 : 0;
    std::size_t m = name_pos + space + e->path.size();
    if (m > 0xFFFFFFFFu) return true;  // no length field could hold it
    if (m >= buf.size() && !buf.grow(m + 1)) return false;
    if (space) buf.data()[name_pos] = ' ';
    std::memcpy(buf.data() + name_pos + space, e->path.data(), e->path.size());
    buf.data()[m] = 0;
    n = m;
    return true;
}

}  // namespace ruvo
