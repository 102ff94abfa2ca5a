// Stand-in for cct: converts a CCT document (.ctx) into LaTeX.
// It honours only what ruvo relies on: it reads the file named first and writes the file
// named second, and accepts (and ignores) options such as "-q" and "-t". The copy is
// byte for byte. With CCT_STANDIN_LOG set, each run appends its arguments to that file,
// so that tests can count the runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* program = "cct";
constexpr std::size_t block_size = 65536;

void log_run(int argc, char** argv) {
    const char* log = std::getenv("CCT_STANDIN_LOG");
    if (!log || !*log) return;
    std::FILE* f = std::fopen(log, "a");
    if (!f) return;
    std::fputs(program, f);
    for (int i = 1; i < argc; ++i) std::fprintf(f, " %s", argv[i]);
    std::fputs("\n", f);
    std::fclose(f);
}

int copy_file(const char* from, const char* to) {
    std::FILE* in = std::fopen(from, "rb");
    if (!in) {
        std::fprintf(stderr, "%s: cannot open \"%s\"\n", program, from);
        return 1;
    }
    std::FILE* out = std::fopen(to, "wb");
    if (!out) {
        std::fprintf(stderr, "%s: cannot create \"%s\"\n", program, to);
        std::fclose(in);
        return 1;
    }
    static char block[block_size];
    std::size_t got;
    bool ok = true;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0)
        if (std::fwrite(block, 1, got, out) != got) ok = false;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: copying \"%s\" to \"%s\" failed\n", program, from, to);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    log_run(argc, argv);
    const char* files[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '\0') continue;  // options are ignored
        if (count == 2) {
            std::fprintf(stderr, "%s: too many file names\n", program);
            return 2;
        }
        files[count++] = argv[i];
    }
    if (count != 2) {
        std::fprintf(stderr, "usage: %s [options] input output\n", program);
        return 2;
    }
    if (std::strcmp(files[0], files[1]) == 0) {
        std::fprintf(stderr, "%s: input and output are the same file\n", program);
        return 2;
    }
    return copy_file(files[0], files[1]);
}
