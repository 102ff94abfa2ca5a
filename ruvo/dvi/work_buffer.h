// The work buffer of the DVI copy: a byte buffer that reports a failed allocation instead of
// throwing, so that the copy can say "cannot allocate memory" and stop cleanly.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace ruvo {

class work_buffer {
  public:
    work_buffer() = default;
    work_buffer(const work_buffer&) = delete;
    work_buffer& operator=(const work_buffer&) = delete;
    ~work_buffer() { std::free(data_); }

    unsigned char* data() { return data_; }
    std::size_t size() const { return size_; }

    // A new buffer of n bytes; the old content is dropped. False when no memory.
    bool replace(std::size_t n) {
        void* p = std::malloc(n);
        if (!p) return false;
        std::free(data_);
        data_ = static_cast<unsigned char*>(p);
        size_ = n;
        return true;
    }
    // Grows the buffer to n bytes, keeping its content. False when no memory.
    bool grow(std::size_t n) {
        if (n <= size_) return true;
        void* p = std::realloc(data_, n);
        if (!p) return false;
        data_ = static_cast<unsigned char*>(p);
        size_ = n;
        return true;
    }

  private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace ruvo
