// Small helpers of the fuzz targets: the input as text, split into parts, and scratch files.
// Every target runs in a scratch folder of its own (scripts/fuzz-smoke), so relative names
// stay inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The parts of text between separators; n separators give n + 1 parts.
inline std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = text.find(separator, start);
        if (cut == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, cut - start));
        start = cut + 1;
    }
}

// Writes bytes to a file in the current folder; a target that cannot do so is not running
// what it claims to, so it stops at once.
inline void write_file(const char* name, std::string_view bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", name);
        std::abort();
    }
}

inline std::string read_file(const char* name) {
    std::string text;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return text;
    char block[65536];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    std::fclose(f);
    return text;
}

// A broken property of the code under test: reported as a crash with the reason.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
