// The gzip edit: one decompression that notes where each deflate block begins, then the
// blocks near an edit compressed again and all others copied bit for bit.
#include "ruvo/restore/gzip_edit.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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
    std::uint32_t crc = 0;            // as the trailer gives it
};

// The uncompressed content. Not cleared before use: the inflater writes every byte of it.
class byte_buffer {
  public:
    std::size_t size() const { return size_; }
    std::size_t room() const { return capacity_ - size_; }
    char* end() { return data_.get() + size_; }
    std::string_view view() const { return {data_.get(), size_}; }
    void grow(std::size_t n) { size_ += n; }
    // Room for at least n more bytes; false when there is no memory for it.
    bool reserve_more(std::size_t n) {
        if (room() >= n) return true;
        std::size_t c = std::max(capacity_ * 2, size_ + n);
        std::unique_ptr<char[]> d(new (std::nothrow) char[c]);
        if (!d) return false;
        if (size_ > 0) std::memcpy(d.get(), data_.get(), size_);
        data_ = std::move(d);
        capacity_ = c;
        return true;
    }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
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
    bool run(bytes_view in, std::size_t begin, byte_buffer& content, member& m, std::size_t& end) {
        if (!ok_ || inflateReset(&z_) != Z_OK) return false;
        m.blocks.assign(1, {0, content.size(), false});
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
            if (content.room() == 0 && !content.reserve_more(1 << 20)) return false;
            std::size_t room = std::min<std::size_t>(content.room(), UINT_MAX / 2);
            z_.next_out = reinterpret_cast<unsigned char*>(content.end());
            z_.avail_out = static_cast<uInt>(room);
            int r = inflate(&z_, Z_BLOCK);
            content.grow(room - z_.avail_out);
            if (r == Z_STREAM_END) break;
            if (r != Z_OK && !(r == Z_BUF_ERROR && z_.avail_in > 0)) return false;
            if ((z_.data_type & 128) && !ended) {
                // After an end-of-block code: the bits that inflate took but did not use
                // belong to the next block.
                std::uint64_t bit = std::uint64_t{z_.total_in} * 8 - (z_.data_type & 7);
                ended = (z_.data_type & 64) != 0;
                if (bit != m.blocks.back().bit) m.blocks.push_back({bit, content.size(), false});
            }
        }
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

// Decompresses every member; the first member's blocks are noted in `first`. The sizes are
// checked here, and the checksums when there are several members; the checksum of a single
// member is left to the caller, who reads the content once more anyway.
bool inflate_members(bytes_view in, byte_buffer& content, member& first, bool& several,
                     std::string& error) {
    struct part {
        std::size_t start, size;
        std::uint32_t crc;
    };
    std::vector<part> parts;
    inflater z;
    std::size_t p = 0;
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
        m.crc = le32(in, end);
        parts.push_back({start, content.size() - start, m.crc});
        if (le32(in, end + 4) != static_cast<std::uint32_t>(parts.back().size)) {
            error = "size does not match the content";
            return false;
        }
        if (p == 0) first = std::move(m);
        p = end + 8;
    } while (p < in.size());
    several = parts.size() > 1;
    for (const part& t : parts) {
        if (!several) break;
        const char* d = content.view().data() + t.start;
        if (static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(d), t.size)) !=
            t.crc) {
            error = "checksum does not match the content";
            return false;
        }
    }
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
            std::size_t at = out_.size();
            out_.resize(at + whole);
            char* q = &out_[at];
            for (std::size_t i = 0; i < whole; ++i) {
                acc_ |= std::uint64_t{p[i]} << pending_;
                q[i] = static_cast<char>(acc_ & 0xFF);
                acc_ >>= 8;
            }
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
// whole stream), and the result ends byte-aligned; with `last`, as the last block. TeX's
// blocks are long, so a piece is long too: the fastest level keeps its cost near that of
// decompressing it, for a file a few per cent longer.
bool deflate_piece(std::string_view text, bool last, bit_writer& w, std::string& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    unsigned value = 0, count = 0;
    w.take_pending(value, count);
    bool ok =
        count == 0 || deflatePrime(&z, static_cast<int>(count), static_cast<int>(value)) == Z_OK;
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
        auto it = std::lower_bound(blocks.begin(),
                                   blocks.begin() + static_cast<std::ptrdiff_t>(end_index), offset,
                                   [](const block_start& b, std::size_t o) { return b.out < o; });
        return static_cast<std::size_t>(it - blocks.begin());
    };
    for (const text_edit& e : edits) {
        auto it = std::upper_bound(blocks.begin(),
                                   blocks.begin() + static_cast<std::ptrdiff_t>(end_index), e.begin,
                                   [](std::size_t o, const block_start& b) { return o < b.out; });
        std::size_t first =
            it == blocks.begin() ? 0 : static_cast<std::size_t>(it - blocks.begin()) - 1;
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
        if (e.begin >= from && e.end <= to)
            inside.push_back({e.begin - from, e.end - from, e.text});
    return apply_edits(content.substr(from, to - from), inside);
}

