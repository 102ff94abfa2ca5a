// The source scanner. It copies bytes, and at backslashes that are not inside a comment,
// a \verb text or a verbatim environment it looks for the commands of cmd_table and
// rewrites their file arguments. It does not parse TeX.
#include "ruvo/preprocess/scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ruvo/machinery/stdio_file.h"
#include "ruvo/machinery/text.h"
#include "ruvo/machinery/world.h"
#include "ruvo/preprocess/declared_names.h"
#include "ruvo/preprocess/preprocess.h"

namespace ruvo {

const cmd_row cmd_table[cmd_table_size] = {
    {"input", 0, ".tex", 0, kind_source, '\0'},
    {"include", 0, ".tex", 1, kind_source, '\0'},
    {"usepackage", 1, ".sty", 1, kind_source, ','},
    {"RequirePackage", 1, ".sty", 1, kind_source, ','},
    {"LoadClass", 1, ".cls", 1, kind_source, ','},
    {"documentclass", 1, ".cls", 1, kind_source, '\0'},
    {"InputIfFileExists", 0, ".tex", 0, kind_source, '\0'},
    // The starred names stand before their plain forms, which would match them too.
    {"verbatiminput*", 0, nullptr, 0, kind_asset, '\0'},
    {"verbatiminput", 0, nullptr, 0, kind_asset, '\0'},
    {"includegraphics*", 2, nullptr, 0, kind_asset, '\0'},
    {"includegraphics", 2, nullptr, 0, kind_asset, '\0'},
    {"epsfbox", 0, nullptr, 0, kind_asset, '\0'},
    {"epsffile", 0, nullptr, 0, kind_asset, '\0'},
    {"psfig", 0, nullptr, 0, kind_asset, '\0'},
    {"epsfig", 0, nullptr, 0, kind_asset, '\0'},
    {"placedrawing", 0, nullptr, 0, kind_asset, '\0'},
    {"includeonly", 0, ".tex", 1, kind_only_list, ','},
    {"ProvidesClass", 0, nullptr, 0, kind_provides, '\0'},
    {"ProvidesPackage", 0, nullptr, 0, kind_provides, '\0'},
    {"ProvidesFile", 0, nullptr, 0, kind_provides, '\0'},
};

const cmd_row unbraced_input_row = {"input", 0, ".tex", 0, kind_source, '\0'};

namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A file to be read: a directory of that name does not count.
bool regular_file_exists(build_world& world, const std::string& name) {
    file_status status;
    return world.stat_file(name, status) == 0 && !status.is_directory;
}

// Characters that make a name unfit for a tool's command line (which quotes names in
// double quotes) or for the list file (one name a line).
constexpr std::string_view unsafe_name_chars = std::string_view("`|<>\"\n\r\0", 8);

// The verbatim environments whose end text stops the copying, "\begin{...}" exactly.
constexpr std::string_view verbatim_names[] = {"verbatim*", "verbatim", "everbatim", "everbatim*"};

// The names of cmd_table with their lengths, and the characters that can follow a
// backslash in anything the scanner looks for: after any other character the backslash
// is ordinary text, and most backslashes of a document are.
struct command_lookup {
    std::array<std::string_view, cmd_table_size> names;
    std::array<bool, 256> may_start{};
    command_lookup() {
        for (std::size_t i = 0; i < cmd_table_size; ++i) {
            names[i] = cmd_table[i].name;
            may_start[static_cast<unsigned char>(cmd_table[i].name[0])] = true;
        }
        for (char c : {'i', 'v', 'e', 'b'}) may_start[static_cast<unsigned char>(c)] = true;
    }
};

const command_lookup& lookup() {
    static const command_lookup table;
    return table;
}

class scanner {
  public:
    scanner(build_world& world, bool ctx, std::FILE* out, const scan_self& self)
        : world_(world),
          buffer_(new char[buffer_bytes]),
          ctx_(ctx),
          out_(out),
          files_(world),
          lookup_(lookup()),
          self_(self) {}

    int open(const char* source_path, const char* list_path);
    void run();

  private:
    char* base() { return buffer_.get() + window_start_; }
    const char* data_end() { return base() + end_; }
    std::size_t index_of(const char* p) { return static_cast<std::size_t>(p - base()); }

