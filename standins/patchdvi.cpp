// Stand-in for patchdvi: `patchdvi [options] IN OUT` copies the DVI file IN to OUT byte for
// byte. The real tool repairs a DVI file written with CCT's fonts; this one only honours what
// the build driver relies on (OUT exists with IN's content, status 0). Options, the words
// beginning with '-', are accepted and ignored.
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t copy_block = 65536;

// 0 when every byte of in reached out.
int copy_file(const char* in_name, const char* out_name) {
    std::FILE* in = std::fopen(in_name, "rb");
    if (!in) {
        std::fprintf(stderr, "patchdvi: cannot open %s\n", in_name);
        return 1;
    }
    std::FILE* out = std::fopen(out_name, "wb");
    if (!out) {
        std::fprintf(stderr, "patchdvi: cannot create %s\n", out_name);
        std::fclose(in);
        return 1;
    }
    std::vector<char> block(copy_block);
    int result = 0;
    for (;;) {
        std::size_t n = std::fread(block.data(), 1, block.size(), in);
        if (n > 0 && std::fwrite(block.data(), 1, n, out) != n) result = 1;
        if (n < block.size()) break;
    }
    if (std::ferror(in)) result = 1;
    if (std::fclose(out) != 0) result = 1;
    std::fclose(in);
    if (result) std::fprintf(stderr, "patchdvi: cannot copy %s to %s\n", in_name, out_name);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const char* names[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        if (count == 2) {
            count = 3;
            break;
        }
        names[count++] = argv[i];
    }
    if (count != 2) {
        std::fprintf(stderr, "usage: patchdvi [options] input.dvi output.dvi\n");
        return 1;
    }
    return copy_file(names[0], names[1]);
}
