#include "ruvo/dvi/dvi_stream.h"

#include <cstring>

namespace ruvo {

bool dvi_reader::refill() {
    pos_ = 0;
    end_ = std::fread(buf_, 1, dvi_read_block, f_);
    std::memset(buf_ + end_, scan_sentinel, scan_padding);
    return end_ > 0;
}

std::size_t dvi_reader::read(unsigned char* dst, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == end_ && !refill()) break;
        std::size_t k = end_ - pos_;
        if (k > n - done) k = n - done;
        std::memcpy(dst + done, buf_ + pos_, k);
        pos_ += k;
        done += k;
    }
    return done;
}

void dvi_writer::put(const unsigned char* p, std::size_t n) {
    if (len_ + n <= sizeof buf_) {
        std::memcpy(buf_ + len_, p, n);
        len_ += n;
        return;
    }
    flush();
    if (n >= sizeof buf_) {
        if (std::fwrite(p, 1, n, f_) != n) failed_ = true;
        written_ += n;
        return;
    }
    std::memcpy(buf_, p, n);
    len_ = n;
}

void dvi_writer::put_be(std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) put_byte(static_cast<unsigned char>(v >> (8 * i)));
}

bool dvi_writer::flush() {
    if (len_ > 0) {
        if (std::fwrite(buf_, 1, len_, f_) != len_) failed_ = true;
        written_ += len_;
        len_ = 0;
    }
    return !failed_;
}

}  // namespace ruvo
