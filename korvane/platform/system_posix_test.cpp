// The POSIX layer's own promises: Wine's view of the drives, attributes from the mode,
// the broadcast log, the ".exe" fallback of the pipe and the mapping of locale names.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "korvane/platform/system.h"
#include "korvane/platform/test_scratch.h"

namespace korvane {
namespace {

using test::scratch_test;

class posix_system_test : public scratch_test {
  protected:
    // root() is a Windows path on C:, and dropping its first three characters, C:\, leaves the
    // part below drive_c. Tests use this path to check the layer from outside, without its own
    // mapping.
    std::string unix_root() const { return korvane_home() + "/drive_c/" + root().substr(3); }
};

std::string backslashes(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

TEST_F(posix_system_test, drives_map_as_wine_maps_them) {
    make_dir("Work\\Tools");
    unsigned attributes = 0;
    EXPECT_TRUE(std::filesystem::is_directory(unix_root() + "/Work/Tools"));
    // C: is drive_c, found without regard to case; Z: is /; D: is absent.
    std::string other_case = "c:\\KORVANE_T_" + root().substr(13) + "\\work\\TOOLS";
    // The literal prefix stands for the first 13 characters of root(), so the rest of the scratch
    // name follows unchanged while the drive, prefix and folders differ in case.
    EXPECT_EQ(find_entry(other_case.c_str(), attributes), 0) << other_case;
    EXPECT_EQ(find_entry("Z:\\tmp", attributes), 0);
    EXPECT_EQ(find_entry("/tmp", attributes), 0);
    EXPECT_EQ(find_entry("\\tmp", attributes), 0);
    EXPECT_NE(find_entry("D:\\tmp", attributes), 0);
    EXPECT_NE(find_entry("Z:", attributes), 0);
}

TEST_F(posix_system_test, current_directory_shows_c_inside_drive_c_else_z) {
    make_dir("work");
    enter("work");
    std::string cwd;
    ASSERT_EQ(current_directory(cwd), 0);
    EXPECT_EQ(cwd, root() + "\\work");
    // A direct chdir leaves drive_c without using the code under test. The expected text relies on
    // /tmp being a real folder, since getcwd would show the target of a link.
    ASSERT_EQ(chdir("/tmp"), 0);
    ASSERT_EQ(current_directory(cwd), 0);
    EXPECT_EQ(cwd, "Z:\\tmp");
}

TEST_F(posix_system_test, a_current_directory_over_260_characters_is_refused) {
    std::string deep;
    while ((root() + deep).size() <= current_directory_limit) deep += "\\abcdefghij";
    // Each round added 11 characters, so the path passes the limit by 11 at most. substr(1) drops
    // the leading backslash to make the name relative to the scratch folder.
    make_dir(deep.substr(1));
    enter(deep.substr(1));
    // The old content shows that a refusal clears the result instead of leaving it.
    std::string cwd = "stale";
    EXPECT_NE(current_directory(cwd), 0);
    EXPECT_EQ(cwd, "");
}

TEST_F(posix_system_test, read_only_comes_from_the_mode) {
    std::string file = make_file("locked.txt", "x");
    ASSERT_EQ(chmod((unix_root() + "/locked.txt").c_str(), 0444), 0);
    unsigned attributes = 0;
    ASSERT_EQ(find_entry(file.c_str(), attributes), 0);
    // This holds for root too, because find_entry looks at the mode bits and not just at access.
    EXPECT_NE(attributes & attribute_read_only, 0u);
    ASSERT_EQ(chmod((unix_root() + "/locked.txt").c_str(), 0644), 0);
    ASSERT_EQ(find_entry(file.c_str(), attributes), 0);
    EXPECT_EQ(attributes & attribute_read_only, 0u);
}

TEST(posix_system, broadcast_appends_one_line_to_the_log) {
    std::string log = korvane_home() + "/broadcasts.log";
    // The log is opened for appending, so lines of earlier runs must go before one line can be
    // expected.
    std::filesystem::remove(log);
    ASSERT_EQ(broadcast_setting_change("Environment"), 0);
    std::ifstream in(log);
    std::string line, extra;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find("Environment"), std::string::npos) << line;
    EXPECT_FALSE(std::getline(in, extra));
}

TEST(posix_system, version_is_the_nt_family) {
    os_version version;
    ASSERT_EQ(query_os_version(version), 0);
    EXPECT_EQ(version.platform_id, platform_win32_nt);
}

TEST(posix_system, pipe_runs_a_program_named_with_exe_without_it) {
    std::string dir = korvane_home() + "/bin-exe-test";
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        std::ofstream script(dir + "/korvane-probe-tool");
        script << "#!/bin/sh\necho \"probe $1\"\n";
    }
    chmod((dir + "/korvane-probe-tool").c_str(), 0755);
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + ":" + old_path).c_str(), 1);
    std::string line;
    EXPECT_EQ(read_command_first_line("korvane-probe-tool.exe tex.exe", line, 259), 0);
    // The suffix is gone from the program's name but not from its argument, and the newline that
    // fgets stored is kept.
    EXPECT_EQ(line, "probe tex.exe\n");
    EXPECT_NE(read_command_first_line("true", line, 259), 0);  // no line at all
    // A program that is nowhere gives no line, and the shell says nothing.
    ::testing::internal::CaptureStderr();
    EXPECT_NE(read_command_first_line("korvane-no-such-tool.exe tex.exe", line, 259), 0);
    // The capture covers the stderr of child processes as well, so a complaint from the shell
    // would show up here.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    setenv("PATH", old_path.c_str(), 1);
    std::filesystem::remove_all(dir);
}

