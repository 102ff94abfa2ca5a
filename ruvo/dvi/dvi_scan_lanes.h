// The lanes of the command scanner (see dvi_scan.h), written once over the test for a run of
// plain bytes, Plain: a type with `static unsigned run(const unsigned char* p)`, the offset of
// the first byte at p that is not plain (Plain::width when none is), reading Plain::width
// bytes. Each translation unit that includes this file is built for one instruction set and
// gets its own copies: everything here has internal linkage, so that no copy made for a
// newer processor can stand in for another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "ruvo/dvi/dvi_format.h"
#include "ruvo/dvi/dvi_scan.h"

namespace ruvo {

// The scanner's arrays for one call: the events in chain order, and for each lane what it
// found and the first commands that it reached.
struct lane_arrays {
    std::uint32_t* events;
    std::uint32_t* const* lane_events;
    std::uint32_t* const* lane_seen;
};

// The lane scan of buf[begin, end) with the SSSE3 test for plain bytes; built only for
// processors that have it (see ssse3_scan_built).
std::size_t scan_lanes_ssse3(const lane_arrays& a, const unsigned char* buf, std::size_t begin,
                             std::size_t end, std::size_t& stop);
extern const bool ssse3_scan_built;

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

// The next offset at or after p whose byte is not plain. The sentinel ends every run.
template <class Plain>
inline std::size_t skip_chars(const unsigned char* buf, std::size_t p) {
    for (;;) {
        unsigned k = Plain::run(buf + p);
        if (k < Plain::width) return p + k;
        p += Plain::width;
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
[[maybe_unused]] std::size_t advance(lane& l, std::size_t q, const unsigned char* buf,
                                     std::size_t end) {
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
template <class Plain>
void run_lanes(lane** ls, int count, const unsigned char* buf, std::size_t end);

// One step of lane j: over a run of plain bytes to the command after it, then over that
// command when a table look-up gives its length; anything else goes to advance().
template <class Plain>
[[gnu::always_inline]] inline void lane_step(lane** ls, int j, std::size_t& p, std::size_t fast_lim,
                                             int& ended, const unsigned char* buf,
                                             std::size_t end) {
    std::size_t q = p + Plain::run(buf + p);
    std::size_t n = dvi_pass_length[buf[q]];
    if (n != 0 && q < fast_lim) {
        p = q + n;
        return;
    }
    p = advance(*ls[j], q, buf, end);
    if (ls[j]->state != lane_state::running) ended = j;
}

template <class Plain, int L>
void run_lanes(lane** ls, const unsigned char* buf, std::size_t end) {
    if constexpr (L > 0) {
        std::size_t p[L], fast_lim[L];
        for (int j = 0; j < L; ++j) {
            p[j] = ls[j]->p;
            fast_lim[j] = ls[j]->fast_lim;
        }
        int ended = -1;
        // The steps of the lanes written out one after the other, so that the positions stay
        // in registers and the processor overlaps the lanes' chains.
        auto round = [&]<int... J>(std::integer_sequence<int, J...>) {
            (lane_step<Plain>(ls, J, p[J], fast_lim[J], ended, buf, end), ...);
        };
        while (ended < 0) round(std::make_integer_sequence<int, L>{});
        for (int j = 0; j < L; ++j) ls[j]->p = p[j];
        // Take out every lane that has ended and go on with the others.
        int k = 0;
        for (int j = 0; j < L; ++j)
            if (ls[j]->state == lane_state::running) ls[k++] = ls[j];
        run_lanes<Plain>(ls, k, buf, end);
    }
}

template <class Plain>
void run_lanes(lane** ls, int count, const unsigned char* buf, std::size_t end) {
    switch (count) {
        case 8:
            return run_lanes<Plain, 8>(ls, buf, end);
        case 7:
            return run_lanes<Plain, 7>(ls, buf, end);
        case 6:
            return run_lanes<Plain, 6>(ls, buf, end);
        case 5:
            return run_lanes<Plain, 5>(ls, buf, end);
        case 4:
            return run_lanes<Plain, 4>(ls, buf, end);
        case 3:
            return run_lanes<Plain, 3>(ls, buf, end);
        case 2:
            return run_lanes<Plain, 2>(ls, buf, end);
        case 1:
            return run_lanes<Plain, 1>(ls, buf, end);
        default:
            return;
    }
}
static_assert(scan_lane_count <= 8);

template <class Plain>
std::size_t scan_lanes(const lane_arrays& a, const unsigned char* buf, std::size_t begin,
                       std::size_t end, std::size_t& stop) {
    constexpr int lanes = scan_lane_count;
    std::size_t size = end - begin;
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
        x.events = a.lane_events[j];
        x.count = 0;
        x.seen = a.lane_seen[j];
        x.seen_count = 0;
        // The first commands of each lane are noted, so that the true chain can tell
        // where it falls in step with the lane.
        while (x.state == lane_state::running && x.seen_count < lane_seen_limit) {
            std::size_t q = skip_chars<Plain>(buf, x.p);
            if (q < x.lim) x.seen[x.seen_count++] = static_cast<std::uint32_t>(q);
            x.p = advance(x, q, buf, end);
        }
        if (x.state == lane_state::running) running[count++] = &x;
    }
    run_lanes<Plain>(running, count, buf, end);

    // Lane 0 is the true chain. Follow it into each later part until it meets that lane.
    std::uint32_t* out = a.events;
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
            std::size_t q = skip_chars<Plain>(buf, walker.p);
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

}  // namespace
}  // namespace ruvo
