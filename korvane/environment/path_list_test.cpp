#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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
    // Z:\tmp: six characters, a folder that exists wherever the tests run and that no
    // resolution changes. An insertion at the end of a list ending in ';' adds no ';' of its
    // own.
    struct row {
        bool at_end;
        bool final_semicolon;
        size_t list_length;
        int result;
        size_t after_length;
    } rows[] = {
        {false, false, 32759, 0, 32766}, {false, false, 32760, 4, 32760},
        {false, true, 32759, 0, 32766},  {false, true, 32760, 4, 32760},
        {true, false, 32759, 0, 32766},  {true, false, 32760, 4, 32760},
        {true, true, 32760, 0, 32766},   {true, true, 32761, 4, 32761},
    };
    for (const row& r : rows) {
        std::string list(r.list_length, 'x');
        if (r.final_semicolon) list.back() = ';';
        std::string work = list;
        EXPECT_EQ(add_path(work, "Z:\\tmp", r.at_end), r.result)
            << r.at_end << r.final_semicolon << " " << r.list_length;
        EXPECT_EQ(work.size(), r.after_length) << r.at_end << r.final_semicolon;
        if (r.result != 0) {
            EXPECT_EQ(work, list);
        } else if (r.at_end) {
            EXPECT_EQ(work, list + (r.final_semicolon ? "" : ";") + "Z:\\tmp");
        } else {
            EXPECT_EQ(work, "Z:\\tmp;" + list);
        }
    }
}

TEST_F(path_list_test, the_limit_counts_characters_as_the_system_does) {
    // 11,000 Chinese characters: 33,000 bytes of UTF-8, 11,000 units of the wide form.
    std::string list;
    for (int i = 0; i < 11000; ++i) list += "\xe4\xb8\xad";
    const std::size_t length = program_text_length(list);
    ASSERT_TRUE(length == 11000 || length == list.size()) << length;
    std::string work = list;
    EXPECT_EQ(add_path(work, "Z:\\tmp", true), length == 11000 ? 0 : 4);
    EXPECT_EQ(program_text_length(std::string("a\xf0\x9f\x98\x80")), length == 11000 ? 3u : 5u)
        << "a character past U+FFFF is two units";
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

// A plain model of the list operations, entry by entry: a list is split into segments,
// each entry with the ';' after it (the last one without).
std::vector<std::string> segments_of(const std::string& list) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (size_t semi; (semi = list.find(';', pos)) != std::string::npos; pos = semi + 1) {
        out.push_back(list.substr(pos, semi + 1 - pos));
    }
    out.push_back(list.substr(pos));
    return out;
}

// The text a path is matched by: lower case, one final ';' and one final backslash dropped
// (not the one of a root such as c:\). An entry matches it with or without a final backslash.
std::string match_text(const std::string& path) {
    std::string p = to_lower_copy(path.c_str());
    if (!p.empty() && p.back() == ';') p.pop_back();
    size_t n = p.size();
    if (n >= 3 && p[n - 1] == '\\' && p[n - 2] != ':') p.pop_back();
    return p;
}

bool entry_matches(std::string segment, const std::string& p) {
    if (!segment.empty() && segment.back() == ';') segment.pop_back();
    segment = to_lower_copy(segment.c_str());
    return !p.empty() && (segment == p || segment == p + "\\");
}

// find_path_entry for a path without ';' inside.
int model_find(const std::string& list, const std::string& path, size_t& start, size_t& end) {
    std::string p = match_text(path);
    if (p.empty()) return 1;
    size_t offset = 0;
    for (const std::string& segment : segments_of(list)) {
        if (entry_matches(segment, p)) {
            start = offset;
            end = offset + segment.size();
            return 0;
        }
        offset += segment.size();
    }
    return 2;
}

bool model_contains(const std::string& list, const std::string& path) {
    size_t start = 0, end = 0;
    return model_find(list, path, start, end) == 0;
}

// Drops every entry matching path; true when one was.
bool model_cut(std::string& list, const std::string& path) {
    std::string p = match_text(path);
    std::string kept;
    bool cut = false;
    for (const std::string& segment : segments_of(list)) {
        if (entry_matches(segment, p)) {
            cut = true;
        } else {
            kept += segment;
        }
    }
    list = kept;
    return cut;
}

// No Windows path holds a double quote: a typed one is dropped.
std::string unquoted(const std::string& typed) {
    std::string text;
    for (char c : typed)
        if (c != '"') text += c;
    return text;
}

