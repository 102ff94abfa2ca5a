#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korvane/registry/registry.h"
#include "korvane/registry/registry_test_support.h"

namespace korvane {
namespace {

using test::stored_value;
using test::sz;

class key_operations : public test::scratch_key_test {
  protected:
    // Large enough for a value of registry_value_limit bytes and the NUL that query_value adds.
    char buffer_[registry_value_buffer_size] = {};
};

TEST_F(key_operations, writes_and_reads_a_string_by_key_path_and_by_root_and_subkey) {
    ASSERT_EQ(write_path_string("C:\\tools", key().c_str(), "Dir"), 0);
    value_info info;
    ASSERT_EQ(read_path_value(buffer_, sizeof buffer_, key().c_str(), "Dir", &info), 0);
    EXPECT_STREQ(buffer_, "C:\\tools");
    EXPECT_EQ(info.length, 9u);
    EXPECT_EQ(info.type, reg_sz);
    ASSERT_EQ(
        read_key_value(buffer_, sizeof buffer_, root_key::current_user, subkey().c_str(), "dir"), 0)
        << "value names compare without regard to case";
    EXPECT_STREQ(buffer_, "C:\\tools");
    ASSERT_EQ(write_key_string("%SystemRoot%", root_key::current_user, subkey().c_str(), "E",
                               reg_expand_sz),
              0);
    EXPECT_EQ(stored(key(), "E"), sz("%SystemRoot%", reg_expand_sz));
}

TEST_F(key_operations, no_value_name_and_an_empty_name_are_the_default_value) {
    ASSERT_EQ(write_path_string("default", key().c_str(), nullptr), 0);
    ASSERT_EQ(read_path_value(buffer_, sizeof buffer_, key().c_str(), ""), 0);
    EXPECT_STREQ(buffer_, "default");
    EXPECT_EQ(delete_path_value(key().c_str(), nullptr), 0);
    EXPECT_EQ(read_path_value(buffer_, sizeof buffer_, key().c_str(), nullptr), 2);
}

TEST_F(key_operations, reading_gives_one_for_a_missing_key_and_two_for_a_missing_value) {
    EXPECT_EQ(read_path_value(buffer_, sizeof buffer_, key("none").c_str(), "x"), 1);
    ASSERT_EQ(create_path_key(key().c_str()), 0);
    EXPECT_EQ(read_path_value(buffer_, sizeof buffer_, key().c_str(), "x"), 2);
    EXPECT_EQ(read_key_value(buffer_, sizeof buffer_, root_key::current_user,
                             subkey("none").c_str(), "x"),
              1);
}

TEST_F(key_operations,
       deleting_a_missing_value_gives_two_and_a_missing_key_one_and_creates_nothing) {
    ASSERT_EQ(write_path_string("1", key().c_str(), "Keep"), 0);
    EXPECT_EQ(delete_path_value(key().c_str(), "Missing"), 2);
    EXPECT_EQ(stored(key(), "Keep"), sz("1"));

    EXPECT_FALSE(key_exists(key("new")));
    EXPECT_EQ(delete_path_value(key("new\\deep").c_str(), "x"), 1);
    EXPECT_FALSE(key_exists(key("new")));
    EXPECT_EQ(delete_key_value(root_key::current_user, subkey("other").c_str(), "x"), 1);
    EXPECT_FALSE(key_exists(key("other")));

    EXPECT_EQ(delete_path_value(key().c_str(), "Keep"), 0);
    EXPECT_EQ(stored(key(), "Keep"), std::nullopt);
}

TEST_F(key_operations, creates_all_levels_and_deletes_a_key_with_everything_below) {
    ASSERT_EQ(create_path_key(key("A\\B\\C").c_str()), 0);
    ASSERT_EQ(create_path_key(key("a\\b").c_str()), 0) << "an existing key is opened";
    ASSERT_EQ(write_path_string("v", key("A\\B\\C").c_str(), "x"), 0);
    ASSERT_EQ(write_path_string("v", key("A").c_str(), "y"), 0);
    ASSERT_EQ(create_path_key(key("Beside").c_str()), 0);
    EXPECT_TRUE(key_exists(key("a\\B\\c")));

    EXPECT_EQ(delete_path_key(key("a").c_str()), 0);
    EXPECT_FALSE(key_exists(key("A")));
    EXPECT_FALSE(key_exists(key("A\\B\\C")));
    EXPECT_TRUE(key_exists(key("Beside")));
    EXPECT_EQ(delete_path_key(key("A").c_str()), 2) << "a missing key cannot be deleted";
}

TEST_F(key_operations, never_deletes_a_root_key) {
    ASSERT_EQ(create_path_key(key().c_str()), 0);
    EXPECT_EQ(delete_path_key("HKEY_CURRENT_USER\\"), 2);
    EXPECT_EQ(delete_path_key("HKEY_CURRENT_USER\\\\"), 2);
    EXPECT_TRUE(key_exists(key()));
}

TEST_F(key_operations, an_empty_subkey_path_addresses_the_root_key_itself) {
    const std::string name = "KorvaneTest." + subkey_.substr(subkey_.rfind('\\') + 1);
    ASSERT_EQ(write_path_string("root value", "HKEY_CURRENT_USER\\", name.c_str()), 0);
    EXPECT_EQ(read_key_value(buffer_, sizeof buffer_, root_key::current_user, "", name.c_str()), 0);
    EXPECT_STREQ(buffer_, "root value");
    EXPECT_EQ(delete_path_value("HKEY_CURRENT_USER\\", name.c_str()), 0);
    EXPECT_EQ(read_path_value(buffer_, sizeof buffer_, "HKEY_CURRENT_USER\\", name.c_str()), 2);
}

TEST_F(key_operations, handle_writes_keep_type_and_bytes_exactly) {
    reg_key k = open_path_key(key().c_str(), false);
    ASSERT_TRUE(k);
    const char multi[] = "a\0bc\0\0junk";
    const unsigned char binary[] = {0x00, 0xff, 0x10, 0x00};
    EXPECT_EQ(set_string_value("text", k, "sz"), 0);
    EXPECT_EQ(set_expand_string_value("%PATH%;x", k, "expand"), 0);
    EXPECT_EQ(set_multi_string_value(multi, sizeof multi, k, "multi"), 0);
    EXPECT_EQ(set_binary_value(binary, sizeof binary, k, "binary"), 0);
    EXPECT_EQ(set_binary_value(binary, 0, k, "empty"), 0);
    EXPECT_EQ(set_dword_value(0x0a0b0c0du, k, "dword"), 0);
    k.close();

    const std::uint32_t dword = 0x0a0b0c0du;
    EXPECT_EQ(stored(key(), "sz"), sz("text"));
    EXPECT_EQ(stored(key(), "expand"), sz("%PATH%;x", reg_expand_sz));
    EXPECT_EQ(stored(key(), "multi"), (stored_value{reg_multi_sz, std::string("a\0bc\0\0", 6)}));
    EXPECT_EQ(stored(key(), "binary"),
              (stored_value{reg_binary, std::string("\x00\xff\x10\x00", 4)}));
    EXPECT_EQ(stored(key(), "empty"), (stored_value{reg_binary, ""}));
    EXPECT_EQ(stored(key(), "dword"),
              (stored_value{reg_dword, std::string(reinterpret_cast<const char*>(&dword), 4)}));
}

TEST_F(key_operations, a_multi_string_without_its_two_closing_nuls_is_not_written) {
    reg_key k = open_path_key(key().c_str(), false);
    ASSERT_TRUE(k);
    const char text[4] = {'a', '\0', 'b', '\0'};
    EXPECT_EQ(set_multi_string_value(text, sizeof text, k, "m"), 1);
    EXPECT_EQ(stored(key(), "m"), std::nullopt);
}

TEST_F(key_operations, a_key_opened_for_reading_refuses_writes) {
    ASSERT_EQ(write_path_string("old", key().c_str(), "x"), 0);
    reg_key k = open_path_key(key().c_str(), true);
    ASSERT_TRUE(k);
    EXPECT_EQ(set_string_value("new", k, "x"), 1);
    EXPECT_EQ(set_dword_value(1, k, "y"), 1);
    EXPECT_EQ(delete_value(k, "x"), 1);
    EXPECT_EQ(query_value(buffer_, sizeof buffer_, k, "x"), 0);
    EXPECT_STREQ(buffer_, "old");
}

TEST_F(key_operations, reads_a_value_without_terminator_by_its_length) {
    reg_key k = open_path_key(key().c_str(), false);
    ASSERT_TRUE(k);
    ASSERT_EQ(set_binary_value("abc", 3, k, "raw"), 0);
    std::memset(buffer_, 'x', sizeof buffer_);
    value_info info;
    ASSERT_EQ(query_value(buffer_, sizeof buffer_, k, "raw", &info), 0);
    EXPECT_EQ(info.length, 3u);
    EXPECT_EQ(info.type, reg_binary);
    EXPECT_STREQ(buffer_, "abc") << "a NUL is put after the data";
}

TEST_F(key_operations, a_value_larger_than_the_limit_or_the_buffer_is_not_read) {
    reg_key k = open_path_key(key().c_str(), false);
    ASSERT_TRUE(k);
    const std::vector<char> big(registry_value_limit + 1, 'b');
    ASSERT_EQ(set_binary_value(big.data(), registry_value_limit, k, "fits"), 0);
    ASSERT_EQ(set_binary_value(big.data(), big.size(), k, "big"), 0);

    value_info info;
    EXPECT_EQ(query_value(buffer_, sizeof buffer_, k, "fits", &info), 0);
    EXPECT_EQ(info.length, registry_value_limit);
    std::memset(buffer_, 'x', sizeof buffer_);
    EXPECT_EQ(query_value(buffer_, sizeof buffer_, k, "big"), 1);
    EXPECT_EQ(
        read_key_value(buffer_, sizeof buffer_, root_key::current_user, subkey().c_str(), "big"),
        2);
    EXPECT_EQ(buffer_[0], 'x') << "a failed read leaves the buffer as it was";

    char small[4] = "xy";
    ASSERT_EQ(set_string_value("abcdef", k, "s"), 0);
    EXPECT_EQ(query_value(small, sizeof small, k, "s"), 1);
    EXPECT_STREQ(small, "xy");
}

// One call of read_latest_value: the subkeys present, the name held in latest on entry, and the
// result and both buffers expected afterwards.
struct latest_case {
    std::vector<const char*> subkeys;
    const char* passed_in;
    int result;
    const char* latest;
    const char* value;  // what the buffer holds afterwards
};

class read_latest_value_test : public test::scratch_key_test,
                               public ::testing::WithParamInterface<latest_case> {};

TEST_P(read_latest_value_test, chooses_the_greatest_name_in_byte_order) {
    const latest_case& c = GetParam();
    ASSERT_EQ(create_path_key(key().c_str()), 0);
    for (const char* name : c.subkeys) {
        ASSERT_EQ(
            write_path_string((std::string("home ") + name).c_str(), key(name).c_str(), "JavaHome"),
            0);
    }
    char buffer[registry_value_buffer_size] = "before";
    char latest[subkey_name_size];
    std::strcpy(latest, c.passed_in);
    EXPECT_EQ(read_latest_value(buffer, sizeof buffer, latest, key().c_str(), "JavaHome"),
              c.result);
    EXPECT_STREQ(latest, c.latest);
    EXPECT_STREQ(buffer, c.value);
}

// Names compare as bytes, not as numbers: "9.5" beats "10.0" because '9' is above '1', and
// "1.5.0_06" beats its own prefix "1.5". No subkeys give 12. A passed-in "2.0" above all subkeys
// gives 2 and changes nothing, while one equal to a subkey is read with result 0.
INSTANTIATE_TEST_SUITE_P(
    cases, read_latest_value_test,
    ::testing::Values(latest_case{{"1.4.2", "1.5.0_06", "1.5"}, "", 0, "1.5.0_06", "home 1.5.0_06"},
                      latest_case{{"10.0", "9.5"}, "", 0, "9.5", "home 9.5"},
                      latest_case{{}, "", 12, "", "before"},
                      latest_case{{"1.0", "1.5"}, "2.0", 2, "2.0", "before"},
                      latest_case{{"1.0", "2.0"}, "2.0", 0, "2.0", "home 2.0"},
                      latest_case{{"1.0", "1.5"}, "1.2", 0, "1.5", "home 1.5"}));

TEST_F(key_operations, latest_value_errors) {
    char latest[subkey_name_size] = "";
    EXPECT_EQ(read_latest_value(buffer_, sizeof buffer_, latest, key().c_str(), "x"), 11);
    ASSERT_EQ(create_path_key(key("8.50").c_str()), 0);
    EXPECT_EQ(read_latest_value(buffer_, sizeof buffer_, latest, key().c_str(), "GS_DLL"), 1)
        << "the latest subkey lacks the value";
    EXPECT_STREQ(latest, "8.50");
}

TEST_F(key_operations, latest_name_carried_through_several_keys) {
    ASSERT_EQ(write_path_string("gnu", key("GNU\\7.00").c_str(), "GS_DLL"), 0);
    ASSERT_EQ(write_path_string("afpl", key("AFPL\\8.50").c_str(), "GS_DLL"), 0);
    ASSERT_EQ(write_path_string("gpl", key("GPL\\8.15").c_str(), "GS_DLL"), 0);
    char latest[subkey_name_size] = "";
    EXPECT_EQ(read_latest_value(buffer_, sizeof buffer_, latest, key("GNU").c_str(), "GS_DLL"), 0);
    EXPECT_EQ(read_latest_value(buffer_, sizeof buffer_, latest, key("AFPL").c_str(), "GS_DLL"), 0);
    EXPECT_EQ(read_latest_value(buffer_, sizeof buffer_, latest, key("GPL").c_str(), "GS_DLL"), 2);
    EXPECT_STREQ(latest, "8.50");
    EXPECT_STREQ(buffer_, "afpl");
}

// One transaction after another: each keeps its writes, and the first is ended by its commit.
TEST_F(key_operations, transactions_follow_one_another) {
    {
        registry_transaction first;
        EXPECT_EQ(first.status(), 0);
        ASSERT_EQ(write_path_string("1", key().c_str(), "a"), 0);
        EXPECT_EQ(first.commit(), 0);
        EXPECT_EQ(first.commit(), 0);  // already ended
    }
    {
        registry_transaction second;
        EXPECT_EQ(second.status(), 0);
        ASSERT_EQ(write_path_string("2", key().c_str(), "b"), 0);
    }
    EXPECT_EQ(stored(key(), "a"), sz("1"));
    EXPECT_EQ(stored(key(), "b"), sz("2"));
}

}  // namespace
}  // namespace korvane
