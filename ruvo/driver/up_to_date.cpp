// The build record and the up-to-date decision.
#include "ruvo/driver/up_to_date.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ruvo/machinery/replacement.h"
#include "ruvo/machinery/world.h"
#include "ruvo/platform/md5.h"

namespace ruvo {
namespace {

constexpr const char* record_header = "ruvo build record 1";
constexpr std::size_t digest_read_block = 65536;

std::string hex_of(const unsigned char* bytes, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The inverse of hex_of: "4a" becomes the byte 4 * 16 + 10 = 74. An odd length or a character
// other than 0-9 and a-f is refused, capitals included, and out may then hold the bytes decoded so
// far. Empty text is valid and gives an empty string.
bool unhex(std::string_view text, std::string& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (char c : text.substr(i, 2)) {
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        out += static_cast<char>(v);
    }
    return true;
}

// The digest of the first `limit` bytes of path, in hex; empty when the file cannot be read
// or does not hold exactly `limit` bytes (a file that grew is read no further: a device or a
// file that keeps growing cannot hold the check up).
std::string digest_of(build_world& world, const std::string& path, std::int64_t limit) {
    std::FILE* f = world.open_file(path, "rb");
    if (!f) return std::string();
    std::unique_ptr<char[]> block(new char[digest_read_block]);
    md5_hasher hasher;
    std::int64_t total = 0;
    std::size_t got = 0;
    while (total <= limit) {
        // Asks for one byte more than limit leaves, which is how growth shows. With limit 3, a
        // file of 3 bytes ends at total 3 and passes; one of 4 bytes reaches total 4, ends the
        // loop and fails the comparison below. A shorter file fails it too.
        std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(digest_read_block, limit - total + 1));
        got = std::fread(block.get(), 1, want, f);
        if (got == 0) break;
        hasher.update(block.get(), got);
        total += static_cast<std::int64_t>(got);
    }
    bool ok = !std::ferror(f) && total == limit;
    std::fclose(f);
    unsigned char digest[md5_digest_size];
    if (!hasher.finish(digest) || !ok) return std::string();
    return hex_of(digest, md5_digest_size);
}

// A time stamp that tells the content: older than the build that read the file, so that any
// later write gives the file a new one.
bool stamp_trusted(std::int64_t mtime, std::int64_t started) {
    // The first test makes a start of 0 (not known) trust nothing, even a negative time stamp.
    // With a start of 10 s and the margin of 2 s, a stamp below 8 s is trusted and one of exactly
    // 8 s is not.
    return started > racy_stamp_margin && mtime < started - racy_stamp_margin;
}

// The same file as recorded: absent both times, or present with the same content.
// *touched is set when the content is the same under a new time stamp, or under a stamp that
// now is old enough (against now_started) to be trusted next time.
bool same_file(build_world& world, const recorded_file& was, std::int64_t was_started,
               std::int64_t now_started, recorded_file& now, bool* touched) {
    now = recorded_file{};
    now.path = was.path;
    file_status status;
    // A directory now standing at the path counts as absent.
    now.present = world.stat_file(was.path, status) == 0 && !status.is_directory;
    if (now.present != was.present) return false;
    if (!now.present) return true;
    now.size = status.size;
    now.mtime = status.mtime;
    // The old digest can be carried over because true is returned below only when the content is
    // taken as the same.
    now.digest = was.digest;
    if (now.size != was.size) return false;
    // The tests go from cheap to costly: a different size settles it without reading, then an
    // equal, trusted stamp does. Only what is left is read and hashed.
    if (now.mtime == was.mtime && stamp_trusted(was.mtime, was_started)) return true;
    // An empty recorded digest cannot be compared, so the file counts as changed. This is how a
    // file saved during the last build, which examine_file leaves without a digest, leads to a new
    // build.
    if (was.digest.empty() || digest_of(world, was.path, was.size) != was.digest) return false;
    // A stamp still too close to now_started does not set touched, since a rewritten record would
    // not spare the next check from reading the file.
    if (now.mtime != was.mtime || stamp_trusted(now.mtime, now_started)) *touched = true;
    return true;
}

// Checks each file of a list; the first that changed, or nullptr.
const recorded_file* first_changed(build_world& world, const std::vector<recorded_file>& files,
                                   std::int64_t was_started, std::int64_t now_started,
                                   std::vector<recorded_file>& now, bool* touched) {
    now.clear();
    for (const recorded_file& was : files) {
        recorded_file current;
        // The result points into files, so it is valid only as long as that list; now then holds
        // just the entries before the changed one.
        if (!same_file(world, was, was_started, now_started, current, touched)) return &was;
        now.push_back(current);
    }
    return nullptr;
}

// Writes "in 1 12 34 <digest> dir/a file.tex". The path comes last because it may hold spaces, and
// "-" stands for an empty digest so that parse_file still finds four fields before the path.
void format_file(std::string& text, const char* kind, const recorded_file& f) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " %d %" PRId64 " %" PRId64 " ", f.present ? 1 : 0,
                  f.size, f.mtime);
    text += kind;
    text += numbers;
    text += f.digest.empty() ? "-" : f.digest;
    text += ' ';
    text += f.path;
    text += '\n';
}

