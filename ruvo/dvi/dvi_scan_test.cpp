#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ruvo/dvi/dvi_scan.h"

namespace ruvo {
namespace {

constexpr std::size_t block = 65536;

struct scan_out {
    std::vector<std::uint32_t> events;
    std::size_t stop;
};

scan_out by_lanes(command_scanner& s, std::vector<unsigned char> buf, std::size_t begin) {
    std::size_t end = buf.size();
    buf.resize(end + scan_padding, scan_sentinel);
    scan_out r;
    std::size_t n = s.scan(buf.data(), begin, end, r.stop);
    r.events.assign(s.events(), s.events() + n);
    return r;
}

scan_out serially(std::vector<unsigned char> buf, std::size_t begin) {
    std::size_t end = buf.size();
    buf.resize(end + scan_padding, scan_sentinel);
    scan_out r;
    std::vector<std::uint32_t> ev(end + 1);
    std::size_t n = scan_serial(buf.data(), begin, end, ev.data(), r.stop);
    r.events.assign(ev.begin(), ev.begin() + static_cast<long>(n));
    return r;
}

// Page content as TeX writes it: words of set_chars, glue and kerns with their parameters,
// specials and now and then a bop, a font definition or an undefined byte.
std::vector<unsigned char> dvi_like(std::mt19937& rng, std::size_t size) {
    std::vector<unsigned char> b;
    auto any = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    while (b.size() < size) {
        int kind = any(100);
        if (kind < 55) {
            for (int i = any(9) + 1; i > 0; --i) b.push_back(static_cast<unsigned char>(any(128)));
        } else if (kind < 75) {
            b.push_back(static_cast<unsigned char>(147 + 5 * any(2)));  // w0, x0
        } else if (kind < 90) {
            int op = 128 + any(43);  // set1 .. z4, random parameters
            if (op == 139) op = 140;
            b.push_back(static_cast<unsigned char>(op));
            for (int i = 0; i < 9; ++i) b.push_back(static_cast<unsigned char>(any(256)));
        } else if (kind < 95) {
            int len = any(4) == 0 ? any(3000) : any(40);
            b.push_back(239 + (len > 255));
            if (len > 255) b.push_back(static_cast<unsigned char>(len >> 8));
            b.push_back(static_cast<unsigned char>(len));
            for (int i = 0; i < len; ++i) b.push_back(static_cast<unsigned char>(any(256)));
        } else if (kind < 97) {
            b.push_back(139);
            for (int i = 0; i < 44; ++i) b.push_back(static_cast<unsigned char>(any(256)));
        } else if (kind < 98) {
            b.push_back(243);
            for (int i = 0; i < 13; ++i) b.push_back(static_cast<unsigned char>(any(256)));
            b.push_back(0);
            b.push_back(5);
            for (int i = 0; i < 5; ++i) b.push_back('a');
        } else {
            b.push_back(static_cast<unsigned char>(251 + any(5)));
        }
    }
    b.resize(size);
    return b;
}

// Every test runs with both tests for plain bytes (on a processor without SSSE3 both are the
// baseline one).
class command_scanner_test : public testing::TestWithParam<scan_flavour> {};
INSTANTIATE_TEST_SUITE_P(flavours, command_scanner_test,
                         testing::Values(scan_flavour::fastest, scan_flavour::baseline),
                         [](const testing::TestParamInfo<scan_flavour>& info) {
                             return info.param == scan_flavour::fastest ? "fastest" : "baseline";
                         });

// The lanes must find exactly what the plain walk finds, wherever the walk goes.
TEST_P(command_scanner_test, agrees_with_the_serial_walk) {
    command_scanner s;
    ASSERT_TRUE(s.init(block, GetParam()));
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::size_t size = round % 3 == 0 ? block : 8192 + rng() % (block - 8192);
        std::vector<unsigned char> buf =
            round % 5 == 4 ? std::vector<unsigned char>(size) : dvi_like(rng, size);
        if (round % 5 == 4)
            for (auto& c : buf) c = static_cast<unsigned char>(rng());  // plain noise
        std::size_t begin = rng() % 64;
        scan_out a = by_lanes(s, buf, begin), b = serially(buf, begin);
        ASSERT_EQ(a.stop, b.stop) << "round " << round;
        ASSERT_EQ(a.events, b.events) << "round " << round;
    }
}

// Long runs of one-byte commands (set_chars, nop, eop, push, pop, w0, x0, y0, z0, fnt_num, a
// stray pre or 250), which the scan passes over whole, with now and then a command that takes
// parameters or needs work; the runs also reach the end of the block.
std::vector<unsigned char> one_byte_runs(std::mt19937& rng, std::size_t size) {
    static const unsigned char one_byte[] = {'a', 0,   127, 138, 140, 141, 142, 147,
                                             152, 161, 166, 171, 200, 234, 247, 250};
    std::vector<unsigned char> b;
    auto any = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    while (b.size() < size) {
        for (int i = any(60); i > 0; --i) b.push_back(one_byte[any(sizeof one_byte)]);
        int op = any(8) == 0 ? 239 + any(18) : 128 + any(43);  // specials .. 255, or set1 .. z4
        b.push_back(static_cast<unsigned char>(op));
        for (int i = any(6); i > 0; --i) b.push_back(static_cast<unsigned char>(any(256)));
    }
    b.resize(size);
    return b;
}

TEST_P(command_scanner_test, agrees_with_the_serial_walk_over_runs_of_one_byte_commands) {
    command_scanner s;
    ASSERT_TRUE(s.init(block, GetParam()));
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::size_t size = round % 4 == 0 ? block : 8192 + rng() % (block - 8192);
        std::vector<unsigned char> buf = one_byte_runs(rng, size);
        std::size_t begin = rng() % 64;
        scan_out a = by_lanes(s, buf, begin), b = serially(buf, begin);
        ASSERT_EQ(a.stop, b.stop) << "round " << round;
        ASSERT_EQ(a.events, b.events) << "round " << round;
    }
}

TEST_P(command_scanner_test, stops_at_post_post_and_at_a_command_cut_by_the_end) {
    command_scanner s;
    ASSERT_TRUE(s.init(block, GetParam()));
    std::vector<unsigned char> buf(40000, 'a');
    buf[30000] = 249;  // post_post
    scan_out a = by_lanes(s, buf, 0);
    EXPECT_EQ(a.stop, 30000u);
    EXPECT_EQ(a.events, std::vector<std::uint32_t>{30000});

    buf[30000] = 'a';
    buf[39998] = 139;  // a bop whose parameters run past the end
    a = by_lanes(s, buf, 0);
    EXPECT_EQ(a.stop, 39998u);
    EXPECT_TRUE(a.events.empty());

    buf[39998] = 'a';
    a = by_lanes(s, buf, 0);
    EXPECT_EQ(a.stop, buf.size());
}

}  // namespace
}  // namespace ruvo
