/*
 * Runs the AUTOEXEC.BAT additions and removals against the real file at autoexec_path and compares
 * its whole text afterwards. The fixture sets the old text aside, starts each test with no file,
 * and restores the text and Path at the end, so a test writes its own starting text when it needs
 * one. Variables are set in the process environment, since that is where the additions look to
 * choose a line form; the last test goes through env_add_path and the registry instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"
#include "korvane/platform/test_scratch.h"
#include "korvane/registry/registry.h"

namespace korvane {
namespace {

// A failed ASSERT_NE leaves just this helper; the calling test runs on with whatever the file
// held.
void write_text(const std::string& text) {
    std::FILE* f = open_file(autoexec_path, "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string file_text() {
    return test::read_text(autoexec_path, "r");
}

// C:\AUTOEXEC.BAT is the one fixed path: whatever it held before the test is put back.
class autoexec_test : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = file_text();
        delete_file(autoexec_path);
        name_ = "KORVANE_T_AX" + std::to_string(test::random_number());
        std::string path;
        had_path_ = get_env_var("Path", path);
        path_ = path;
    }
    void TearDown() override {
        set_env_var(name_.c_str(), nullptr);
        // Windows compares the name without regard to case; POSIX keeps it as PATH.
        if (had_path_) set_env_var("PATH", path_.c_str());
        // The marker stands for an absent file, which is restored by deleting; writing it back
        // would create a file holding the marker itself.
        if (saved_ == "<missing>") {
            delete_file(autoexec_path);
        } else {
            write_text(saved_);
        }
    }
    const char* name() const { return name_.c_str(); }

    std::string name_;
    std::string saved_;
    std::string path_;
    // Tells an unset Path from an empty one, as path_ is empty in both cases.
    bool had_path_ = false;
};

TEST_F(autoexec_test, additions_write_the_line_that_fits) {
    // Not set: the plain assignment, after an empty line; the file is created.
    ASSERT_EQ(autoexec_add_path("C:\\bin", name(), false), 0);
    EXPECT_EQ(file_text(), "\nset " + name_ + "=C:\\bin\n");

    ASSERT_EQ(set_env_var(name(), "C:\\old"), 0);
    ASSERT_EQ(autoexec_add_path("C:\\end", name(), true), 0);
    // The variable still holds C:\old, as the additions write to the file alone; so C:\start is
    // not present and the start form is chosen.
    ASSERT_EQ(autoexec_add_path("C:\\start", name(), false), 0);
    EXPECT_EQ(file_text(), "\nset " + name_ + "=C:\\bin\n" + "\nset " + name_ + "=%" + name_ +
                               "%;C:\\end\n" + "\nset " + name_ + "=C:\\start;%" + name_ + "%\n");
}

TEST_F(autoexec_test, presence_is_a_plain_substring_test) {
    ASSERT_EQ(set_env_var(name(), "D:\\x;C:\\bin\\tools"), 0);
    write_text("@echo off\n");
    EXPECT_EQ(autoexec_add_path("C:\\bin", name(), false), 2);
    EXPECT_EQ(file_text(), "@echo off\n");
    EXPECT_EQ(autoexec_add_path("c:\\bin", name(), false), 0);  // case counts here
}

TEST_F(autoexec_test, a_line_break_in_the_texts_is_refused) {
    EXPECT_NE(autoexec_add_path("C:\\bin\r\ndel C:\\x", name(), false), 0);
    EXPECT_NE(autoexec_add_path("C:\\bin", "A\nB", false), 0);
    // The refusal comes before the file is opened; opening with "a+" would have created it.
    EXPECT_EQ(file_text(), "<missing>");
}

TEST_F(autoexec_test, add_then_remove_leaves_no_trace) {
    write_text("@echo off\nrem keep\n");
    ASSERT_EQ(set_env_var(name(), "C:\\old"), 0);
    ASSERT_EQ(autoexec_add_path("C:\\new", name(), false), 0);
    ASSERT_NE(file_text(), "@echo off\nrem keep\n");
    // Two lines go: the set line as a match, and the empty line the addition put before it under
    // the rule for empty lines.
    ASSERT_EQ(autoexec_remove_path("C:\\new", name()), 0);
    EXPECT_EQ(file_text(), "@echo off\nrem keep\n");
}

TEST_F(autoexec_test, removal_drops_the_three_forms_and_empty_lines_only) {
    const std::string n = name_;
    const std::string long_line = "rem " + std::string(600, 'L') + "\n";
    write_text(
        "@echo off\n\n"
        "set " +
        n +
        "=C:\\p\n"
        "SET " +
        n + "=%" + n +
        "%;c:\\P\n"
        "set " +
        n + "=C:\\p;%" + n +
        "%\n"
        "set " +
        n +
        "=C:\\p;C:\\q\n"
        "set " +
        n +
        " = C:\\p\n"
        "set OTHER=C:\\p\n" +
        long_line +
        "\n\n"
        "set " +
        n + "=C:\\p");  // no newline at the end: kept
    // Letter case is ignored, so SET and c:\P match, but sizes must agree: the two-path line, the
    // spaces round the equals sign and the missing final newline each keep a line.
    ASSERT_EQ(autoexec_remove_path("C:\\p", name()), 0);
    EXPECT_EQ(file_text(),
              "@echo off\n"
              "set " +
                  n +
                  "=C:\\p;C:\\q\n"
                  "set " +
                  n +
                  " = C:\\p\n"
                  "set OTHER=C:\\p\n" +
                  long_line + "set " + n + "=C:\\p");
}

// Lines of 259 * k characters, the old piece size, keep their ends and stay apart.
TEST_F(autoexec_test, removal_keeps_every_line_end_whatever_its_length) {
    const std::string n = name_;
    std::string kept;
    // The 12 taken off is the length of "set LONGVAR=", so each such line has exactly length
    // characters before its newline; 518 and 777 are 2 and 3 times 259.
    for (std::size_t length : {258u, 259u, 260u, 518u, 777u, 100000u}) {
        kept += "set LONGVAR=" + std::string(length - 12, 'x') + "\n" + "rem next line\n";
    }
    write_text(kept + "set " + n + "=C:\\p\n" + "rem end\n");
    ASSERT_EQ(autoexec_remove_path("C:\\p", name()), 0);
    EXPECT_EQ(file_text(), kept + "rem end\n");
}

TEST_F(autoexec_test, removal_of_a_path_no_line_names_still_drops_empty_lines) {
    write_text("a\n\n\nb\n\n");
    ASSERT_EQ(autoexec_remove_path("C:\\none", name()), 0);
    EXPECT_EQ(file_text(), "a\nb\n");
}

TEST_F(autoexec_test, removal_failures) {
    EXPECT_EQ(autoexec_remove_path("C:\\p", name()), 3);  // no file
    write_text("a\n");
    // Path is checked whichever variable is named, and before the file is opened, so the existing
    // file stays as it was.
    ASSERT_EQ(set_env_var("Path", nullptr), 0);
    EXPECT_EQ(autoexec_remove_path("C:\\p", name()), 2);  // no variable Path
    EXPECT_EQ(file_text(), "a\n");
}

// Only on Windows 9x (Wine set to win98): the path words go to AUTOEXEC.BAT, the others
// still to the registry.
TEST_F(autoexec_test, windows_9x_sends_path_edits_to_the_file) {
    os_version version;
    ASSERT_EQ(query_os_version(version), 0);
    if (version.platform_id == platform_win32_nt) GTEST_SKIP() << "an NT-family system";
    bool changed = false;
    write_text("@echo off\n");
    // The variable is unset, so the plain form is written although append_at_end is true.
    ASSERT_EQ(env_add_path("C:\\nine", name(), true, true, changed), 0);
    EXPECT_EQ(file_text(), "@echo off\n\nset " + name_ + "=C:\\nine\n");
    std::vector<char> value(registry_value_buffer_size);
    EXPECT_NE(read_key_value(value.data(), value.size(), root_key::current_user,
                             user_environment_key, name()),
              0);  // the registry is untouched
    ASSERT_EQ(env_remove_path("C:\\nine", name(), true, changed), 0);
    EXPECT_EQ(file_text(), "@echo off\n");
    EXPECT_FALSE(changed);

    ASSERT_EQ(write_env_variable("v", name(), true, changed),
              0);  // "=env" still writes the registry
    EXPECT_TRUE(changed);
    EXPECT_EQ(read_key_value(value.data(), value.size(), root_key::current_user,
                             user_environment_key, name()),
              0);
    EXPECT_STREQ(value.data(), "v");
    // TearDown clears just the process variable, so the registry value has to be deleted here.
    EXPECT_EQ(delete_env_variable(name(), true, changed), 0);
}

}  // namespace
}  // namespace korvane
