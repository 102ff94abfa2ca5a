// bench_ruvo_build PROGRAM DIR ARGS...: runs PROGRAM (the ruvo executable) with ARGS in DIR as
// a process of its own, from exec to exit, and prints
// "status wall_seconds own_cpu_seconds children_cpu_seconds" on standard output.
//
// own is the CPU time of the ruvo process alone, start-up (exec, loader, library set-up) and
// exit included, its children excluded. wait4's rusage cannot tell them apart on Linux (it
// adds the children that ruvo waited for), so the finished process is left a zombie with
// waitid(WNOWAIT) and its own run time is read from /proc/PID/schedstat before it is reaped.
// The children's standard output (TeX's terminal) goes to /dev/null, ruvo's stderr stays.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Time the task has run on a CPU, user and kernel together, in seconds; -1 when unknown.
double own_run_time(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    unsigned long long ns = 0;
    int n = std::fscanf(f, "%llu", &ns);
    std::fclose(f);
    return n == 1 ? static_cast<double>(ns) / 1e9 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_ruvo_build PROGRAM DIR ruvo-arguments...\n");
        return 2;
    }
    std::vector<char*> args{const_cast<char*>("ruvo")};
    for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, argv[2]);

    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int rc = posix_spawn(&pid, argv[1], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "bench_ruvo_build: cannot start %s\n", argv[1]);
        return 2;
    }
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
        std::perror("bench_ruvo_build: waitid");
        return 2;
    }
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    double own = own_run_time(pid);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("bench_ruvo_build: wait4");
        return 2;
    }
    if (own < 0) {
        std::fprintf(stderr, "bench_ruvo_build: no /proc/%d/schedstat\n", static_cast<int>(pid));
        return 2;
    }
    // wait4 reports the process and the children it waited for together.
    double all = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("%d %.6f %.6f %.6f\n", code, wall.count(), own, all > own ? all - own : 0.0);
    return 0;
}
