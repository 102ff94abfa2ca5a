// The record of the last build that succeeded, and the decision whether a new build has
// anything to do. The record holds the options the outputs were built with, each file the
// build read and each output it left, with size, time stamp and MD5 digest. A build is not
// needed when the options are the same and no file changed its content; size and time stamp
// equal is taken as unchanged without reading the file, unless the file's time stamp is so
// close to the moment of the build that a later edit could have kept it (time stamps advance
// in coarse ticks): such a file is read at each check.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ruvo {

class build_world;

// The record lives beside the copies, under the main copy's base name with this extension,
// so that -clean removes it with them.
inline constexpr const char* build_record_ext = ".built";
// A record longer than this is no record of ours.
inline constexpr std::size_t build_record_limit = 64u << 20;

struct recorded_file {
    std::string path;
    bool present = false;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    std::string digest;  // 32 hex digits of the content; empty when absent or not readable
};

// Time stamps within this much of the build's start (nanoseconds) do not vouch for the
// content: one tick of a file system's clock (a few ms; 2 s on FAT) and a little skew of a
// network folder's clock.
inline constexpr std::int64_t racy_stamp_margin = 2000000000;

// The clock file time stamps are given in (nanoseconds since 1970).
std::int64_t file_clock_now();

struct build_record {
    std::string options;
    // When the build began (file clock); 0 when not known: then no time stamp is trusted.
    std::int64_t started = 0;
    std::vector<recorded_file> inputs;   // what the build read
    std::vector<recorded_file> outputs;  // what it left for the user
};

// The file as it is now: absent, or its size, time stamp and digest. A file of the same size
// and time stamp as in known (when given) keeps the digest known has for it, unread, when
// that stamp is older than known's build. A file written after started (the moment the build
// that read it began) gets no digest: what the build read may not be what it holds now, so
// the next check finds it changed.
class known_digests;
recorded_file examine_file(build_world& world, const std::string& path,
                           const known_digests* known = nullptr, std::int64_t started = INT64_MAX);

// The digests of an earlier record by path, so that a new record need not read again what
// did not change.
class known_digests {
  public:
    explicit known_digests(const build_record& record);
    const recorded_file* find(const std::string& path) const;
    // The time stamp is older than the earlier record's build.
    bool trusts(std::int64_t mtime) const;

  private:
    std::map<std::string, const recorded_file*> by_path_;
    std::int64_t started_ = 0;
};

// The text of a record and back; false for a text that is not a whole record. Paths that
// hold a line end cannot be recorded (write_build_record then fails).
bool format_build_record(const build_record& record, std::string& text);
bool parse_build_record(std::string_view text, build_record& record);

// The record file of base_name (or an empty record when missing, a link or damaged): true
// when one was read.
bool read_build_record(build_world& world, const std::string& record_path, build_record& record);
// Replaces the record file in one step; 0 on success.
int write_build_record(build_world& world, const std::string& record_path,
                       const build_record& record);

enum class rebuild_reason {
    none,             // up to date
    forced,           // the user asked for a whole build
    no_record,        // no earlier build succeeded
    options_changed,  // command line or %& lines
    input_changed,    // a file the build read changed or appeared or went
    output_changed,   // an output went or is not the one the build left
};

struct up_to_date_verdict {
    rebuild_reason reason = rebuild_reason::none;
    std::string file;          // the changed file, for input_changed and output_changed
    bool times_moved = false;  // up to date, but a file was touched: refreshed holds new stamps
};

// Decides from the last record (nullptr: none) and the options of this run whether a build
// is needed. Files are examined through world; a file whose size and time stamp are those
// recorded, and older than the recorded build, is not read. When the verdict is up to date
// and a file was only touched (or is now old enough to be trusted), refreshed receives the
// record with the new time stamps.
up_to_date_verdict decide_up_to_date(build_world& world, const build_record* last,
                                     const std::string& options, bool forced,
                                     build_record* refreshed);

}  // namespace ruvo
