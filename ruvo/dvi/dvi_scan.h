// Finding, in one block of a DVI file, the commands that need more than a plain copy.
//
// The commands of a DVI file form one chain: where a command begins depends on every command
// before it, and following that chain byte by byte is what limits the speed of the copy. The
// scanner follows it in several lanes at once: lane 0 from the known start of the block, each
// other lane from a guessed start in its own part of the block. A guessed chain soon falls in
// step with the true one (command lengths are short); where the true chain meets a command
// that a lane has noted near its start, the rest of that lane is the true chain, and its
// findings are used. Where it does not, the true chain is followed through that part alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ruvo {

// Bytes after the end of the block that the scan reads; they must hold scan_sentinel.
inline constexpr std::size_t scan_padding = 16;
inline constexpr unsigned char scan_sentinel = 255;

// Which test for runs of plain bytes the lanes use: the fastest one that the processor has,
// or the one that every processor of the build's kind has (so that tests reach both).
enum class scan_flavour { fastest, baseline };

// The scanner's lanes, and the commands noted at the start of each: the true chain meets a
// lane among them.
inline constexpr int scan_lane_count = 8;
inline constexpr std::size_t lane_seen_limit = 48;

class command_scanner {
  public:
    // Prepares for blocks of up to block_size bytes. False when memory cannot be had.
    bool init(std::size_t block_size, scan_flavour flavour = scan_flavour::fastest);

    // Follows the commands of buf[begin, end) from begin. Sets events to the offsets of the
    // commands that are not a plain copy (bop, xxx1..4, post, post_post, 251..255), in order,
    // each lying whole in the block, and returns their number. stop is where the scan
    // ended: end, the offset of a command not whole in the block, or the offset of post_post
    // (the last event then). buf[end, end + scan_padding) must hold scan_sentinel.
    std::size_t scan(const unsigned char* buf, std::size_t begin, std::size_t end,
                     std::size_t& stop);
    const std::uint32_t* events() const { return events_.get(); }

  private:
    static constexpr int lanes = scan_lane_count;
    static constexpr std::size_t min_lane_bytes = 1024;
    static constexpr std::size_t seen_limit = lane_seen_limit;
    static constexpr std::size_t lane_part(std::size_t block_size) {
        return block_size / lanes + lanes + 1;
    }
    // The lanes' arrays, in one piece taken at the first block large enough for them: a
    // small file never pays for them. Without memory for them the scan is serial.
    bool take_lane_arrays();

    std::size_t block_size_ = 0;
    bool ssse3_ = false;
    std::unique_ptr<std::uint32_t[]> events_;
    std::unique_ptr<std::uint32_t[]> lane_store_;
    bool lane_store_failed_ = false;
};

// The plain serial walk over the same block: the reference that the scanner must agree with.
std::size_t scan_serial(const unsigned char* buf, std::size_t begin, std::size_t end,
                        std::uint32_t* events, std::size_t& stop);

}  // namespace ruvo
