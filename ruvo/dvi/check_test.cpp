/*
 * Runs patchdvi_check and dvi_file_complete on DVI files built in memory, some whole and some
 * damaged on purpose, then written to a temporary path. A table gives the same bytes to both
 * functions, because they share one walk over the trailer and the postamble: the first reports
 * faults on stderr and may stop at a CCT font, the second is silent and walks to the end. Separate
 * tests cover cut files, a far pointer and the choice of file name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ruvo/dvi/dvi.h"
#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

using dvi_test::bytes;
using dvi_test::dvi_builder;

const char not_valid[] = "patchdvi_check: not a valid dvi file!\n";

// A one-page file whose postamble defines the given font (none when name is empty).
bytes with_font(const std::string& area, const std::string& name, int trailer = -1, int id = 2) {
    dvi_builder d;
    d.bop(1).text("Hi").eop().post();
    if (!name.empty() || !area.empty()) d.fnt_def(area, name);
    d.post_post(id, trailer);
    return d.b;
}

struct check_case {
    const char* what;
    bytes file;
    int result;
    // All that patchdvi_check writes to stderr, byte for byte; a missing CCT font alone gives no
    // message.
    const char* message;
    bool complete;  // dvi_file_complete
};

class check_table : public testing::TestWithParam<check_case> {};

TEST_P(check_table, result_and_message) {
    const check_case& c = GetParam();
    std::string path = dvi_test::temp_path("check.dvi");
    dvi_test::write_file(path, c.file);
    testing::internal::CaptureStderr();
    int r = patchdvi_check(system_world(), path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
    EXPECT_EQ(r, c.result) << c.what;
    testing::internal::CaptureStderr();
    EXPECT_EQ(dvi_file_complete(system_world(), path.c_str()), c.complete) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
    std::remove(path.c_str());
}

bytes rule_before_cct_font() {
    dvi_builder d;
    // 132 is set_rule with its two four-byte sizes. The scan fails on it at once, so the CCT font
    // after it does not count.
    d.bop(1).eop().post().raw({132, 0, 0, 0, 1, 0, 0, 0, 1}).fnt_def("", "ccfnt10").post_post();
    return d.b;
}

bytes second_font_cct() {
    dvi_builder d;
    // 138 is a nop, which the scan skips; cmr10 does not end the search, so ccfntkai is still
    // found.
    d.bop(1).eop().post().raw({138}).fnt_def("", "cmr10").fnt_def("", "ccfntkai", 1).post_post();
    return d.b;
}

bytes wrong_post_pointer() {
    dvi_builder d;
    d.bop(1).eop().post();
    // Must come before post_post, which writes post_at into the trailer: the pointer then lands
    // one byte past post.
    d.post_at += 1;
    d.post_post();
    return d.b;
}

// A font definition whose name would run past the end of the file.
bytes font_name_past_the_end() {
    dvi_builder d;
    // 243 is fnt_def1: one byte of font number, twelve of checksum and sizes, an area length of 0
    // and a name length of 250. Only cc and the trailer follow, so the read of 250 bytes falls
    // short.
    d.bop(1).eop().post().raw({243, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250, 'c', 'c'});
    d.post_post();
    return d.b;
}

bytes no_post_post() {
    bytes b = with_font("", "ccfnt10", 4);
    b[b.size() - 10] = 138;  // the post_post byte, five before the identification byte
    return b;
}

// ccdummy must match whole, so ccdummy10 gives 0, while ccfnt need only begin the joined area and
// name: cc and fnt give 1. A result of 0 covers both a file without a CCT font and an invalid one;
// the message tells them apart.
const check_case check_cases[] = {
    {"ccfnt10", with_font("", "ccfnt10"), 1, "", true},
    {"ccfntkai", with_font("", "ccfntkai"), 1, "", true},
    {"ccdummy", with_font("", "ccdummy"), 1, "", true},
    {"ccdummy10", with_font("", "ccdummy10"), 0, "", true},
    {"capitals", with_font("", "CCFNT10"), 0, "", true},
    {"area cc, name fnt", with_font("cc", "fnt"), 1, "", true},
    {"ordinary font", with_font("", "cmr10"), 0, "", true},
    {"no fonts", with_font("", ""), 0, "", true},
    {"nop and a second font", second_font_cct(), 1, "", true},
    {"seven 223s", with_font("", "ccfnt10", 7), 1, "", true},
    {"three 223s", with_font("", "ccfnt10", 3), 0, not_valid, false},
    {"identification 3", with_font("", "ccfnt10", -1, 3), 0, not_valid, false},
    {"empty file", {}, 0, not_valid, false},
    {"three bytes", {223, 223, 223}, 0, not_valid, false},
    {"only 223s", bytes(2000, 223), 0, not_valid, false},
    {"no post_post", no_post_post(), 0, "patchdvi_check: \"post_post\" command not found!\n",
     false},
    {"post pointer off", wrong_post_pointer(), 0,
     "patchdvi_check: \"post\" command expected here!\n", false},
    {"font name past the end", font_name_past_the_end(), 0, not_valid, false},
    {"rule in the postamble", rule_before_cct_font(), 0,
     "patchdvi_check: forbidden command in the postamble\n", false},
};

INSTANTIATE_TEST_SUITE_P(patchdvi_check, check_table, testing::ValuesIn(check_cases),
                         [](const testing::TestParamInfo<check_case>& info) {
                             return dvi_test::case_name(info.param.what);
                         });

// A file that stops short of its end, wherever that is (a full disk), is not complete, nor is
// one that holds a file's two ends but not its beginning.
TEST(dvi_file_complete, every_cut_fails) {
    dvi_builder d;
    d.bop(1).special("src:1doc.tex").text("One").eop().bop(2).text("Two").eop().post();
    d.fnt_def("", "cmr10").post_post();
    std::string path = dvi_test::temp_path("cut.dvi");
    dvi_test::write_file(path, d.b);
    EXPECT_TRUE(dvi_file_complete(system_world(), path.c_str()));
    // After the loop this is the index of the identification byte, so the longest cut, id_at + 4
    // bytes, keeps that byte and three 223s, one too few.
    std::size_t id_at = d.b.size() - 1;
    while (d.b[id_at] == 223) --id_at;
    // TeX ends the file with four to seven 223s; a cut that leaves four of them loses nothing.
    for (std::size_t size = 0; size <= id_at + 4; ++size) {
        dvi_test::write_file(path, bytes(d.b.begin(), d.b.begin() + size));
        EXPECT_FALSE(dvi_file_complete(system_world(), path.c_str())) << size << " bytes";
    }
    bytes headless = d.b;
    // The trailer and the postamble stay intact, so only the look at the first two bytes can
    // reject this file.
    headless[0] = 0;
    dvi_test::write_file(path, headless);
    EXPECT_FALSE(dvi_file_complete(system_world(), path.c_str()));
    std::remove(path.c_str());
    EXPECT_FALSE(dvi_file_complete(system_world(), path.c_str()));  // missing
}

// A post_post pointer beyond the end of the file.
TEST(patchdvi_check, post_pointer_past_the_end) {
    dvi_builder d;
    d.bop(1).eop().post();
    // Still within a 32-bit long, so the range check lets it through; whether the seek fails or
    // the next read gives EOF, the message is the same.
    d.post_at = 0x7FFFFFF0;
    d.post_post();
    std::string path = dvi_test::temp_path("far.dvi");
    dvi_test::write_file(path, d.b);
    testing::internal::CaptureStderr();
    EXPECT_EQ(patchdvi_check(system_world(), path.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "patchdvi_check: \"post\" command expected here!\n");
    std::remove(path.c_str());
}

// The name rule: ".dvi" is added only to a name without an extension.
TEST(patchdvi_check, extension_added_only_when_missing) {
    // The dot in the folder's name must not pass for an extension of thesis.
    std::string dir = dvi_test::temp_path("dir.d");
    std::remove((dir + "/thesis.dvi").c_str());
    std::string base = dvi_test::temp_path("thesis");
    bytes cct = with_font("", "ccfnt10");
    dvi_test::write_file(base + ".dvi", cct);
    dvi_test::write_file(base + ".v2", cct);
    EXPECT_EQ(patchdvi_check(system_world(), base.c_str()), 1);
    // .v2 counts as an extension; with .dvi added, the name would match neither file written
    // above.
    EXPECT_EQ(patchdvi_check(system_world(), (base + ".v2").c_str()), 1);

    std::string missing = dir + "/thesis";
    testing::internal::CaptureStderr();
    EXPECT_EQ(patchdvi_check(system_world(), missing.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "patchdvi_check: cannot open DVI file \"" + missing + ".dvi\"!\n");
    std::remove((base + ".dvi").c_str());
    std::remove((base + ".v2").c_str());
}

}  // namespace
}  // namespace ruvo
