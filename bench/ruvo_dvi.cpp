// Benchmarks of the DVI copy and the postamble check, each against cp in the same run.
//   bench_ruvo_dvi patch [MB] [DIR]   patch_dvi_file on a generated file of many pages
//   bench_ruvo_dvi check [DIR]        patchdvi_check on a 1-page and a 10,000-page file
//   bench_ruvo_dvi generate MB FILE   only writes the generated file
//   bench_ruvo_dvi rewrite IN OUT     one patch_dvi_file of IN into OUT with the bench's map
// Generated files go to DIR (default /tmp) and are removed afterwards.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruvo/dvi/dvi.h"
#include "ruvo/machinery/world.h"
#include "ruvo/preprocess/preprocess.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Writes DVI bytes through its own buffer and keeps count of the file position, because page
// pointers and the postamble pointer are file offsets. It neither closes the file nor writes out
// the rest on destruction, so the caller must call flush before fclose.
class generator {
  public:
    explicit generator(std::FILE* f) : f_(f) {}
    // Keeps the low 8 bits of b. The buffer goes out once it holds 65,536 bytes, so memory use
    // stays small however large the file grows.
    void byte(int b) {
        buf_.push_back(static_cast<unsigned char>(b));
        if (buf_.size() >= (1 << 16)) flush();
    }
    // Writes the low n bytes of v, highest first, as DVI numbers are stored: 1000 in four bytes
    // becomes 00 00 03 E8. Bits above n bytes are dropped without notice.
    void be(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) byte(static_cast<int>((v >> (8 * i)) & 0xFF));
    }
    void text(const char* s) {
        for (; *s; ++s) byte(*s & 0x7F);
    }
    // The length goes into a single byte, so s may hold at most 255 characters; the caller here
    // formats into 64 bytes and stays well below that.
    void special(const std::string& s) {
        byte(239);
        byte(static_cast<int>(s.size()));
        for (char c : s) byte(static_cast<unsigned char>(c));
    }
    // Both font names have exactly five characters, which is the length written just before the
    // name. A name of another length needs that byte changed too, or a reader loses its place in
    // the file.
    void font_def(int k) {
        byte(243);
        byte(k);
        be(0x4BF16079, 4);
        be(655360, 4);
        be(655360, 4);
        byte(0);
        byte(5);
        text(k == 0 ? "cmr10" : "cmbx9");
    }
    // Position of the next byte in the file, counting bytes that are still in the buffer.
    std::uint64_t offset() const { return done_ + buf_.size(); }
    void flush() {
        std::fwrite(buf_.data(), 1, buf_.size(), f_);
        done_ += buf_.size();
        buf_.clear();
    }

  private:
    std::FILE* f_;
    std::vector<unsigned char> buf_;
    std::uint64_t done_ = 0;
};