    void write(const char* from, const char* to) {
        if (to > from) out_.write(from, static_cast<std::size_t>(to - from));
    }
    void write(std::string_view text) { out_.write(text); }

    void refill();
    // next_special reads up to 15 bytes past the data.
    static constexpr std::size_t read_past = 16;
    static constexpr std::size_t buffer_bytes = scan_read_buffer + 1 + read_past;
    void copy_plain();
    const char* next_special(const char* from, const char* stop);
    void copy_comment();
    bool copy_verb();
    bool begin_verbatim();
    void command();
    void unbraced_input(const char* name_start);
    void table_command(const cmd_row& row, const char* after_name);
    void elements(const cmd_row& row, const char* start, const char* end);
    bool pass_blanks_and_comments(const char*& pos);
    void incomplete(const cmd_row& row);
    const char* closing_of(const char* open);

    build_world& world_;
    // The window: buffer_ from window_start_, with end_ (at most scan_window_size) bytes of
    // data and a NUL after them; the byte that the NUL covers is kept in covered_. pos_ and
    // end_ count from the window's start. The buffer is cleared only behind what was read, so
    // a small source touches few of its pages.
    std::unique_ptr<char[]> buffer_;
    std::size_t window_start_ = 0;
    std::size_t read_end_ = 0;  // what has been read into buffer_
    char covered_ = '\0';
    bool source_at_end_ = false;
    std::size_t pos_ = 0;  // current position
    std::size_t end_ = 0;  // end of the data

    std::vector<char> source_buffer_;
    std::vector<char> list_buffer_;
    stdio_file source_;
    stdio_file list_;
    bool ctx_;
    scan_output out_;
    file_lookup files_;
    const command_lookup& lookup_;
    scan_self self_;
    std::string pending_end_;  // "\end{NAME}" inside a verbatim environment
    std::size_t incomplete_count_ = 0;