TEST(posix_system, search_splits_a_unix_path_at_colons) {
    std::string dir = korvane_home() + "/colon-search";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/gswin32c.exe") << "";
    // The value starts with a slash and has no semicolon, so it is split at the colon. Its first
    // folder does not exist, and the search has to go on past it.
    ASSERT_EQ(set_env_var("KORVANE_T_UNIX", ("/nonexistent:" + dir).c_str()), 0);
    std::string found;
    EXPECT_EQ(search_along_variable("gswin32c.exe", "KORVANE_T_UNIX", found), 0);
    // The folder lies beside drive_c and not inside it, which is why the result is on Z:.
    EXPECT_EQ(found, "Z:" + backslashes(dir) + "\\gswin32c.exe");
    set_env_var("KORVANE_T_UNIX", nullptr);
    std::filesystem::remove_all(dir);
}

// A GBK locale made for the test alone (glibc reads LOCPATH), so that the double-byte rule
// of lower-casing is exercised on this system too.
TEST(posix_locale, windows_chinese_name_maps_to_a_gbk_locale_when_one_exists) {
    std::string dir = std::string(PROJECT_BINARY_DIR) + "/test-locales";
    std::filesystem::create_directories(dir);
    std::string command = "localedef -i zh_CN -f GBK " + dir + "/zh_CN.GBK >/dev/null 2>&1";
    // localedef can return an error status for mere warnings and still write the locale, so the
    // test is skipped only if the folder is missing afterwards.
    if (!std::filesystem::exists(dir + "/zh_CN.GBK") && std::system(command.c_str()) != 0 &&
        !std::filesystem::exists(dir + "/zh_CN.GBK")) {
        GTEST_SKIP() << "localedef could not make a zh_CN.GBK locale";
    }
    // LOCPATH has to be set before set_locale, as glibc reads it when it loads a locale.
    setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_EQ(set_locale("chinese-simplified"), 0);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "zh_CN.GBK");
    // 81 41 and b0 5a are two double-byte characters whose second bytes equal 'A' and 'Z' and must
    // stay. The literal is split because C and D would otherwise be read as further hex digits of
    // \x5a.
    EXPECT_EQ(to_lower_copy("AB\x81\x41\xb0\x5a"
                            "CD"),
              "ab\x81\x41\xb0\x5a"
              "cd");
    EXPECT_EQ(set_locale("C"), 0);
    unsetenv("LOCPATH");
}

TEST(posix_locale, a_windows_name_without_its_language_installed_falls_back_to_c_utf8) {
    ASSERT_EQ(set_locale("japanese"), 0);
    std::string name = std::setlocale(LC_CTYPE, nullptr);
    // rfind with position 0 tests for a prefix. A Japanese locale is accepted in whichever
    // encoding is installed.
    EXPECT_TRUE(name.rfind("ja_JP", 0) == 0 || name == "C.UTF-8" || name == "C.utf8") << name;
    EXPECT_EQ(set_locale("C"), 0);
}

}  // namespace
}  // namespace korvane
