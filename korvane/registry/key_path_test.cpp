#include <gtest/gtest.h>

#include <string>

#include "korvane/registry/registry.h"

namespace korvane {
namespace {

// An empty root means the path must be refused; subkey is then not compared.
struct split_case {
    const char* path;
    std::optional<root_key> root;
    const char* subkey;
};

class split_key_path_test : public ::testing::TestWithParam<split_case> {};

TEST_P(split_key_path_test, recognises_the_root_by_its_name_in_any_case) {
    const split_case& c = GetParam();
    std::string subkey = "untouched";
    const auto root = split_key_path(c.path, subkey);
    EXPECT_EQ(root, c.root) << c.path;
    EXPECT_EQ(subkey, c.root ? c.subkey : "untouched") << c.path;
}

// The near misses keep the length of a real name, such as HKEY_USERX beside HKEY_USERS, so a match
// by length alone would fail here. Only the first backslash separates, so one that follows it
// directly stays in the subkey. A root name with no backslash at all is refused.
INSTANTIATE_TEST_SUITE_P(
    roots, split_key_path_test,
    ::testing::Values(split_case{"HKEY_USERS\\.DEFAULT", root_key::users, ".DEFAULT"},
                      split_case{"HKEY_DYN_DATA\\PerfStats", root_key::dyn_data, "PerfStats"},
                      split_case{"HKEY_CLASSES_ROOT\\.txt", root_key::classes_root, ".txt"},
                      split_case{"HKEY_CURRENT_USER\\Software\\Test", root_key::current_user,
                                 "Software\\Test"},
                      split_case{"HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft", root_key::local_machine,
                                 "SOFTWARE\\JavaSoft"},
                      split_case{"HKEY_CURRENT_CONFIG\\System", root_key::current_config, "System"},
                      split_case{"HKEY_PERFORMANCE_DATA\\x", root_key::performance_data, "x"},
                      // The name in any letter case; nothing else of the same length.
                      split_case{"hkey_classes_root\\.txt", root_key::classes_root, ".txt"},
                      split_case{"HKEY_CLASSES_ROOt\\.txt", root_key::classes_root, ".txt"},
                      split_case{"Hkey_Local_Machine\\a", root_key::local_machine, "a"},
                      split_case{"xxxxxxxxxxxxxxxxT\\a", std::nullopt, ""},
                      split_case{"ABCDEFGHIJKLMNOPQ\\Software\\Baseline", std::nullopt, ""},
                      split_case{"abcdefghijklmnopqr\\Software", std::nullopt, ""},
                      split_case{"HKEY_LOCAL_MACHINX\\a\\b", std::nullopt, ""},
                      split_case{"HKEY_USERX\\a", std::nullopt, ""},
                      split_case{"HKEY_PERFORMANCE_DATX\\a", std::nullopt, ""},
                      // The subkey path is everything after the first backslash, as it stands.
                      split_case{"HKEY_CURRENT_USER\\", root_key::current_user, ""},
                      split_case{"HKEY_CURRENT_USER\\\\a\\", root_key::current_user, "\\a\\"},
                      // Not key paths.
                      split_case{"HKLM\\Software", std::nullopt, ""},
                      split_case{"HKEY_LOCAL_MACHINE", std::nullopt, ""},
                      split_case{"", std::nullopt, ""}, split_case{"\\Software", std::nullopt, ""},
                      split_case{"HKEY_LOCAL_MACHINE__\\x", std::nullopt, ""}));

TEST(split_key_path, refuses_a_subkey_path_longer_than_the_subkey_buffer) {
    std::string subkey;
    std::string path = "HKEY_CURRENT_USER\\" + std::string(subkey_path_limit, 'a');
    EXPECT_TRUE(split_key_path(path.c_str(), subkey));
    EXPECT_EQ(subkey.size(), subkey_path_limit);
    path += 'a';
    subkey = "untouched";
    EXPECT_FALSE(split_key_path(path.c_str(), subkey));
    EXPECT_EQ(subkey, "untouched");
}

TEST(key_path_operations, texts_that_are_not_key_paths_give_ten_or_one) {
    char buffer[registry_value_buffer_size];
    for (const char* path : {"HKLM\\Software", "HKEY_LOCAL_MACHINE"}) {
        EXPECT_EQ(read_path_value(buffer, sizeof buffer, path, "x"), 10) << path;
        EXPECT_EQ(write_path_string("v", path, "x"), 10) << path;
        EXPECT_EQ(create_path_key(path), 1) << path;
        EXPECT_EQ(delete_path_key(path), 1) << path;
        EXPECT_EQ(delete_path_value(path, "x"), 1) << path;
        EXPECT_FALSE(open_path_key(path, true)) << path;
        EXPECT_FALSE(open_path_key(path, false)) << path;
        char latest[subkey_name_size] = "";
        EXPECT_EQ(read_latest_value(buffer, sizeof buffer, latest, path, "x"), 11) << path;
    }
}

}  // namespace
}  // namespace korvane
