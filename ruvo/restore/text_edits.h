// Replacements of byte ranges in a text, found first and applied in one pass.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

// Bytes [begin, end) of a text become `text`.
struct text_edit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
};

// True when every edit lies inside a text of `size` bytes and they come in order without
// overlapping.
bool edits_in_order(const std::vector<text_edit>& edits, std::size_t size);

// The text with the edits (in order, inside it) applied.
std::string apply_edits(std::string_view text, const std::vector<text_edit>& edits);

}  // namespace ruvo
