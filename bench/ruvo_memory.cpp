// Peak memory of ruvo's readings of outside files that grow with a document: the log summary,
// the SyncTeX conversion (compressed and plain) and the recorder conversion. Each run is a
// process of its own and prints its peak resident set in KiB.
//   bench_ruvo_memory log|synctex_gz|synctex|recorder FILE
// synctex_gz, synctex and recorder convert FILE (left as it is) into FILE.out.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ruvo/driver/log_summary.h"
#include "ruvo/machinery/world.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/restore/aux_outputs.h"

namespace {

bool lookup(std::string_view key, std::string& path) {
    if (key != "thesis.tex" && key != "intro.tex") return false;
    path = std::string(key);
    return true;
}

int copy(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!in || !out) return 1;
    char block[1 << 16];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) std::fwrite(block, 1, got, out);
    std::fclose(in);
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_ruvo_memory log|synctex_gz|synctex|recorder FILE\n");
        return 2;
    }
    std::string mode = argv[1], file = argv[2];
    int result = 0;
    if (mode == "log") {
        ruvo::log_summary s = ruvo::summarize_log_file(ruvo::system_world(), file);
        std::FILE* sink = std::fopen("/dev/null", "w");
        ruvo::write_log_summary(sink, s, "doc.tex", false);
        std::fclose(sink);
        result = s.errors.empty() ? 1 : 0;
    } else {
        ruvo::aux_kind kind = mode == "synctex_gz" ? ruvo::aux_kind::synctex_gz
                              : mode == "synctex"  ? ruvo::aux_kind::synctex
                                                   : ruvo::aux_kind::recorder;
        // The conversion takes its input away: it works on a copy, made before the
        // measurement counts (the copy streams too).
        std::string temp = file + ".ruvotemp";
        if (copy(file, temp) != 0) return 1;
        result = ruvo::restore_aux_output(ruvo::system_world(), temp, file + ".out", kind, lookup,
                                          false);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return result;
}
