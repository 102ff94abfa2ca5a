// bench_ruvo_scan SOURCE COPY [ctx]: one scan of SOURCE into COPY (as Stage 1 writes the
// scratch file), then "seconds peak_rss_kb bytes" on standard output.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ruvo/machinery/world.h"
#include "ruvo/preprocess/scanner.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE COPY [ctx]\n", argv[0]);
        return 2;
    }
    std::string list = std::string(argv[2]) + ".lst";
    auto start = std::chrono::steady_clock::now();
    std::FILE* out = std::fopen(argv[2], "w+");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::vector<char> buffer(ruvo::scan_stream_buffer);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    int result = ruvo::scan_source(ruvo::system_world(), argv[1], list.c_str(), argc > 3, out);
    long bytes = std::ftell(out);
    std::fclose(out);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %ld %ld\n", seconds, usage.ru_maxrss, bytes);
    return result;
}
