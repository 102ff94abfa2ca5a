// bench_ruvo_build DIR ARGS...: one build of ruvo (its options and document in ARGS) run in
// DIR inside this process, so that ruvo's own CPU time can be told from its children's.
// Prints "status wall_seconds own_cpu_seconds children_cpu_seconds" on standard output;
// the children's standard output (TeX's terminal) goes to /dev/null, ruvo's stderr stays.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "ruvo/driver/driver.h"

namespace {

double seconds(const timeval& t) {
    return t.tv_sec + t.tv_usec / 1e6;
}

double cpu_of(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_ruvo_build DIR ruvo-arguments...\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<char*> args{const_cast<char*>("ruvo")};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);

    std::fflush(stdout);
    int saved_stdout = dup(1);
    int null_fd = open("/dev/null", O_WRONLY);
    if (saved_stdout < 0 || null_fd < 0 || dup2(null_fd, 1) < 0) {
        std::perror("bench_ruvo_build: /dev/null");
        return 2;
    }
    close(null_fd);

    double own_before = cpu_of(RUSAGE_SELF);
    auto start = std::chrono::steady_clock::now();
    int status = ruvo::driver_main(static_cast<int>(args.size()) - 1, args.data());
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    double own = cpu_of(RUSAGE_SELF) - own_before;
    double children = cpu_of(RUSAGE_CHILDREN);

    dup2(saved_stdout, 1);
    close(saved_stdout);
    std::printf("%d %.6f %.6f %.6f\n", status, wall.count(), own, children);
    return 0;
}
