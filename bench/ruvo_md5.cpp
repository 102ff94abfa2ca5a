// bench_ruvo_md5 FILE: comp_md5 on FILE (taken as the job's file with its extension),
// then "seconds changed" on standard output.
#include <chrono>
#include <cstdio>
#include <string>

#include "ruvo/machinery/md5_change.h"
#include "ruvo/machinery/world.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.EXT\n", argv[0]);
        return 2;
    }
    std::string path = argv[1];
    std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        std::fprintf(stderr, "%s: the file needs an extension\n", argv[0]);
        return 2;
    }
    ruvo::md5_table digests;
    std::string base = path.substr(0, dot);
    std::string ext = path.substr(dot + 1);
    auto start = std::chrono::steady_clock::now();
    int changed = ruvo::comp_md5(ruvo::system_world(), digests, base, ext.c_str());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %d\n", seconds, changed);
    return 0;
}
