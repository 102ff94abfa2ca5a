// patchdvi_check: reads the trailer and the postamble of a DVI file, never its pages.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ruvo/dvi/dvi.h"
#include "ruvo/dvi/dvi_format.h"
#include "ruvo/dvi/stdio_file.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {
namespace {

constexpr std::size_t check_stream_buffer = 32768;
// Area and name of a font are at most 255 bytes each, plus the terminating NUL.
constexpr std::size_t font_name_buffer = 2 * 255 + 1;
// The walk over the trailing 223s reads the file backwards in blocks of this size.
constexpr long tail_block = 512;

int not_valid() {
    std::fputs("patchdvi_check: not a valid dvi file!\n", stderr);
    return 0;
}

// Offset of the identification byte before the run of 223s that ends the file, or -1 when the
// file does not end with at least four 223s or the byte before them is not 2.
long find_identification(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    if (size < 5) return -1;
    long pos = size;  // bytes before pos are still to be looked at
    long run = 0;
    unsigned char block[tail_block];
    while (pos > 0) {
        long n = pos < tail_block ? pos : tail_block;
        if (std::fseek(f, pos - n, SEEK_SET) != 0) return -1;
        if (std::fread(block, 1, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n))
            return -1;
        for (long i = n - 1; i >= 0; --i) {
            if (block[i] == dvi_trailer_byte) {
                ++run;
                continue;
            }
            if (run < 4 || block[i] != dvi_id) return -1;
            return pos - n + i;
        }
        pos -= n;
    }
    return -1;
}

bool read_bytes(std::FILE* f, unsigned char* p, std::size_t n) {
    return std::fread(p, 1, n, f) == n;
}

bool is_cct_font(const char* text) {
    return std::memcmp(text, "ccdummy", 8) == 0 || std::strncmp(text, "ccfnt", 5) == 0;
}

int invalid_postamble() {
    not_valid();
    return -1;
}

// Reads the postamble from just after its head. 1: a CCT font; 0: none; -1: error printed.
int scan_postamble(std::FILE* f) {
    char text[font_name_buffer];
    for (;;) {
        int op = std::getc(f);
        if (op == EOF) return invalid_postamble();
        if (op == dvi_nop) continue;
        if (op == dvi_post_post) return 0;
        if (op < dvi_fnt_def1 || op > dvi_fnt_def4) {
            std::fputs("patchdvi_check: forbidden command in the postamble\n", stderr);
            return -1;
        }
        unsigned char head[4 + 12 + 2];
        std::size_t k = static_cast<std::size_t>(op - dvi_fnt_def1 + 1);
        if (!read_bytes(f, head, k + 12 + 2)) return invalid_postamble();
        std::size_t len = static_cast<std::size_t>(head[k + 12]) + head[k + 13];
        if (!read_bytes(f, reinterpret_cast<unsigned char*>(text), len)) return invalid_postamble();
        std::memset(text + len, 0, sizeof text - len);
        if (is_cct_font(text)) return 1;
    }
}

}  // namespace

int patchdvi_check(const char* name) {
    std::string used = name;
    if (file_ext(name).empty()) used += ".dvi";
    stdio_file f(std::fopen(used.c_str(), "rb"));
    if (!f) {
        std::fprintf(stderr, "patchdvi_check: cannot open DVI file \"%s\"!\n", used.c_str());
        return 0;
    }
    std::setvbuf(f.get(), nullptr, _IOFBF, check_stream_buffer);
    long id_pos = find_identification(f.get());
    if (id_pos < 0) return not_valid();
    unsigned char pp[5];
    if (id_pos < 5 || std::fseek(f.get(), id_pos - 5, SEEK_SET) != 0 ||
        !read_bytes(f.get(), pp, 5) || pp[0] != dvi_post_post) {
        std::fputs("patchdvi_check: \"post_post\" command not found!\n", stderr);
        return 0;
    }
    std::uint32_t q = get_be32(pp + 1);
    int op = EOF;
    if (q <= static_cast<std::uint32_t>(LONG_MAX) &&
        std::fseek(f.get(), static_cast<long>(q), SEEK_SET) == 0)
        op = std::getc(f.get());
    if (op != dvi_post) {
        std::fputs("patchdvi_check: \"post\" command expected here!\n", stderr);
        return 0;
    }
    if (std::fseek(f.get(), static_cast<long>(q) + dvi_post_head_size, SEEK_SET) != 0)
        return not_valid();
    return scan_postamble(f.get()) == 1 ? 1 : 0;
}

}  // namespace ruvo
