// Change test of the auxiliary files: the MD5 digest of each, remembered by extension.
#include "ruvo/preprocess/md5_change.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ruvo/driver/driver.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

// Tells whether an auxiliary file's content differs from the last time its extension was asked
// about. comp_md5 digests the file, finds or adds the extension's record, compares, then stores
// the new digest there for the next call. The records in use fill the front of the table and are
// searched in order.
md5_record md5sums[md5_record_count];
std::size_t md5sums_in_use = 0;

namespace {

// Larger than a block, so that the 4096-byte reads cost few system calls.
constexpr std::size_t md5_stream_buffer = 65536;

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ext(const char* field, const char* ext) {
    for (std::size_t i = 0; i < md5_ext_size; ++i) {
        if (fold(field[i]) != fold(ext[i])) return false;
        if (ext[i] == '\0') return true;
    }
    // Reached when all four characters match: longer extensions sharing them use one record, and a
    // full field has no NUL.
    return true;
}

md5_record* find_or_add(const char* ext) {
    for (std::size_t i = 0; i < md5sums_in_use; ++i)
        if (same_ext(md5sums[i].ext, ext)) return &md5sums[i];
    if (md5sums_in_use == md5_record_count) {
        std::fprintf(stderr, "comp_md5: too many file extensions (increase md5sums[]).\n");
        std::exit(1);
    }
    md5_record& record = md5sums[md5sums_in_use++];
    // The zero digest equals that of a missing or empty file, so a first call reports a change
    // only if there is content.
    std::memset(&record, 0, sizeof record);
    for (std::size_t i = 0; i < md5_ext_size && ext[i] != '\0'; ++i) record.ext[i] = ext[i];
    return &record;
}

}  // namespace

void digest_file(const char* path, unsigned char digest[md5_digest_size]) {
    std::memset(digest, 0, md5_digest_size);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return;
    // Not cleared: the stream fills it, and a build takes many digests of small files.
    std::unique_ptr<char[]> buffer(new char[md5_stream_buffer]);
    // Must come before the first read, and the buffer must outlive the fclose below.
    std::setvbuf(f, buffer.get(), _IOFBF, md5_stream_buffer);
    md5_hasher hasher;
    char block[md5_block_size];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) hasher.update(block, got);
    bool complete = !std::ferror(f) && hasher.finish(digest);
    std::fclose(f);
    file_status status;
    // Hashing no bytes gives a nonzero MD5 digest, so size 0 is reset here to look like a missing
    // file.
    if (!complete || stat_file(path, status) != 0 || status.size == 0)
        std::memset(digest, 0, md5_digest_size);
}

int comp_md5(const char* ext) {
    std::string path = base_name + "." + ext;
    unsigned char digest[md5_digest_size];
    digest_file(path.c_str(), digest);
    md5_record* record = find_or_add(ext);
    // Compared before the record is overwritten, so one edit is reported by one call; a file that
    // vanishes also counts as a change.
    int changed = std::memcmp(record->digest, digest, md5_digest_size) != 0 ? 1 : 0;
    std::memcpy(record->digest, digest, md5_digest_size);
    return changed;
}

}  // namespace ruvo
