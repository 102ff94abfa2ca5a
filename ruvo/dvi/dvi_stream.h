// Block-buffered reading and writing of a DVI file over stdio streams, with the output
// offset that the pointers of the format need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ruvo/dvi/dvi_scan.h"

namespace ruvo {

// The reader takes the input in blocks of this size, each followed by scan_padding sentinel
// bytes for the command scanner; the writer hands the output on in blocks of the same size.
// Large blocks keep the number of system calls and of the scanner's starts low: with 32 KB
// ones the calls cost more than the copy itself, and 1 MB ones copy 100 MB a tenth faster
// than 256 KB ones. Memory a small file never reaches is never touched. The blocks start on a page
// boundary, where the system copies to and from them at twice the speed. They are the streams'
// buffers: the stdio streams under them are unbuffered, so that each block is one read or one write
// of the system.
inline constexpr std::size_t dvi_io_block = 1048576;
inline constexpr std::size_t dvi_block_alignment = 4096;

// A block of bytes aligned to dvi_block_alignment; null when there is no memory for it.
struct aligned_block_free {
    void operator()(unsigned char* p) const;
};
using aligned_block = std::unique_ptr<unsigned char[], aligned_block_free>;
aligned_block make_aligned_block(std::size_t size);

class dvi_reader {
  public:
    explicit dvi_reader(std::FILE* f) : f_(f) {}
    // Takes the block buffer; false when there is no memory for it.
    bool init();
    // The current block and the reading position in it.
    const unsigned char* block() const { return buf_; }
    std::size_t pos() const { return pos_; }
    std::size_t end() const { return end_; }
    std::size_t available() const { return end_ - pos_; }
    void skip(std::size_t n) { pos_ += n; }
    // Reads the next block once the current one is used up; false at the end of the input.
    bool refill();
    // -1 at the end of the input.
    int get() {
        if (pos_ == end_ && !refill()) return -1;
        return buf_[pos_++];
    }
    // Reads up to n bytes; fewer only at the end of the input.
    std::size_t read(unsigned char* dst, std::size_t n);

  private:
    std::FILE* f_;
    aligned_block block_;
    unsigned char* buf_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

class dvi_writer {
  public:
    explicit dvi_writer(std::FILE* f) : f_(f) {}
    // Takes the block buffer; false when there is no memory for it.
    bool init();
    ~dvi_writer() { flush(); }
    // Offset of the next byte in the output.
    std::uint64_t offset() const { return written_ + len_; }
    void put(const unsigned char* p, std::size_t n);
    void put_byte(unsigned char c) {
        if (len_ == dvi_io_block) flush();
        buf_[len_++] = c;
    }
    void put_be(std::uint32_t v, int bytes);
    // Hands the buffered bytes to the stream; false once any write has failed.
    bool flush();
    bool failed() const { return failed_; }

  private:
    std::FILE* f_;
    aligned_block block_;
    unsigned char* buf_ = nullptr;
    std::size_t len_ = 0;
    std::uint64_t written_ = 0;
    bool failed_ = false;
};

}  // namespace ruvo
