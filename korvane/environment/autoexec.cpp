// AUTOEXEC.BAT on Windows 9x: the "set" lines that path additions write, and their removal.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"

namespace korvane {

namespace {

// The line text (without the leading newline of an addition) for each case, in the bytes
// of the file: the ANSI code page, as DOS reads it.
std::string plain_line(const char* name, const char* path) {
    return code_page_text(std::string("set ") + name + "=" + path + "\n");
}
std::string end_line(const char* name, const char* path) {
    return code_page_text(std::string("set ") + name + "=%" + name + "%;" + path + "\n");
}
std::string start_line(const char* name, const char* path) {
    return code_page_text(std::string("set ") + name + "=" + path + ";%" + name + "%\n");
}

bool breaks_line(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

// Reads one whole line with its end, whatever its length, byte for byte so that a NUL in
// the file is kept. Read in pieces, a line of exactly a piece's length would lose its end
// to the empty-line rule and join the next line. False at the end of the file.
bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return !line.empty();
}

bool equals_no_case(const std::string& piece, const std::string& line) {
    return piece.size() == line.size() && compare_no_case(piece.c_str(), line.c_str()) == 0;
}

bool write_all(const char* data, size_t size) {
    file_ptr out(open_file(autoexec_path, "w"));
    if (!out) return false;
    bool ok = std::fwrite(data, 1, size, out.get()) == size;
    return std::fclose(out.release()) == 0 && ok;
}

}  // namespace

int autoexec_add_path(const char* path, const char* name, bool append_at_end) {
    // A line break in either text would write lines that no removal can match.
    if (breaks_line(path) || breaks_line(name)) return 1;
    std::string value;
    bool set = get_env_var(name, value);
    if (set && value.find(path) != std::string::npos) return 2;
    file_ptr f(open_file(autoexec_path, "a+"));
    if (!f) return 3;
    std::string line = "\n";
    if (!set) {
        line += plain_line(name, path);
    } else if (append_at_end) {
        line += end_line(name, path);
    } else {
        line += start_line(name, path);
    }
    bool ok = std::fwrite(line.data(), 1, line.size(), f.get()) == line.size();
    if (std::fclose(f.release()) != 0 || !ok) return 3;
    return 0;
}

int autoexec_remove_path(const char* path, const char* name) {
    std::string unused;
    if (!get_env_var("Path", unused)) return 2;
    file_ptr in(open_file(autoexec_path, "r"));
    if (!in) return 3;
    if (std::fseek(in.get(), 0, SEEK_END) != 0) return 4;
    long size = std::ftell(in.get());
    if (size < 0) return 5;
    std::rewind(in.get());
    const size_t capacity = static_cast<size_t>(size);
    std::unique_ptr<char[]> text(new (std::nothrow) char[capacity + 1]);
    if (!text) return 6;
    // The old text is kept too, to put it back if the rewrite fails half-way.
    std::string old_text;
    const std::string lines[] = {plain_line(name, path), end_line(name, path),
                                 start_line(name, path)};
    size_t used = 0;
    std::string piece;
    while (read_line(in.get(), piece)) {
        old_text += piece;
        if (piece == "\n") continue;
        bool drop = false;
        for (const std::string& line : lines) drop = drop || equals_no_case(piece, line);
        if (drop) continue;
        // The file grew since its size was taken: leave it alone.
        if (used + piece.size() > capacity) return 5;
        std::memcpy(text.get() + used, piece.data(), piece.size());
        used += piece.size();
    }
    in.reset();
    if (!write_all(text.get(), used)) {
        write_all(old_text.data(), old_text.size());
        return 3;
    }
    return 0;
}

}  // namespace korvane
