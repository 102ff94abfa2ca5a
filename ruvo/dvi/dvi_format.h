// Opcodes and sizes of the DVI format, and its big-endian integers.
#pragma once

#include <cstdint>

namespace ruvo {

inline constexpr int dvi_set_char_127 = 127;
inline constexpr int dvi_set_rule = 132;
inline constexpr int dvi_nop = 138;
inline constexpr int dvi_bop = 139;
inline constexpr int dvi_eop = 140;
inline constexpr int dvi_xxx1 = 239;
inline constexpr int dvi_xxx4 = 242;
inline constexpr int dvi_fnt_def1 = 243;
inline constexpr int dvi_fnt_def4 = 246;
inline constexpr int dvi_pre = 247;
inline constexpr int dvi_post = 248;
inline constexpr int dvi_post_post = 249;
inline constexpr int dvi_first_undefined = 251;

inline constexpr int dvi_id = 2;
inline constexpr int dvi_trailer_byte = 223;

inline constexpr int dvi_pre_fixed_size = 15;   // pre, i, num, den, mag, k
inline constexpr int dvi_bop_params = 44;       // c0..c9, p
inline constexpr int dvi_post_params = 28;      // p, num, den, mag, l, u, s, t
inline constexpr int dvi_post_head_size = 29;   // post and its parameters
inline constexpr int dvi_post_post_params = 5;  // q, i

inline std::uint32_t get_be32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

inline void put_be32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace ruvo
