#include "ruvo/restore/gzip_edit.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ruvo/restore/gzip_test_util.h"

namespace ruvo {
namespace {

using gzip_test::gunzip;
using gzip_test::gzip;

// Replaces every occurrence of `from` by `to`.
edit_finder replace_all(std::string from, std::string to) {
    return [from, to](std::string_view content) {
        std::vector<text_edit> edits;
        for (std::size_t p = content.find(from); p != std::string_view::npos;
             p = content.find(from, p + from.size()))
            edits.push_back({p, p + from.size(), to});
        return edits;
    };
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t p = text.find(from); p != std::string::npos;
         p = text.find(from, p + to.size()))
        text.replace(p, from.size(), to);
    return text;
}

struct edit_case {
    const char* name;
    int level;
    std::size_t switch_every;  // stored blocks between compressed ones
    int input_every;           // where the edits fall
    const char* to;            // longer, shorter or equal
};

class gzip_edit_table : public testing::TestWithParam<edit_case> {};

// Whatever the block layout, the result is a valid gzip file of the edited content.
TEST_P(gzip_edit_table, content_is_the_edited_content) {
    const edit_case& c = GetParam();
    std::string content = gzip_test::synctex_like(60000, c.input_every, "/w/./");
    std::string in = gzip(content, c.level, c.switch_every), out, error, back;
    long n = edit_gzip(in, replace_all("ruvotemp_intro.tex", c.to), out, error);
    ASSERT_GT(n, 0) << error;
    ASSERT_TRUE(gunzip(out, back));
    EXPECT_EQ(back, replaced(content, "ruvotemp_intro.tex", c.to));
}

INSTANTIATE_TEST_SUITE_P(
    layouts, gzip_edit_table,
    testing::Values(edit_case{"level6_many", 6, 0, 5000, "chapters/intro.tex"},
                    edit_case{"level6_one", 6, 0, 59999, "i.tex"},
                    edit_case{"level9_equal", 9, 0, 777, "ruvotemp_INTRO.tex"},
                    edit_case{"level1_dense", 1, 0, 3, "chapters/intro.tex"},
                    edit_case{"stored_only", 0, 0, 4000, "chapters/intro.tex"},
                    edit_case{"mixed_stored", 6, 70001, 3000, "chapters/intro.tex"},
                    edit_case{"mixed_small_pieces", 6, 4099, 1001, "x"}),
    [](const testing::TestParamInfo<edit_case>& i) { return std::string(i.param.name); });

TEST(gzip_edit, only_the_neighbourhood_of_an_edit_is_compressed_again) {
    // Level 1 compresses worse than the default: compressing all again would shrink it.
    std::string content = gzip_test::synctex_like(200000, 0, "/w/./");
    std::string in = gzip(content, 1), out, error;
    ASSERT_EQ(edit_gzip(in, replace_all("ruvotemp_thesis.tex", "thesis.tex"), out, error), 1);
    EXPECT_LT(std::max(in.size(), out.size()) - std::min(in.size(), out.size()), in.size() / 100);
    std::string back;
    ASSERT_TRUE(gunzip(out, back));
    EXPECT_EQ(back, replaced(content, "ruvotemp_thesis.tex", "thesis.tex"));
}

TEST(gzip_edit, blocks_that_refer_back_across_an_edit_are_compressed_again) {
    // Every 16 KiB the same letters again: the blocks after the edit copy from before it.
    std::string chunk;
    std::uint32_t seed = 3;
    while (chunk.size() < 16384)
        chunk.push_back(static_cast<char>('a' + (seed = seed * 69069u + 1u) % 26));
    std::string content;
    for (int i = 0; i < 40; ++i) content += chunk;
    content.insert(300000, "Input:2:./ruvotemp_intro.tex\n");
    std::string in = gzip(content, 6, 4096, true), out, error, back;
    ASSERT_EQ(edit_gzip(in, replace_all("ruvotemp_intro.tex", "intro.tex"), out, error), 1);
    ASSERT_TRUE(gunzip(out, back));
    EXPECT_EQ(back, replaced(content, "ruvotemp_intro.tex", "intro.tex"));
}

// Deflate blocks with the fixed codes, written by hand: zlib never refers back further than
// 32506 bytes, another encoder may use the whole window of 32768.
class fixed_code_deflate {
  public:
    void begin_block(bool last) {
        bits(last ? 1 : 0, 1);
        bits(1, 2);
    }
    void literal(unsigned char c) { c < 144 ? code(0x30u + c, 8) : code(0x190u + c - 144, 9); }
    void literals(std::string_view text) {
        for (char c : text) literal(static_cast<unsigned char>(c));
    }
    // A copy of 3 to 10 bytes from the farthest distance, 32768.
    void farthest_copy(unsigned length) {
        code(length - 2, 7);  // length codes 257...264 take no extra bits
        code(29, 5);          // distances 24577...32768
        bits(32768 - 24577, 13);
    }
    void end_block() { code(0, 7); }
    // The gzip file of the blocks, which must have made `content`.
    std::string gzip_of(std::string_view content) {
        if (pending_ > 0) bits(0, 8 - pending_);
        std::string out("\x1f\x8b\x08\0\0\0\0\0\0\xff", 10);
        out += data_;
        auto le32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
        };
        le32(static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size())));
        le32(static_cast<std::uint32_t>(content.size()));
        return out;
    }

  private:
    void bits(unsigned value, unsigned count) {
        acc_ |= value << pending_;
        pending_ += count;
        for (; pending_ >= 8; pending_ -= 8, acc_ >>= 8) data_.push_back(static_cast<char>(acc_));
    }
    // Huffman codes go most significant bit first.
    void code(unsigned value, unsigned count) {
        unsigned reversed = 0;
        for (unsigned i = 0; i < count; ++i) reversed |= (value >> i & 1u) << (count - 1 - i);
        bits(reversed, count);
    }
    std::string data_;
    unsigned acc_ = 0, pending_ = 0;
};

