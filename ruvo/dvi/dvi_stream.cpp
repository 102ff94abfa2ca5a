/*
 * Moves bytes between stdio streams and one aligned block held by each reader or writer. Reads
 * drain the span from pos_ to end_ and call refill once it is empty; refill puts sentinel bytes
 * right behind whatever arrived. Writes gather in the block until the next piece does not fit, and
 * flush then hands them on. init must succeed before bytes are moved, as it allocates the block.
 */
#include "ruvo/dvi/dvi_stream.h"

#include <cstring>
#include <new>

namespace ruvo {

void aligned_block_free::operator()(unsigned char* p) const {
    ::operator delete[](p, std::align_val_t{dvi_block_alignment});
}

aligned_block make_aligned_block(std::size_t size) {
    return aligned_block(
        new (std::align_val_t{dvi_block_alignment}, std::nothrow) unsigned char[size]);
}

bool dvi_reader::init() {
    block_ = make_aligned_block(dvi_io_block + scan_padding);
    buf_ = block_.get();
    // pos_ and end_ are both 0 here, so the sentinels of the still empty block belong at its very
    // start.
    if (buf_) std::memset(buf_, scan_sentinel, scan_padding);
    return buf_ != nullptr;
}

bool dvi_writer::init() {
    block_ = make_aligned_block(dvi_io_block);
    buf_ = block_.get();
    return buf_ != nullptr;
}

bool dvi_reader::refill() {
    pos_ = 0;
    end_ = std::fread(buf_, 1, dvi_io_block, f_);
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
    if (len_ + n <= dvi_io_block) {
        std::memcpy(buf_ + len_, p, n);
        len_ += n;
        return;
    }
    flush();
    // The block is empty after the flush, so a piece this large can bypass it without overtaking
    // earlier bytes.
    if (n >= dvi_io_block) {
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
        // A short write sets failed_ for good, but written_ still advances, so offset() goes on
        // counting what was put.
        if (std::fwrite(buf_, 1, len_, f_) != len_) failed_ = true;
        written_ += len_;
        len_ = 0;
    }
    return !failed_;
}

}  // namespace ruvo
