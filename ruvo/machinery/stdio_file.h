// A stdio stream that closes itself.
#pragma once

#include <cstdio>

namespace ruvo {

class stdio_file {
  public:
    explicit stdio_file(std::FILE* f = nullptr) : f_(f) {}
    stdio_file(const stdio_file&) = delete;
    stdio_file& operator=(const stdio_file&) = delete;
    ~stdio_file() {
        if (f_) std::fclose(f_);
    }
    std::FILE* get() const { return f_; }
    // Closes what is open and takes f.
    void reset(std::FILE* f = nullptr) {
        if (f_) std::fclose(f_);
        f_ = f;
    }
    explicit operator bool() const { return f_ != nullptr; }
    // Closes the stream now; returns what fclose returned (0 when nothing was open).
    int close() {
        std::FILE* f = f_;
        f_ = nullptr;
        return f ? std::fclose(f) : 0;
    }

  private:
    std::FILE* f_;
};

}  // namespace ruvo