    // The brackets matched by one walk of the window from an opener to its partner (or to
    // the end of the data), for every opener of that kind on the way: the openers that a
    // later command asks about were met by that walk, so each byte is walked once per
    // window, however many openers lack their partner. Valid until the window moves.
    struct closing_memo {
        std::size_t generation = 0;
        std::size_t from = 0, to = 0;  // the walk covered openers in [from, to]
        std::vector<std::pair<std::size_t, std::size_t>> partners;  // opener, partner or npos
    };
    closing_memo memo_[2];        // '{' and '['
    std::size_t generation_ = 1;  // changes whenever the window moves
};

int scanner::open(const char* source_path, const char* list_path) {
    source_.reset(world_.open_file(source_path, "r"));
    if (!source_) {
        std::fprintf(stderr, "Cannot open input file \"%s\"\n", source_path);
        return 1;
    }
    source_buffer_.resize(scan_stream_buffer);
    std::setvbuf(source_.get(), source_buffer_.data(), _IOFBF, source_buffer_.size());
    list_.reset(world_.open_file(list_path, "w"));
    if (!list_) {
        std::fprintf(stderr, "Cannot open list file \"%s\"\n", list_path);
        return 2;
    }
    list_buffer_.resize(scan_stream_buffer);
    std::setvbuf(list_.get(), list_buffer_.data(), _IOFBF, list_buffer_.size());
    return 0;
}

void scanner::refill() {
    ++generation_;
    if (!source_) return;
    char* buffer = buffer_.get();
    if (window_start_ + end_ < read_end_) buffer[window_start_ + end_] = covered_;
    if (pos_ > scan_keep_behind) {
        std::size_t shift = pos_ - scan_keep_behind;
        window_start_ += shift;
        end_ -= shift;
        pos_ = scan_keep_behind;
    }
    if (end_ < scan_window_size) {
        std::size_t wanted = window_start_ + scan_window_size;
        if (wanted > read_end_ && !source_at_end_) {
            if (wanted > scan_read_buffer) {
                std::memmove(buffer, buffer + window_start_, read_end_ - window_start_);
                read_end_ -= window_start_;
                window_start_ = 0;
            }
            std::size_t got =
                std::fread(buffer + read_end_, 1, scan_read_buffer - read_end_, source_.get());
            if (got == 0) source_at_end_ = true;
            read_end_ += got;
            std::memset(buffer + read_end_, 0, buffer_bytes - scan_read_buffer);
        }
        std::size_t data = std::min(read_end_ - window_start_, scan_window_size);
        // A read that yields no bytes closes the source.
        if (data == end_) source_.reset();
        end_ = data;
    }
    std::size_t at = window_start_ + end_;
    if (at < read_end_) covered_ = buffer[at];
    buffer[at] = '\0';
}

void scanner::run() {
    write(scan_stamp);
    write(declared_name_prologue(self_.source_path, self_.copy_name));
    for (;;) {
        if (pos_ == end_ || pos_ > scan_refill_offset) {
            refill();
            if (pos_ == end_) break;
        }
        const char* p = base() + pos_;
        if (*p == '%' && is_comment_start(p, base())) {
            copy_comment();
        } else if (*p != '\\') {
            copy_plain();
        } else if (!pending_end_.empty()) {
            // Inside a verbatim environment only its end text counts.
            if (starts_with(p, data_end(), pending_end_)) {
                write(p, p + pending_end_.size());
                pos_ += pending_end_.size();
                pending_end_.clear();
            } else {
                write(p, p + 1);
                ++pos_;
            }
        } else if (!lookup_.may_start[static_cast<unsigned char>(p[1])]) {
            write(p, p + 1);
            ++pos_;
        } else if (!copy_verb() && !begin_verbatim()) {
            write(p, p + 1);
            ++pos_;
            command();
        }
    }
    out_.flush();
    list_.reset();
    if (incomplete_count_ > scan_warning_limit)
        std::fprintf(stderr, "warning: %zu more incomplete commands ignored\n",
                     incomplete_count_ - scan_warning_limit);
}

// Ordinary text: characters up to the next comment or the next backslash that may begin
// something the scanner looks for; a backslash before any other character, and a '%'
// after an odd number of backslashes, are ordinary. The run stops where the top of the
// loop would refill the window.
void scanner::copy_plain() {
    const char* p = base() + pos_;
    std::size_t limit = end_ < scan_refill_offset + 1 ? end_ : scan_refill_offset + 1;
    const char* stop = base() + (limit > pos_ + 1 ? limit : pos_ + 1);
    const char* q = p + 1;
    while (q < stop) {
        q = next_special(q, stop);
        if (q >= stop) {
            q = stop;
            break;
        }
        if (*q == '\\' ? lookup_.may_start[static_cast<unsigned char>(q[1])]
                       : is_comment_start(q, base()))
            break;
        ++q;
    }
    write(p, q);
    pos_ = index_of(q);
}

// The next backslash or '%' at or after from, or stop: sixteen bytes at a time (the
// buffer has room to read past the data).
const char* scanner::next_special(const char* from, const char* stop) {
    using bytes16 = unsigned char __attribute__((vector_size(16)));
    const bytes16 backslash = bytes16{} + static_cast<unsigned char>('\\');
    const bytes16 percent = bytes16{} + static_cast<unsigned char>('%');
    for (const char* p = from; p < stop; p += 16) {
        bytes16 chunk;
        std::memcpy(&chunk, p, sizeof chunk);
        auto hits = (chunk == backslash) | (chunk == percent);
        std::uint64_t half[2];
        std::memcpy(half, &hits, sizeof half);
        for (int i = 0; i < 2; ++i) {
            if (half[i] == 0) continue;
            // One byte of 0xFF for each hit; the first hit is the lowest byte.
            int first = std::endian::native == std::endian::little ? std::countr_zero(half[i])
                                                                   : std::countl_zero(half[i]);
            return p + 8 * i + first / 8;
        }
    }
    return stop;
}

void scanner::copy_comment() {
    const char* p = base() + pos_;
    const void* nl = std::memchr(p, '\n', end_ - pos_);
    const char* q = nl ? static_cast<const char*>(nl) : data_end();
    write(p, q);
    pos_ = index_of(q);
}

// The \verb forms: everything up to the closing delimiter is copied unchanged.
bool scanner::copy_verb() {
    const char* p = base() + pos_;
    const char* e = data_end();
    const char* delim;
    if (starts_with(p, e, "\\verb*"))
        delim = p + 6;
    else if (starts_with(p, e, "\\everb*"))
        delim = p + 7;
    else if (starts_with(p, e, "\\verb") && !is_letter(p[5]))
        delim = p + 5;
    else if (starts_with(p, e, "\\everb") && !is_letter(p[6]))
        delim = p + 6;
    else
        return false;
    const char* q = e;
    if (delim < e) {
        const void* found = std::memchr(delim + 1, *delim, static_cast<std::size_t>(e - delim - 1));
        if (found) q = static_cast<const char*>(found);
    }
    write(p, q);
    pos_ = index_of(q);
    return true;
}

bool scanner::begin_verbatim() {
    const char* p = base() + pos_;
    const char* e = data_end();
    if (!starts_with(p, e, "\\begin{")) return false;
    for (std::string_view name : verbatim_names) {
        const char* q = p + 7;
        if (starts_with(q, e, name) && q + name.size() < e && q[name.size()] == '}') {
            const char* after = q + name.size() + 1;
            write(p, after);
            pos_ = index_of(after);
            pending_end_ = "\\end{";
            pending_end_ += name;
            pending_end_ += '}';
            return true;
        }
    }
    return false;
}

// After a backslash that was copied: the unbraced \input or a command of the table.
void scanner::command() {
    const char* name_start = base() + pos_;
    const char* e = data_end();
    const char* p = name_start;
    if (match_word(p, e, "input")) {
        while (p < e && is_space(*p)) ++p;
        if (p == e || *p != '{') {
            unbraced_input(p);
            return;
        }
    }
    for (std::size_t i = 0; i < cmd_table_size; ++i) {
        p = name_start;
        if (match_word(p, e, lookup_.names[i])) {
            table_command(cmd_table[i], p);
            return;
        }
    }
}

void scanner::unbraced_input(const char* name_start) {
    write(base() + pos_, name_start);
    const char* e = data_end();
    const char* q = name_start;
    if (q < e && *q == '"') {
        // A quoted name runs to its closing quote, blanks and all.
        const char* close =
            static_cast<const char*>(std::memchr(q + 1, '"', static_cast<std::size_t>(e - q - 1)));
        const char* nl =
            static_cast<const char*>(std::memchr(q + 1, '\n', static_cast<std::size_t>(e - q - 1)));
        if (close && (!nl || close < nl)) q = close + 1;
    }
    while (q < e && !is_space(*q) && *q != '\0' && *q != '\\') ++q;
    std::string_view name(name_start, static_cast<std::size_t>(q - name_start));
    if (!emit_name(unbraced_input_row, ctx_, name, files_, out_, list_.get(), self_))
        write(name_start, q);
    pos_ = index_of(q);
}

// Blanks and comments; false when a comment runs into the end of the data.
bool scanner::pass_blanks_and_comments(const char*& pos) {
    const char* e = data_end();
    while (pos < e) {
        if (is_space(*pos)) {
            ++pos;
        } else if (*pos == '%' && is_comment_start(pos, base())) {
            const void* nl = std::memchr(pos, '\n', static_cast<std::size_t>(e - pos));
            if (!nl) return false;
            pos = static_cast<const char*>(nl) + 1;
        } else {
            break;
        }
    }
    return true;
}

void scanner::incomplete(const cmd_row& row) {
    if (++incomplete_count_ <= scan_warning_limit)
        std::fprintf(stderr, "warning: incomplete command \"%s\" ignored\n", row.name);
}

// find_closing for a '{' or '[', answered from the last walk of the window where it met open.
const char* scanner::closing_of(const char* open) {
    char raise = *open;
    char lower = raise == '{' ? '}' : ']';
    closing_memo& memo = memo_[raise == '['];
    std::size_t at = index_of(open);
    if (memo.generation == generation_ && at >= memo.from && at <= memo.to) {
        auto found = std::lower_bound(memo.partners.begin(), memo.partners.end(),
                                      std::make_pair(at, std::size_t{0}));
        if (found != memo.partners.end() && found->first == at)
            return found->second == std::string::npos ? nullptr : base() + found->second;
    }
    memo.generation = generation_;
    memo.from = at;
    memo.partners.clear();
    std::vector<std::size_t> openers{at};
    const char* start = base();
    const char* e = data_end();
    const char* p = open + 1;
    for (; p < e && !openers.empty(); ++p) {
        if (*p == '%' && is_comment_start(p, start)) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
            if (!nl) break;
            p = static_cast<const char*>(nl);
        } else if (*p == raise) {
            openers.push_back(index_of(p));
        } else if (*p == lower) {
            memo.partners.emplace_back(openers.back(), index_of(p));
            openers.pop_back();
        }
    }
    for (std::size_t unmatched : openers) memo.partners.emplace_back(unmatched, std::string::npos);
    memo.to = index_of(p);
    std::sort(memo.partners.begin(), memo.partners.end());
    auto mine = std::lower_bound(memo.partners.begin(), memo.partners.end(),
                                 std::make_pair(at, std::size_t{0}));
    return mine->second == std::string::npos ? nullptr : base() + mine->second;
}

