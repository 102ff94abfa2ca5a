// Editing the content of a gzip file at the cost of one decompression.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ruvo/restore/text_edits.h"

namespace ruvo {

// Given the whole uncompressed content, the edits to make (in order, inside it).
using edit_finder = std::function<std::vector<text_edit>(std::string_view content)>;

// Decompresses the gzip file `in` (every member; the checksums and sizes must match), hands
// the content to find_edits and sets `out` to a gzip file of the edited content. Deflate
// blocks that lie 32 KiB or more after every edit are copied bit for bit, so only the
// neighbourhood of each edit is compressed again; a file of more than one member is
// compressed again whole. Returns the number of edits (0: `out` is a copy of `in`), or -1
// with `error` set when `in` is no complete, valid gzip file.
long edit_gzip(std::string_view in, const edit_finder& find_edits, std::string& out,
               std::string& error);

}  // namespace ruvo
