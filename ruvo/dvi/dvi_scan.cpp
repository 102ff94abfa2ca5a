#include "ruvo/dvi/dvi_scan.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "ruvo/dvi/dvi_format.h"

namespace ruvo {
namespace {

constexpr std::array<std::uint8_t, 256> make_pass_length() {
    std::array<std::uint8_t, 256> t{};
    for (int op = 0; op <= dvi_set_char_127; ++op) t[op] = 1;
    auto param4 = [&t](int first) {  // four commands with 1..4 parameter bytes
        for (int i = 0; i < 4; ++i) t[first + i] = static_cast<std::uint8_t>(2 + i);
    };
    param4(128);                   // set1..set4
    t[132] = 9;                    // set_rule
    param4(133);                   // put1..put4
    t[137] = 9;                    // put_rule
    t[138] = 1;                    // nop
    t[140] = t[141] = t[142] = 1;  // eop, push, pop
    param4(143);                   // right1..right4
    t[147] = 1;                    // w0
    param4(148);                   // w1..w4
    t[152] = 1;                    // x0
    param4(153);                   // x1..x4
    param4(157);                   // down1..down4
    t[161] = 1;                    // y0
    param4(162);                   // y1..y4
    t[166] = 1;                    // z0
    param4(167);                   // z1..z4
    for (int op = 171; op <= 234; ++op) t[op] = 1;  // fnt_num_0..fnt_num_63
    param4(235);                                    // fnt1..fnt4
    t[dvi_pre] = 1;  // a stray pre or 250 is copied as a single byte
    t[250] = 1;
    return t;
}
constexpr std::array<std::uint8_t, 256> pass_table = make_pass_length();

constexpr std::uint64_t high_bits = 0x8080808080808080ull;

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

// Index of the first byte of w (in memory order) with its high bit set; w has one.
inline unsigned first_high_byte(std::uint64_t m) {
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<unsigned>(std::countr_zero(m)) >> 3;
    else
        return static_cast<unsigned>(std::countl_zero(m)) >> 3;
}

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The next offset at or after p whose byte is not a set_char. The sentinel ends every run.
inline std::size_t skip_chars(const unsigned char* buf, std::size_t p) {
    for (;;) {
        std::uint64_t m = load64(buf + p) & high_bits;
        if (m != 0) return p + first_high_byte(m);
        p += 8;
    }
}

enum class lane_state { running, done, stopped };

struct lane {
    std::size_t p;
    std::size_t lim;  // the lane leaves off at its first command at or after lim
    std::uint32_t stamp;
    lane_state state;
    std::uint32_t* events;
    std::size_t count;
};

// The command at q, the first that is no set_char from the lane's position: an event, a
// command whose length depends on its parameters, the end of the lane's part, or a command
// not whole before end.
inline void slow_step(lane& l, std::size_t q, const unsigned char* buf, std::size_t end,
                      std::uint32_t* marks) {
    if (q >= l.lim) {
        l.p = q;
        l.state = lane_state::done;
        return;
    }
    marks[q] = l.stamp;
    int op = buf[q];
    std::size_t n = pass_table[op];
    found f = found::pass;
    if (n == 0) f = classify(buf, q, end, op, n);
    if (f == found::incomplete || n > end - q) {
        l.p = q;
        l.state = lane_state::stopped;
        return;
    }
    if (f != found::pass) l.events[l.count++] = static_cast<std::uint32_t>(q);
    if (f == found::post_post) {
        l.p = q;
        l.state = lane_state::stopped;
        return;
    }
    l.p = q + n;
}

// One step of a lane: a run of set_chars (at most 8) and the command after it. Branches only
// for what is rare, so that the lanes run side by side without waiting on each other.
inline bool step(lane& l, const unsigned char* buf, std::size_t end, std::uint32_t* marks) {
    std::size_t p = l.p;
    // countr_zero of 0 is 64: eight set_chars, and the byte after them is taken next.
    std::size_t q = p + (static_cast<std::size_t>(std::countr_zero(load64(buf + p) & high_bits)) >> 3);
    if constexpr (std::endian::native != std::endian::little) q = skip_chars(buf, p);
    std::size_t n = pass_table[buf[q]];
    if (q < l.lim && n != 0 && n <= end - q) {
        marks[q] = l.stamp;
        l.p = q + n;
        return true;
    }
    slow_step(l, q, buf, end, marks);
    return l.state == lane_state::running;
}

}  // namespace

const std::uint8_t dvi_pass_length[256] = {
#define ROW(i) pass_table[i], pass_table[i + 1], pass_table[i + 2], pass_table[i + 3]
#define ROW16(i) ROW(i), ROW(i + 4), ROW(i + 8), ROW(i + 12)
    ROW16(0),   ROW16(16),  ROW16(32),  ROW16(48),  ROW16(64),  ROW16(80),
    ROW16(96),  ROW16(112), ROW16(128), ROW16(144), ROW16(160), ROW16(176),
    ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW16
#undef ROW
};

bool command_scanner::init(std::size_t block_size) {
    block_size_ = block_size;
    marks_.reset(new (std::nothrow) std::uint32_t[block_size + scan_padding]());
    events_.reset(new (std::nothrow) std::uint32_t[block_size + 1]);
    bool ok = marks_ && events_;
    for (auto& e : lane_events_) {
        e.reset(new (std::nothrow) std::uint32_t[block_size / lanes + lanes + 1]);
        ok = ok && e;
    }
    stamp_ = 0;
    return ok;
}

std::size_t command_scanner::scan(const unsigned char* buf, std::size_t begin, std::size_t end,
                                  std::size_t& stop) {
    std::size_t size = end - begin;
    if (size < lanes * min_lane_bytes || end > block_size_)
        return scan_serial(buf, begin, end, events_.get(), stop);
    if (stamp_ > UINT32_MAX - lanes) {  // the stamps wrap: old marks must not be taken as new
        std::memset(marks_.get(), 0, (block_size_ + scan_padding) * sizeof marks_[0]);
        stamp_ = 0;
    }
    // Marks are indexed from the start of buf, which is at most block_size_ before end.
    std::uint32_t* marks = marks_.get();
    lane l[lanes];
    std::size_t part = size / lanes;
    for (int j = 0; j < lanes; ++j) {
        l[j].p = begin + part * static_cast<std::size_t>(j);
        l[j].lim = j == lanes - 1 ? end : begin + part * static_cast<std::size_t>(j + 1);
        l[j].stamp = ++stamp_;
        l[j].state = lane_state::running;
        l[j].events = lane_events_[j].get();
        l[j].count = 0;
    }
    for (bool all = true; all;)
        for (int j = 0; j < lanes; ++j) all &= step(l[j], buf, end, marks);
    for (bool any = true; any;) {
        any = false;
        for (int j = 0; j < lanes; ++j)
            if (l[j].state == lane_state::running) any |= step(l[j], buf, end, marks);
    }

    // Lane 0 is the true chain. Follow it into each later part until it meets that lane.
    std::uint32_t* out = events_.get();
    std::size_t count = 0;
    std::memcpy(out, l[0].events, l[0].count * sizeof *out);
    count = l[0].count;
    std::size_t p = l[0].p;
    lane_state state = l[0].state;
    for (int j = 1; j < lanes && state == lane_state::done; ++j) {
        lane walker{p, l[j].lim, 0, lane_state::running, out + count, 0};
        for (;;) {
            walker.p = skip_chars(buf, walker.p);
            if (walker.p >= walker.lim) {
                walker.state = lane_state::done;
                break;
            }
            if (marks[walker.p] == l[j].stamp) break;  // in step with lane j from here on
            slow_step(walker, walker.p, buf, end, marks);
            if (walker.state != lane_state::running) break;
        }
        count += walker.count;
        if (walker.state != lane_state::running) {
            p = walker.p;
            state = walker.state;
            continue;
        }
        std::size_t first = 0;
        while (first < l[j].count && l[j].events[first] < walker.p) ++first;
        std::memcpy(out + count, l[j].events + first, (l[j].count - first) * sizeof *out);
        count += l[j].count - first;
        p = l[j].p;
        state = l[j].state;
    }
    stop = p;
    return count;
}

std::size_t scan_serial(const unsigned char* buf, std::size_t begin, std::size_t end,
                        std::uint32_t* events, std::size_t& stop) {
    std::size_t count = 0;
    std::size_t p = begin;
    while (p < end) {
        int op = buf[p];
        std::size_t n = pass_table[op];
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
