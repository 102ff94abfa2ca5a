#include "ruvo/dvi/dvi_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ruvo/dvi/dvi_format.h"
#include "ruvo/dvi/dvi_scan_lanes.h"

namespace ruvo {
namespace {

// A "plain" byte is a command of one byte that is copied as it stands: set_char_0..127,
// nop, eop, push, pop, w0, x0, y0, z0, fnt_num_0..63, and a stray pre or 250. A run of them
// never holds an event, so the chain passes over it in one step.
#if defined(__SSE2__)
struct plain_sse2 {
    static constexpr unsigned width = 16;
    // Offset of the first of the 16 bytes at p that is not plain; 16 when all are.
    static unsigned run(const unsigned char* p);
};
using plain_base = plain_sse2;

unsigned plain_sse2::run(const unsigned char* p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // fnt_num_0..63 (171..234): v - 171 below 64, taken unsigned.
    __m128i t = _mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(171))),
                              _mm_set1_epi8(static_cast<char>(0x80)));
    __m128i plain = _mm_cmpgt_epi8(_mm_set1_epi8(-64), t);
    auto is = [&v](int op) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(op))); };
    plain = _mm_or_si128(plain, _mm_or_si128(is(138), is(140)));  // nop, eop
    plain = _mm_or_si128(plain, _mm_or_si128(is(141), is(142)));  // push, pop
    plain = _mm_or_si128(plain, _mm_or_si128(is(147), is(152)));  // w0, x0
    plain = _mm_or_si128(plain, _mm_or_si128(is(161), is(166)));  // y0, z0
    plain = _mm_or_si128(plain, _mm_or_si128(is(247), is(250)));
    // Bytes below 128 are set_chars; of the others, those not found plain above.
    unsigned other = static_cast<unsigned>(_mm_movemask_epi8(v) & ~_mm_movemask_epi8(plain));
    return static_cast<unsigned>(std::countr_zero(other | 1u << width));
}
#else
struct plain_word {
    static constexpr unsigned width = 8;
    // Offset of the first of the 8 bytes at p that is not a set_char; 8 when all are. The
    // other plain bytes are left to the table.
    static unsigned run(const unsigned char* p);
};
using plain_base = plain_word;

unsigned plain_word::run(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    std::uint64_t m = w & 0x8080808080808080ull;
    if constexpr (std::endian::native == std::endian::little)
        return (static_cast<unsigned>(std::countr_zero(m | 1ull << 63)) + (m == 0)) >> 3;
    else
        return static_cast<unsigned>(std::countl_zero(m)) >> 3;
}
#endif
static_assert(plain_base::width <= scan_padding);

bool ssse3_usable() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    __builtin_cpu_init();
    return ssse3_scan_built && __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

}  // namespace

bool command_scanner::init(std::size_t block_size, scan_flavour flavour) {
    block_size_ = block_size;
    // Checked once: the answer does not change while the process runs.
    static const bool ssse3 = ssse3_usable();
    ssse3_ = flavour == scan_flavour::fastest && ssse3;
    events_.reset(new (std::nothrow) std::uint32_t[block_size + 1]);
    lane_store_.reset();
    lane_store_failed_ = false;
    return events_ != nullptr;
}

bool command_scanner::take_lane_arrays() {
    if (!lane_store_ && !lane_store_failed_) {
        lane_store_.reset(new (std::nothrow)
                              std::uint32_t[lanes * (lane_part(block_size_) + seen_limit)]);
        lane_store_failed_ = lane_store_ == nullptr;
    }
    return lane_store_ != nullptr;
}

std::size_t command_scanner::scan(const unsigned char* buf, std::size_t begin, std::size_t end,
                                  std::size_t& stop) {
    std::size_t size = end - begin;
    if (size < lanes * min_lane_bytes || end > block_size_ || !take_lane_arrays())
        return scan_serial(buf, begin, end, events_.get(), stop);
    std::uint32_t* lane_events[lanes];
    std::uint32_t* lane_seen[lanes];
    std::uint32_t* next = lane_store_.get();
    for (int j = 0; j < lanes; ++j) {
        lane_events[j] = next;
        lane_seen[j] = next + lane_part(block_size_);
        next += lane_part(block_size_) + seen_limit;
    }
    lane_arrays a{events_.get(), lane_events, lane_seen};
    if (ssse3_) return scan_lanes_ssse3(a, buf, begin, end, stop);
    return scan_lanes<plain_base>(a, buf, begin, end, stop);
}

std::size_t scan_serial(const unsigned char* buf, std::size_t begin, std::size_t end,
                        std::uint32_t* events, std::size_t& stop) {
    std::size_t count = 0;
    std::size_t p = begin;
    while (p < end) {
        int op = buf[p];
        std::size_t n = dvi_pass_length[op];
        if (n == 0) {
            found f = classify(buf, p, end, op, n);
            if (f == found::incomplete) break;
            if (f != found::pass) events[count++] = static_cast<std::uint32_t>(p);
            if (f == found::post_post) break;
        } else if (n > end - p) {
            break;
        }
        p += n;
    }
    stop = p < end ? p : end;
    return count;
}

}  // namespace ruvo
