// The log conversion of the renaming step. Input: an optional map before the first NUL byte
// (lines "key path", key as a temporary name less its prefix), then the log. Without a NUL the
// whole input is the log and a small map of the usual kind is used. Each piece of the log is
// converted on its own and the whole log as a stream; a piece never grows past the limit.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "ruvo/preprocess/preprocess.h"
#include "ruvo/restore/convert_log.h"

namespace {

std::vector<ruvo::fnmap_entry> map_of(std::string_view spec) {
    std::vector<ruvo::fnmap_entry> map;
    for (const std::string& line : fuzz::split(spec, '\n')) {
        std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        map.push_back({line.substr(blank + 1), line.substr(0, blank)});
    }
    return map;
}

const std::vector<ruvo::fnmap_entry> usual_map = {
    {"thesis.tex", "thesis.tex"},
    {"chapters/chap1.tex", "chap1.tex"},
    {"..\\common\\defs.sty", "defs.sty"},
    {"a(b).tex", "ab.tex"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);
    std::vector<ruvo::fnmap_entry> map;
    std::size_t cut = text.find('\0');
    if (cut == std::string_view::npos) {
        map = usual_map;
    } else {
        map = map_of(text.substr(0, cut));
        text.remove_prefix(cut + 1);
    }
    ruvo::sort_fnmap(map);

    for (std::size_t at = 0; at < text.size(); at += ruvo::line_piece_limit) {
        std::string piece(text.substr(at, ruvo::line_piece_limit));
        ruvo::convert_log_line(piece, map.data(), map.size());
        if (piece.size() > ruvo::line_piece_limit)
            fuzz::fail("a converted piece is longer than line_piece_limit");
    }

    std::string log(text);
    std::FILE* in = fmemopen(log.data(), log.size() ? log.size() : 1, "rb");
    char* converted = nullptr;
    std::size_t converted_size = 0;
    std::FILE* out = open_memstream(&converted, &converted_size);
    if (in && out && !log.empty() && ruvo::convert_log_stream(in, out, map.data(), map.size()))
        fuzz::fail("convert_log_stream failed on memory streams");
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    // Nothing of the log outside the replaced names is lost: a log without the prefix
    // comes out as it went in.
    if (!log.empty() && log.find("ruvotemp_") == std::string::npos &&
        std::string_view(converted, converted_size) != log)
        fuzz::fail("a log without temporary names was changed");
    std::free(converted);
    return 0;
}
