// Change test of the auxiliary files: the MD5 digest of each, remembered by extension.
#include "ruvo/machinery/md5_change.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ruvo/machinery/fatal.h"
#include "ruvo/machinery/file_names.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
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
    return true;
}

}  // namespace

md5_record* md5_table::find_or_add(const char* ext) {
    for (std::size_t i = 0; i < in_use; ++i)
        if (same_ext(records[i].ext, ext)) return &records[i];
    if (in_use == md5_record_count) return nullptr;
    md5_record& record = records[in_use++];
    std::memset(&record, 0, sizeof record);
    for (std::size_t i = 0; i < md5_ext_size && ext[i] != '\0'; ++i) record.ext[i] = ext[i];
    return &record;
}

void digest_file(build_world& world, const std::string& path,
                 unsigned char digest[md5_digest_size]) {
    std::memset(digest, 0, md5_digest_size);
    std::FILE* f = world.open_file(path, "rb");
    if (!f) return;
    // Not cleared: the stream fills it, and a build takes many digests of small files.
    std::unique_ptr<char[]> buffer(new char[md5_stream_buffer]);
    std::setvbuf(f, buffer.get(), _IOFBF, md5_stream_buffer);
    md5_hasher hasher;
    char block[md5_block_size];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) hasher.update(block, got);
    bool complete = !std::ferror(f) && hasher.finish(digest);
    std::fclose(f);
    file_status status;
    if (!complete || world.stat_file(path, status) != 0 || status.size == 0)
        std::memset(digest, 0, md5_digest_size);
}

int file_digests::changed(build_world& world, const std::string& path) {
    std::array<unsigned char, md5_digest_size> digest;
    digest_file(world, path, digest.data());
    auto& known = by_name[path];  // a new name starts from the zero digest
    int result = known != digest ? 1 : 0;
    known = digest;
    return result;
}

int comp_md5(build_world& world, md5_table& digests, const std::string& base_name,
             const char* ext) {
    unsigned char digest[md5_digest_size];
    digest_file(world, base_name + "." + ext, digest);
    md5_record* record = digests.find_or_add(ext);
    if (!record) fatal(1, "comp_md5: too many file extensions (increase md5sums[]).\n");
    int changed = std::memcmp(record->digest, digest, md5_digest_size) != 0 ? 1 : 0;
    std::memcpy(record->digest, digest, md5_digest_size);
    return changed;
}

}  // namespace ruvo
