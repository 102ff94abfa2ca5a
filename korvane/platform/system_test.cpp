/*
 * Runs the system functions through cases whose outcome should be the same on Windows and on
 * POSIX: finding entries, the current directory, searches, the environment, command output and
 * locales. Tests that touch files work in the folder of the scratch fixture and build what they
 * need there first. The environment and the locale belong to the whole process, so variables are
 * removed at the end of a test and locale_test restores "C". Where an encoding is not available, a
 * test is skipped instead of failing.
 */
#include "korvane/platform/system.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "korvane/platform/test_scratch.h"

namespace korvane {
namespace {

using test::scratch_test;

class system_test : public scratch_test {};

TEST_F(system_test, find_entry_sees_what_find_first_file_sees) {
    std::string dir = make_dir("Dir");
    std::string file = make_file("Dir\\note.txt", "x");
    struct row {
        std::string path;
        int result;
        unsigned directory;
    } rows[] = {
        {dir, 0, attribute_directory},
        {file, 0, 0},
        {at("missing"), 1, 0},
        {dir + "\\", 1, 0},  // a final separator finds no entry
        {"C:\\", 1, 0},      // nor does a drive root
        {at("D*"), 1, 0},    // no real name holds a wildcard
        {at("Di?"), 1, 0},
        {"", 1, 0},
    };
    // A failed lookup must also leave the directory bit clear, so a caller that looks at the
    // attributes alone is not misled.
    for (const row& r : rows) {
        unsigned attributes = 0;
        EXPECT_EQ(find_entry(r.path.c_str(), attributes), r.result) << r.path;
        // Just the directory bit is compared, as Windows may set others, such as the archive bit
        // on a new file.
        EXPECT_EQ(attributes & attribute_directory, r.directory) << r.path;
    }
}

TEST_F(system_test, current_directory_is_the_one_changed_to) {
    make_dir("work\\sub");
    enter("work\\sub");
    std::string cwd;
    ASSERT_EQ(current_directory(cwd), 0);
    // Case is ignored because the system may report the path in a spelling other than the one used
    // to enter it.
    EXPECT_EQ(compare_no_case(cwd.c_str(), at("work\\sub").c_str()), 0) << cwd;
    EXPECT_NE(change_directory(at("nowhere").c_str()), 0);
}

TEST_F(system_test, search_looks_in_the_current_directory_then_along_the_variable) {
    make_dir("here");
    make_dir("far");
    make_file("here\\tool.exe");
    make_file("far\\other.exe");
    enter("here");
    // The first folder does not exist, so finding other.exe proves that the search carries on to
    // the next entry.
    std::string list = at("none") + ";" + at("far");
    ASSERT_EQ(set_env_var("KORVANE_T_SEARCH", list.c_str()), 0);
    std::string found;
    EXPECT_EQ(search_along_variable("tool.exe", "KORVANE_T_SEARCH", found), 0);
    EXPECT_EQ(compare_no_case(found.c_str(), at("here\\tool.exe").c_str()), 0) << found;
    EXPECT_EQ(search_along_variable("other.exe", "KORVANE_T_SEARCH", found), 0);
    EXPECT_EQ(compare_no_case(found.c_str(), at("far\\other.exe").c_str()), 0) << found;
    EXPECT_NE(search_along_variable("absent.exe", "KORVANE_T_SEARCH", found), 0);
    // `found` still held the path of other.exe, so this checks that a failed search clears it.
    EXPECT_EQ(found, "");
    set_env_var("KORVANE_T_SEARCH", nullptr);
}

TEST(system_environment, names_match_without_regard_to_case) {
    // Three spellings are used in turn. If the second call created a variable of its own, the
    // removal under the third could leave one behind and the last lookup would succeed.
    ASSERT_EQ(set_env_var("Korvane_T_Case", "value"), 0);
    std::string value;
    EXPECT_TRUE(get_env_var("KORVANE_T_CASE", value));
    EXPECT_EQ(value, "value");
    EXPECT_EQ(set_env_var("KORVANE_T_CASE", "other"), 0);
    EXPECT_TRUE(get_env_var("korvane_t_case", value));
    EXPECT_EQ(value, "other");
    EXPECT_EQ(set_env_var("korvane_t_CASE", nullptr), 0);
    EXPECT_FALSE(get_env_var("Korvane_T_Case", value));
    EXPECT_EQ(value, "");
}

TEST(system_command, first_line_of_the_output) {
    std::string line;
    ASSERT_EQ(read_command_first_line("echo first", line, 259), 0);
    // The end of the line differs between the systems' shells, so line ends and spaces are
    // stripped before the comparison.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    EXPECT_EQ(line, "first");
    // The limit of 3 counts characters without the terminator, and the cut line has no newline.
    ASSERT_EQ(read_command_first_line("echo abcdefgh", line, 3), 0);
    EXPECT_EQ(line, "abc");
}

TEST(system_version, query_answers) {
    os_version version;
    ASSERT_EQ(query_os_version(version), 0);
    // Either family of Windows is accepted, since the Windows side reports what the running system
    // answers.
    EXPECT_TRUE(version.platform_id == platform_win32_nt || version.platform_id == 1);
}

class locale_test : public ::testing::Test {
  protected:
    // TearDown also runs after a failed ASSERT or a skip, so the locale does not leak into later
    // tests.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(locale_test, windows_names_are_accepted_and_unknown_ones_change_nothing) {
    EXPECT_EQ(set_locale("chinese-simplified"), 0);
    EXPECT_EQ(set_locale("chs"), 0);
    EXPECT_EQ(set_locale("C"), 0);
    // The name is copied because a later setlocale call may overwrite the string it returned.
    std::string before = std::setlocale(LC_ALL, nullptr);
    EXPECT_NE(set_locale("no-such-language-at-all"), 0);
    EXPECT_EQ(before, std::setlocale(LC_ALL, nullptr));
}

TEST_F(locale_test, lower_casing_keeps_positions_and_ascii_rules) {
    ASSERT_EQ(set_locale("C"), 0);
    EXPECT_EQ(to_lower_copy("C:\\TeX\\Bin;D:\\X"), "c:\\tex\\bin;d:\\x");
    EXPECT_EQ(compare_no_case("C:\\TeX", "c:\\tex"), 0);
    // Compared as plain bytes, 'a' (97) would come after 'B' (66), and 'C' (67) before 'b' (98).
    // Both expectations therefore fail if case is not folded first.
    EXPECT_LT(compare_no_case("a", "B"), 0);
    EXPECT_GT(compare_no_case("C", "b"), 0);
}

// In code page 936 the trail byte of a double-byte character may be 'A'..'Z' (or '\\');
// lower-casing must not touch it.
TEST_F(locale_test, double_byte_characters_keep_every_byte) {
    if (set_locale(".936") != 0 && set_locale("zh_CN.GBK") != 0) {
        GTEST_SKIP() << "no code page 936 locale on this system";
    }
    // set_locale may have succeeded with a fallback such as C.UTF-8, so the locale itself is asked
    // whether it reads 81 41 as one character of two bytes.
    if (MB_CUR_MAX < 2 || std::mblen("\x81\x41", 2) != 2) {
        GTEST_SKIP() << "the locale is not a double-byte one";
    }
    // The characters as the program holds them (UTF-8 on Windows).
    std::string chinese;
    ASSERT_TRUE(code_page_to_program_text("\x81\x41\xb0\x5a", 4, chinese));
    // The expected text is built from the converted characters, so the check holds for UTF-8 and
    // for double-byte text alike.
    EXPECT_EQ(to_lower_copy(("AB" + chinese + "CD").c_str()), "ab" + chinese + "cd");
}

// A name in Chinese and letters after it, as Korvane starts: every byte of the character
// stays, the letters are lower-cased.
TEST_F(locale_test, letters_after_a_chinese_character_are_lower_cased) {
    ASSERT_EQ(set_locale("chinese-simplified"), 0);
    // The letters stand in a literal of their own, since A and B directly after \xad would be read
    // as hex digits.
    const std::string utf8 =
        "C:\\\xe4\xb8\xad"
        "AB";
    // The program's own form of the name: UTF-8 on Windows (from code page 936), else the
    // locale's, which must then be UTF-8 for this name.
    std::string name;
    ASSERT_TRUE(
        code_page_to_program_text("C:\\\xd6\xd0"
                                  "AB",
                                  7, name));
    // On POSIX the seven bytes come back unconverted and differ from the UTF-8 form. That form is
    // then used directly, provided the locale reads its three bytes as one character; a GBK locale
    // does not, and the test is skipped.
    if (name != utf8) {
        if (std::mblen("\xe4\xb8\xad", 3) != 3) GTEST_SKIP() << "no UTF-8 text here";
        name = utf8;
    }
    const std::string lower =
        "c:\\\xe4\xb8\xad"
        "ab";
    EXPECT_EQ(to_lower_copy(name.c_str()), lower);
    EXPECT_EQ(compare_no_case(name.c_str(), lower.c_str()), 0);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// No window, hung or not, may keep the broadcast from returning.
TEST(system_broadcast, returns_and_reports_success) {
    // On Windows a window that does not answer is given up after a timeout; on POSIX the call
    // appends a line to the log.
    EXPECT_EQ(broadcast_setting_change("Environment"), 0);
}

}  // namespace
}  // namespace korvane