// A block that begins a whole window minus one byte after an edit and copies from 32768
// back reads the edit's last byte: it must be compressed again, not copied.
TEST(gzip_edit, a_block_one_byte_inside_the_window_is_compressed_again) {
    const std::string head = "Input:1:./ruvotemp_intro.tex\n";
    const std::size_t edit_end = head.find("ruvotemp_") + 9;
    std::string content = head;
    std::uint32_t seed = 5;
    while (content.size() < edit_end + 32767)
        content.push_back(static_cast<char>('a' + (seed = seed * 69069u + 1u) % 26));
    fixed_code_deflate d;
    d.begin_block(false);
    d.literals(content);
    d.end_block();
    // Begins at edit_end + 32767: copies the edit's '_' and what follows it.
    d.begin_block(false);
    d.farthest_copy(10);
    d.literal('\n');
    d.end_block();
    for (std::size_t i = 0; i < 10; ++i) content.push_back(content[content.size() - 32768]);
    content.push_back('\n');
    // Begins more than a window after the edit: may be copied as it stands.
    d.begin_block(true);
    d.farthest_copy(3);
    d.literals("end\n");
    d.end_block();
    for (std::size_t i = 0; i < 3; ++i) content.push_back(content[content.size() - 32768]);
    content += "end\n";
    std::string in = d.gzip_of(content), out, error, back;
    ASSERT_TRUE(gunzip(in, back));
    ASSERT_EQ(back, content);
    ASSERT_EQ(edit_gzip(in, replace_all("ruvotemp_", ""), out, error), 1) << error;
    ASSERT_TRUE(gunzip(out, back));
    EXPECT_EQ(back, replaced(content, "ruvotemp_", ""));
}

TEST(gzip_edit, without_edits_the_file_is_copied) {
    std::string in = gzip(gzip_test::synctex_like(100, 0, "/w/"), 6), out, error;
    EXPECT_EQ(edit_gzip(in, replace_all("nowhere", "x"), out, error), 0);
    EXPECT_EQ(out, in);
}

TEST(gzip_edit, several_members_are_read_and_compressed_as_one) {
    std::string a = "Input:1:./ruvotemp_intro.tex\n", b = "Content:\nInput:2:ruvotemp_intro.tex\n";
    std::string in = gzip(a, 6) + gzip(b, 6), out, error, back;
    ASSERT_EQ(edit_gzip(in, replace_all("ruvotemp_intro.tex", "chapters/intro.tex"), out, error),
              2);
    ASSERT_TRUE(gunzip(out, back));
    EXPECT_EQ(back, "Input:1:./chapters/intro.tex\nContent:\nInput:2:chapters/intro.tex\n");
}

TEST(gzip_edit, damaged_files_are_refused) {
    std::string good = gzip(gzip_test::synctex_like(3000, 100, "/w/./"), 6);
    std::string bad_crc = good, bad_size = good, trailing = good + "junk";
    bad_crc[good.size() - 8] ^= 1;
    bad_size[good.size() - 1] ^= 1;
    for (const std::string& in :
         {std::string(), std::string("plain text"), good.substr(0, good.size() / 2),
          good.substr(0, good.size() - 3), bad_crc, bad_size, trailing}) {
        std::string out = "untouched", error;
        EXPECT_EQ(edit_gzip(in, replace_all("ruvotemp_intro.tex", "x"), out, error), -1)
            << in.size();
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace ruvo
