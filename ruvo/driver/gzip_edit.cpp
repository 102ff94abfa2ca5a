// The gzip edit: one decompression that notes where each deflate block begins, then the
// blocks near an edit compressed again and all others copied bit for bit.
#include "ruvo/driver/gzip_edit.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace ruvo {
namespace {

// Deflate refers back at most this far: a block that begins this far after an edit reads
// only bytes that the edit left alone, at unchanged distances.
constexpr std::size_t deflate_window = 32768;
constexpr unsigned char gzip_fextra = 4, gzip_fname = 8, gzip_fcomment = 16, gzip_fhcrc = 2;

using bytes_view = std::basic_string_view<unsigned char>;

// Where a deflate block begins: its bit in the member's deflate data and its byte in the
// content. `stored`: the block keeps its bytes aligned, so it cannot be copied shifted.
struct block_start {
    std::uint64_t bit = 0;
    std::size_t out = 0;
    bool stored = false;
};

struct member {
    std::size_t header_size = 0;  // bytes before the deflate data
    std::size_t deflate_begin = 0;
    std::vector<block_start> blocks;  // the last one marks the end of the last block
};

// The size of the gzip header at `p`, or 0 when there is none.
std::size_t gzip_header_size(bytes_view in, std::size_t p) {
    if (in.size() - p < 10 || in[p] != 0x1F || in[p + 1] != 0x8B || in[p + 2] != 8) return 0;
    unsigned char flags = in[p + 3];
    if (flags & 0xE0) return 0;
    std::size_t q = p + 10;
    if (flags & gzip_fextra) {
        if (in.size() - q < 2) return 0;
        q += 2 + (in[q] | (std::size_t{in[q + 1]} << 8));
    }
    for (unsigned char field : {gzip_fname, gzip_fcomment}) {
        if (!(flags & field)) continue;
        while (q < in.size() && in[q] != 0) ++q;
        ++q;
    }
    if (flags & gzip_fhcrc) q += 2;
    return q <= in.size() ? q - p : 0;
}

std::uint32_t le32(bytes_view in, std::size_t p) {
    return in[p] | (std::uint32_t{in[p + 1]} << 8) | (std::uint32_t{in[p + 2]} << 16) |
           (std::uint32_t{in[p + 3]} << 24);
}

// The block type bits of the block beginning at `bit`: 0 is a stored block.
unsigned block_type(bytes_view data, std::uint64_t bit) {
    std::size_t byte = static_cast<std::size_t>(bit / 8);
    unsigned v = data[byte] | (byte + 1 < data.size() ? unsigned{data[byte + 1]} << 8 : 0u);
    return (v >> (bit % 8 + 1)) & 3;
}

class inflater {
  public:
    inflater() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
    ~inflater() {
        if (ok_) inflateEnd(&z_);
    }
    inflater(const inflater&) = delete;
    inflater& operator=(const inflater&) = delete;

    // Inflates the raw deflate data at in[begin...] onto the end of `content`, noting the
    // block starts (the last entry: the exact end of the last block); sets `end` to the byte
    // after the deflate data. False on bad or incomplete data.
    bool run(bytes_view in, std::size_t begin, std::string& content, member& m,
             std::size_t& end) {
        if (!ok_ || inflateReset(&z_) != Z_OK) return false;
        std::size_t filled = content.size();
        m.blocks.assign(1, {0, filled, false});
        bool ended = false;
        std::size_t pos = begin;
        z_.avail_in = 0;
        for (;;) {
            if (z_.avail_in == 0 && pos < in.size()) {
                std::size_t n = std::min<std::size_t>(in.size() - pos, UINT_MAX / 2);
                z_.next_in = const_cast<unsigned char*>(in.data() + pos);
                z_.avail_in = static_cast<uInt>(n);
                pos += n;
            }
            if (filled == content.size())
                content.resize(content.size() + std::max<std::size_t>(content.size(), 1 << 20));
            std::size_t room = std::min<std::size_t>(content.size() - filled, UINT_MAX / 2);
            z_.next_out = reinterpret_cast<unsigned char*>(&content[filled]);
            z_.avail_out = static_cast<uInt>(room);
            int r = inflate(&z_, Z_BLOCK);
            filled += room - z_.avail_out;
            if (r == Z_STREAM_END) break;
            if (r != Z_OK && !(r == Z_BUF_ERROR && z_.avail_in > 0)) {
                content.resize(filled);
                return false;
            }
            if ((z_.data_type & 128) && !ended) {
                // After an end-of-block code: the bits that inflate took but did not use
                // belong to the next block.
                std::uint64_t bit = std::uint64_t{z_.total_in} * 8 - (z_.data_type & 7);
                ended = (z_.data_type & 64) != 0;
                if (bit != m.blocks.back().bit) m.blocks.push_back({bit, filled, false});
            }
        }
        content.resize(filled);
        end = begin + static_cast<std::size_t>(z_.total_in);
        if (!ended || m.blocks.size() < 2) return false;
        bytes_view data = in.substr(begin, end - begin);
        for (std::size_t i = 0; i + 1 < m.blocks.size(); ++i)
            m.blocks[i].stored = block_type(data, m.blocks[i].bit) == 0;
        return true;
    }

