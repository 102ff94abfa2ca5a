// bench_ruvo_scan_rebuild MAIN: one Stage 1 (preprocess_inputs) over MAIN in the current
// directory, with the CCT tools found on PATH; prints "seconds entries" on standard output.
// The progress lines go to standard error as in a build.
#include <chrono>
#include <cstdio>

#include "ruvo/driver/driver.h"
#include "ruvo/driver/stages.h"
#include "ruvo/platform/runtime.h"
#include "ruvo/preprocess/preprocess.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MAIN\n", argv[0]);
        return 2;
    }
    ruvo::driver_settings settings;
    ruvo::build_context build;
    if (ruvo::make_scratch_name("ruvotemp_.XXXXXX", build.scratch_name) != 0) {
        std::fprintf(stderr, "Cannot obtain temp filename, abort.\n");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    ruvo::preprocess_inputs(ruvo::preprocess_options_of(settings), build,
                            ruvo::command_runner(ruvo::system_world(), settings.verbose), argv[1]);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ruvo::delete_file(build.scratch_name.c_str());
    std::printf("%.6f %zu\n", seconds, build.fnmap.size());
    return 0;
}
