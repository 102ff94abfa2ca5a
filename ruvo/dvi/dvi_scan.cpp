#include "ruvo/dvi/dvi_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ruvo/dvi/dvi_format.h"

namespace ruvo {
namespace {

// What a step found at a command that is not a plain copy.
enum class found { pass, event, incomplete, post_post };

// Length of the command at p (opcode op, not in the pass table) within buf[.., end), and
// whether it is an event; length 0 when it is not whole before end.
inline found classify(const unsigned char* buf, std::size_t p, std::size_t end, int op,
                      std::size_t& n) {
    std::size_t room = end - p;
    if (op == dvi_bop) {
        n = 1 + dvi_bop_params;
    } else if (op >= dvi_xxx1 && op <= dvi_xxx4) {
        std::size_t k = static_cast<std::size_t>(op - dvi_xxx1 + 1);
        if (room < 1 + k) return found::incomplete;
        std::size_t len = 0;
        for (std::size_t i = 1; i <= k; ++i) len = len << 8 | buf[p + i];
        if (len > room - 1 - k) return found::incomplete;
        n = 1 + k + len;
    } else if (op >= dvi_fnt_def1 && op <= dvi_fnt_def4) {
        std::size_t head = 1 + static_cast<std::size_t>(op - dvi_fnt_def1 + 1) + 12 + 2;
        if (room < head) return found::incomplete;
        n = head + buf[p + head - 2] + buf[p + head - 1];
        return n <= room ? found::pass : found::incomplete;
    } else if (op == dvi_post) {
        n = 1 + dvi_post_params;
    } else if (op == dvi_post_post) {
        n = 1 + dvi_post_post_params;
        return n <= room ? found::post_post : found::incomplete;
    } else {
        n = 1;  // 251..255
    }
    return n <= room ? found::event : found::incomplete;
}

// A "plain" byte is a command of one byte that is copied as it stands: set_char_0..127,
// nop, eop, push, pop, w0, x0, y0, z0, fnt_num_0..63, and a stray pre or 250. A run of them
// never holds an event, so the chain passes over it in one step.
#if defined(__SSE2__)
inline constexpr unsigned plain_width = 16;

// Offset of the first of the 16 bytes at p that is not plain; 16 when all are.
inline unsigned plain_run(const unsigned char* p) {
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
    return static_cast<unsigned>(std::countr_zero(other | 1u << plain_width));
}
#else
inline constexpr unsigned plain_width = 8;

// Offset of the first of the 8 bytes at p that is not a set_char; 8 when all are. The
// other plain bytes are left to the table.
inline unsigned plain_run(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    std::uint64_t m = w & 0x8080808080808080ull;
    if constexpr (std::endian::native == std::endian::little)
        return (static_cast<unsigned>(std::countr_zero(m | 1ull << 63)) + (m == 0)) >> 3;
    else
        return static_cast<unsigned>(std::countl_zero(m)) >> 3;
}
#endif
static_assert(plain_width <= scan_padding);

// The next offset at or after p whose byte is not plain. The sentinel ends every run.
inline std::size_t skip_chars(const unsigned char* buf, std::size_t p) {
    for (;;) {
        unsigned k = plain_run(buf + p);
        if (k < plain_width) return p + k;
        p += plain_width;
    }
}

enum class lane_state { running, done, stopped };

struct lane {
    std::size_t p;
    std::size_t lim;       // the lane leaves off at its first command at or after lim
    std::size_t fast_lim;  // below this, a command of fixed length lies whole in the block
    lane_state state;
    std::uint32_t* events;
    std::size_t count;
    std::uint32_t* seen;  // the first commands (not plain bytes) that the lane reached
    std::size_t seen_count;
};

// The command at q (after a run of plain bytes): an event, a command whose length depends on
// its parameters, the end of the lane's part, or a command not whole before end. Returns
// where the lane goes on.
std::size_t advance(lane& l, std::size_t q, const unsigned char* buf, std::size_t end) {
    if (q >= l.lim) {
        l.state = lane_state::done;
        return q;
    }
    int op = buf[q];
    std::size_t n = dvi_pass_length[op];
    found f = found::pass;
    if (n == 0) f = classify(buf, q, end, op, n);
    if (f == found::incomplete || n > end - q) {
        l.state = lane_state::stopped;
        return q;
    }
    if (f != found::pass) l.events[l.count++] = static_cast<std::uint32_t>(q);
    if (f == found::post_post) {
        l.state = lane_state::stopped;
        return q;
    }
    return q + n;
}

// The lanes side by side, their positions kept in registers; a lane that needs more than a
// table look-up leaves the loop for advance(), and a lane that ends is taken out.
void run_lanes(lane** ls, int count, const unsigned char* buf, std::size_t end);

template <int L>
void run_lanes(lane** ls, const unsigned char* buf, std::size_t end) {
    if constexpr (L > 0) {
        std::size_t p[L], fast_lim[L];
        for (int j = 0; j < L; ++j) {
            p[j] = ls[j]->p;
            fast_lim[j] = ls[j]->fast_lim;
        }
        int ended = -1;
        while (ended < 0) {
            for (int j = 0; j < L; ++j) {
                // After a whole run of plain bytes the byte after them is taken next.
                std::size_t q = p[j] + plain_run(buf + p[j]);
                std::size_t n = dvi_pass_length[buf[q]];
                if (n != 0 && q < fast_lim[j]) {
                    p[j] = q + n;
                    continue;
                }
                p[j] = advance(*ls[j], q, buf, end);
                if (ls[j]->state != lane_state::running) ended = j;
            }
        }
        for (int j = 0; j < L; ++j) ls[j]->p = p[j];
        // Take out every lane that has ended and go on with the others.
        int k = 0;
        for (int j = 0; j < L; ++j)
            if (ls[j]->state == lane_state::running) ls[k++] = ls[j];
        run_lanes(ls, k, buf, end);
    }
}

constexpr int lane_count = 8;

void run_lanes(lane** ls, int count, const unsigned char* buf, std::size_t end) {
    switch (count) {
        case 8:
            return run_lanes<8>(ls, buf, end);
        case 7:
            return run_lanes<7>(ls, buf, end);
        case 6:
            return run_lanes<6>(ls, buf, end);
        case 5:
            return run_lanes<5>(ls, buf, end);
        case 4:
            return run_lanes<4>(ls, buf, end);
        case 3:
            return run_lanes<3>(ls, buf, end);
        case 2:
            return run_lanes<2>(ls, buf, end);
        case 1:
            return run_lanes<1>(ls, buf, end);
        default:
            return;
    }
}
static_assert(lane_count <= 8);

}  // namespace

bool command_scanner::init(std::size_t block_size) {
    block_size_ = block_size;
    events_.reset(new (std::nothrow) std::uint32_t[block_size + 1]);
    bool ok = events_ != nullptr;
    for (auto& e : lane_events_) {
        e.reset(new (std::nothrow) std::uint32_t[block_size / lanes + lanes + 1]);
        ok = ok && e;
    }
    for (auto& e : lane_seen_) {
        e.reset(new (std::nothrow) std::uint32_t[seen_limit]);
        ok = ok && e;
    }
    return ok;
}

std::size_t command_scanner::scan(const unsigned char* buf, std::size_t begin, std::size_t end,
                                  std::size_t& stop) {
    static_assert(lanes == lane_count);
    std::size_t size = end - begin;
    if (size < lanes * min_lane_bytes || end > block_size_)
        return scan_serial(buf, begin, end, events_.get(), stop);
    lane l[lanes];
    lane* running[lanes];
    int count = 0;
    std::size_t part = size / lanes;
    for (int j = 0; j < lanes; ++j) {
        lane& x = l[j];
        x.p = begin + part * static_cast<std::size_t>(j);
        x.lim = j == lanes - 1 ? end : x.p + part;
        x.fast_lim = x.lim < end - scan_padding ? x.lim : end - scan_padding;
        x.state = lane_state::running;
        x.events = lane_events_[j].get();
        x.count = 0;
        x.seen = lane_seen_[j].get();
        x.seen_count = 0;
        // The first commands of each lane are noted, so that the true chain can tell
        // where it falls in step with the lane.
        while (x.state == lane_state::running && x.seen_count < seen_limit) {
            std::size_t q = skip_chars(buf, x.p);
            if (q < x.lim) x.seen[x.seen_count++] = static_cast<std::uint32_t>(q);
            x.p = advance(x, q, buf, end);
        }
        if (x.state == lane_state::running) running[count++] = &x;
    }
    run_lanes(running, count, buf, end);

    // Lane 0 is the true chain. Follow it into each later part until it meets that lane.
    std::uint32_t* out = events_.get();
    std::memcpy(out, l[0].events, l[0].count * sizeof *out);
    std::size_t total = l[0].count;
    std::size_t p = l[0].p;
    lane_state state = l[0].state;
    for (int j = 1; j < lanes && state == lane_state::done; ++j) {
        const lane& x = l[j];
        lane walker{p, x.lim, x.fast_lim, lane_state::running, out + total, 0, nullptr, 0};
        std::size_t seen = 0;
        bool met = false;
        while (walker.state == lane_state::running) {
            std::size_t q = skip_chars(buf, walker.p);
            while (seen < x.seen_count && x.seen[seen] < q) ++seen;
            if (seen < x.seen_count && x.seen[seen] == q) {
                walker.p = q;
                met = true;
                break;
            }
            walker.p = advance(walker, q, buf, end);
        }
        total += walker.count;
        if (!met) {
            p = walker.p;
            state = walker.state;
            continue;
        }
        std::size_t first = 0;
        while (first < x.count && x.events[first] < walker.p) ++first;
        std::memcpy(out + total, x.events + first, (x.count - first) * sizeof *out);
        total += x.count - first;
        p = x.p;
        state = x.state;
    }
    stop = p;
    return total;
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