// A bare relative name (bin, bin\x) means .\bin.
std::string with_dot(const std::string& path) {
    if (path.empty() || path[0] == '.' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'))
        return path;
    return ".\\" + path;
}

// A folder typed with a final backslash is looked up without it, a drive root keeps it.
std::string looked_up(std::string path) {
    size_t n = path.size();
    if (n >= 2 && path[n - 1] == '\\' && path[n - 2] != ':' && path[n - 2] != '\\') path.pop_back();
    return path;
}

int model_remove(std::string& list, const std::string& typed) {
    std::string path = unquoted(typed);
    if (path.empty() || path.size() > 263) return 1;
    std::string work = list;
    bool removed = model_cut(work, path);
    if (typed != path && typed.size() <= 263) removed = model_cut(work, typed) || removed;
    std::string resolved = with_dot(folder_form(path));
    if (resolve_path(resolved) == 0 && resolved != path)
        removed = model_cut(work, resolved) || removed;
    if (!removed) return match_text(path).empty() ? 1 : 2;
    list = work;
    return 0;
}

int model_remove_paths(std::string& list, const std::string& typed) {
    std::string paths = unquoted(typed);
    if (paths.find(';') == std::string::npos) return model_remove(list, typed);
    std::vector<std::string> pieces = segments_of(paths);
    if (pieces.back().empty()) pieces.pop_back();
    int result = 0;
    for (std::string piece : pieces) {
        if (!piece.empty() && piece.back() == ';') piece.pop_back();
        if (model_remove(list, piece) != 0) result = 1;
    }
    return result;
}

int model_add(std::string& list, const std::string& typed, bool at_end) {
    std::string path = unquoted(typed);
    if (path.empty()) return 1;
    std::vector<std::string> pieces = {path};
    if (path.find(';') != std::string::npos) pieces = segments_of(path);
    std::string block;
    int first_failure = 0;
    for (std::string piece : pieces) {
        if (!piece.empty() && piece.back() == ';') piece.pop_back();
        if (piece.empty()) continue;
        // A folder rooted without a drive is on the current one.
        const std::string folder = folder_form(piece);
        std::string copy = with_dot(folder);
        int r = piece.size() > 263 || folder.size() > 263                     ? 5
                : !is_directory(looked_up(folder))                            ? 2
                : model_contains(list, piece) || model_contains(list, folder) ? 3
                : resolve_path_list(copy) != 0                                ? 5
                : model_contains(list, copy)                                  ? 3
                : model_contains(block, copy)                                 ? 3
                                                                              : 0;
        if (r == 0) {
            block += (block.empty() ? "" : ";") + copy;
        } else if (first_failure == 0) {
            first_failure = r;
        }
    }
    if (block.empty()) return first_failure == 0 ? 1 : first_failure;
    bool joined = at_end && !list.empty() && list.back() == ';';
    if (list.size() + (joined ? 0 : 1) + block.size() > 32766) return 4;
    if (!at_end) {
        list = list.empty() ? block : block + ";" + list;
    } else {
        list += (list.empty() || joined ? "" : ";") + block;
    }
    return 0;
}

// Texts of any shape and size: no operation may crash or write past a buffer (the sanitizers
// watch), and each one does to the list exactly what the model does.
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
    // Directories, as typed in several ways, and entries taken from the list itself.
    const std::string directories[] = {at("bin"), "..\\..\\bin",  "..",
                                       ".",       at("X") + "\\", "\"" + at("bin") + "\""};
    for (int i = 0; i < 2000; ++i) {
        std::string list = text(i % 100 == 0 ? 40000 : 80);
        std::string path = text(i % 11 == 0 ? 600 : 30);
        if (i % 5 == 0) path = directories[random() % std::size(directories)];
        if (i % 7 == 3) {
            std::vector<std::string> entries = segments_of(list);
            path = entries[random() % entries.size()];
        }
        if (i % 100 == 50) {
            // An insertion that ends one short of the limit, at it or one past it.
            path = at("bin");
            list = std::string(32764 - path.size() + random() % 3, 'x');
        }
        SCOPED_TRACE(testing::Message() << "list " << list << " path " << path);

        std::string model = list;
        int want = model_add(model, path, i % 2 == 0);
        EXPECT_EQ(add_path(list, path, i % 2 == 0), want);
        EXPECT_EQ(list, model);

        if (path.substr(0, path.size() - 1).find(';') == std::string::npos) {
            size_t start = 0, end = 0, want_start = 0, want_end = 0;
            want = model_find(list, path, want_start, want_end);
            EXPECT_EQ(find_path_entry(list, path, start, end), want);
            if (want == 0) {
                EXPECT_EQ(start, want_start);
                EXPECT_EQ(end, want_end);
            }
        }

        model = list;
        want = model_remove_paths(model, path);
        EXPECT_EQ(remove_paths(list, path), want);
        EXPECT_EQ(list, model);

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
