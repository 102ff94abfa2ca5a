// Source specials ("src:LINE[:COL][ ]FILE") that name a temporary copy get the user's name.
#pragma once

#include <cstddef>
#include <string_view>

#include "ruvo/dvi/work_buffer.h"

namespace ruvo {

struct fnmap_entry;

// Where the file name of a source special begins. False when the text is no "src:" special
// or nothing follows its line number; `separated` tells whether white space stood between
// the line number and the name.
bool src_name_part(const unsigned char* text, std::size_t n, std::size_t& name_pos,
                   bool& separated);

// The specials of one file against map. A document names the same few files again and
// again, so the entry found for the last name is kept and a repeated name is not searched.
class src_rewriter {
  public:
    src_rewriter(const fnmap_entry* map, std::size_t count) : map_(map), count_(count) {}
    // Rewrites the special text held in buf (n bytes, NUL after them) when it is a "src:"
    // special whose file is a temporary copy found in the map; the buffer grows as needed.
    // Sets n to the new length. False only when memory for a longer text cannot be had.
    bool rewrite(work_buffer& buf, std::size_t& n);

  private:
    const fnmap_entry* find(std::string_view key);

    static constexpr std::size_t key_kept = 256;  // longer names are searched every time
    const fnmap_entry* map_;
    std::size_t count_;
    char last_key_[key_kept];
    std::size_t last_size_ = key_kept + 1;  // nothing kept yet
    const fnmap_entry* last_ = nullptr;
};

}  // namespace ruvo
