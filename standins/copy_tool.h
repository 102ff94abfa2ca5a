// The common body of the pass-through stand-ins (cct, cctspace, cctconv, patchdvi, uncct):
// `NAME [options] IN OUT` copies the file IN to OUT byte for byte. The real tools convert;
// these honour only what the build driver relies on: OUT exists with IN's content and the
// status is 0. Options (words beginning with '-') are accepted and ignored. With
// CCT_STANDIN_LOG set, each run appends its name and arguments to that file, so that tests
// can count the runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace standin {

inline void log_run(const char* program, int argc, char** argv) {
    const char* log = std::getenv("CCT_STANDIN_LOG");
    if (!log || !*log) return;
    std::FILE* f = std::fopen(log, "a");
    if (!f) return;
    std::fputs(program, f);
    for (int i = 1; i < argc; ++i) std::fprintf(f, " %s", argv[i]);
    std::fputs("\n", f);
    std::fclose(f);
}

// 0 when every byte of `from` reached `to`.
inline int copy_file(const char* program, const char* from, const char* to) {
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
    std::vector<char> block(65536);
    std::size_t got;
    bool ok = true;
    while ((got = std::fread(block.data(), 1, block.size(), in)) > 0)
        if (std::fwrite(block.data(), 1, got, out) != got) ok = false;
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: copying \"%s\" to \"%s\" failed\n", program, from, to);
    return ok ? 0 : 1;
}

inline int copy_tool_main(const char* program, int argc, char** argv) {
    log_run(program, argc, argv);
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
    return copy_file(program, files[0], files[1]);
}

}  // namespace standin
