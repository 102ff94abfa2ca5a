/*
 * Runs the line editor on strings by way of temporary files and checks the bytes that come out and
 * the count of changed lines. Good inputs go through plain, as one gzip member and as three joined
 * members, and must give the same content each time. Damaged gzip inputs must return -1. run()
 * ties the helpers together, with x_to_y as the editor.
 */
#include "ruvo/restore/line_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ruvo/restore/gzip_test_util.h"
#include "ruvo/restore/synctex_names.h"

namespace ruvo {
namespace {

// Rewound so that edit_lines reads from the first byte; the caller closes the file.
std::FILE* file_of(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// The rewind also lets a stream just written be read, and flushes what stdio still buffers.
std::string contents(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) s.append(block, got);
    return s;
}

// Lines beginning with "x" become "y..."; everything else stays byte for byte.
bool x_to_y(std::string_view line, std::string& edited) {
    // The empty test comes first because blank lines reach the editor too, and line[0] needs a
    // character.
    if (line.empty() || line[0] != 'x') return false;
    // Assigns rather than appends: edit_lines hands over the same string for each line, with the
    // last edit still in it.
    edited.assign(1, 'y');
    edited.append(line.substr(1));
    return true;
}

long run(const std::string& in, bool compressed, std::string& out, std::string& error) {
    std::FILE* i = file_of(in);
    std::FILE* o = std::tmpfile();
    long n = edit_lines(i, o, compressed, x_to_y, error);
    out = contents(o);
    std::fclose(i);
    std::fclose(o);
    return n;
}

TEST(edit_lines, plain_and_gzip_streams) {
    std::string long_line = "x" + std::string(edited_line_limit + 10, 'a');
    struct {
        const char* what;
        std::string in, out;
        long changed;
    } cases[] = {
        {"lines", "x1\nkeep\r\nx2\r\n", "y1\nkeep\r\ny2\r\n", 2},
        {"no final line end", "a\nx", "a\ny", 1},
        {"empty", "", "", 0},
        {"a line too long to edit is copied", long_line + "\nx\n", long_line + "\ny\n", 1},
        {"line ends at block edges", std::string(65535, 'a') + "\nx" + std::string(60000, 'b'),
         std::string(65535, 'a') + "\ny" + std::string(60000, 'b'), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, error;
        EXPECT_EQ(run(c.in, false, out, error), c.changed);
        EXPECT_EQ(out, c.out);
        // The same through gzip: one member, or three members back to back.
        std::size_t cut1 = std::min<std::size_t>(3, c.in.size());
        // Cuts at 3 and 8 split the first case into "x1\n", "keep\r" and "\nx2\r\n", so a line end
        // spans two members. The empty case gives three empty members.
        std::size_t cut2 = std::min<std::size_t>(8, c.in.size());
        for (std::string gz :
             {gzip_test::gzip(c.in, 6), gzip_test::gzip(c.in.substr(0, cut1), 1) +
                                            gzip_test::gzip(c.in.substr(cut1, cut2 - cut1), 9) +
                                            gzip_test::gzip(c.in.substr(cut2), 6)}) {
            EXPECT_EQ(run(gz, true, out, error), c.changed) << error;
            std::string content;
            EXPECT_TRUE(gzip_test::gunzip(out, content));
            EXPECT_EQ(content, c.out);
        }
    }
}

TEST(edit_lines, damaged_gzip_is_refused) {
    std::string gz = gzip_test::gzip("x1\nx2\n", 6);
    std::string out, error;
    // In order: cut within the trailer, cut just after the 10-byte header, not gzip, empty, and
    // bytes after a whole member that begin no other.
    for (std::string bad : {gz.substr(0, gz.size() - 5), gz.substr(0, 12), std::string("x1\n"),
                            std::string(), gz + "junk"}) {
        EXPECT_EQ(run(bad, true, out, error), -1) << bad.size();
        EXPECT_FALSE(error.empty());
    }
    std::string flipped = gz;
    // The trailer is four bytes of CRC-32 and four of length, so the sixth byte from the end
    // belongs to the CRC.
    flipped[flipped.size() - 6] ^= 1;  // the checksum
    EXPECT_EQ(run(flipped, true, out, error), -1);
}

}  // namespace
}  // namespace ruvo
