#include "korvane/registry/reg_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "korvane/registry/reg_line_reader.h"

namespace korvane {
namespace {

// A file holding bytes, rewound.
struct temp_file {
    // f is null when tmpfile fails, so the tests that need the contents assert it first. The file
    // goes when it is closed.
    explicit temp_file(const std::string& bytes) : f(std::tmpfile()) {
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::rewind(f);
        }
    }
    // A reg_input only borrows f, so the temp_file must stay alive for as long as it is read.
    ~temp_file() {
        if (f) std::fclose(f);
    }
    std::FILE* f;
};

TEST(parse_quoted, gives_the_position_where_the_text_stopped) {
    std::string out;
    const char* a = "\"a\\\\b\\\"c\"=rest";
    EXPECT_STREQ(parse_quoted(out, a), "=rest");
    EXPECT_EQ(out, "a\\b\"c");
    const char* b = "\"C:\\tools\"";
    EXPECT_STREQ(parse_quoted(out, b), "\\tools\"") << "stops at the lone backslash";
    EXPECT_EQ(out, "C:");
    EXPECT_STREQ(parse_quoted(out, "\"open"), "");
    EXPECT_EQ(out, "open");
    EXPECT_EQ(parse_quoted(out, "plain"), nullptr);
}

TEST(parse_hex_bytes, result_codes) {
    std::vector<unsigned char> bytes;
    temp_file none("");
    reg_input none_in(none.f, false);
    EXPECT_EQ(parse_hex_bytes(bytes, "0a,ff,7\n", none_in), hex_ok);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x0a, 0xff, 0x07}));
    EXPECT_EQ(parse_hex_bytes(bytes, "zz", none_in), hex_no_number);
    EXPECT_EQ(parse_hex_bytes(bytes, "01,,02", none_in), hex_no_number);
    EXPECT_EQ(parse_hex_bytes(bytes, "01,\\\n", none_in), hex_no_continuation);
    EXPECT_EQ(parse_hex_bytes(bytes, "", none_in), hex_ok);
    EXPECT_TRUE(bytes.empty());
    // The line end after the last byte, or as the whole list, is no byte.
    EXPECT_EQ(parse_hex_bytes(bytes, "\r\n", none_in), hex_ok);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(parse_hex_bytes(bytes, "01,02\r\n", none_in), hex_ok);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2}));
}

TEST(parse_hex_bytes, follows_continuation_lines_of_any_value) {
    std::vector<unsigned char> bytes;
    temp_file next("  03,04\n\"next\"=\"x\"\n");
    ASSERT_TRUE(next.f);
    reg_input next_in(next.f, false);
    EXPECT_EQ(parse_hex_bytes(bytes, "01,02,\\\n", next_in), hex_ok);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{1, 2, 3, 4}));
    std::string line;
    EXPECT_EQ(read_reg_line(line, reg_line_limit, next_in), reg_line_status::line);
    EXPECT_EQ(line, "\"next\"=\"x\"\n");

    std::string many;
    for (int line = 0; line < 40; ++line) {
        many += "  ";
        for (int i = 0; i < 1000; ++i) many += "00,";
        many += "\\\n";
    }
    many += "  ff\n\"after\"=\"y\"\n";
    temp_file big(many);
    ASSERT_TRUE(big.f);
    reg_input big_in(big.f, false);
    long lines = 0;
    EXPECT_EQ(parse_hex_bytes(bytes, "00,\\\n", big_in, &lines), hex_ok);
    EXPECT_EQ(bytes.size(), 40002u) << "no 32767-byte cut";
    EXPECT_EQ(lines, 41);
    EXPECT_EQ(read_reg_line(line, reg_line_limit, big_in), reg_line_status::line);
    EXPECT_EQ(line, "\"after\"=\"y\"\n") << "every continuation line was read";
}

TEST(multi_string_to_multibyte, strings_nul_separated_and_two_nuls_at_the_end) {
    std::string out;
    const char16_t ab[] = {u'a', 0, u'b', u'c', 0, 0, u'x'};
    EXPECT_EQ(multi_string_to_multibyte(out, ab, 7), 0);
    EXPECT_EQ(out, std::string("a\0bc\0\0", 6));
    const char16_t empty[] = {0, 0};
    EXPECT_EQ(multi_string_to_multibyte(out, empty, 2), 0);
    EXPECT_EQ(out, std::string("\0\0", 2));
    const char16_t open[] = {u'a', 0, u'b', 0};
    EXPECT_EQ(multi_string_to_multibyte(out, open, 4), 2);
    EXPECT_EQ(multi_string_to_multibyte(out, open, 0), 2);
}

TEST(read_reg_line, eight_bit_lines) {
    const std::string longer(reg_line_limit, 'x');
    temp_file f("a\r\nb\n" + longer + "\nc");
    ASSERT_TRUE(f.f);
    reg_input in(f.f, false);
    std::string line;
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::line);
    EXPECT_EQ(line, "a\n");
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::line);
    EXPECT_EQ(line, "b\n");
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::too_long);
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::line);
    EXPECT_EQ(line, "c");
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::none);
}

TEST(read_reg_line, utf16_lines) {
    // The byte order mark, "a" CR LF, "z" LF, then an odd byte at the end.
    temp_file f(
        std::string("\xff\xfe"
                    "a\0\r\0\n\0z\0\n\0q",
                    13));
    ASSERT_TRUE(f.f);
    reg_input in(f.f, false);
    in.take_byte_order_mark();
    EXPECT_TRUE(in.utf16());
    std::string line;
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::line);
    EXPECT_EQ(line, "a\r") << "the carriage return stays";
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::line);
    EXPECT_EQ(line, "z");
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::bad) << "half a unit";
}

TEST(read_reg_line, utf16_lines_come_as_utf8_and_may_end_without_a_line_feed) {
    // U+00E9, U+D55C, a surrogate pair (U+1F600), LF; then "q" without a line feed; then a
    // line with a lone high surrogate.
    temp_file f(
        std::string("\xff\xfe"
                    "\xe9\x00\x5c\xd5\x3d\xd8\x00\xde\n\0"
                    "q\0\n\0"
                    "\x3d\xd8x\0",
                    20));
    ASSERT_TRUE(f.f);
    reg_input in(f.f, false);
    in.take_byte_order_mark();
    std::string line;
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::line);
    EXPECT_EQ(line, "\xc3\xa9\xed\x95\x9c\xf0\x9f\x98\x80");
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::line);
    EXPECT_EQ(line, "q");
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::bad);
    EXPECT_EQ(read_reg_line(line, reg_line_limit, in), reg_line_status::none);
}

}  // namespace
}  // namespace korvane
