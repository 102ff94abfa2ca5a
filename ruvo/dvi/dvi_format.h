// Opcodes and sizes of the DVI format, and its big-endian integers.
#pragma once

#include <array>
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

// Length of a command that a copy passes through unchanged, opcode included; 0 for bop, the
// specials, the font definitions, post, post_post and the undefined bytes 251..255.
constexpr std::array<std::uint8_t, 256> make_dvi_pass_length() {
    std::array<std::uint8_t, 256> t{};
    for (int op = 0; op <= dvi_set_char_127; ++op) t[op] = 1;
    auto param4 = [&t](int first) {  // four commands with 1..4 parameter bytes
        for (int i = 0; i < 4; ++i) t[first + i] = static_cast<std::uint8_t>(2 + i);
    };
    param4(128);                                    // set1..set4
    t[132] = 9;                                     // set_rule
    param4(133);                                    // put1..put4
    t[137] = 9;                                     // put_rule
    t[138] = 1;                                     // nop
    t[140] = t[141] = t[142] = 1;                   // eop, push, pop
    param4(143);                                    // right1..right4
    t[147] = 1;                                     // w0
    param4(148);                                    // w1..w4
    t[152] = 1;                                     // x0
    param4(153);                                    // x1..x4
    param4(157);                                    // down1..down4
    t[161] = 1;                                     // y0
    param4(162);                                    // y1..y4
    t[166] = 1;                                     // z0
    param4(167);                                    // z1..z4
    for (int op = 171; op <= 234; ++op) t[op] = 1;  // fnt_num_0..fnt_num_63
    param4(235);                                    // fnt1..fnt4
    t[dvi_pre] = 1;                                 // a stray pre or 250 is copied as a single byte
    t[250] = 1;
    return t;
}
inline constexpr std::array<std::uint8_t, 256> dvi_pass_length = make_dvi_pass_length();

inline std::uint32_t get_be32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace ruvo
