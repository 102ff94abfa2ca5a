// Texts of single paths: trimming, joining, the parent directory and resolution against
// the current directory.
#include <string>
#include <string_view>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"

namespace korvane {

// Takes off at most one semicolon and then at most one backslash. The order matters: "C:\x\;" ends
// in a backslash only after the semicolon is gone, and so becomes "C:\x". A backslash that stands
// alone or follows a colon stays, since it marks a root.
void trim_path(std::string& text) {
    if (!text.empty() && text.back() == ';') text.pop_back();
    size_t n = text.size();
    if (n >= 2 && text[n - 1] == '\\' && text[n - 2] != ':') text.pop_back();
}

// Both branches check the length before they touch directory, so a refusal (1) leaves it as it
// was. A component that begins with a backslash replaces the directory.
int append_component(std::string& directory, std::string_view component) {
    if (!component.empty() && component[0] == '\\') {
        if (component.size() > path_limit) return 1;
        directory.assign(component);
        return 0;
    }
    // An empty directory also gets the separator: "" and "b" give "\b". resolve_dots relies on
    // this after "\tmp\.." has emptied its work text.
    bool separator = directory.empty() || directory.back() != '\\';
    if (directory.size() + (separator ? 1 : 0) + component.size() > path_limit) return 1;
    if (separator) directory += '\\';
    directory.append(component);
    return 0;
}

// Joins in a copy, so directory may view destination itself. Unlike append_component, a failure
// empties the output.
int join_path(std::string& destination, std::string_view directory, std::string_view component) {
    std::string joined(directory);
    if (append_component(joined, component) != 0) {
        destination.clear();
        return 1;
    }
    destination = joined;
    return 0;
}

// Gives 1 and leaves directory unchanged when no backslash is left to cut at, as for "C:" or
// "bin". One trailing backslash is dropped first, so that "C:\a\b\" loses "b" and not just an
// empty last component.
int parent_directory(std::string& directory) {
    std::string text = directory;
    size_t n = text.size();
    if (n > 0 && text[n - 1] == '\\') {
        if (n <= 2 || text[n - 2] == ':') return 0;  // a root stays
        text.pop_back();
    }
    size_t cut = text.rfind('\\');
    if (cut == std::string::npos) return 1;
    text.erase(cut);
    directory = text;
    return 0;
}

std::string without_quotes(std::string_view path) {
    std::string text;
    for (char c : path) {
        if (c != '"') text += c;
    }
    return text;
}

std::string folder_form(std::string_view path) {
    std::string text = typed_path_windows_form(path);
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    // \tmp\x is on the current drive, as Windows resolves it; \\server\share is not.
    const bool rooted = !text.empty() && text[0] == '\\' && (text.size() < 2 || text[1] != '\\');
    std::string here;
    if (rooted && current_directory(here) == 0 && here.size() >= 2 && here[1] == ':') {
        text = here.substr(0, 2) + text;
    }
    return text;
}

bool is_directory(std::string_view path) {
    // find_entry takes a C string, and a view need not end in NUL, hence the copy.
    std::string p(path);
    unsigned attributes = 0;
    return find_entry(p.c_str(), attributes) == 0 && (attributes & attribute_directory) != 0;
}

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Adds a piece of the entry to the work text: concatenated when it begins with '.',
// else as a component.
int add_piece(std::string& work, std::string_view piece) {
    if (!piece.empty() && piece[0] == '.') {
        if (work.size() + piece.size() > path_limit) return 1;
        work.append(piece);
        return 0;
    }
    return append_component(work, piece);
}

// The "." and ".." components of an entry that holds a dot, from its first '.'.
int resolve_dots(const std::string& entry, std::string& work) {
    size_t cursor = entry.find('.');
    work = entry.substr(0, cursor);
    while (cursor < entry.size()) {
        std::string_view rest = std::string_view(entry).substr(cursor);
        if (starts_with(rest, ".\\")) {
            cursor += 2;
        } else if (rest == ".") {
            cursor += 1;
        } else if (rest == "..") {
            if (parent_directory(work) != 0) return 1;
            cursor = entry.size();
        } else if (starts_with(rest, "..\\")) {
            cursor += 3;
            if (parent_directory(work) != 0) return 1;
        } else {
            size_t next = entry.find('.', entry[cursor] == '.' ? cursor + 1 : cursor);
            if (next == std::string::npos) next = entry.size();
            if (add_piece(work, std::string_view(entry).substr(cursor, next - cursor)) != 0) {
                return 1;
            }
            cursor = next;
        }
    }
    // A climb back to the root of a path that begins with a backslash (\tmp\..) leaves
    // nothing of the text: the root of the current drive is meant. An empty entry never
    // comes out.
    if (work.empty()) {
        if (entry[0] != '\\') return 1;
        work.assign(1, '\\');
    }
    // C:\a\.. is the root C:\, never C: (the current folder of drive C:).
    if (work.size() == 2 && work[1] == ':') work += '\\';
    trim_path(work);
    return 0;
}

}  // namespace

// Works on copies and assigns entry only on success, so a refused entry keeps its text. A relative
// entry without a leading ".\" or "..\" is not tied to the current directory: "bin" stays "bin".
int resolve_path(std::string& entry) {
    std::string text = entry;
    trim_path(text);
    if (text.size() > path_limit) return 1;
    bool here = text == "." || starts_with(text, ".\\");
    bool up = starts_with(text, "..\\");
    if (here || up) {
        std::string work;
        if (current_directory(work) != 0) return 1;
        if (text == ".") {
            entry = work;
            return 0;
        }
        // Only the first "..\" is handled here. From "work\a\b", "..\..\bin" becomes
        // "work\a\..\bin", and resolve_dots makes the second climb.
        if (up && parent_directory(work) != 0) return 1;
        if (append_component(work, std::string_view(text).substr(up ? 3 : 2)) != 0) return 1;
        text = work;
    }
    if (text.find('.') == std::string::npos) {
        entry = text;
        return 0;
    }
    std::string work;
    if (resolve_dots(text, work) != 0) return 1;
    entry = work;
    return 0;
}

// The length limit holds for each piece, not for the whole list. One refused piece refuses the
// list, and text is then unchanged.
int resolve_path_list(std::string& text) {
    if (text.find(';') == std::string::npos) {
        if (text.size() > path_limit) return 1;
        return resolve_path(text);
    }
    std::string result;
    size_t pos = 0;
    size_t semi;
    while ((semi = text.find(';', pos)) != std::string::npos) {
        std::string piece = text.substr(pos, semi - pos);
        if (piece.size() > path_limit || resolve_path(piece) != 0) return 1;
        if (!result.empty()) result += ';';
        result += piece;
        pos = semi + 1;
    }
    // A final semicolon leaves no tail, so ".\a;" loses it. The separator is added here even to an
    // empty result, which keeps the empty first piece of ";.".
    if (pos < text.size()) {
        std::string piece = text.substr(pos);
        if (piece.size() > path_limit || resolve_path(piece) != 0) return 1;
        result += ';';
        result += piece;
    }
    text = result;
    return 0;
}

}  // namespace korvane
