// patch_dvi_file: streams a DVI file command by command into a copy whose source specials
// name the user's files, re-encoding the specials and recomputing every pointer.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ruvo/dvi/dvi.h"
#include "ruvo/dvi/dvi_format.h"
#include "ruvo/dvi/dvi_scan.h"
#include "ruvo/dvi/dvi_stream.h"
#include "ruvo/dvi/src_special.h"
#include "ruvo/dvi/work_buffer.h"
#include "ruvo/machinery/stdio_file.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

constexpr std::size_t initial_work_buffer = 2048;
constexpr std::size_t work_buffer_slack = 1024;
// A long special is read in steps, so that a length field larger than the rest of the file
// never makes the buffer larger than what the file holds plus one step.
constexpr std::size_t special_read_step = 1 << 20;

enum class step { go_on, done, eof, no_memory };

class dvi_copy {
  public:
    dvi_copy(dvi_reader& in, dvi_writer& out, work_buffer& buf, command_scanner& scanner,
             const fnmap_entry* map, std::size_t count)
        : in_(in), out_(out), buf_(buf), scanner_(scanner), specials_(map, count) {}

    step run();

  private:
    step copy_block();
    void copy_span(std::size_t to);
    step command(int op);
    step copy_bytes(int op, std::size_t n);
    step bop();
    step special(int op);
    step font_def(int op);
    step post();
    step post_post();
    bool read_text(std::size_t n, std::size_t& got);
    void put_special(std::size_t m);

    dvi_reader& in_;
    dvi_writer& out_;
    work_buffer& buf_;
    command_scanner& scanner_;
    src_rewriter specials_;
    std::int32_t prev_ = -1;
};

// The plain copies between two commands that need work go to the output in one piece.
void dvi_copy::copy_span(std::size_t to) {
    std::size_t n = to - in_.pos();
    out_.put(in_.block() + in_.pos(), n);
    in_.skip(n);
}

// The fast path: the commands of the current block that lie whole in it. The commands that
// need work are handled one by one, everything between them is copied as it stands.
step dvi_copy::copy_block() {
    if (in_.available() == 0) return step::go_on;
    std::size_t stop;
    std::size_t n = scanner_.scan(in_.block(), in_.pos(), in_.end(), stop);
    const std::uint32_t* events = scanner_.events();
    for (std::size_t i = 0; i < n; ++i) {
        copy_span(events[i]);
        step s = command(in_.get());
        if (s != step::go_on) return s;
    }
    copy_span(stop);
    return step::go_on;
}

step dvi_copy::run() {
    for (;;) {
        step s = copy_block();
        if (s != step::go_on) return s;
        int op = in_.get();
        if (op < 0) return step::eof;
        s = command(op);
        if (s != step::go_on) return s;
    }
}

step dvi_copy::command(int op) {
    if (dvi_pass_length[op] != 0) return copy_bytes(op, dvi_pass_length[op] - 1u);
    if (op == dvi_bop) return bop();
    if (op >= dvi_xxx1 && op <= dvi_xxx4) return special(op);
    if (op >= dvi_fnt_def1 && op <= dvi_fnt_def4) return font_def(op);
    if (op == dvi_post) return post();
    if (op == dvi_post_post) return post_post();
    std::fprintf(stderr, "patch_dvi_file: warning: invalid cmd byte: %d\n", op);
    out_.put_byte(static_cast<unsigned char>(op));
    return step::go_on;
}

// The opcode and n parameter bytes, as far as the input holds them.
step dvi_copy::copy_bytes(int op, std::size_t n) {
    unsigned char p[16];
    std::size_t got = in_.read(p, n);
    out_.put_byte(static_cast<unsigned char>(op));
    out_.put(p, got);
    return got == n ? step::go_on : step::eof;
}

step dvi_copy::bop() {
    unsigned char p[dvi_bop_params];
    std::size_t got = in_.read(p, sizeof p);
    std::uint64_t here = out_.offset();
    out_.put_byte(dvi_bop);
    if (got < sizeof p) {
        out_.put(p, got);
        return step::eof;
    }
    out_.put(p, 40);
    out_.put_be(static_cast<std::uint32_t>(prev_), 4);
    prev_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(here));
    return step::go_on;
}

step dvi_copy::post() {
    unsigned char p[dvi_post_params];
    std::size_t got = in_.read(p, sizeof p);
    std::uint64_t here = out_.offset();
    out_.put_byte(dvi_post);
    if (got < sizeof p) {
        out_.put(p, got);
        return step::eof;
    }
    out_.put_be(static_cast<std::uint32_t>(prev_), 4);
    out_.put(p + 4, sizeof p - 4);
    prev_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(here));
    return step::go_on;
}

step dvi_copy::post_post() {
    unsigned char p[dvi_post_post_params];
    std::size_t got = in_.read(p, sizeof p);
    out_.put_byte(dvi_post_post);
    if (got < sizeof p) {
        out_.put(p, got);
        return step::eof;
    }
    out_.put_be(static_cast<std::uint32_t>(prev_), 4);
    out_.put_byte(p[4]);
    return step::done;
}

step dvi_copy::font_def(int op) {
    unsigned char p[4 + 12 + 2];
    std::size_t n = static_cast<std::size_t>(op - 230) + 2;
    std::size_t got = in_.read(p, n);
    out_.put_byte(static_cast<unsigned char>(op));
    out_.put(p, got);
    if (got < n) return step::eof;
    std::size_t names = static_cast<std::size_t>(p[n - 2]) + p[n - 1];
    unsigned char text[2 * 255];
    got = in_.read(text, names);
    out_.put(text, got);
    return got == names ? step::go_on : step::eof;
}