// The checksums of the content as it is and as edited, from one pass over it.
void content_crcs(std::string_view content, const std::vector<text_edit>& edits,
                  std::uint32_t& old_crc, std::uint32_t& new_crc, std::uint64_t& new_size) {
    uLong before = crc32_z(0, nullptr, 0), after = before;
    new_size = 0;
    auto crc_of = [](const char* p, std::size_t n) {
        return crc32_z(0, reinterpret_cast<const Bytef*>(p), n);
    };
    auto add = [](uLong crc, uLong piece, std::size_t n) {
        return crc32_combine(crc, piece, static_cast<z_off_t>(n));
    };
    std::size_t pos = 0;
    for (const text_edit& e : edits) {
        std::size_t gap = e.begin - pos;
        uLong g = crc_of(content.data() + pos, gap);
        before = add(add(before, g, gap), crc_of(content.data() + e.begin, e.end - e.begin),
                     e.end - e.begin);
        after = add(add(after, g, gap), crc_of(e.text.data(), e.text.size()), e.text.size());
        new_size += gap + e.text.size();
        pos = e.end;
    }
    std::size_t tail = content.size() - pos;
    uLong t = crc_of(content.data() + pos, tail);
    old_crc = static_cast<std::uint32_t>(add(before, t, tail));
    new_crc = static_cast<std::uint32_t>(add(after, t, tail));
    new_size += tail;
}

}  // namespace

long edit_gzip(std::string_view in_text, const edit_finder& find_edits, std::string& out,
               std::string& error) {
    bytes_view in(reinterpret_cast<const unsigned char*>(in_text.data()), in_text.size());
    byte_buffer buffer;
    // The trailer's size, a hint only: deflate expands no byte more than 1032 times.
    std::size_t hint = in.size() >= 18 ? le32(in, in.size() - 4) : 0;
    if (!buffer.reserve_more(std::min<std::size_t>(hint, in.size() * 1032) + 1)) {
        error = "no memory";
        return -1;
    }
    member first;
    bool several = false;
    if (!inflate_members(in, buffer, first, several, error)) {
        if (error.empty()) error = "no memory";
        return -1;
    }
    std::string_view content = buffer.view();
    std::vector<text_edit> edits = find_edits(content);
    if (!edits_in_order(edits, content.size())) {
        error = "edits out of order";
        return -1;
    }
    std::uint32_t old_crc = 0, new_crc = 0;
    std::uint64_t new_size = 0;
    content_crcs(content, edits, old_crc, new_crc, new_size);
    if (!several && old_crc != first.crc) {
        error = "checksum does not match the content";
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
    out.reserve(in.size() + in.size() / 8 + 4096);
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
    w.le32(new_crc);
    w.le32(static_cast<std::uint32_t>(new_size));
    return static_cast<long>(edits.size());
}

}  // namespace ruvo