// pos_ is the first character not yet copied throughout: giving up a command goes on
// from there with ordinary text.
void scanner::table_command(const cmd_row& row, const char* after_name) {
    const char* e = data_end();
    const char* q = after_name;
    if (!pass_blanks_and_comments(q)) return;
    write(base() + pos_, q);
    pos_ = index_of(q);

    for (int i = 0; i < row.opt_args && q < e && *q == '['; ++i) {
        const char* close = closing_of(q);
        if (!close) return incomplete(row);
        const char* after = close + 1;
        if (!pass_blanks_and_comments(after)) return;
        write(q, after);
        pos_ = index_of(after);
        q = after;
    }

    const char* region_start;
    const char* region_end;
    if (q < e && *q == '{') {
        write(q, q + 1);
        pos_ = index_of(q + 1);
        const char* close = closing_of(q);
        if (!close) return incomplete(row);
        region_start = q + 1;
        region_end = close;
    } else {
        if (q == e) return incomplete(row);
        region_start = q;
        region_end = q + 1;
    }
    elements(row, region_start, region_end);
}

void scanner::elements(const cmd_row& row, const char* start, const char* end) {
    const char* q = start;
    std::string name;
    for (;;) {
        // Leading blanks and comments give way to the line ends they held.
        while (q < end) {
            if (is_space(*q)) {
                if (*q == '\n') write("\n");
                ++q;
            } else if (*q == '%' && is_comment_start(q, base())) {
                const void* nl = std::memchr(q, '\n', static_cast<std::size_t>(end - q));
                write("%\n");
                q = nl ? static_cast<const char*>(nl) + 1 : end;
            } else {
                break;
            }
        }
        pos_ = index_of(q);
        if (q >= end) return;

        const char* element_start = q;
        name.clear();
        bool too_long = false;
        int comments = 0;
        while (q < end && (row.list_sep == '\0' || *q != row.list_sep)) {
            if (*q == '%' && is_comment_start(q, base())) {
                ++comments;
                const void* nl = std::memchr(q, '\n', static_cast<std::size_t>(end - q));
                if (!nl) {
                    q = end;
                    break;
                }
                q = static_cast<const char*>(nl) + 1;
                while (q < end && (*q == ' ' || *q == '\t')) ++q;
                continue;
            }
            // Blanks beyond the buffer are trailing blanks unless more follows.
            if (name.size() < name_limit)
                name += *q;
            else if (!is_space(*q))
                too_long = true;
            ++q;
        }
        const char* element_end = q;
        while (!name.empty() && is_space(name.back())) name.pop_back();

        bool handled = !too_long && name.find('\\') == std::string::npos &&
                       emit_name(row, ctx_, name, files_, out_, list_.get(), self_);
        if (!handled) write(element_start, element_end);
        if (row.list_sep != '\0' && q < end && *q == row.list_sep) {
            write(q, q + 1);
            ++q;
        }
        // The dropped text's comments held line ends; keep the line count.
        if (handled)
            for (int i = 0; i < comments; ++i) write("%\n");
        pos_ = index_of(q);
    }
}

}  // namespace

