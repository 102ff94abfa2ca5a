/*
 * Runs patch_dvi_file from file to file and checks its return code, its messages on stderr and the
 * bytes it writes. A test builds its input in memory with dvi_builder, and patch() carries it
 * through temporary files into a patch_result. Where pointers matter, walk parses input and
 * output, so that an output pointer can be held both against the real position of its target and
 * against the input's value plus the bytes by which earlier specials grew or shrank. The tests of
 * missing or unwritable files call patch_dvi_file directly, since they need paths of their own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ruvo/dvi/dvi.h"
#include "ruvo/dvi/dvi_stream.h"
#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/machinery/file_names.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

using dvi_test::bytes;
using dvi_test::dvi_builder;
using dvi_test::walk;

struct patch_result {
    int code;
    std::string messages;
    bytes out;
};

// The default empty map restores no names, which leaves just the re-encoding of specials, the
// pointers and the trailer to test.
patch_result patch(const bytes& in, const std::vector<fnmap_entry>& map = {}) {
    std::string in_path = dvi_test::temp_path("in.dvi");
    std::string out_path = dvi_test::temp_path("out.dvi");
    dvi_test::write_file(in_path, in);
    // An output left by an earlier run would otherwise pass for the result when the input is
    // refused before the output is opened.
    std::remove(out_path.c_str());
    testing::internal::CaptureStderr();
    patch_result r;
    r.code =
        patch_dvi_file(system_world(), in_path.c_str(), out_path.c_str(), map.data(), map.size());
    r.messages = testing::internal::GetCapturedStderr();
    r.out = dvi_test::read_file(out_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    return r;
}

// The first member is the path written into the special, the second the name looked up once
// ruvotemp_ is taken off. patch_dvi_file hands the map on as it gets it, so the sorting has to
// happen here.
std::vector<fnmap_entry> chapter_map(const std::string& path) {
    std::vector<fnmap_entry> m = {{"thesis.tex", "thesis.tex"}, {path, "chap1.tex"}};
    sort_fnmap(m);
    return m;
}

bytes three_pages() {
    dvi_builder d;
    d.bop(1).special("src:1ruvotemp_chap1.tex").text("One").eop();
    d.bop(2).special("src:5ruvotemp_thesis.tex").text("Two").eop();
    d.bop(3).text("Three").eop();
    d.post().fnt_def("", "cmr10").post_post();
    return d.b;
}

TEST(patch_dvi_file, pointers_follow_a_special_that_grows) {
    bytes in = three_pages();
    // 28 characters in place of the 18 of ruvotemp_chap1.tex: 10 bytes more.
    patch_result r = patch(in, chapter_map("chapters/part1/sub/chap1.tex"));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.messages, "");
    auto a = walk(in), b = walk(r.out);
    ASSERT_TRUE(b.complete);
    ASSERT_EQ(b.bop_at.size(), 3u);
    EXPECT_EQ(b.specials[0], "src:1chapters/part1/sub/chap1.tex");
    EXPECT_EQ(b.specials[1], "src:5thesis.tex");
    EXPECT_EQ(b.bop_prev[0], 0xFFFFFFFFu);
    // Page 2 points back to page 1's bop, which lies before the special that grew, so this pointer
    // keeps its value. Page 3 points to page 2's bop, which moved by the 10 bytes.
    EXPECT_EQ(b.bop_prev[1], a.bop_prev[1]);
    EXPECT_EQ(b.bop_prev[2], a.bop_prev[2] + 10);
    EXPECT_EQ(b.post_prev, a.post_prev + 10 - 9);  // page 2's special shrank by 9
    EXPECT_EQ(b.bop_prev[1], b.bop_at[0]);
    EXPECT_EQ(b.bop_prev[2], b.bop_at[1]);
    EXPECT_EQ(b.post_prev, b.bop_at[2]);
    EXPECT_EQ(b.post_post_q, b.post_at);
    EXPECT_EQ(b.id, 2);
}

TEST(patch_dvi_file, one_growth_moves_later_pointers_by_its_size) {
    dvi_builder d;
    d.bop(1).special("src:1ruvotemp_chap1.tex").eop();
    d.bop(2).text("Two").eop();
    d.bop(3).eop();
    d.post().post_post(2, 4);
    patch_result r = patch(d.b, chapter_map("chapters/part1/sub/chap1.tex"));
    ASSERT_EQ(r.code, 0);
    auto a = walk(d.b), b = walk(r.out);
    ASSERT_TRUE(b.complete);
    EXPECT_EQ(b.bop_prev[0], 0xFFFFFFFFu);
    EXPECT_EQ(b.bop_prev[1], a.bop_prev[1]);
    EXPECT_EQ(b.bop_prev[2], a.bop_prev[2] + 10);
    EXPECT_EQ(b.post_prev, a.post_prev + 10);
    // The pointer in post_post names post itself, which also lies behind the longer special.
    EXPECT_EQ(b.post_post_q, a.post_post_q + 10);
}

// Many blocks of input: commands and specials cut by the block boundaries of the reader, one
// special longer than a block.
TEST(patch_dvi_file, large_file_keeps_every_page_and_pointer) {
    dvi_builder d;
    std::vector<std::string> want;
    for (int page = 1; page <= 3000; ++page) {
        d.bop(page);
        // Odd lines put a space between line number and name. The path is written behind that
        // space, so the expected text keeps it.
        for (int line = 0; line < 5; ++line) {
            std::string src = "src:" + std::to_string(page * 10 + line) + (line % 2 ? " " : "") +
                              "ruvotemp_chap1.tex";
            // Goes through all four length forms, 1 to 4 bytes; the lengths here are short enough
            // that each special comes out in the 1-byte form.
            d.special(src, 1 + (page + line) % 4);
            want.push_back("src:" + std::to_string(page * 10 + line) + (line % 2 ? " " : "") +
                           "chapters/part1/sub/chap1.tex");
            // The four bytes after 160 are its parameter, but as commands they would be 128, 139
            // (bop), 249 (post_post) and 239 (a special). A scanner that loses its place by a byte
            // would take them for commands and spoil the pages.
            d.text("word").raw({147}).text("other").raw({160, 0x80, 0x8B, 0xF9, 0xEF, 141, 142});
        }
        if (page == 1500) {
            // Far above the 2048 bytes the work buffer starts with, so read_text has to replace
            // it. The text does not begin with src: and must come out unchanged.
            std::string huge(70000, 'h');
            d.special(huge, 3);
            want.push_back(huge);
        }
        d.eop();
    }
    d.post().fnt_def("", "cmr10").post_post();
    patch_result r = patch(d.b, chapter_map("chapters/part1/sub/chap1.tex"));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.messages, "");
    auto b = walk(r.out);
    ASSERT_TRUE(b.complete);
    ASSERT_EQ(b.bop_at.size(), 3000u);
    EXPECT_EQ(b.bop_prev[0], 0xFFFFFFFFu);
    for (std::size_t i = 1; i < b.bop_at.size(); ++i)
        ASSERT_EQ(b.bop_prev[i], b.bop_at[i - 1]) << "page " << i + 1;
    EXPECT_EQ(b.post_prev, b.bop_at.back());
    EXPECT_EQ(b.post_post_q, b.post_at);
    EXPECT_EQ(b.specials, want);
}

// A special larger than the writer's block (an inline PostScript figure) goes to the file in
// one write: the pages after it, post and post_post still point at the right bytes.
TEST(patch_dvi_file, special_larger_than_a_write_block_moves_no_later_pointer) {
    // 1572867 bytes. read_text starts with a buffer of 1048576 bytes, one read step, and grows it
    // to the 1573891 bytes of its target once those are full.
    std::string figure(dvi_io_block + dvi_io_block / 2 + 3, 'p');
    dvi_builder d;
    d.bop(1).special("src:1ruvotemp_chap1.tex").text("One").eop();
    d.bop(2).special(figure, 3).special("src:7ruvotemp_chap1.tex").eop();
    d.bop(3).special("src:9ruvotemp_chap1.tex").text("Three").eop();
    d.bop(4).text("Four").eop();
    d.post().fnt_def("", "cmr10").post_post();
    patch_result r = patch(d.b, chapter_map("chapters/part1/sub/chap1.tex"));
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.messages, "");
    auto a = walk(d.b), b = walk(r.out);
    ASSERT_TRUE(b.complete);
    ASSERT_EQ(b.bop_at.size(), 4u);
    EXPECT_EQ(b.specials[1], figure);
    EXPECT_EQ(b.specials[3], "src:9chapters/part1/sub/chap1.tex");
    // Each rewritten special is 10 bytes longer; the figure keeps its size and form.
    EXPECT_EQ(b.special_ops[1], 241);
    // Two rewritten specials lie before page 3, src:1 and src:7, and src:9 on page 3 makes it
    // three before page 4.
    EXPECT_EQ(b.bop_at[2], a.bop_at[2] + 20);
    EXPECT_EQ(b.bop_at[3], a.bop_at[3] + 30);
    EXPECT_EQ(b.bop_prev[0], 0xFFFFFFFFu);
    for (std::size_t i = 1; i < b.bop_at.size(); ++i)
        EXPECT_EQ(b.bop_prev[i], b.bop_at[i - 1]) << "page " << i + 1;
    EXPECT_EQ(b.post_prev, b.bop_at[3]);
    EXPECT_EQ(b.post_at, a.post_at + 30);
    EXPECT_EQ(b.post_post_q, b.post_at);
    EXPECT_EQ(r.out.size() % 4, 0u);
    EXPECT_GE(b.trailer, 4u);
    EXPECT_LE(b.trailer, 7u);
}

// These names lack the ruvotemp_ prefix, so rewrite leaves them alone although chap1.tex is in the
// map. Pointers and trailer are computed afresh even then, and equality shows that they come out
// as the builder made them.
TEST(patch_dvi_file, large_file_without_names_to_restore_is_copied_byte_for_byte) {
    dvi_builder d;
    for (int page = 1; page <= 2000; ++page) {
        d.bop(page);
        for (int line = 0; line < 6; ++line)
            d.special("src:" + std::to_string(line) + "chap1.tex")
                .text("abcdefghijk")
                .raw({152, 161, 137, 1, 2, 3, 4, 5, 6, 7, 8, 235, 9, 243, 1,  0,
                      0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,   2, 'c', 'm'});
        d.eop();
    }
    d.post().post_post();
    patch_result r = patch(d.b, chapter_map("sub/chap1.tex"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_TRUE(r.out == d.b);
}

TEST(patch_dvi_file, unchanged_file_is_copied_byte_for_byte) {
    dvi_builder d;
    d.bop(-7).raw({128, 200, 132, 0, 0, 0, 1, 0, 0, 0, 2, 143, 1, 236, 0, 1, 141, 157, 9, 142});
    d.fnt_def("", "cmr10").raw({171, 160, 1, 2, 3, 4, 235, 7, 250, 247}).eop();
    d.post().fnt_def("", "cmr10").raw({138}).post_post();
    patch_result r = patch(d.b, chapter_map("sub/chap1.tex"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.messages, "");
    EXPECT_EQ(r.out, d.b);
}

TEST(patch_dvi_file, specials_take_their_shortest_form) {
    std::string long_text(300, 'x');
    dvi_builder d;
    // put_special writes every complete special anew, also those that name no source: 10 and 3
    // bytes need one length byte (239), 300 bytes need two (240), whatever form the input used.
    d.bop(1).special("color push", 4).special(long_text, 4).special("ps:", 2).eop();
    d.post().post_post();
    patch_result r = patch(d.b);
    ASSERT_EQ(r.code, 0);
    auto b = walk(r.out);
    ASSERT_TRUE(b.complete);
    EXPECT_EQ(b.special_ops, (std::vector<int>{239, 240, 239}));
    EXPECT_EQ(b.specials, (std::vector<std::string>{"color push", long_text, "ps:"}));
    EXPECT_EQ(b.post_prev, b.bop_at[0]);
}

TEST(patch_dvi_file, long_rewritten_special_grows_the_buffer) {
    std::string path = std::string(70000, 'd') + "/chap1.tex";
    dvi_builder d;
    // The 3000 bytes make read_text ask for a buffer of 4024. The second special is read into that
    // easily, but its new text is 6 + 70010 = 70016 bytes, so this time rewrite has to grow the
    // buffer, and the length needs three bytes (241).
    d.bop(1).special(std::string(3000, 'p'), 2).special("src:1 ruvotemp_chap1.tex").eop();
    d.post().post_post();
    patch_result r = patch(d.b, chapter_map(path));
    ASSERT_EQ(r.code, 0);
    auto b = walk(r.out);
    ASSERT_TRUE(b.complete);
    EXPECT_EQ(b.special_ops, (std::vector<int>{240, 241}));
    EXPECT_EQ(b.specials[1], "src:1 " + path);
}

// The output's length before the trailer takes every residue modulo 4 as the comment grows.
TEST(patch_dvi_file, trailer_pads_to_a_multiple_of_four) {
    for (int extra = 0; extra < 4; ++extra) {
        dvi_builder d(2, std::string(static_cast<std::size_t>(extra), 'c'));
        d.bop(1).eop().post().post_post();
        patch_result r = patch(d.b);
        ASSERT_EQ(r.code, 0);
        auto b = walk(r.out);
        std::size_t before = r.out.size() - b.trailer;
        std::size_t want = before % 4 == 0 ? 4 : 8 - before % 4;
        EXPECT_EQ(b.trailer, want) << "pre-trailer length " << before;
        EXPECT_EQ(r.out.size() % 4, 0u);
        EXPECT_TRUE(b.complete);
        // Checked against a plain number as well, since the formula above is the same as the one
        // in pad_trailer: 8 - 1 = 7 is the longest trailer.
        if (before % 4 == 1) {
            EXPECT_EQ(b.trailer, 7u);
        }
    }
}

TEST(patch_dvi_file, nothing_after_post_post_is_read) {
    dvi_builder d;
    d.bop(1).eop().post().post_post(2, 5);
    // Bytes that would be copied as characters if the run went on; post_post ends it, and
    // pad_trailer supplies the trailer.
    d.raw({1, 2, 3});
    patch_result r = patch(d.b);
    ASSERT_EQ(r.code, 0);
    auto b = walk(r.out);
    EXPECT_TRUE(b.complete);
}

TEST(patch_dvi_file, early_end_inside_the_pages) {
    bytes in = three_pages();
    auto a = walk(in);
    // Leaves the opcode of page 2's bop and 19 of its 44 parameter bytes, which are copied as they
    // are before the trailer is added.
    bytes cut(in.begin(), in.begin() + a.bop_at[1] + 20);  // inside page 2's bop
    patch_result r = patch(cut, chapter_map("sub/chap1.tex"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.messages, "patch_dvi_file: warning: unexpected EOF.\n");
    EXPECT_EQ(r.out.size() % 4, 0u);
    // Strips the trailer to find the length of the copy proper, which works because the last byte
    // kept from the input is not 223.
    std::size_t end = r.out.size();
    while (end > 0 && r.out[end - 1] == 223) --end;
    EXPECT_GE(r.out.size() - end, 4u);
    EXPECT_EQ(end, cut.size() - 5);  // the name shrank by 5 bytes (ruvotemp_ less sub/)
}

TEST(patch_dvi_file, special_longer_than_the_rest_of_the_input) {
    for (int len_bytes : {3, 4}) {
        dvi_builder d;
        d.bop(1).raw({static_cast<unsigned char>(238 + len_bytes)});
        // Lengths of almost 16 MB and 4 GB with four bytes of text behind them. read_text asks for
        // one step of 1 MB, gets 4 bytes and stops, so the claimed length is never allocated.
        // Opcode, length and text then go out as they came, not in the shortest form.
        dvi_test::put_be(d.b, len_bytes == 4 ? 0xFFFFFFF0u : 0xFFFFF0u, len_bytes);
        d.raw({'s', 'r', 'c', ':'});
        patch_result r = patch(d.b);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.messages, "patch_dvi_file: warning: unexpected EOF.\n");
        std::size_t end = r.out.size();
        while (end > 0 && r.out[end - 1] == 223) --end;
        EXPECT_EQ(bytes(r.out.begin(), r.out.begin() + static_cast<long>(end)), d.b);
    }
}

TEST(patch_dvi_file, invalid_command_byte_is_copied_with_a_warning) {
    dvi_builder d;
    // The 'A' shows that copying resumes with the very next byte: 252 is taken to have no
    // parameters.
    d.bop(1).raw({252, 'A'}).eop().post().post_post();
    patch_result r = patch(d.b);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.messages, "patch_dvi_file: warning: invalid cmd byte: 252\n");
    EXPECT_EQ(r.out, d.b);
}

struct failure_case {
    const char* what;
    bytes in;
    int code;
    const char* message;  // after "patch_dvi_file: "
};

class failure_table : public testing::TestWithParam<failure_case> {};

TEST_P(failure_table, input_is_refused) {
    const failure_case& c = GetParam();
    patch_result r = patch(c.in);
    EXPECT_EQ(r.code, c.code) << c.what;
    // The path and "!" are added here, so the table suits only messages that end with the input's
    // name in this form.
    EXPECT_EQ(r.messages, std::string("patch_dvi_file: ") + c.message + " \"" +
                              dvi_test::temp_path("in.dvi") + "\"!\n")
        << c.what;
    // The preamble is checked before the output is opened, so a refused input leaves no output
    // file.
    EXPECT_TRUE(r.out.empty()) << c.what;
}

bytes with_id(int id) {
    dvi_builder d(id);
    d.bop(1).eop().post().post_post();
    return d.b;
}

// The second case has the full 15 bytes and a valid identification, so only its first byte can be
// the cause; the last one starts correctly and fails by its length alone.
const failure_case failure_cases[] = {
    {"identification 3", with_id(3), 2, "invalid dvi file"},
    {"no pre", {248, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "invalid dvi file"},
    {"empty", {}, 2, "invalid dvi file"},
    {"short preamble", {247, 2, 1}, 2, "invalid dvi file"},
};

INSTANTIATE_TEST_SUITE_P(patch_dvi_file, failure_table, testing::ValuesIn(failure_cases),
                         [](const testing::TestParamInfo<failure_case>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique, so two cases may not share a
                             // description.
                             return dvi_test::case_name(info.param.what);
                         });

TEST(patch_dvi_file, missing_input_and_unwritable_output) {
    std::string missing = dvi_test::temp_path("missing.dvi");
    std::remove(missing.c_str());
    testing::internal::CaptureStderr();
    // The input is opened first, so the output name is never used.
    EXPECT_EQ(patch_dvi_file(system_world(), missing.c_str(), "unused.dvi", nullptr, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "patch_dvi_file: cannot read from \"" + missing + "\".\n");

    std::string in = dvi_test::temp_path("in2.dvi");
    dvi_test::write_file(in, with_id(2));
    std::string out = dvi_test::temp_path("no-such-dir/out.dvi");
    testing::internal::CaptureStderr();
    // The input has to be valid here, or the call would return 2 before it tried the output.
    EXPECT_EQ(patch_dvi_file(system_world(), in.c_str(), out.c_str(), nullptr, 0), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "patch_dvi_file: cannot write to \"" + out + "\".\n");
    std::remove(in.c_str());
}

// A disk that fills up: the copy is not reported as written.
TEST(patch_dvi_file, write_error_is_a_failure) {
    std::FILE* full = std::fopen("/dev/full", "w+b");
    if (!full) GTEST_SKIP() << "/dev/full is not available here";
    std::fclose(full);
    std::string in = dvi_test::temp_path("in3.dvi");
    dvi_builder d;
    // The whole copy fits in the writer's 1 MB block, so nothing reaches the device until the
    // final flush; the error has to be picked up there.
    d.bop(1).text(std::string(100000, 'a')).eop().post().post_post();
    dvi_test::write_file(in, d.b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(patch_dvi_file(system_world(), in.c_str(), "/dev/full", nullptr, 0), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "patch_dvi_file: cannot write to \"/dev/full\".\n");
    std::remove(in.c_str());
}

}  // namespace
}  // namespace ruvo
