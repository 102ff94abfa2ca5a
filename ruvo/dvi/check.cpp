// patchdvi_check: reads the trailer and the postamble of a DVI file, never its pages.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ruvo/dvi/dvi.h"
#include "ruvo/dvi/dvi_format.h"
#include "ruvo/machinery/file_names.h"
#include "ruvo/machinery/stdio_file.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

constexpr std::size_t check_stream_buffer = 32768;
// Area and name of a font are at most 255 bytes each, plus the terminating NUL.
constexpr std::size_t font_name_buffer = 2 * 255 + 1;
// The walk over the trailing 223s reads the file backwards in blocks of this size.
constexpr long tail_block = 512;

// What the walk over the trailer and the postamble found.
enum class postamble { cct_font, no_cct_font, invalid };

// The messages of patchdvi_check; the completeness test is silent.
class reporter {
  public:
    explicit reporter(bool loud) : loud_(loud) {}
    postamble fail(const char* message) const {
        if (loud_) std::fputs(message, stderr);
        return postamble::invalid;
    }
    postamble not_valid() const { return fail("patchdvi_check: not a valid dvi file!\n"); }

  private:
    bool loud_;
};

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

// Reads the postamble from just after its head up to post_post. A complete walk is needed
// even once a CCT font is found only when `whole` is set.
postamble scan_postamble(std::FILE* f, const reporter& r, bool whole) {
    char text[font_name_buffer];
    bool cct = false;
    for (;;) {
        int op = std::getc(f);
        if (op == EOF) return r.not_valid();
        if (op == dvi_nop) continue;
        if (op == dvi_post_post) return cct ? postamble::cct_font : postamble::no_cct_font;
        if (op < dvi_fnt_def1 || op > dvi_fnt_def4)
            return r.fail("patchdvi_check: forbidden command in the postamble\n");
        unsigned char head[4 + 12 + 2];
        std::size_t k = static_cast<std::size_t>(op - dvi_fnt_def1 + 1);
        if (!read_bytes(f, head, k + 12 + 2)) return r.not_valid();
        std::size_t len = static_cast<std::size_t>(head[k + 12]) + head[k + 13];
        if (!read_bytes(f, reinterpret_cast<unsigned char*>(text), len)) return r.not_valid();
        std::memset(text + len, 0, sizeof text - len);
        if (is_cct_font(text)) {
            if (!whole) return postamble::cct_font;
            cct = true;
        }
    }
}

postamble check_file(std::FILE* f, const reporter& r, bool whole) {
    long id_pos = find_identification(f);
    if (id_pos < 0) return r.not_valid();
    unsigned char pp[5];
    if (id_pos < 5 || std::fseek(f, id_pos - 5, SEEK_SET) != 0 || !read_bytes(f, pp, 5) ||
        pp[0] != dvi_post_post)
        return r.fail("patchdvi_check: \"post_post\" command not found!\n");
    std::uint32_t q = get_be32(pp + 1);
    int op = EOF;
    if (q <= static_cast<std::uint32_t>(LONG_MAX) &&
        std::fseek(f, static_cast<long>(q), SEEK_SET) == 0)
        op = std::getc(f);
    if (op != dvi_post) return r.fail("patchdvi_check: \"post\" command expected here!\n");
    if (std::fseek(f, static_cast<long>(q) + dvi_post_head_size, SEEK_SET) != 0)
        return r.not_valid();
    postamble result = scan_postamble(f, r, whole);
    // The postamble ends where the trailer's post_post stands.
    if (whole && result != postamble::invalid && std::ftell(f) != id_pos - 4)
        return postamble::invalid;
    return result;
}

std::FILE* open_dvi(build_world& world, const std::string& name) {
    std::FILE* f = world.open_file(name, "rb");
    if (f) std::setvbuf(f, nullptr, _IOFBF, check_stream_buffer);
    return f;
}

}  // namespace

int patchdvi_check(build_world& world, const char* name) {
    std::string used = name;
    if (file_ext(name).empty()) used += ".dvi";
    stdio_file f(open_dvi(world, used));
    if (!f) {
        std::fprintf(stderr, "patchdvi_check: cannot open DVI file \"%s\"!\n", used.c_str());
        return 0;
    }
    return check_file(f.get(), reporter(true), false) == postamble::cct_font ? 1 : 0;
}

bool dvi_file_complete(build_world& world, const char* name) {
    stdio_file f(open_dvi(world, name));
    if (!f) return false;
    unsigned char pre[2];
    if (!read_bytes(f.get(), pre, 2) || pre[0] != dvi_pre || pre[1] != dvi_id) return false;
    return check_file(f.get(), reporter(false), true) != postamble::invalid;
}

}  // namespace ruvo
