#include <gtest/gtest.h>

#include <string>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"
#include "korvane/platform/test_scratch.h"

namespace korvane {
namespace {

// "{R}" in a case stands for the scratch folder.
std::string expand(std::string text, const std::string& root) {
    // Each search starts again at the front, so root must not contain the marker itself, or the
    // loop would not end.
    for (size_t pos; (pos = text.find("{R}")) != std::string::npos;) text.replace(pos, 3, root);
    return text;
}

TEST(trim_path, drops_one_semicolon_and_one_backslash_but_not_a_root_backslash) {
    const char* rows[][2] = {
        {"C:\\x\\;", "C:\\x"},
        {"C:\\x;;", "C:\\x;"},
        {"C:\\x\\\\", "C:\\x\\"},
        {"C:\\", "C:\\"},
        {"C:\\;", "C:\\"},
        {"\\", "\\"},
        {"a\\", "a"},
        {"", ""},
        {";", ""},
    };
    // The rows with doubled characters show that only one goes: "C:\x;;" keeps a semicolon. "C:\;"
    // runs through both steps, and its backslash survives because a colon stands before it.
    for (auto& r : rows) {
        std::string text = r[0];
        trim_path(text);
        EXPECT_EQ(text, r[1]) << r[0];
    }
}

TEST(append_component, joins_with_one_backslash_or_replaces) {
    const char* rows[][3] = {
        {"C:\\a", "b", "C:\\a\\b"}, {"C:\\a\\", "b", "C:\\a\\b"},
        {"C:", "bin", "C:\\bin"},   {"C:\\a", "\\x", "\\x"},
        {"", "b", "\\b"},
    };
    // Each pair also goes through join_path, which must give the same text as the edit in place.
    for (auto& r : rows) {
        std::string dir = r[0];
        EXPECT_EQ(append_component(dir, r[1]), 0);
        EXPECT_EQ(dir, r[2]) << r[0] << " + " << r[1];
        std::string joined;
        EXPECT_EQ(join_path(joined, r[0], r[1]), 0);
        EXPECT_EQ(joined, r[2]);
    }
}

TEST(append_component, refuses_to_pass_the_path_limit) {
    std::string dir = "C:\\" + std::string(path_limit - 5, 'a');  // 261 characters
    EXPECT_EQ(append_component(dir, "b"), 0);                     // 263: at the limit
    EXPECT_EQ(dir.size(), path_limit);
    std::string before = dir;
    // The separator counts too: "\c" would bring the 263 characters to 265.
    EXPECT_NE(append_component(dir, "c"), 0);
    EXPECT_EQ(dir, before);
    // The old text makes it visible that a failed join empties its output.
    std::string joined = "stale";
    EXPECT_NE(join_path(joined, before, "c"), 0);
    EXPECT_EQ(joined, "");
    // A component with a leading backslash replaces the directory and has a length check of its
    // own. This one is a single character over the limit.
    EXPECT_NE(append_component(dir, "\\" + std::string(path_limit, 'x')), 0);
}

// The result 0 does not mean that something was cut: "C:\" and "\" succeed unchanged. In the rows
// with result 1 the text must stay the same.
TEST(parent_directory, cuts_the_last_component_and_keeps_roots) {
    struct row {
        const char* in;
        int result;
        const char* out;
    } rows[] = {
        {"C:\\a\\b", 0, "C:\\a"},
        {"C:\\a\\b\\", 0, "C:\\a"},
        {"C:\\a", 0, "C:"},
        {"C:\\", 0, "C:\\"},
        {"\\", 0, "\\"},
        {"\\a", 0, ""},
        {"C:", 1, "C:"},
        {"bin", 1, "bin"},
        {"", 1, ""},
    };
    for (const row& r : rows) {
        std::string text = r.in;
        EXPECT_EQ(parent_directory(text), r.result) << r.in;
        EXPECT_EQ(text, r.out) << r.in;
    }
}

class resolve_test : public test::scratch_test {};

// The rows cover dots as whole components and dots inside names such as ".git" or "a.b", which
// must survive. "bin" and the rows with a drive do not take up the current directory.
TEST_F(resolve_test, entries_resolve_against_the_current_directory) {
    make_dir("work\\a\\b");
    struct row {
        const char* cwd;  // below the scratch folder
        const char* in;
        const char* out;
    } rows[] = {
        {"work", ".", "{R}\\work"},
        {"work", ".\\", "{R}\\work"},
        {"work", ".\\tools", "{R}\\work\\tools"},
        {"work", ".\\tools\\", "{R}\\work\\tools"},
        {"work", ".\\fennick\\..\\bin", "{R}\\work\\bin"},
        {"work\\a\\b", "..\\..\\bin", "{R}\\work\\bin"},
        {"work\\a\\b", "..\\x", "{R}\\work\\a\\x"},
        {"work", "bin", "bin"},
        {"work", "C:\\a.b\\c.d", "C:\\a.b\\c.d"},
        {"work", "x\\.git\\y", "x\\.git\\y"},
        {"work", "C:\\x\\.\\y\\.", "C:\\x\\y"},
        {"work", "C:\\x\\y\\..", "C:\\x"},
        {"work", "C:\\..\\y", "C:\\y"},  // a root stays a root
        {"work", "C:\\tex\\bin\\;", "C:\\tex\\bin"},
    };
    for (const row& r : rows) {
        // This must come before resolve_path, which reads the current directory at the time of the
        // call.
        enter(r.cwd);
        std::string entry = expand(r.in, root());
        EXPECT_EQ(resolve_path(entry), 0) << r.in;
        EXPECT_EQ(entry, expand(r.out, root())) << r.in << " in " << r.cwd;
    }
}

TEST_F(resolve_test, a_climb_past_the_first_component_is_refused) {
    make_dir("work");
    enter("work");
    // "bin\..\..\x" already fails at its first climb, as "bin" has no backslash to cut at.
    // "C:\x\..\..\y" gets as far as "C:" and fails at the second.
    for (const char* in : {"bin\\..\\..\\x", "..", "C:\\x\\..\\..\\y"}) {
        std::string entry = in;
        EXPECT_NE(resolve_path(entry), 0) << in;
        EXPECT_EQ(entry, in);
    }
}

TEST_F(resolve_test, a_result_longer_than_the_buffers_is_refused) {
    make_dir("work");
    enter("work");
    std::string cwd;
    ASSERT_EQ(current_directory(cwd), 0);
    // Sized to pass the check on the entry and fail only when joined: the current directory, one
    // separator and the x's come to path_limit + 1.
    std::string entry = ".\\" + std::string(path_limit - cwd.size(), 'x');
    std::string before = entry;
    EXPECT_NE(resolve_path(entry), 0);
    EXPECT_EQ(entry, before);
    // Three characters over the limit before any joining, so the first length check refuses it.
    entry = "C:\\" + std::string(path_limit, 'y');
    EXPECT_NE(resolve_path(entry), 0);
}

TEST_F(resolve_test, lists_resolve_piece_by_piece) {
    make_dir("work");
    enter("work");
    const char* rows[][2] = {
        {".\\a;bin;C:\\x\\", "{R}\\work\\a;bin;C:\\x"},
        {".\\a;", "{R}\\work\\a"},
        {";.", ";{R}\\work"},
        {".", "{R}\\work"},
    };
    for (auto& r : rows) {
        std::string text = r[0];
        EXPECT_EQ(resolve_path_list(text), 0) << r[0];
        EXPECT_EQ(text, expand(r[1], root())) << r[0];
    }
    // The first piece resolves, but the second is one character too long, and that refuses the
    // whole list.
    std::string bad = "a;" + std::string(path_limit + 1, 'z');
    EXPECT_NE(resolve_path_list(bad), 0);
}

// Folders are named with backslashes; a path rooted without a drive is on the current one.
TEST_F(resolve_test, folder_form_spells_a_folder_as_windows_does) {
    std::string here;
    ASSERT_EQ(current_directory(here), 0);
    const std::string drive = here.substr(0, 2);
    EXPECT_EQ(folder_form("C:/a/b/"), "C:\\a\\b\\");
    EXPECT_EQ(folder_form("\\tools"), drive + "\\tools");
    EXPECT_EQ(folder_form("\\\\server\\share"), "\\\\server\\share");
    EXPECT_EQ(folder_form("bin\\x"), "bin\\x");
    EXPECT_EQ(folder_form(""), "");
}

}  // namespace
}  // namespace korvane