  private:
    z_stream z_{};
    bool ok_ = false;
};

// Decompresses every member; the first member's blocks are noted in `first`.
bool inflate_members(bytes_view in, std::string& content, member& first, bool& several,
                     std::string& error) {
    inflater z;
    std::size_t p = 0;
    several = false;
    do {
        std::size_t h = gzip_header_size(in, p);
        if (h == 0) {
            error = p == 0 ? "no gzip header" : "data after the compressed content";
            return false;
        }
        member m;
        m.header_size = h;
        m.deflate_begin = p + h;
        std::size_t start = content.size(), end = 0;
        if (!z.run(in, p + h, content, m, end)) {
            error = "damaged or incomplete compressed data";
            return false;
        }
        if (in.size() - end < 8) {
            error = "incomplete gzip trailer";
            return false;
        }
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(content.data() + start),
                            content.size() - start);
        if (le32(in, end) != static_cast<std::uint32_t>(crc) ||
            le32(in, end + 4) != static_cast<std::uint32_t>(content.size() - start)) {
            error = "checksum or size does not match the content";
            return false;
        }
        if (p == 0)
            first = std::move(m);
        else
            several = true;
        p = end + 8;
    } while (p < in.size());
    return true;
}

// Bits appended least significant first, as deflate packs them.
class bit_writer {
  public:
    explicit bit_writer(std::string& out) : out_(out) {}
    void bits(unsigned value, unsigned count) {
        acc_ |= std::uint64_t{value} << pending_;
        pending_ += count;
        while (pending_ >= 8) {
            out_.push_back(static_cast<char>(acc_ & 0xFF));
            acc_ >>= 8;
            pending_ -= 8;
        }
    }
    // Appends bits [from, to) of data.
    void copy(bytes_view data, std::uint64_t from, std::uint64_t to) {
        while (from < to && from % 8 != 0) {
            bits((data[from / 8] >> (from % 8)) & 1, 1), ++from;
        }
        std::size_t whole = static_cast<std::size_t>((to - from) / 8);
        const unsigned char* p = data.data() + from / 8;
        if (pending_ == 0) {
            out_.append(reinterpret_cast<const char*>(p), whole);
        } else {
            for (std::size_t i = 0; i < whole; ++i) bits(p[i], 8);
        }
        from += std::uint64_t{whole} * 8;
        for (; from < to; ++from) bits((data[from / 8] >> (from % 8)) & 1, 1);
    }
    // Hands the bits of an unfinished byte to the caller (for deflatePrime) and forgets them.
    void take_pending(unsigned& value, unsigned& count) {
        value = static_cast<unsigned>(acc_);
        count = pending_;
        acc_ = 0;
        pending_ = 0;
    }
    void pad_to_byte() {
        if (pending_ > 0) bits(0, 8 - pending_);
    }
    void le32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }

  private:
    std::string& out_;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
};

// Compresses `text` onto the writer as deflate blocks that continue the stream where it
// stands: the writer's unfinished byte goes first (so that stored blocks are aligned in the
// whole stream), and the result ends byte-aligned; with `last`, as the last block.
bool deflate_piece(std::string_view text, bool last, bit_writer& w, std::string& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    unsigned value = 0, count = 0;
    w.take_pending(value, count);
    bool ok = count == 0 ||
              deflatePrime(&z, static_cast<int>(count), static_cast<int>(value)) == Z_OK;
    const int final_flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    unsigned char buffer[1 << 16];
    std::size_t pos = 0;
    int flush = Z_NO_FLUSH, r = Z_OK;
    while (ok && flush == Z_NO_FLUSH) {
        std::size_t n = std::min<std::size_t>(text.size() - pos, UINT_MAX / 2);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + pos));
        z.avail_in = static_cast<uInt>(n);
        pos += n;
        flush = pos == text.size() ? final_flush : Z_NO_FLUSH;
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) ok = false;
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - z.avail_out);
        } while (ok && z.avail_out == 0);
    }
    if (last && r != Z_STREAM_END) ok = false;
    deflateEnd(&z);
    return ok;
}

