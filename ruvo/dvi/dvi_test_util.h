// Test helpers: small DVI files built byte by byte, and a reader of their structure.
#pragma once

#include <cctype>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace ruvo::dvi_test {

using bytes = std::vector<unsigned char>;

// A test name made of a case's description: letters and digits, the rest as '_'.
inline std::string case_name(const char* what) {
    // Different descriptions can give the same name ("a b" and "a-b" both become "a_b"), while
    // googletest wants the names within one suite to be unique.
    std::string name;
    for (const char* p = what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Appends the low n bytes of v, highest first; higher bits are dropped without notice, so 300 with
// n = 1 becomes 44.
inline void put_be(bytes& b, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Reads n bytes (at most 4 fit the result) as an unsigned big-endian number; at() throws when the
// field runs past the end of b.
inline std::uint32_t get_be(const bytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b.at(at + i);
    return v;
}

// Builds a DVI file with correct pointers: pre, pages, post, font definitions, post_post
// and the trailer.
class dvi_builder {
  public:
    // The preamble is 14 fixed bytes, the comment's length in one byte, then the comment, which
    // may thus have at most 255 characters. walk relies on this layout to find the first command.
    explicit dvi_builder(int id = 2, const std::string& comment = " test") {
        b.push_back(247);
        b.push_back(static_cast<unsigned char>(id));
        put_be(b, 25400000, 4);
        put_be(b, 473628672, 4);
        put_be(b, 1000, 4);
        b.push_back(static_cast<unsigned char>(comment.size()));
        b.insert(b.end(), comment.begin(), comment.end());
    }
    // Writes c0, nine zero counters and the offset of the previous bop, then makes this bop the
    // previous one. The first bop gets 0xFFFFFFFF, which is -1 as a signed pointer. here is taken
    // before the opcode goes in, since pointers name the opcode's own offset.
    dvi_builder& bop(std::int32_t c0) {
        std::uint32_t here = static_cast<std::uint32_t>(b.size());
        b.push_back(139);
        put_be(b, static_cast<std::uint32_t>(c0), 4);
        for (int i = 1; i < 10; ++i) put_be(b, 0, 4);
        put_be(b, prev, 4);
        prev = here;
        bops.push_back(here);
        return *this;
    }
    dvi_builder& eop() { return raw({140}); }
    dvi_builder& raw(const bytes& r) {
        b.insert(b.end(), r.begin(), r.end());
        return *this;
    }
    dvi_builder& text(const std::string& s) {  // set_char commands
        // The mask keeps each byte in the set_char range 0..127, so a byte such as 0xC3 is written
        // as 0x43 and not as another command.
        for (unsigned char c : s) b.push_back(c & 0x7F);
        return *this;
    }
    // A special with a length field of len_bytes (1..4) bytes.
    dvi_builder& special(const std::string& s, int len_bytes = 1) {
        // One length byte gives opcode 239, four give 242. The text's size must fit the chosen
        // field, but the field may be wider than needed, which lets a test try every form.
        b.push_back(static_cast<unsigned char>(238 + len_bytes));
        put_be(b, static_cast<std::uint32_t>(s.size()), len_bytes);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // The font number k takes one byte, and so do the lengths of area and name, which limits each
    // of these to 255.
    dvi_builder& fnt_def(const std::string& area, const std::string& name, int k = 0) {
        b.push_back(243);
        b.push_back(static_cast<unsigned char>(k));
        put_be(b, 0x12345678, 4);
        put_be(b, 655360, 4);
        put_be(b, 655360, 4);
        b.push_back(static_cast<unsigned char>(area.size()));
        b.push_back(static_cast<unsigned char>(name.size()));
        b.insert(b.end(), area.begin(), area.end());
        b.insert(b.end(), name.begin(), name.end());
        return *this;
    }
    // Call it after the last bop: it stores that bop's offset and the number of pages so far, and
    // keeps its own offset for post_post to point to.
    dvi_builder& post() {
        post_at = static_cast<std::uint32_t>(b.size());
        b.push_back(248);
        put_be(b, prev, 4);
        put_be(b, 25400000, 4);
        put_be(b, 473628672, 4);
        put_be(b, 1000, 4);
        put_be(b, 43725786, 4);
        put_be(b, 30785863, 4);
        put_be(b, 3, 2);
        put_be(b, static_cast<std::uint32_t>(bops.size()), 2);
        return *this;
    }
    dvi_builder& post_post(int id = 2, int trailer = -1) {
        b.push_back(249);
        put_be(b, post_at, 4);
        b.push_back(static_cast<unsigned char>(id));
        // By default the padding brings the file to a multiple of 4 with 4 to 7 bytes: a size of
        // 40 gets 4 and ends at 44, 41 gets 7 and ends at 48. A trailer of 0 or more is taken as
        // given, for files with unusual endings.
        if (trailer < 0) trailer = b.size() % 4 == 0 ? 4 : static_cast<int>(8 - b.size() % 4);
        for (int i = 0; i < trailer; ++i) b.push_back(223);
        return *this;
    }
    bytes b;
    std::uint32_t prev = 0xFFFFFFFFu;
    std::uint32_t post_at = 0;
    std::vector<std::uint32_t> bops;
};

// A scratch folder of this test process alone (tests may run in parallel processes). It is
// removed when the tests end, in the process that made it: a death test's child, which
// leaves through exit(), must not take it away from its parent.
inline std::filesystem::path& scratch_path() {
    // A static inside an inline function is one object for the whole program, so all test sources
    // share the same folder.
    static std::filesystem::path path;
    return path;
}

inline const std::filesystem::path& scratch() {
    std::filesystem::path& path = scratch_path();
    // The folder is made on first use, so a run that needs no files leaves nothing behind.
    if (path.empty()) {
        std::random_device rd;
        auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        path = std::filesystem::path(PROJECT_BINARY_DIR) /
               ("ruvo_dvi_scratch_" + std::to_string(rd()) + "_" + std::to_string(now));
        std::filesystem::create_directories(path);
    }
    return path;
}

class scratch_cleanup : public testing::Environment {
  public:
    void TearDown() override {
        std::error_code ec;
        // Asks scratch_path() and not scratch(), which would create a folder just to remove it.
        // With ec a failed removal is ignored instead of thrown.
        if (!scratch_path().empty()) std::filesystem::remove_all(scratch_path(), ec);
    }
};

// Initialising this variable registers the cleanup before main runs the tests. Being inline, it
// does so once however many sources include the header; googletest owns and deletes the object.
inline const bool scratch_cleanup_registered =
    (testing::AddGlobalTestEnvironment(new scratch_cleanup), true);

inline std::string temp_path(const std::string& name) {
    return (scratch() / name).string();
}

inline void write_file(const std::string& path, const bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    // An empty vector may have a null data(), so fwrite is skipped and an empty file results.
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// A file that cannot be opened gives the same empty result as an empty file.
inline bytes read_file(const std::string& path) {
    bytes b;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = std::getc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return b;
}

// What a walk over a DVI file finds: the offsets and back pointers of the bops, the
// specials' texts and opcodes, the pointers of post and post_post, the trailer length.
struct dvi_layout {
    std::vector<std::uint32_t> bop_at, bop_prev;
    std::vector<std::string> specials;
    std::vector<int> special_ops;
    std::uint32_t post_at = 0, post_prev = 0, post_post_q = 0;
    int id = 0;
    std::size_t trailer = 0;
    bool complete = false;
};

// Number of parameter bytes of a command whose length its opcode alone decides.
inline int param_bytes(int op) {
    if (op <= 127 || op == 138 || (op >= 140 && op <= 142) || op == 147 || op == 152 || op == 161 ||
        op == 166 || (op >= 171 && op <= 234) || op >= 247)
        return 0;
    if (op == 132 || op == 137) return 8;
    // Each entry starts a family of four opcodes with 1 to 4 parameter bytes: 143 takes 1 and 146
    // takes 4.
    static const int firsts[] = {128, 133, 143, 148, 153, 157, 162, 167, 235};
    for (int f : firsts)
        if (op >= f && op < f + 4) return op - f + 1;
    // Left over are 139 and 239..246, whose extent walk works out itself.
    return -1;
}

inline dvi_layout walk(const bytes& b) {
    dvi_layout l;
    // The comment's length is at offset 14, so a comment of 5 bytes puts the first command at 20.
    std::size_t i = 15 + b.at(14);
    while (i < b.size()) {
        int op = b[i];
        if (op == 139) {
            l.bop_at.push_back(static_cast<std::uint32_t>(i));
            // The back pointer follows the opcode and ten 4-byte counters, hence 41, and the whole
            // command takes 45 bytes.
            l.bop_prev.push_back(get_be(b, i + 41, 4));
            i += 45;
        } else if (op >= 239 && op <= 242) {
            int n = op - 238;
            std::uint32_t len = get_be(b, i + 1, n);
            l.special_ops.push_back(op);
            l.specials.emplace_back(b.begin() + static_cast<long>(i) + 1 + n,
                                    b.begin() + static_cast<long>(i) + 1 + n + len);
            i += 1 + n + len;
        } else if (op >= 243 && op <= 246) {
            std::size_t k = op - 242;
            // After the opcode come k bytes of font number, 12 of checksum and sizes, and the two
            // name lengths. For 243 (k = 1) these lengths are at i + 14 and i + 15.
            i += 1 + k + 12 + 2 + b.at(i + k + 13) + b.at(i + k + 14);
        } else if (op == 248) {
            l.post_at = static_cast<std::uint32_t>(i);
            l.post_prev = get_be(b, i + 1, 4);
            i += 29;
        } else if (op == 249) {
            l.post_post_q = get_be(b, i + 1, 4);
            l.id = b.at(i + 5);
            l.trailer = b.size() - (i + 6);
            // complete stays false if the walk ends without a post_post, or if a byte other than
            // 223 follows it. The trailer's length is not judged here, only recorded.
            l.complete = true;
            for (std::size_t j = i + 6; j < b.size(); ++j)
                if (b[j] != 223) l.complete = false;
            break;
        } else {
            i += 1 + static_cast<std::size_t>(param_bytes(op) < 0 ? 0 : param_bytes(op));
        }
    }
    return l;
}

}  // namespace ruvo::dvi_test
