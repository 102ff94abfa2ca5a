#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruvo/dvi/src_special.h"
#include "ruvo/machinery/file_names.h"

namespace ruvo {
namespace {

std::vector<fnmap_entry> test_map() {
    std::vector<fnmap_entry> m = {
        {"sub/chap1.tex", "chap1.tex"},
        {"3d.tex", "3d.tex"},
        {"a.tex", "a.tex"},
        {"../thesis.tex", "thesis.tex"},
    };
    sort_fnmap(m);
    return m;
}

// With `kept`, through that rewriter (which keeps the last entry found), else a fresh one.
std::string rewrite(const std::string& text, const std::vector<fnmap_entry>& map,
                    src_rewriter* kept = nullptr) {
    work_buffer buf;
    EXPECT_TRUE(buf.replace(text.size() + 1));
    std::memcpy(buf.data(), text.data(), text.size());
    buf.data()[text.size()] = 0;
    std::size_t n = text.size();
    src_rewriter fresh(map.data(), map.size());
    EXPECT_TRUE((kept ? kept : &fresh)->rewrite(buf, n));
    EXPECT_EQ(buf.data()[n], 0);
    return std::string(reinterpret_cast<char*>(buf.data()), n);
}

struct src_case {
    const char* in;
    const char* out;
};

class src_table : public testing::TestWithParam<src_case> {};

TEST_P(src_table, rewrites_names_of_temporary_copies) {
    EXPECT_EQ(rewrite(GetParam().in, test_map()), GetParam().out) << GetParam().in;
}

const src_case src_cases[] = {
    {"src:42ruvotemp_chap1.tex", "src:42sub/chap1.tex"},
    {"src:42 ./RUVOTEMP_chap1.tex", "src:42 sub/chap1.tex"},  // prefix case, directory goes
    {"src:42ruvotemp_CHAP1.TEX", "src:42sub/chap1.tex"},      // key compared without case
    {"src:42 C:\\tmp\\ruvotemp_chap1.tex", "src:42 sub/chap1.tex"},
    {"src:7ruvotemp_3d.tex", "src:7 3d.tex"},  // digit after the line number: a blank
    {"src:7 ruvotemp_3d.tex", "src:7 3d.tex"},
    {"src:7\t\truvotemp_3d.tex", "src:7\t\t3d.tex"},
    {"src:12:5 ruvotemp_a.tex", "src:12:5 a.tex"},  // line and column
    {"src:12:5ruvotemp_a.tex", "src:12:5a.tex"},
    {"src: 3ruvotemp_thesis.tex", "src: 3../thesis.tex"},
    {"src:42ruvotemp_none.tex", "src:42ruvotemp_none.tex"},  // no map entry
    {"src:42ruvotemp_", "src:42ruvotemp_"},
    {"src:42chap1.tex", "src:42chap1.tex"},  // not a temporary copy
    {"SRC:42ruvotemp_chap1.tex", "SRC:42ruvotemp_chap1.tex"},
    {"src:42", "src:42"},  // nothing after the line number
    {"src:42  ", "src:42  "},
    {"src:", "src:"},
    {"color push gray 0", "color push gray 0"},
    {"", ""},
};

INSTANTIATE_TEST_SUITE_P(src_special, src_table, testing::ValuesIn(src_cases));

// One rewriter for a whole file: every case of the table, each twice in a row, then the table
// backwards, gives what a fresh rewriter gives, whether the name before it was the same, found
// or not found.
TEST(src_special, one_rewriter_for_many_specials) {
    std::vector<fnmap_entry> map = test_map();
    src_rewriter kept(map.data(), map.size());
    std::vector<src_case> order(std::begin(src_cases), std::end(src_cases));
    order.insert(order.end(), order.rbegin(), order.rend());
    for (const src_case& c : order) {
        EXPECT_EQ(rewrite(c.in, map, &kept), c.out) << c.in;
        EXPECT_EQ(rewrite(c.in, map, &kept), c.out) << c.in << " again";
    }
}

TEST(src_special, empty_map_changes_nothing) {
    EXPECT_EQ(rewrite("src:42ruvotemp_chap1.tex", {}), "src:42ruvotemp_chap1.tex");
}

TEST(src_special, bytes_after_a_nul_are_kept) {
    std::string text("src:1ruvotemp_a.tex\0x", 21);
    EXPECT_EQ(rewrite(text, test_map()), text);
}

TEST(src_special, buffer_grows_for_a_long_path) {
    std::vector<fnmap_entry> map = {{std::string(5000, 'd') + "/a.tex", "a.tex"}};
    EXPECT_EQ(rewrite("src:1 ruvotemp_a.tex", map), "src:1 " + map[0].path);
}

}  // namespace
}  // namespace ruvo