bool parse_file(std::string_view line, recorded_file& f) {
    std::string copy(line);
    int present = 0;
    int consumed = 0;
    char digest[40] = {};
    // The width 39 leaves room for the terminating zero in digest. %n is not counted in the
    // result, hence 4; it stores where the path begins, and a line that ends before any path is
    // refused.
    if (std::sscanf(copy.c_str(), "%d %" SCNd64 " %" SCNd64 " %39s %n", &present, &f.size, &f.mtime,
                    digest, &consumed) != 4 ||
        consumed <= 0 || static_cast<std::size_t>(consumed) >= copy.size())
        return false;
    f.present = present != 0;
    f.digest = std::strcmp(digest, "-") == 0 ? "" : digest;
    f.path = copy.substr(static_cast<std::size_t>(consumed));
    // Checks the length of the digest, not its characters: a present digest must have 32.
    return f.digest.empty() || f.digest.size() == 2 * md5_digest_size;
}

}  // namespace

// Compared directly with the mtime of files, so both must keep the same unit and epoch.
std::int64_t file_clock_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

known_digests::known_digests(const build_record& record) : started_(record.started) {
    // The map holds pointers into record, which must outlive this object with its lists unchanged.
    // For a path in both lists the output entry wins, as outputs are entered last.
    for (const auto* list : {&record.inputs, &record.outputs})
        for (const recorded_file& f : *list) by_path_[f.path] = &f;
}

const recorded_file* known_digests::find(const std::string& path) const {
    auto it = by_path_.find(path);
    return it == by_path_.end() ? nullptr : it->second;
}

bool known_digests::trusts(std::int64_t mtime) const {
    return stamp_trusted(mtime, started_);
}

recorded_file examine_file(build_world& world, const std::string& path, const known_digests* known,
                           std::int64_t started) {
    recorded_file f;
    f.path = path;
    file_status status;
    if (world.stat_file(path, status) != 0 || status.is_directory) return f;
    f.present = true;
    f.size = status.size;
    f.mtime = status.mtime;
    // This comes before the lookup in known, so a file written after the build began cannot pick
    // up an earlier digest either.
    if (f.mtime > started) return f;
    const recorded_file* was = known ? known->find(path) : nullptr;
    // All of these must hold to skip the reading. A stamp too close to the earlier build, or an
    // entry without a digest, leads to digest_of, with the size just found as its limit.
    if (was && was->present && was->size == f.size && was->mtime == f.mtime &&
        !was->digest.empty() && known->trusts(was->mtime))
        f.digest = was->digest;
    else
        f.digest = digest_of(world, path, status.size);
    return f;
}

bool format_build_record(const build_record& record, std::string& text) {
    text = record_header;
    text += "\noptions ";
    // Options may hold line ends or zero bytes; in hex they stay on one line.
    text += hex_of(reinterpret_cast<const unsigned char*>(record.options.data()),
                   record.options.size());
    text += '\n';
    char started[48];
    std::snprintf(started, sizeof started, "started %" PRId64 "\n", record.started);
    text += started;
    for (const auto* list : {&record.inputs, &record.outputs}) {
        for (const recorded_file& f : *list) {
            // A line end inside a path would split its entry in two, so the whole record is
            // refused; text is then left half written.
            if (f.path.empty() || f.path.find_first_of("\r\n") != std::string::npos) return false;
            format_file(text, list == &record.inputs ? "in" : "out", f);
        }
    }
    text += "end\n";
    return true;
}