struct span {
    std::size_t first, last;  // indices into the block starts
};

// The blocks to compress again: from the block holding an edit's start to the first block
// that begins a window after its end; and every stored block on its own.
std::vector<span> spans_to_compress(const std::vector<block_start>& blocks,
                                    const std::vector<text_edit>& edits) {
    std::vector<span> spans;
    std::size_t end_index = blocks.size() - 1;
    auto starts_after = [&](std::size_t offset) {
        auto it = std::lower_bound(
            blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(end_index), offset,
            [](const block_start& b, std::size_t o) { return b.out < o; });
        return static_cast<std::size_t>(it - blocks.begin());
    };
    for (const text_edit& e : edits) {
        auto it = std::upper_bound(
            blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(end_index), e.begin,
            [](std::size_t o, const block_start& b) { return o < b.out; });
        std::size_t first = it == blocks.begin() ? 0 : static_cast<std::size_t>(it - blocks.begin()) - 1;
        spans.push_back({first, starts_after(e.end + deflate_window)});
    }
    for (std::size_t i = 0; i < end_index; ++i)
        if (blocks[i].stored) spans.push_back({i, i + 1});
    std::sort(spans.begin(), spans.end(),
              [](const span& a, const span& b) { return a.first < b.first; });
    std::vector<span> merged;
    for (const span& s : spans) {
        if (!merged.empty() && s.first <= merged.back().last)
            merged.back().last = std::max(merged.back().last, s.last);
        else
            merged.push_back(s);
    }
    return merged;
}

// The edited content of [from, to), with the edits that lie in it.
std::string edited_range(std::string_view content, std::size_t from, std::size_t to,
                         const std::vector<text_edit>& edits) {
    std::vector<text_edit> inside;
    for (const text_edit& e : edits)
        if (e.begin >= from && e.end <= to) inside.push_back({e.begin - from, e.end - from, e.text});
    return apply_edits(content.substr(from, to - from), inside);
}

std::uint32_t edited_crc(std::string_view content, const std::vector<text_edit>& edits,
                         std::uint64_t& size) {
    uLong crc = crc32_z(0, nullptr, 0);
    std::size_t pos = 0;
    size = 0;
    auto add = [&](const char* p, std::size_t n) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(p), n);
        size += n;
    };
    for (const text_edit& e : edits) {
        add(content.data() + pos, e.begin - pos);
        add(e.text.data(), e.text.size());
        pos = e.end;
    }
    add(content.data() + pos, content.size() - pos);
    return static_cast<std::uint32_t>(crc);
}

}  // namespace

long edit_gzip(std::string_view in_text, const edit_finder& find_edits, std::string& out,
               std::string& error) {
    bytes_view in(reinterpret_cast<const unsigned char*>(in_text.data()), in_text.size());
    std::string content;
    member first;
    bool several = false;
    if (!inflate_members(in, content, first, several, error)) return -1;
    std::vector<text_edit> edits = find_edits(content);
    if (!edits_in_order(edits, content.size())) {
        error = "edits out of order";
        return -1;
    }
    if (edits.empty()) {
        out.assign(in_text);
        return 0;
    }
    std::vector<block_start> blocks = first.blocks;
    if (several) blocks = {{0, 0, true}, {0, content.size(), false}};
    std::vector<span> spans = spans_to_compress(blocks, edits);
    out.clear();
    out.reserve(in.size() + 4096);
    out.append(in_text.substr(0, first.header_size));
    bit_writer w(out);
    bytes_view data = in.substr(first.deflate_begin);
    std::size_t end_index = blocks.size() - 1;
    std::size_t at = 0;
    for (const span& s : spans) {
        w.copy(data, blocks[at].bit, blocks[s.first].bit);
        std::string text = edited_range(content, blocks[s.first].out, blocks[s.last].out, edits);
        if (!deflate_piece(text, s.last == end_index, w, out)) {
            error = "compression failed";
            return -1;
        }
        at = s.last;
    }
    if (at < end_index) w.copy(data, blocks[at].bit, blocks[end_index].bit);
    w.pad_to_byte();
    std::uint64_t size = 0;
    std::uint32_t crc = edited_crc(content, edits, size);
    w.le32(crc);
    w.le32(static_cast<std::uint32_t>(size));
    return static_cast<long>(edits.size());
}

}  // namespace ruvo
