// Test support (POSIX): while an object of this type lives, no file of the process may grow
// past a limit, as on a full disk; SIGXFSZ is ignored, so a write past it fails with an error.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace korvane::test {

class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

  private:
    rlimit old_{};
    sighandler_t old_handler_;
};

}  // namespace korvane::test