// Takes the text line by line: the header first, "end" last, and the other lines in any order
// between. Each line needs its line end, so a text cut short is refused, as is anything after
// "end" or an unknown line. On failure record may keep what was read before the bad line, so the
// result must be checked.
bool parse_build_record(std::string_view text, build_record& record) {
    record = build_record{};
    bool header = false, ended = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (ended) return false;
        if (!header) {
            if (line != record_header) return false;
            header = true;
        } else if (line.substr(0, 8) == "options ") {
            if (!unhex(line.substr(8), record.options)) return false;
        } else if (line.substr(0, 8) == "started ") {
            std::string number(line.substr(8));
            int consumed = 0;
            // %n must reach the end of the text, so "12x" is refused rather than read as 12.
            if (std::sscanf(number.c_str(), "%" SCNd64 "%n", &record.started, &consumed) != 1 ||
                static_cast<std::size_t>(consumed) != number.size())
                return false;
        } else if (line.substr(0, 3) == "in " || line.substr(0, 4) == "out ") {
            bool input = line[0] == 'i';
            recorded_file f;
            if (!parse_file(line.substr(input ? 3 : 4), f)) return false;
            (input ? record.inputs : record.outputs).push_back(f);
        } else if (line == "end") {
            ended = true;
        } else {
            return false;
        }
    }
    return ended;
}

bool read_build_record(build_world& world, const std::string& record_path, build_record& record) {
    record = build_record{};
    file_status status;
    if (world.stat_file(record_path, status) != 0 || status.is_directory ||
        status.size > static_cast<std::int64_t>(build_record_limit) ||
        world.is_symbolic_link(record_path))
        return false;
    std::string text;
    // The size is tested again because the file may have grown since stat_file.
    if (!read_whole_file(world, record_path, text) || text.size() > build_record_limit)
        return false;
    return parse_build_record(text, record);
}

int write_build_record(build_world& world, const std::string& record_path,
                       const build_record& record) {
    std::string text;
    if (!format_build_record(record, text)) return 1;
    file_replacement out(world, record_path);
    std::FILE* f = out.open("wb");
    // commit is reached only when fwrite took the whole text.
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) return 1;
    return out.commit();
}

up_to_date_verdict decide_up_to_date(build_world& world, const build_record* last,
                                     const std::string& options, bool forced,
                                     build_record* refreshed) {
    up_to_date_verdict verdict;
    // The tests that read no file come first. Outputs are checked before inputs, so when both
    // changed the verdict names the output.
    if (forced) {
        verdict.reason = rebuild_reason::forced;
        return verdict;
    }
    if (!last) {
        verdict.reason = rebuild_reason::no_record;
        return verdict;
    }
    if (last->options != options) {
        verdict.reason = rebuild_reason::options_changed;
        return verdict;
    }
    build_record now;
    now.options = options;
    // Taken before any file is examined: a file edited during the check gets a stamp that the
    // refreshed record will not trust.
    now.started = file_clock_now();
    bool touched = false;
    if (const recorded_file* f = first_changed(world, last->outputs, last->started, now.started,
                                               now.outputs, &touched)) {
        verdict.reason = rebuild_reason::output_changed;
        verdict.file = f->path;
        return verdict;
    }
    if (const recorded_file* f =
            first_changed(world, last->inputs, last->started, now.started, now.inputs, &touched)) {
        verdict.reason = rebuild_reason::input_changed;
        verdict.file = f->path;
        return verdict;
    }
    verdict.times_moved = touched;
    // The refreshed record carries the new start, so a file hashed now because its stamp was too
    // close to the build can be skipped next time. Without a touched file, refreshed is left as it
    // was.
    if (touched && refreshed) *refreshed = now;
    return verdict;
}

}  // namespace ruvo