bool match_word(const char*& pos, const char* end, std::string_view word) {
    if (!starts_with(pos, end, word)) return false;
    const char* after = pos + word.size();
    if (after < end && is_letter(*after)) return false;
    pos = after;
    return true;
}

const char* find_closing(const char* open, const char* start, const char* end) {
    static constexpr char pairs[][2] = {{'{', '}'}, {'[', ']'}, {'(', ')'}, {'`', '\''}};
    char raise = *open, lower = '\0';
    for (const auto& pair : pairs) {
        if (pair[0] == raise) lower = pair[1];
        if (pair[1] == raise) lower = pair[0];
    }
    if (lower == '\0') return nullptr;
    int depth = 1;
    for (const char* p = open + 1; p < end; ++p) {
        if (*p == '%' && is_comment_start(p, start)) {
            const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!nl) return nullptr;
            p = static_cast<const char*>(nl);
        } else if (*p == raise) {
            ++depth;
        } else if (*p == lower && --depth == 0) {
            return p;
        }
    }
    return nullptr;
}

bool is_comment_start(const char* pos, const char* start) {
    if (*pos != '%') return false;
    std::size_t backslashes = 0;
    for (const char* p = pos; p > start && p[-1] == '\\'; --p) ++backslashes;
    return backslashes % 2 == 0;
}

