#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"
#include "korvane/platform/test_scratch.h"

namespace korvane {
namespace {

// "{R}" stands for the scratch folder, "{r}" for it lower-cased.
std::string expand(std::string text, const std::string& root) {
    for (size_t pos; (pos = text.find("{R}")) != std::string::npos;) text.replace(pos, 3, root);
    std::string lower = to_lower_copy(root.c_str());
    for (size_t pos; (pos = text.find("{r}")) != std::string::npos;) text.replace(pos, 3, lower);
    return text;
}

TEST(find_path_entry, finds_whole_entries_only) {
    struct row {
        const char* list;
        const char* path;
        int result;
        size_t start, end;
    } rows[] = {
        {"C:\\TeX\\bin\\;D:\\x", "c:\\tex\\bin", 0, 0, 12},
        {"C:\\TeX\\bin\\;D:\\x", "c:\\tex\\bin\\", 0, 0, 12},
        {"C:\\TeX\\bin\\;D:\\x", "C:\\TeX\\bin;", 0, 0, 12},
        {"a;C:\\TeX\\bin", "c:\\tex\\bin", 0, 2, 12},
        {"C:\\tex\\bin;D:\\x", "bin", 2, 0, 0},  // inside an entry, not an entry
        {"C:\\tex\\binary;C:\\tex\\bin", "c:\\tex\\bin", 0, 14, 24},
        {"C:\\;D:\\x", "c:\\", 0, 0, 4},
        {"a;b", "", 1, 0, 0},
        {"a;b", ";", 1, 0, 0},
        {"a;b", "c", 2, 0, 0},
        // A rejected occurrence is passed over whole: the search resumes after it, so an
        // entry that overlaps it is not found.
        {"ab;ab;a", "ab;a", 2, 0, 0},
        {"ab;x;ab;a", "ab;a", 0, 5, 9},
    };
    for (const row& r : rows) {
        size_t start = 0, end = 0;
        EXPECT_EQ(find_path_entry(r.list, r.path, start, end), r.result)
            << r.list << " / " << r.path;
        if (r.result == 0) {
            EXPECT_EQ(start, r.start) << r.list << " / " << r.path;
            EXPECT_EQ(end, r.end) << r.list << " / " << r.path;
        }
    }
}

class path_list_test : public test::scratch_test {
  protected:
    void SetUp() override {
        scratch_test::SetUp();
        make_dir("X");
        make_dir("bin");
        make_dir("work\\tools");
        make_dir("my.dir");
    }
};

TEST_F(path_list_test, add_path_cases) {
    struct row {
        const char* list;
        const char* path;
        const char* cwd;
        bool at_end;
        int result;
        const char* after;
    } rows[] = {
        {"{r}\\x;D:\\y", "{R}\\X", "", false, 3, "{r}\\x;D:\\y"},
        {"{R}\\bin\\;a", "{R}\\BIN", "", true, 3, "{R}\\bin\\;a"},
        {"", "{R}\\bin", "", false, 0, "{R}\\bin"},
        {"", "{R}\\bin", "", true, 0, "{R}\\bin"},
        {"a;", "{R}\\bin", "", true, 0, "a;{R}\\bin"},
        {"a", "{R}\\bin", "", true, 0, "a;{R}\\bin"},
        {"a", "{R}\\bin", "", false, 0, "{R}\\bin;a"},
        {"a;", "{R}\\bin", "", false, 0, "{R}\\bin;a;"},
        {"a", "{R}\\missing", "", false, 2, "a"},
        {"a", "C:\\", "", false, 2, "a"},
        // A final backslash is allowed; the entry goes in without it.
        {"a", "{R}\\bin\\", "", false, 0, "{R}\\bin;a"},
        // Double quotes, left over from the runtime's quoting, are dropped.
        {"a", "{R}\\bin\"", "", false, 0, "{R}\\bin;a"},
        {"a", "", "", false, 1, "a"},
        {"a", "{R}\\my.dir", "", false, 0, "{R}\\my.dir;a"},
        {"a", ".\\tools", "work", false, 0, "{R}\\work\\tools;a"},
        // Present as resolved: a folder is in the list once.
        {"{R}\\work\\tools", ".\\tools", "work", false, 3, "{R}\\work\\tools"},
        {"{R}\\work\\tools", "tools", "work", false, 3, "{R}\\work\\tools"},
        {"a", ".", "work", true, 0, "a;{R}\\work"},
        // A bare relative name is resolved like .\bin.
        {"a", "bin", "", false, 0, "{R}\\bin;a"},
        {"a", "tools", "work", true, 0, "a;{R}\\work\\tools"},
        // Several paths: each one that names a directory and is new goes in, in order.
        {"a", "{R}\\bin;.\\tools;{R}\\missing;{R}\\X", "work", false, 0,
         "{R}\\bin;{R}\\work\\tools;{R}\\X;a"},
        {"a", "{R}\\bin;{R}\\missing;", "", true, 0, "a;{R}\\bin"},
        {"{R}\\bin", "{R}\\bin;{R}\\X", "", true, 0, "{R}\\bin;{R}\\X"},
        {"{R}\\bin", "{R}\\bin;{R}\\bin", "", true, 3, "{R}\\bin"},
        {"a", "{R}\\missing;{R}\\bin\\", "", true, 0, "a;{R}\\bin"},
        {"a", "{R}\\X;{R}\\X", "", true, 0, "a;{R}\\X"},
        {"a", ";", "", true, 1, "a"},
    };
    for (const row& r : rows) {
        enter(r.cwd);
        std::string list = expand(r.list, root());
        std::string path = expand(r.path, root());
        EXPECT_EQ(add_path(list, path, r.at_end), r.result) << r.list << " + " << r.path;
        EXPECT_EQ(list, expand(r.after, root())) << r.list << " + " << r.path;
    }
}

TEST_F(path_list_test, an_insertion_may_reach_the_limit_but_not_pass_it) {
    const std::string dir = at("bin");
    for (bool at_end : {false, true}) {
        for (bool final_semicolon : {false, true}) {
            // The list that reaches exactly path_list_limit after the insertion; an
            // insertion at the end of a list ending in ';' adds no ';' of its own.
            size_t length = path_list_limit - dir.size() - (at_end && final_semicolon ? 0 : 1);
            std::string list(length, 'x');
            if (final_semicolon) list.back() = ';';
            std::string one_more = "x" + list;

            std::string work = list;
            EXPECT_EQ(add_path(work, dir, at_end), 0) << at_end << final_semicolon;
            EXPECT_EQ(work.size(), path_list_limit);
            work = one_more;
            EXPECT_EQ(add_path(work, dir, at_end), 4) << at_end << final_semicolon;
            EXPECT_EQ(work, one_more);
        }
    }
}

TEST_F(path_list_test, a_path_longer_than_the_buffers_is_refused) {
    std::string list = "a";
    std::string path = at(std::string(path_limit, 'q'));
    EXPECT_NE(add_path(list, path, true), 0);
    EXPECT_EQ(list, "a");
    // Refused even when the list holds it: the removal does not work on over-long texts.
    list = "a;" + path;
    EXPECT_NE(remove_path(list, path), 0);
    EXPECT_NE(remove_paths(list, path), 0);
    EXPECT_EQ(list, "a;" + path);
}

TEST_F(path_list_test, remove_cases) {
    struct row {
        const char* list;
        const char* paths;
        const char* cwd;
        int result;
        const char* after;
    } rows[] = {
        {"C:\\TeX\\bin\\;D:\\x", "c:\\tex\\bin", "", 0, "D:\\x"},
        {"a;C:\\p\\q;b", "C:\\p\\q\\", "", 0, "a;b"},
        {"a;b;c", "b", "", 0, "a;c"},
        {"a;b;c", "c", "", 0, "a;b;"},
        {"a;b;a;A\\", "a", "", 0, "b;"},  // every copy goes
        {"a;c", "a;b", "", 1, "c"},       // found pieces stay removed
        {"a;b;c", "a;c;", "", 0, "b;"},
        {"a;b", "x", "", 2, "a;b"},
        {"a;b", "", "", 1, "a;b"},
        {"C:\\tex\\bin;D:\\x", "bin", "", 2, "C:\\tex\\bin;D:\\x"},
        // A relative path goes both as typed and as resolved.
        {"{R}\\work\\tools;x;.\\tools", ".\\tools", "work", 0, "x;"},
        {"x;{R}\\work", ".", "work", 0, "x;"},
        // A bare relative name is resolved too; a double quote is no part of a path.
        {"x;{R}\\work\\tools", "tools", "work", 0, "x;"},
        {"x;{R}\\work\\tools", "{R}\\work\\tools\"", "", 0, "x;"},
    };
    for (const row& r : rows) {
        enter(r.cwd);
        std::string list = expand(r.list, root());
        EXPECT_EQ(remove_paths(list, expand(r.paths, root())), r.result)
            << r.list << " - " << r.paths;
        EXPECT_EQ(list, expand(r.after, root())) << r.list << " - " << r.paths;
    }
}

// Texts of any shape and size: no operation may crash, write past a buffer (the sanitizers
// watch) or break its contract on the list.
TEST_F(path_list_test, random_texts_keep_the_contracts) {
    make_dir("work\\a");
    enter("work\\a");
    std::mt19937 random(12345);
    const char alphabet[] = {'a', 'B', '\\', '\\', '.', '.', ';', ':', 'C', 'x'};
    auto text = [&](size_t max) {
        std::string t(random() % (max + 1), ' ');
        for (char& c : t) c = alphabet[random() % sizeof alphabet];
        return t;
    };
    for (int i = 0; i < 2000; ++i) {
        std::string list = text(i % 100 == 0 ? 40000 : 80);
        std::string path = text(i % 11 == 0 ? 600 : 30);
        if (i % 5 == 0) path = at("bin");

        std::string before = list;
        int r = add_path(list, path, i % 2 == 0);
        if (r == 0) {
            EXPECT_LE(list.size(), std::max(before.size(), path_list_limit));
        } else {
            EXPECT_EQ(list, before) << path;
        }

        before = list;
        r = remove_paths(list, path);
        if (r != 0 && path.find(';') == std::string::npos) {
            EXPECT_EQ(list, before);
        }
        EXPECT_LE(list.size(), before.size());

        size_t start = 0, end = 0;
        if (find_path_entry(list, path, start, end) == 0) {
            EXPECT_LT(start, end);
            EXPECT_LE(end, list.size());
        }

        std::string entry = path;
        if (resolve_path_list(entry) != 0) {
            EXPECT_EQ(entry, path);
        } else if (path.find(';') == std::string::npos) {
            EXPECT_LE(entry.size(), path_limit);
        }
    }
}

}  // namespace
}  // namespace korvane
