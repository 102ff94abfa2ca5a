// The command scanner's lanes with the SSSE3 test for plain bytes: two table look-ups per
// 16 bytes (by the low and by the high half of each byte) in place of a dozen comparisons.
// Built with SSSE3 enabled; used only where the processor has it.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include "ruvo/dvi/dvi_scan_lanes.h"

namespace ruvo {

#if defined(__SSSE3__)

namespace {

// Bit h - 8 of entry l of low_halves is set when byte 16 * h + l (h = 8..15) is plain, and
// high_halves holds that bit for each h. For h below 8 (the set_chars, all plain) high_halves
// holds every bit, and each entry of low_halves has some bit set (fnt_num_5..52 alone give all
// sixteen low halves), so a byte is plain exactly when the two entries share a bit.
constexpr std::array<std::uint8_t, 16> make_low_halves() {
    std::array<std::uint8_t, 16> t{};
    for (int op = 128; op < 256; ++op) {
        bool plain = dvi_pass_length[op] == 1;
        if (plain) t[op & 15] = static_cast<std::uint8_t>(t[op & 15] | 1u << ((op >> 4) - 8));
    }
    return t;
}
constexpr std::array<std::uint8_t, 16> low_halves = make_low_halves();
constexpr bool no_empty_entry(const std::array<std::uint8_t, 16>& t) {
    for (std::uint8_t x : t)
        if (x == 0) return false;
    return true;
}
static_assert(no_empty_entry(low_halves));

struct plain_ssse3 {
    static constexpr unsigned width = 16;
    static unsigned run(const unsigned char* p) {
        const __m128i low_table =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(low_halves.data()));
        const __m128i high_table =
            _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m128i nibble = _mm_set1_epi8(0x0F);
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i low = _mm_and_si128(v, nibble);
        __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
        __m128i plain =
            _mm_and_si128(_mm_shuffle_epi8(low_table, low), _mm_shuffle_epi8(high_table, high));
        std::uint64_t other = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(plain, _mm_setzero_si128())));
        return static_cast<unsigned>(std::countr_zero(other | std::uint64_t{1} << width));
    }
};
static_assert(plain_ssse3::width <= scan_padding);

}  // namespace

const bool ssse3_scan_built = true;

std::size_t scan_lanes_ssse3(const lane_arrays& a, const unsigned char* buf, std::size_t begin,
                             std::size_t end, std::size_t& stop) {
    return scan_lanes<plain_ssse3>(a, buf, begin, end, stop);
}

#else

const bool ssse3_scan_built = false;

std::size_t scan_lanes_ssse3(const lane_arrays&, const unsigned char*, std::size_t begin,
                             std::size_t, std::size_t& stop) {
    stop = begin;
    return 0;
}

#endif

}  // namespace ruvo
