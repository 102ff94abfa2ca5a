// The change test of the auxiliary files: comp_md5 and the table of digests behind it.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>

#include "ruvo/platform/md5.h"

namespace ruvo {

class build_world;

inline constexpr std::size_t md5_record_count = 16;
inline constexpr std::size_t md5_ext_size = 4;
inline constexpr std::size_t md5_block_size = 4096;

struct md5_record {
    char ext[md5_ext_size];  // as the caller gave it, at most 4 characters, NUL-padded
    unsigned char digest[md5_digest_size];
};

// Filled in the order the extensions are first seen; lives as long as its build.
struct md5_table {
    md5_record records[md5_record_count] = {};
    std::size_t in_use = 0;

    // The record of ext (letter case ignored), added with the zero digest when it is new;
    // nullptr when ext is new and the table is full.
    md5_record* find_or_add(const char* ext);
};

// Digests of single files by name, for auxiliary files that are only known at run time
// (the .aux files of included chapters). Unlimited in number.
struct file_digests {
    std::map<std::string, std::array<unsigned char, md5_digest_size>> by_name;

    // Digests path (the zero digest when missing or empty), compares it with the one
    // remembered for path (zero when new) and remembers it; 1 when the two differ.
    int changed(build_world& world, const std::string& path);
};

// The digest of a file's content; the zero digest when the file is missing, cannot be
// read to its end, or is empty.
void digest_file(build_world& world, const std::string& path,
                 unsigned char digest[md5_digest_size]);

// Digests the file base_name + "." + ext and compares it with the digest remembered in
// digests for ext (letter case ignored) at the previous call. 0 unchanged, non-zero changed.
// A missing, unreadable or empty file has the zero digest. A 17th extension ends the process.
int comp_md5(build_world& world, md5_table& digests, const std::string& base_name, const char* ext);

}  // namespace ruvo
