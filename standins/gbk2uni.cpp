// Stand-in for gbk2uni: `gbk2uni [options] FILE.out` works on a bookmark file in place. The
// real tool rewrites the GBK bytes of the bookmarks as Unicode; this one leaves the file as it
// is, which keeps it valid for hyperref, and only checks that it can be read and written.
// Options, the words beginning with '-', are accepted and ignored. Status 0, or 1 when the
// file is missing or cannot be worked on.
#include <cstdio>

int main(int argc, char** argv) {
    const char* name = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        if (name) {
            std::fprintf(stderr, "usage: gbk2uni [options] file.out\n");
            return 1;
        }
        name = argv[i];
    }
    if (!name) {
        std::fprintf(stderr, "usage: gbk2uni [options] file.out\n");
        return 1;
    }
    // "r+b" fails for a missing or read-only file, as the real conversion in place would.
    std::FILE* file = std::fopen(name, "r+b");
    if (!file) {
        std::fprintf(stderr, "gbk2uni: cannot open %s\n", name);
        return 1;
    }
    char block[4096];
    while (std::fread(block, 1, sizeof block, file) == sizeof block) {
    }
    int result = std::ferror(file) ? 1 : 0;
    std::fclose(file);
    if (result) std::fprintf(stderr, "gbk2uni: cannot read %s\n", name);
    return result;
}
