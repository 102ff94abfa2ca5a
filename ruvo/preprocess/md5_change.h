// The table of digests behind comp_md5 (declared in preprocess.h).
#pragma once

#include <cstddef>

#include "ruvo/platform/md5.h"

namespace ruvo {

inline constexpr std::size_t md5_record_count = 16;
inline constexpr std::size_t md5_ext_size = 4;
inline constexpr std::size_t md5_block_size = 4096;

struct md5_record {
    char ext[md5_ext_size];  // as the caller gave it, at most 4 characters, NUL-padded
    unsigned char digest[md5_digest_size];
};

// Filled in the order the extensions are first seen; lives for the whole run.
extern md5_record md5sums[md5_record_count];
extern std::size_t md5sums_in_use;

// The digest of a file's content; the zero digest when the file is missing, cannot be
// read to its end, or is empty.
void digest_file(const char* path, unsigned char digest[md5_digest_size]);

}  // namespace ruvo
