// The line editor over stdio streams, with zlib's streaming inflate and deflate for gzip.
#include "ruvo/restore/line_stream.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace ruvo {
namespace {

// Lines are gathered over as many blocks as they span, so this size bounds neither a line nor a
// gzip member.
constexpr std::size_t block_size = 1 << 16;

// Where the bytes go: the file, or a deflate stream into it.
class byte_sink {
  public:
    byte_sink(std::FILE* out, bool compressed) : out_(out), compressed_(compressed) {
        if (compressed_) {
            // 15 + 16: a gzip wrapper; level 6 and memory level 8 are zlib's own defaults.
            ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
            started_ = ok_;
        }
    }
    // Goes by started_, not ok_: a failed write clears ok_ while the deflate state still has to be
    // freed. Nothing pending is written here; that takes finish().
    ~byte_sink() {
        if (started_) deflateEnd(&z_);
    }
    // A failure sticks: later writes do nothing and finish() returns false, so callers need not
    // check each write.
    void write(std::string_view bytes) {
        if (!ok_ || bytes.empty()) return;
        if (!compressed_) {
            ok_ = std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size();
            return;
        }
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z_.avail_in = static_cast<uInt>(bytes.size());
        pump(Z_NO_FLUSH);
    }
    // Must follow the last write: for gzip it drains what deflate still holds and adds the
    // trailer. With nothing written before, it still makes a complete member with empty content.
    bool finish() {
        if (ok_ && compressed_) pump(Z_FINISH);
        return ok_;
    }

  private:
    // Calls deflate until it leaves room in the buffer, which means it has taken all the input; z_
    // then needs nothing more from the caller's bytes. Z_FINISH goes on until Z_STREAM_END.
    // Z_BUF_ERROR, possible when the output ended exactly at the buffer's end, is no failure.
    void pump(int flush) {
        unsigned char buffer[block_size];
        int status;
        do {
            z_.next_out = buffer;
            z_.avail_out = sizeof buffer;
            status = deflate(&z_, flush);
            if (status == Z_STREAM_ERROR) {
                ok_ = false;
                return;
            }
            std::size_t have = sizeof buffer - z_.avail_out;
            if (have && std::fwrite(buffer, 1, have, out_) != have) {
                ok_ = false;
                return;
            }
        } while (z_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    std::FILE* out_;
    bool compressed_;
    bool ok_ = true;
    bool started_ = false;
    z_stream z_{};
};

// Where the bytes come from: the file, or an inflate stream over it (one member after
// another).
class byte_source {
  public:
    byte_source(std::FILE* in, bool compressed) : in_(in), compressed_(compressed) {
        if (compressed_) started_ = inflateInit2(&z_, 15 + 16) == Z_OK;
    }
    ~byte_source() {
        if (started_) inflateEnd(&z_);
    }
    // Up to size bytes into data; 0 at the end or on an error (error then set).
    std::size_t read(char* data, std::size_t size, std::string& error) {
        if (!compressed_) {
            std::size_t got = std::fread(data, 1, size, in_);
            if (got == 0 && std::ferror(in_)) error = "read error";
            return got;
        }
        if (!started_) {
            error = "no memory";
            return 0;
        }
        z_.next_out = reinterpret_cast<Bytef*>(data);
        z_.avail_out = static_cast<uInt>(size);
        // Goes on until there is at least one byte, since 0 means the end to the caller: a gzip
        // header or an empty member uses up input and yields nothing.
        while (z_.avail_out == size && !done_) {
            if (z_.avail_in == 0 && !refill(error)) return 0;
            if (z_.avail_in == 0) {
                // The input ended: after a whole member, that is the end of the file.
                if (in_member_ || members_ == 0) error = "incomplete gzip file";
                done_ = true;
                break;
            }
            // Set before inflate sees the bytes, so that input stopping within a header counts as
            // incomplete, and bytes after a whole member must begin another.
            in_member_ = true;
            int status = inflate(&z_, Z_NO_FLUSH);
            if (status == Z_STREAM_END) {
                in_member_ = false;
                ++members_;
                // Keeps next_in and avail_in, so a further member in the same input block is read
                // from where this one ended.
                inflateReset(&z_);
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                error = "damaged gzip data";
                return 0;
            }
        }
        if (!error.empty()) return 0;
        return size - z_.avail_out;
    }

  private:
    // Succeeds with avail_in 0 at the end of the file; read() then decides whether the end came at
    // a proper place.
    bool refill(std::string& error) {
        std::size_t got = std::fread(input_, 1, sizeof input_, in_);
        if (got == 0 && std::ferror(in_)) {
            error = "read error";
            return false;
        }
        z_.next_in = input_;
        z_.avail_in = static_cast<uInt>(got);
        return true;
    }

    std::FILE* in_;
    bool compressed_;
    bool started_ = false;
    bool in_member_ = false;
    bool done_ = false;
    int members_ = 0;
    z_stream z_{};
    unsigned char input_[block_size];
};

}  // namespace

long edit_lines(std::FILE* in, std::FILE* out, bool compressed, const line_editor& edit,
                std::string& error) {
    byte_source source(in, compressed);
    byte_sink sink(out, compressed);
    std::vector<char> block(block_size);
    std::string line, edited;
    bool passing = false;  // within a line too long to be edited, copied as it comes
    long changed = 0;
    // A message left from an earlier call would pass for a failure, as the check after the loop
    // goes by error being non-empty.
    error.clear();
    auto end_line = [&](bool newline) {
        if (!passing && edit(line, edited)) {
            sink.write(edited);
            ++changed;
        } else if (!passing) {
            sink.write(line);
        }
        // Written apart from the line, so it follows edited, unedited and overlong lines alike.
        if (newline) sink.write("\n");
        line.clear();
        passing = false;
    };
    std::size_t got;
    while ((got = source.read(block.data(), block.size(), error)) > 0) {
        std::string_view bytes(block.data(), got);
        while (!bytes.empty()) {
            std::size_t nl = bytes.find('\n');
            std::string_view piece = bytes.substr(0, nl);
            if (passing) {
                sink.write(piece);
            } else if (line.size() + piece.size() > edited_line_limit) {
                sink.write(line);
                sink.write(piece);
                line.clear();
                passing = true;
            } else {
                line.append(piece);
            }
            if (nl == std::string_view::npos) break;
            end_line(true);
            bytes.remove_prefix(nl + 1);
        }
    }
    // By now `out` may already hold part of the copy.
    if (!error.empty()) return -1;
    // A last line without '\n' is still edited, and gets none added. After a final '\n' nothing is
    // held, so the editor sees no extra empty line.
    if (!line.empty() || passing) end_line(false);
    if (!sink.finish()) {
        error = "write error";
        return -1;
    }
    return changed;
}

}  // namespace ruvo