void scan_output::write(const char* data, std::size_t size) {
    if (size > buffer_size - used_) {
        flush();
        if (size >= buffer_size) {
            std::fwrite(data, 1, size, out_);
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
}

void scan_output::flush() {
    if (used_ > 0) std::fwrite(buffer_.get(), 1, used_, out_);
    used_ = 0;
}

bool file_lookup::exists(const std::string& name) {
    auto known = answers_.find(name);
    if (known != answers_.end()) return known->second;
    bool exists = regular_file_exists(*world_, name);
    if (answers_.size() < names_remembered) answers_.emplace(name, exists);
    return exists;
}

namespace {

// What a file declares as its own name stands for its copy's, when the copy has a name of
// its own; empty when the declared name is another.
std::string own_declared_name(std::string_view declared, const scan_self& self) {
    if (self.copy_name.empty()) return {};
    std::string plain = temp_name_of(self.source_path);
    if (self.copy_name == plain || self.copy_name != copy_name_for(plain, self.source_path))
        return {};
    std::string_view bare = name_without_dir(declared);
    std::string_view own = name_without_dir(self.source_path);
    if (bare == own) return std::string(self.copy_name);
    if (bare == own.substr(0, file_ext_pos(own)))
        return std::string(self.copy_name.substr(0, file_ext_pos(self.copy_name)));
    return {};
}

}  // namespace

bool emit_name(const cmd_row& row, bool ctx, std::string_view name, file_lookup& files,
               scan_output& out, std::FILE* list, const scan_self& self) {
    bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
    if (quoted) name = name.substr(1, name.size() - 2);
    if (name.empty() || name.size() > name_limit) return false;
    if (name.find_first_of(unsafe_name_chars) != std::string_view::npos) return false;

    auto file_exists = [&](const std::string& n) { return files.exists(n); };

    std::string resolved(name);
    if (row.default_ext) {
        if (row.append_ext || (!file_exists(resolved) && file_ext(resolved).empty()))
            resolved += row.default_ext;
    }
    std::string replacement = row.kind == kind_asset ? resolved : temp_name_of(resolved);
    std::string own = row.kind == kind_provides ? own_declared_name(resolved, self) : "";
    if (!own.empty()) replacement = own;

    std::string_view ext = file_ext(resolved);
    if ((ctx || !file_exists(resolved)) && (ext.empty() || same_name_ignoring_case(ext, ".tex"))) {
        std::string stem = resolved.substr(0, file_ext_pos(resolved));
        resolved = stem + ".ctx";
        if (!file_exists(resolved)) resolved = stem + ".tex";
    }
    if (row.kind != kind_provides && !file_exists(resolved)) return false;
    if (row.kind == kind_source || row.kind == kind_only_list)
        replacement = copy_name_for(replacement, resolved);
    // Names longer than a path buffer are left as they stand.
    if (resolved.size() > name_limit || replacement.size() > name_limit) return false;

    std::string_view written = replacement;
    if (row.append_ext) written = written.substr(0, file_ext_pos(written));
    if (quoted) out.write("\"");
    out.write(written);
    if (quoted) out.write("\"");

    if (row.kind == kind_source)
        std::fprintf(list, "%s\n%s\n", resolved.c_str(), replacement.c_str());
    else if (row.kind == kind_asset)
        std::fprintf(list, "%s\n<nop>\n", resolved.c_str());
    return true;
}

int scan_source(build_world& world, const char* source_path, const char* list_path, bool ctx,
                std::FILE* out, std::string_view copy_name) {
    scanner s(world, ctx, out, scan_self{source_path, copy_name});
    int result = s.open(source_path, list_path);
    if (result != 0) return result;
    s.run();
    return 0;
}

}  // namespace ruvo
