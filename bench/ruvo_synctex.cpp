// Benchmark of the SyncTeX conversion of the renaming step against one TeX run of the same
// document, in the same run; zcat (decompressing alone) and zcat | gzip (compressing all of it
// again) are shown beside it.
//   bench_ruvo_synctex DIR   DIR holds ruvotemp_big.tex and its chapters (synctex_gen.py)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ruvo/machinery/world.h"
#include "ruvo/restore/aux_outputs.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// Takes the lowest time, since other work on the machine can only add to it. A command that fails
// ends the program, so no time of a broken run gets into the table.
double best_of(int rounds, const std::string& cmd) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        auto t = clock_type::now();
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", cmd.c_str());
            std::exit(1);
        }
        double s = seconds_since(t);
        if (s < best) best = s;
    }
    return best;
}

// A file that cannot be opened gives an empty string, so callers have to look at the content to
// notice it.
std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Size above 8 asks for at least one character between "chap" and ".tex": chap1.tex becomes
// chapters/chap1.tex, while chap.tex is refused. On false, path is left untouched.
bool lookup(std::string_view key, std::string& path) {
    if (key == "big.tex")
        path = "big.tex";
    else if (key.substr(0, 4) == "chap" && key.size() > 8 && key.substr(key.size() - 4) == ".tex")
        path = "chapters/" + std::string(key);
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_ruvo_synctex DIR\n");
        return 1;
    }
    std::string dir = argv[1];
    std::string tex =
        "cd '" + dir + "' && latex -synctex=1 -interaction=batchmode ruvotemp_big >/dev/null 2>&1";
    best_of(2, tex);  // the auxiliary files settle
    double tex_run = best_of(3, tex);
    std::string gz = dir + "/ruvotemp_big.synctex.gz", copy = dir + "/ruvotemp_copy.synctex.gz";
    // Held in memory because the conversion takes its input away, and each round needs a new copy
    // of it.
    std::string original = slurp(gz);
    std::string log = slurp(dir + "/ruvotemp_big.log");
    // The log line has the form "Output written on NAME (12 pages, ...", so the number after the
    // next parenthesis is the page count. Without that line pages stays 0, which affects only the
    // heading.
    std::size_t at = log.find("Output written on");
    int pages = 0;
    if (at != std::string::npos) std::sscanf(log.c_str() + log.find('(', at), "(%d", &pages);
    double zcat = best_of(5, "zcat '" + gz + "' >/dev/null");
    double regzip = best_of(3, "zcat '" + gz + "' | gzip -6 >/dev/null");
    double rewrite = 1e9;
    for (int r = 0; r < 5; ++r) {
        // The temporary stream closes at the end of this statement, so the copy is completely
        // written before the clock starts.
        std::ofstream(copy, std::ios::binary) << original;
        auto t = clock_type::now();
        int result = ruvo::restore_aux_output(ruvo::system_world(), copy, dir + "/big.synctex.gz",
                                              ruvo::aux_kind::synctex_gz, lookup, false);
        double s = seconds_since(t);
        if (result != 0) return 1;
        if (s < rewrite) rewrite = s;
    }
    // Reads what the last round wrote. Its size goes into the heading, and an empty result makes
    // the exit status 1.
    std::string back = slurp(dir + "/big.synctex.gz");
    std::printf("SyncTeX file of %d pages: %.2f MB compressed, %.2f MB after the conversion\n",
                pages, static_cast<double>(original.size()) / (1 << 20),
                static_cast<double>(back.size()) / (1 << 20));
    std::printf("%-38s %10s %12s\n", "(best of 3 or 5)", "seconds", "of TeX run");
    std::printf("%-38s %10.3f %11.1f%%\n", "latex -synctex=1 (one run)", tex_run, 100.0);
    std::printf("%-38s %10.3f %11.1f%%\n", "zcat (decompressing only)", zcat, 100 * zcat / tex_run);
    std::printf("%-38s %10.3f %11.1f%%\n", "zcat | gzip -6 (all compressed again)", regzip,
                100 * regzip / tex_run);
    std::printf("%-38s %10.3f %11.1f%%\n", "ruvo: SyncTeX file converted", rewrite,
                100 * rewrite / tex_run);
    // The share is the best conversion over the best TeX run: 0.05 s against 2 s is 2.5% and meets
    // the target. A missed target does not change the exit status.
    std::printf("target: the SyncTeX conversion below 5%% of one TeX run: %.1f%%, %s\n",
                100 * rewrite / tex_run, rewrite / tex_run < 0.05 ? "met" : "NOT met");
    return back.size() > 0 ? 0 : 1;
}