// A DVI file as latex --src-specials writes it: pages of lines of words with glue (w0, x0)
// between them and a kern now and then, and a source special before every paragraph,
// naming one of nine temporary copies.
void generate(const std::string& path, std::uint64_t target_bytes, std::uint64_t max_pages) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        std::exit(1);
    }
    // The size is tested only before a page begins, so the file passes target_bytes by up to a
    // page plus the postamble. Callers that want only one of the two limits pass UINT64_MAX for
    // the other. A target of 0 gives a file with no pages.
    generator g(f);
    g.byte(247);
    g.byte(2);
    g.be(25400000, 4);
    g.be(473628672, 4);
    g.be(1000, 4);
    g.byte(27);
    g.text(" TeX output 2026.12.22:0100");
    static const char* const words[] = {
        "lorem",  "ipsum", "dolor",  "sit",     "amet",   "consectetur", "adipiscing",
        "elit",   "sed",   "do",     "eiusmod", "tempor", "incididunt",  "ut",
        "labore", "et",    "dolore", "magna",   "aliqua", "enim",        "veniam"};
    constexpr int word_count = sizeof words / sizeof words[0];
    // Offset of the previous page's start. For the first page, -1 turns into FF FF FF FF, the
    // format's mark for no earlier page.
    std::int64_t prev = -1;
    std::uint64_t pages = 0;
    unsigned seed = 1;
    // The fixed seed and the wrapping unsigned arithmetic give the same words and kerns in each
    // run, so results can be compared. Values lie between 0 and 32767.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    while (g.offset() < target_bytes && pages < max_pages) {
        // Taken before the page's first byte, since the next page and the postamble must point at
        // that byte. prev is replaced only after the old value has been written into this page.
        std::uint64_t here = g.offset();
        g.byte(139);
        g.be(static_cast<std::uint32_t>(pages + 1), 4);
        for (int i = 0; i < 9; ++i) g.be(0, 4);
        g.be(static_cast<std::uint32_t>(prev), 4);
        prev = static_cast<std::int64_t>(here);
        // A font needs defining once before its use in the pages; the postamble repeats both
        // definitions further down.
        if (pages == 0) {
            g.font_def(0);
            g.font_def(1);
        }
        g.byte(141);  // push
        g.byte(174);  // fnt_num_3
        for (int line = 0; line < 45; ++line) {
            if (line % 9 == 0) {
                char s[64];
                std::snprintf(s, sizeof s, "src:%d ruvotemp_chap%d.tex",
                              static_cast<int>(line + 1 + pages % 300),
                              static_cast<int>(pages % 9 + 1));
                g.special(s);
            }
            g.byte(141);  // push
            g.byte(167);  // z1 (baselineskip)
            g.byte(12);
            g.byte(143 + 2);  // right3 (indentation)
            g.be(4063232, 3);
            for (int w = 0; w < 12; ++w) {
                std::string word = words[next() % word_count];
                for (std::size_t c = 0; c < word.size(); ++c) {
                    // Words of two letters never reach this index, so they draw no second random
                    // number and hold no kern.
                    if (c == 2 && next() % 5 == 0) {  // a kern inside the word
                        g.byte(144);                  // right2
                        g.be(0xB8E3, 2);
                    }
                    g.byte(word[c]);
                }
                // The first two gaps set the w and x registers, and the other ten reuse them in
                // one byte each. The pop at the end of the line restores the old registers, so
                // each line has to set them again.
                if (w == 0) {
                    g.byte(150);  // w3
                    g.be(191141, 3);
                } else if (w == 1) {
                    g.byte(155);  // x3
                    g.be(191142, 3);
                } else {
                    g.byte(w % 2 ? 152 : 147);  // x0, w0
                }
            }
            g.byte(142);  // pop
        }
        g.byte(142);  // pop
        g.byte(140);  // eop
        ++pages;
    }
    // The closing part of the file points back here, so the offset is taken before the postamble's
    // first byte.
    std::uint64_t post = g.offset();
    g.byte(248);
    g.be(static_cast<std::uint32_t>(prev), 4);
    g.be(25400000, 4);
    g.be(473628672, 4);
    g.be(1000, 4);
    g.be(43725786, 4);
    g.be(30785863, 4);
    g.be(3, 2);
    // The field has two bytes, so the page count goes in modulo 65536.
    g.be(static_cast<std::uint32_t>(pages), 2);
    g.font_def(0);
    g.font_def(1);
    g.byte(249);
    g.be(static_cast<std::uint32_t>(post), 4);
    g.byte(2);
    // The format wants at least four filler bytes and a total length divisible by 4, hence 4 to 7
    // of them: with a remainder of 3, 8 - 3 = 5 bytes are added.
    int pad = g.offset() % 4 == 0 ? 4 : static_cast<int>(8 - g.offset() % 4);
    for (int i = 0; i < pad; ++i) g.byte(223);
    g.flush();
    std::fclose(f);
}

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// The time includes starting the shell and the program. A command that fails ends the benchmark,
// as its time would mean nothing.
double time_command(const std::string& cmd) {
    auto t = clock_type::now();
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
    return seconds_since(t);
}

double time_cp(const std::string& from, const std::string& to) {
    return time_command("cp '" + from + "' '" + to + "'");
}

// dd copies through a user buffer with read and write, as any streaming filter must: the
// floor for a program that reads and rewrites the file.
double time_dd(const std::string& from, const std::string& to) {
    return time_command("dd bs=256k status=none if='" + from + "' of='" + to + "'");
}

std::vector<ruvo::fnmap_entry> bench_map() {
    std::vector<ruvo::fnmap_entry> m;
    for (int i = 1; i <= 9; ++i) {
        std::string key = "chap" + std::to_string(i) + ".tex";
        m.push_back({"chapters/part" + std::to_string(i) + "/" + key, key});
    }
    ruvo::sort_fnmap(m);
    return m;
}

// Seeks to the end and reads the position; a file that cannot be opened counts as 0 bytes.
long file_size(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    long n = std::ftell(f);
    std::fclose(f);
    return n;
}

