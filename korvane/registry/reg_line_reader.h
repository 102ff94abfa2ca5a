// The line reader of registration files: 8-bit text, or UTF-16 little-endian units given
// line by line as UTF-8, so that their text never passes through a code page.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace korvane {

// The most an 8-bit line may take with its terminator: room for a string value of any size
// the import takes (reg_value_size_limit), escapes included, so that no value is cut.
constexpr std::size_t reg_line_limit = 32u << 20;
// The most 16-bit units a UTF-16 line may hold, its line feed not counted: as many as an
// 8-bit line holds bytes, so that any value imports from either form.
constexpr std::size_t reg_utf16_line_units = reg_line_limit - 2;

// The bytes of an open registration file, read in blocks, and whether they are UTF-16.
// The file stays the caller's; what was read of it belongs to this object from then on.
class reg_input {
  public:
    reg_input(std::FILE* file, bool utf16) : file_(file), utf16_(utf16), block_(block_size) {}
    reg_input(const reg_input&) = delete;
    reg_input& operator=(const reg_input&) = delete;
    bool utf16() const { return utf16_; }
    // At the start of the file: a UTF-16 byte order mark (FF FE) is passed over and makes
    // the input UTF-16; any other bytes stay to be read as they are.
    void take_byte_order_mark() {
        while (end_ - pos_ < 2 && more()) {
        }
        if (end_ - pos_ >= 2 && block_[pos_] == 0xff && block_[pos_ + 1] == 0xfe) {
            pos_ += 2;
            utf16_ = true;
        }
    }
    // The next byte, or EOF.
    int get() {
        if (pos_ == end_ && !fill()) return EOF;
        return block_[pos_++];
    }

  private:
    static constexpr std::size_t block_size = 65536;
    bool fill() {
        pos_ = end_ = 0;
        return more();
    }
    // Appends what the file gives to the unread bytes of the block.
    bool more() {
        if (!file_ || end_ == block_.size()) return false;
        const std::size_t n = std::fread(block_.data() + end_, 1, block_.size() - end_, file_);
        end_ += n;
        return n > 0;
    }
    std::FILE* file_;
    bool utf16_;
    std::vector<unsigned char> block_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

enum class reg_line_status {
    line,      // line holds the next line
    too_long,  // a line over the limits was read to its end and dropped; go on reading
    bad,       // a UTF-16 line that cannot be decoded (a lone surrogate, an odd last byte)
    none,      // the end of the file
};

// Reads the next line. 8-bit lines keep their line feed (a CR LF pair is read as LF);
// UTF-16 lines lose their line-feed unit, keep a carriage return before it and come as
// UTF-8. A last line without a line end is given in both forms.
reg_line_status read_reg_line(std::string& line, std::size_t limit, reg_input& input);

}  // namespace korvane