// Reads n bytes of special text into the work buffer, ended by a NUL. A buffer too small is
// replaced (its content is not needed); for a long text it grows only as the bytes arrive.
bool dvi_copy::read_text(std::size_t n, std::size_t& got) {
    got = 0;
    if (n < buf_.size()) {
        got = in_.read(buf_.data(), n);
    } else {
        std::size_t target = n + work_buffer_slack;
        std::size_t first = target < special_read_step ? target : special_read_step;
        if (!buf_.replace(first)) return false;
        while (got < n) {
            if (buf_.size() <= got) {
                std::size_t next = buf_.size() + buf_.size();
                if (next > target || next < buf_.size()) next = target;
                if (!buf_.grow(next)) return false;
            }
            std::size_t want = buf_.size() - got;
            if (want > n - got) want = n - got;
            std::size_t k = in_.read(buf_.data() + got, want);
            got += k;
            if (k < want) break;
        }
        if (got == n && !buf_.grow(target)) return false;
    }
    buf_.data()[got < buf_.size() ? got : buf_.size() - 1] = 0;
    return true;
}

void dvi_copy::put_special(std::size_t m) {
    int bytes = m <= 0xFF ? 1 : m <= 0xFFFF ? 2 : m <= 0xFFFFFF ? 3 : 4;
    unsigned char head[5] = {static_cast<unsigned char>(dvi_xxx1 + bytes - 1)};
    for (int i = 0; i < bytes; ++i)
        head[1 + i] = static_cast<unsigned char>(m >> (8 * (bytes - 1 - i)));
    out_.put(head, 1 + static_cast<std::size_t>(bytes));
    out_.put(buf_.data(), m);
}

step dvi_copy::special(int op) {
    int len_bytes = op - dvi_xxx1 + 1;
    unsigned char p[4];
    std::size_t got = in_.read(p, static_cast<std::size_t>(len_bytes));
    if (got < static_cast<std::size_t>(len_bytes)) {
        out_.put_byte(static_cast<unsigned char>(op));
        out_.put(p, got);
        return step::eof;
    }
    std::size_t n = 0;
    for (int i = 0; i < len_bytes; ++i) n = n << 8 | p[i];
    std::size_t text_got;
    if (!read_text(n, text_got)) return step::no_memory;
    if (text_got < n) {
        // Cut short by the end of the input: copied as it came.
        out_.put_byte(static_cast<unsigned char>(op));
        out_.put(p, static_cast<std::size_t>(len_bytes));
        out_.put(buf_.data(), text_got);
        return step::eof;
    }
    if (!specials_.rewrite(buf_, n)) return step::no_memory;
    put_special(n);
    return step::go_on;
}

// Four 223s after a length that is a multiple of 4, else 5 to 7 up to the next multiple.
void pad_trailer(dvi_writer& out) {
    unsigned rem = static_cast<unsigned>(out.offset() % 4);
    unsigned n = rem == 0 ? 4 : 8 - rem;
    for (unsigned i = 0; i < n; ++i) out.put_byte(dvi_trailer_byte);
}

void no_memory_message() {
    std::fputs("patch_dvi_file: error: cannot allocate memory.", stderr);
}

int cannot_write(const char* out_name) {
    std::fprintf(stderr, "patch_dvi_file: cannot write to \"%s\".\n", out_name);
    return patch_cannot_write;
}

}  // namespace

int patch_dvi_file(build_world& world, const char* in_name, const char* out_name,
                   const fnmap_entry* map, std::size_t count) {
    work_buffer buf;
    command_scanner scanner;
    if (!buf.replace(initial_work_buffer) || !scanner.init(dvi_io_block)) {
        no_memory_message();
        return patch_cannot_read;
    }
    stdio_file in(world.open_file(in_name, "rb"));
    if (!in) {
        std::fprintf(stderr, "patch_dvi_file: cannot read from \"%s\".\n", in_name);
        return patch_cannot_read;
    }
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    dvi_reader reader(in.get());
    if (!reader.init()) {
        no_memory_message();
        return patch_cannot_read;
    }
    unsigned char pre[dvi_pre_fixed_size];
    if (reader.read(pre, sizeof pre) < sizeof pre || pre[0] != dvi_pre || pre[1] != dvi_id) {
        std::fprintf(stderr, "patch_dvi_file: invalid dvi file \"%s\"!\n", in_name);
        return patch_invalid;
    }
    stdio_file out(world.open_file(out_name, "w+b"));
    if (!out) return cannot_write(out_name);
    std::setvbuf(out.get(), nullptr, _IONBF, 0);

    dvi_writer writer(out.get());
    if (!writer.init()) {
        no_memory_message();
        return patch_cannot_read;
    }
    writer.put(pre, sizeof pre);
    unsigned char comment[255];
    std::size_t k = pre[sizeof pre - 1];
    std::size_t got = reader.read(comment, k);
    writer.put(comment, got);
    step s = step::eof;
    if (got == k) {
        dvi_copy copy(reader, writer, buf, scanner, map, count);
        s = copy.run();
    }
    if (s == step::no_memory) {
        no_memory_message();
        return patch_cannot_read;
    }
    if (s == step::eof) std::fputs("patch_dvi_file: warning: unexpected EOF.\n", stderr);
    in.close();
    pad_trailer(writer);
    bool ok = writer.flush();
    if (std::fflush(out.get()) != 0 || std::ferror(out.get())) ok = false;
    if (out.close() != 0) ok = false;
    return ok ? patch_ok : cannot_write(out_name);
}

}  // namespace ruvo