int bench_patch(std::uint64_t megabytes, const std::string& dir) {
    std::string in = dir + "/bench_ruvo_dvi_in.dvi";
    std::string out = dir + "/bench_ruvo_dvi_out.dvi";
    std::string copy = dir + "/bench_ruvo_dvi_cp.dvi";
    generate(in, megabytes << 20, UINT64_MAX);
    // Rates use the real size of the file, which is a little above the size asked for.
    double mb = static_cast<double>(file_size(in)) / (1 << 20);
    auto map = bench_map();
    const int rounds = 5;
    double best_cp = 1e9, best_dd = 1e9, best_patch = 1e9;
    // The three writers take turns within each round, so a slow spell of the machine touches them
    // alike, and the best round of each counts. Old outputs are removed first so that each writer
    // creates its file anew.
    for (int r = 0; r < rounds; ++r) {
        std::remove(copy.c_str());
        std::remove(out.c_str());
        double c = time_cp(in, copy);
        std::remove(copy.c_str());
        double dd = time_dd(in, copy);
        if (dd < best_dd) best_dd = dd;
        auto t = clock_type::now();
        int result = ruvo::patch_dvi_file(ruvo::system_world(), in.c_str(), out.c_str(), map.data(),
                                          map.size());
        double p = seconds_since(t);
        if (result != 0) {
            std::fprintf(stderr, "patch_dvi_file failed: %d\n", result);
            return 1;
        }
        if (c < best_cp) best_cp = c;
        if (p < best_patch) best_patch = p;
    }
    // patch_dvi_file is timed as the call it is; cp and dd as the processes they are.
    double ratio = best_cp / best_patch;
    std::printf("%-30s %8s %10s %8s  %s\n", "DVI rewrite (best of 5)", "MB", "MB/s", "vs cp",
                "target");
    std::printf("%-30s %8.1f %10.1f %8.2f\n", "cp (process)", mb, mb / best_cp, 1.0);
    std::printf("%-30s %8.1f %10.1f %8.2f\n", "dd bs=256k (process)", mb, mb / best_dd,
                best_cp / best_dd);
    std::printf("%-30s %8.1f %10.1f %8.2f  >= 0.50 of cp: %s\n", "patch_dvi_file (call)", mb,
                mb / best_patch, ratio, ratio >= 0.5 ? "met" : "NOT met");
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(copy.c_str());
    return 0;
}

int bench_check(const std::string& dir) {
    std::string small = dir + "/bench_ruvo_dvi_1.dvi";
    std::string big = dir + "/bench_ruvo_dvi_10000.dvi";
    std::string copy = dir + "/bench_ruvo_dvi_check_cp.dvi";
    generate(small, UINT64_MAX, 1);
    generate(big, UINT64_MAX, 10000);
    const int calls = 2000;
    // One check is too short to time alone, so 2000 calls share one clock reading and the mean is
    // taken: 4 ms for the batch is 2 us per call. The lowest mean of five batches is returned.
    auto per_call = [&](const std::string& name) {
        double best = 1e9;
        for (int r = 0; r < 5; ++r) {
            auto t = clock_type::now();
            for (int i = 0; i < calls; ++i)
                if (ruvo::patchdvi_check(ruvo::system_world(), name.c_str()) != 0) std::exit(1);
            double s = seconds_since(t) / calls;
            if (s < best) best = s;
        }
        return best;
    };
    double t1 = per_call(small), t2 = per_call(big);
    double cp1 = 1e9, cp2 = 1e9;
    for (int r = 0; r < 3; ++r) {
        double a = time_cp(small, copy), b = time_cp(big, copy);
        if (a < cp1) cp1 = a;
        if (b < cp2) cp2 = b;
    }
    // Flat: the check reads the trailer and the postamble, not the pages.
    double ratio = t2 / t1;
    std::printf("%-30s %10s %12s %12s\n", "patchdvi_check (best of 5)", "bytes", "us per call",
                "cp us");
    std::printf("%-30s %10ld %12.2f %12.1f\n", "1 page", file_size(small), t1 * 1e6, cp1 * 1e6);
    std::printf("%-30s %10ld %12.2f %12.1f\n", "10,000 pages", file_size(big), t2 * 1e6, cp2 * 1e6);
    std::printf("%-30s %10s %12.2f %12.2f  <= 1.5 (flat): %s\n", "10,000 pages / 1 page", "", ratio,
                cp2 / cp1, ratio <= 1.5 ? "met" : "NOT met");
    std::remove(small.c_str());
    std::remove(big.c_str());
    std::remove(copy.c_str());
    return 0;
}

}  // namespace

// A mode without enough arguments falls through to the usage text, like an unknown mode, and gives
// status 1.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "patch";
    if (mode == "patch") {
        std::uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100;
        return bench_patch(mb, argc > 3 ? argv[3] : "/tmp");
    }
    if (mode == "check") return bench_check(argc > 2 ? argv[2] : "/tmp");
    if (mode == "generate" && argc > 3) {
        generate(argv[3], std::strtoull(argv[2], nullptr, 10) << 20, UINT64_MAX);
        return 0;
    }
    if (mode == "rewrite" && argc > 3) {
        auto map = bench_map();
        // The result of the call becomes the exit status, so a script can test it.
        return ruvo::patch_dvi_file(ruvo::system_world(), argv[2], argv[3], map.data(), map.size());
    }
    std::fprintf(stderr,
                 "usage: bench_ruvo_dvi patch [MB] [DIR] | check [DIR] | "
                 "generate MB FILE | rewrite IN OUT\n");
    return 1;
}
