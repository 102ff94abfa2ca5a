// gzip fixtures of the driver's unit tests, made and read with zlib directly.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvo::gzip_test {

// A gzip member of text. With `switch_every`, the level changes between `level` and 0
// (stored blocks) after every so many bytes, and a full flush follows every change; with
// `sync_only`, a sync flush ends a block there instead (later blocks may refer back to it).
inline std::string gzip(std::string_view text, int level, std::size_t switch_every = 0,
                        bool sync_only = false) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out;
    unsigned char buffer[1 << 14];
    std::size_t pos = 0;
    bool stored = false;
    auto pump = [&](int flush) {
        int r;
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            r = deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
    };
    while (pos < text.size()) {
        std::size_t n =
            switch_every ? std::min(switch_every, text.size() - pos) : text.size() - pos;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + pos));
        z.avail_in = static_cast<uInt>(n);
        pos += n;
        pump(Z_NO_FLUSH);
        if (switch_every && pos < text.size() && sync_only) {
            pump(Z_SYNC_FLUSH);
        } else if (switch_every && pos < text.size()) {
            pump(Z_FULL_FLUSH);
            stored = !stored;
            deflateParams(&z, stored ? 0 : level, Z_DEFAULT_STRATEGY);
        }
    }
    z.avail_in = 0;
    pump(Z_FINISH);
    deflateEnd(&z);
    return out;
}

// The content of a gzip file (all members); false when zlib finds it damaged or incomplete.
inline bool gunzip(std::string_view in, std::string& content) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    content.clear();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    unsigned char buffer[1 << 14];
    int r = Z_OK;
    while (true) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        r = inflate(&z, Z_NO_FLUSH);
        content.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
        if (r == Z_STREAM_END) {
            if (z.avail_in == 0) break;
            inflateReset(&z);
            continue;
        }
        if (r != Z_OK) break;
    }
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// SyncTeX-like content: a preamble with the Input line of the main file, then records,
// with one more Input line every `input_every` records.
inline std::string synctex_like(int records, int input_every, const std::string& folder) {
    std::string s = "SyncTeX Version:1\nInput:1:" + folder + "ruvotemp_thesis.tex\n";
    s += "Output:dvi\nMagnification:1000\nUnit:1\nX Offset:0\nY Offset:0\nContent:\n";
    std::uint32_t seed = 7;
    for (int i = 1; i <= records; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char* separators = "x,:,";
        std::uint32_t values[] = {std::uint32_t(i % 40), seed >> 20, seed % 30000000,
                                  (seed >> 8) % 40000000};
        for (int k = 0; k < 4; ++k) {
            s += separators[k];
            s += std::to_string(values[k]);
        }
        s += '\n';
        if (input_every && i % input_every == 0) {
            s += "Input:";
            s += std::to_string(i / input_every + 1);
            s += ':';
            s += folder;
            s += i / input_every % 2 ? "ruvotemp_intro.tex\n" : "ruvotemp_thesis.aux\n";
        }
    }
    s += "Postamble:\nCount:";
    s += std::to_string(records);
    s += "\nPost scriptum:\n";
    return s;
}

}  // namespace ruvo::gzip_test
