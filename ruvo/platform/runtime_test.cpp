/*
 * Checks the runtime services through their public functions, with expectations written to hold on
 * both POSIX and Windows. The command line splitter and the wildcard matcher are pure functions,
 * so tables of inputs and expected results drive them. The file functions work on real files, each
 * test in an empty folder of its own that the fixture makes current, so relative names suffice.
 * Starting programs is tested here only where nothing can be started.
 */
#include "ruvo/platform/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ruvo {
namespace {

// In the first row the quote after c opens a quoted stretch, the blank after d is kept, and the
// next quote closes it, which gives "cd unclosed" as one argument. Before a quote, backslashes
// count in pairs: three give one backslash and a literal quote, two give one backslash and a quote
// that opens. An empty line still yields one empty argument, so argument zero exists.
TEST(split_windows_command_line, follows_the_c_runtime) {
    struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        // Measured with _spawnvp: "a b", c"d and "unclosed e.
        {"prog \"a b\" c\"d \"unclosed e", {"prog", "a b", "cd unclosed", "e"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},    // 3 backslashes, quote
        {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},  // 2 backslashes, quote
        {"prog a\\b\\ c\\", {"prog", "a\\b\\", "c\\"}},
        {"prog \"a\"\"b\" c", {"prog", "a\"b c"}},  // "" inside quotes ends them
        {"prog \"\" x", {"prog", "", "x"}},
        {"prog\t a   b\t", {"prog", "a", "b"}},
        {"\"C:\\my dir\\prog\"x y", {"C:\\my dir\\prog", "x", "y"}},
        {"C:\\a\\\"b c", {"C:\\a\\\"b", "c"}},  // argument zero knows no escapes
        {"prog 'a b'", {"prog", "'a", "b'"}},
        {"prog", {"prog"}},
        {"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_windows_command_line(c.line), c.args) << c.line;
}

// "ruvotemp_" matches "ruvotemp_*.*" because '*' may take nothing and a trailing ".*" also accepts
// a name without a dot; "ruvotemp" fails for want of the underscore.
TEST(wildcard_match, windows_rules) {
    struct {
        const char* pattern;
        const char* name;
        bool match;        // letters compared without regard to case
        bool exact_match;  // letters compared exactly
    } cases[] = {
        {"ruvotemp_*.*", "ruvotemp_thesis.tex", true, true},
        {"ruvotemp_*.*", "ruvotemp_.a1B2c3", true, true},
        {"ruvotemp_*.*", "ruvotemp_noext", true, true},
        {"ruvotemp_*.*", "ruvotemp_", true, true},
        {"ruvotemp_*.*", "RuvoTemp_X.Tex", true, false},
        {"ruvotemp_*.*", "RUVOTEMP_keep.txt", true, false},
        {"ruvotemp_*.*", "ruvotemp", false, false},
        {"ruvotemp_*.*", "xruvotemp_a.tex", false, false},
        {"*.*", "noext", true, true},
        {"*.tex", "a.TEX", true, false},
        {"*.tex", "a.texx", false, false},
        {"a?c", "abc", true, true},
        {"a?c", "ac", false, false},
        {"*", "", true, true},
    };
    // Each row runs in both modes, since list_directory on POSIX asks for the exact one.
    for (const auto& c : cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.name, true), c.match) << c.pattern << " " << c.name;
        EXPECT_EQ(wildcard_match(c.pattern, c.name, false), c.exact_match)
            << c.pattern << " " << c.name;
    }
}

// The current folder belongs to the whole process, so these tests cannot run side by side in
// threads. The folder is named after the test, which keeps different tests apart when they run in
// separate processes.
class runtime_folder_test : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("ruvo_runtime_") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left files here that would upset the counts and names
        // expected below.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leave the folder before deleting it: Windows does not remove a process's current folder.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_, dir_;
};

