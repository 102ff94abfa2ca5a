// The source scanner: copies one TeX source with the names of the files it pulls in
// rewritten to temporary names, and records those files in a list file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ruvo {

class build_world;

// The copy begins with this stamp, without a line end, so it keeps the source's lines.
inline constexpr std::string_view scan_stamp =
    "\\def\\RuvoPreproc{Created by ruvo v0.2.14, don't edit!}";

inline constexpr std::size_t scan_window_size = 49152;
// At the top of the main loop the window is refilled once the position lies this far in.
inline constexpr std::size_t scan_refill_offset = 24575;
// Bytes kept before the position when the window moves (the comment test looks back).
inline constexpr std::size_t scan_keep_behind = 16;
// The window slides through a larger buffer that the source is read into in big pieces;
// the scanner still sees no more than scan_window_size bytes of data at a time.
inline constexpr std::size_t scan_read_buffer = 1048576;
inline constexpr std::size_t scan_stream_buffer = 32768;
// Warnings of one kind that a scan prints in full; the rest are counted at its end.
inline constexpr std::size_t scan_warning_limit = 10;

enum cmd_kind : std::uint32_t {
    kind_source = 0,     // preprocessed itself; temporary name, recorded
    kind_asset = 1,      // read as it is; name kept, recorded with "<nop>"
    kind_only_list = 2,  // \includeonly: temporary names, nothing recorded
    kind_provides = 3,   // \Provides...: temporary names even without a file
};

struct cmd_row {
    const char* name;         // without the backslash
    std::int16_t opt_args;    // optional [..] arguments before the file argument
    const char* default_ext;  // or nullptr
    std::int16_t append_ext;  // default_ext always appended, and cut from what is written
    cmd_kind kind;
    char list_sep;  // separator of a list argument, or NUL for a single name
};

inline constexpr std::size_t cmd_table_size = 20;
extern const cmd_row cmd_table[cmd_table_size];
// The row of \input followed by a blank and a bare name.
extern const cmd_row unbraced_input_row;

// 0 when the whole source was copied to out, 1 when the source cannot be opened, 2 when
// the list file cannot be created. out stays open; the scanner closes what it opened.
// The files are opened, and names looked up, through world.
// copy_name is the temporary name of the copy being written, when known: a file in a folder
// that declares its own name (\ProvidesPackage{mine} in sub/mine.sty) declares its copy's.
int scan_source(build_world& world, const char* source_path, const char* list_path, bool ctx,
                std::FILE* out, std::string_view copy_name = {});

// The copy's stream, with a large buffer of its own in front: the scanner writes many
// short pieces, and one call of the stream per piece would cost more than the scan; a
// whole buffer passes the stream's own buffer by.
class scan_output {
  public:
    // The buffer is not cleared: pages that a small copy never reaches are never touched.
    explicit scan_output(std::FILE* out) : out_(out), buffer_(new char[buffer_size]) {}
    ~scan_output() { flush(); }
    scan_output(const scan_output&) = delete;
    scan_output& operator=(const scan_output&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }
    void flush();

  private:
    static constexpr std::size_t buffer_size = 1048576;
    std::FILE* out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// Whether a file (not a directory) exists, relative to the working directory. One scan
// asks the file system once for each name; documents name the same files again and again.
class file_lookup {
  public:
    explicit file_lookup(build_world& world) : world_(&world) {}
    bool exists(const std::string& name);

  private:
    static constexpr std::size_t names_remembered = 256;
    build_world* world_;
    std::unordered_map<std::string, bool> answers_;
};

// --- the pieces, over a window of data [start, end) followed by a NUL ---------------

// True when the text at pos begins with word and the next character is no ASCII letter;
// pos then moves past the word.
bool match_word(const char*& pos, const char* end, std::string_view word);

// The matching partner of the bracket at open ("{}", "[]", "()", "`'", either way round),
// passing over comments; nullptr when the data ends first.
const char* find_closing(const char* open, const char* start, const char* end);

// True when pos holds a '%' preceded by an even number of backslashes (counted back no
// further than start).
bool is_comment_start(const char* pos, const char* start);

// The file being scanned: its path and the temporary name of its copy (empty when unknown).
struct scan_self {
    std::string_view source_path;
    std::string_view copy_name;
};

// Resolves the collected name by the row's rules, writes its replacement to out and
// records it in list. False (nothing written) when the name is not to be rewritten. A name
// wholly in double quotes (TeX's way of giving one with blanks) is resolved without them and
// written with them; any other double quote refuses the name.
bool emit_name(const cmd_row& row, bool ctx, std::string_view name, file_lookup& files,
               scan_output& out, std::FILE* list, const scan_self& self = {});

}  // namespace ruvo