TEST_F(runtime_folder_test, list_directory_with_attributes) {
    // Each temporary stream creates an empty file and closes it at once.
    for (const char* f : {"ruvotemp_b.tex", "ruvotemp_a", "other.tex"}) std::ofstream{f};
    std::filesystem::create_directory("ruvotemp_d");
    std::filesystem::create_directory("sub");
    std::ofstream{"sub/ruvotemp_s.x"};
    std::vector<dir_entry> entries;
    ASSERT_EQ(list_directory("ruvotemp_*.*", entries), 0);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "ruvotemp_a");
    EXPECT_FALSE(entries[0].is_directory);
    EXPECT_EQ(entries[2].name, "ruvotemp_d");
    EXPECT_TRUE(entries[2].is_directory);
    // The vector is reused on purpose: one entry afterwards shows that the call clears it first.
    // The names come back without the "sub/" of the pattern.
    ASSERT_EQ(list_directory("sub/ruvotemp_*.*", entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "ruvotemp_s.x");
}

TEST_F(runtime_folder_test, scratch_names_are_unique_files) {
    std::string a, b;
    ASSERT_EQ(make_scratch_name("ruvotemp_.XXXXXX", a), 0);
    ASSERT_EQ(make_scratch_name("ruvotemp_.XXXXXX", b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("ruvotemp_.", 0), 0u);
    // Ten characters of "ruvotemp_." plus the six that replace the X's.
    EXPECT_EQ(a.size(), 16u);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_NE(make_scratch_name("no_template", a), 0);
}

TEST_F(runtime_folder_test, file_operations) {
    // The temporary stream is closed at the end of this statement, so all five bytes are in the
    // file before it is examined.
    std::ofstream("f.txt") << "12345";
    file_status st;
    ASSERT_EQ(stat_file("f.txt", st), 0);
    EXPECT_EQ(st.size, 5);
    EXPECT_FALSE(st.is_directory);
    auto when = std::filesystem::last_write_time("f.txt");
    // The file clock may count from another epoch than 1970, hence the conversion to system time
    // before comparing.
    auto expected = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::file_clock::to_sys(when).time_since_epoch())
                        .count();
    // Nanoseconds; the library may give whole seconds only.
    EXPECT_EQ(st.mtime / 1000000000, expected);
    EXPECT_NE(stat_file("missing", st), 0);
    EXPECT_EQ(rename_file("f.txt", "g.txt"), 0);
    // The first rename took the source away.
    EXPECT_NE(rename_file("f.txt", "h.txt"), 0);
    EXPECT_EQ(delete_file("g.txt"), 0);
    EXPECT_NE(delete_file("g.txt"), 0);
    std::string here;
    ASSERT_EQ(get_current_dir(here), 0);
    EXPECT_EQ(std::filesystem::path(here), std::filesystem::current_path());
    EXPECT_NE(change_dir("missing"), 0);
}

TEST_F(runtime_folder_test, replace_file_replaces_an_existing_target) {
    std::ofstream("new") << "new";
    std::ofstream("old") << "old";
    ASSERT_EQ(replace_file("new", "old"), 0);
    EXPECT_FALSE(std::filesystem::exists("new"));
    std::ifstream in("old");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    // A missing source must fail without costing the target its file.
    EXPECT_NE(replace_file("missing", "old"), 0);
    EXPECT_TRUE(std::filesystem::exists("old"));
}

// A file closed after writing is synced by its name; a name of nothing cannot be.
TEST_F(runtime_folder_test, sync_file_takes_a_closed_file_by_its_name) {
    std::ofstream("written") << "data";
    EXPECT_EQ(sync_file("written"), 0);
    EXPECT_NE(sync_file("missing"), 0);
}

TEST_F(runtime_folder_test, copy_file_mode_gives_the_rights_of_another_file) {
    std::ofstream("model") << "m";
    std::string scratch;
    ASSERT_EQ(make_scratch_name("copyXXXXXX", scratch), 0);
    // On POSIX the scratch file starts with rights for its owner alone, typically 0600 against
    // 0644 for the model, so the comparison below depends on this call. On Windows the call
    // changes nothing and returns 0.
    EXPECT_EQ(copy_file_mode("model", scratch.c_str()), 0);
    EXPECT_EQ(std::filesystem::status(scratch).permissions(),
              std::filesystem::status("model").permissions());
}

// On POSIX the name is also looked up without ".exe", so neither form may exist along PATH. The
// empty list must be turned away before argument zero is read.
TEST(spawn_wait, missing_program_gives_minus_one) {
    EXPECT_EQ(spawn_wait({"no_such_program_of_ruvo.exe", "x"}), -1);
    EXPECT_EQ(spawn_wait({}), -1);
}

}  // namespace
}  // namespace ruvo
