// Finding, inserting and removing entries of a path list.
#include <string>
#include <string_view>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"

namespace korvane {

int find_path_entry(std::string_view list, std::string_view path, std::size_t& start,
                    std::size_t& end) {
    if (path.empty()) return 1;
    std::string lower_list(list);
    std::string lower_path(path);
    to_lower_in_place(lower_list);
    to_lower_in_place(lower_path);
    // C:/x and C:\x name one folder; the positions stay those of the list as given.
    for (std::string* text : {&lower_list, &lower_path}) {
        for (char& c : *text) {
            if (c == '/') c = '\\';
        }
    }
    if (lower_path.back() == ';') lower_path.pop_back();
    size_t n = lower_path.size();
    if (n >= 3 && lower_path[n - 1] == '\\' && lower_path[n - 2] != ':') lower_path.pop_back();
    if (lower_path.empty()) return 1;
    size_t pos = 0;
    while ((pos = lower_list.find(lower_path, pos)) != std::string::npos) {
        size_t after = pos + lower_path.size();
        if (after < lower_list.size() && lower_list[after] == '\\') ++after;
        bool begins = pos == 0 || lower_list[pos - 1] == ';';
        bool ends = after == lower_list.size() || lower_list[after] == ';';
        if (begins && ends) {
            start = pos;
            end = after < lower_list.size() ? after + 1 : after;
            return 0;
        }
        pos += lower_path.size();  // the search goes on after the rejected occurrence
    }
    return 2;
}

namespace {

bool contains_entry(std::string_view list, std::string_view path) {
    size_t start = 0, end = 0;
    return find_path_entry(list, path, start, end) == 0;
}

bool has_drive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}

// A path relative to the current folder without a leading dot (bin, bin\x) is meant as
// .\bin: stored bare, every program would look for it in a folder of its own.
std::string as_resolvable(std::string_view path) {
    if (path.empty() || path[0] == '.' || path[0] == '\\' || has_drive(path))
        return std::string(path);
    return ".\\" + std::string(path);
}

// The folder named by a path typed with a final backslash is looked up without it; a drive
// root keeps its backslash (and finds no entry).
std::string lookup_form(std::string_view path) {
    std::string text(path);
    const std::size_t n = text.size();
    if (n >= 2 && text[n - 1] == '\\' && text[n - 2] != ':' && text[n - 2] != '\\') text.pop_back();
    return text;
}

// The resolved copy of one path that may be added, or the reason it may not.
int check_piece(const std::string& list, std::string_view typed, std::string& copy) {
    if (typed.empty()) return add_path_empty;
    if (typed.size() > path_limit) return add_path_unresolvable;
    const std::string folder = folder_form(typed);
    const std::string_view path = folder;
    if (path.size() > path_limit) return add_path_unresolvable;
    if (!is_directory(lookup_form(path))) return add_path_not_directory;
    if (contains_entry(list, typed) || contains_entry(list, path)) return add_path_present;
    copy = as_resolvable(path);
    if (resolve_path_list(copy) != 0) return add_path_unresolvable;
    if (contains_entry(list, copy)) return add_path_present;
    return add_path_added;
}

// The limit counts characters as the system does, not bytes of the program's text.
int insert_copy(std::string& list, const std::string& copy, bool append_at_end) {
    const std::size_t list_length = program_text_length(list);
    const std::size_t copy_length = program_text_length(copy);
    if (append_at_end) {
        if (!list.empty() && list.back() == ';') {
            if (list_length + copy_length > path_list_limit) return add_path_too_long;
            list += copy;
            return add_path_added;
        }
        if (list_length + 1 + copy_length > path_list_limit) return add_path_too_long;
        if (!list.empty()) list += ';';
        list += copy;
        return add_path_added;
    }
    if (copy_length + 1 + list_length > path_list_limit) return add_path_too_long;
    list = list.empty() ? copy : copy + ";" + list;
    return add_path_added;
}

// Several paths in one argument: each piece that names a directory and is not present yet
// goes into one block, in the order typed.
int add_pieces(std::string& list, std::string_view paths, bool append_at_end,
               std::vector<skipped_path>* skipped) {
    std::string block;
    int first_failure = add_path_empty;
    bool failed = false;
    size_t pos = 0;
    while (pos <= paths.size()) {
        size_t semi = paths.find(';', pos);
        if (semi == std::string_view::npos) semi = paths.size();
        std::string_view piece = paths.substr(pos, semi - pos);
        pos = semi + 1;
        if (piece.empty()) continue;
        std::string copy;
        int r = check_piece(list, piece, copy);
        if (r == add_path_added && contains_entry(block, copy)) r = add_path_present;
        if (r == add_path_added) {
            if (!block.empty()) block += ';';
            block += copy;
        } else {
            if (skipped) skipped->push_back({std::string(piece), r});
            if (!failed) first_failure = r;
            failed = true;
        }
    }
    if (block.empty()) return first_failure;
    return insert_copy(list, block, append_at_end);
}

// Cuts every entry matching path out of list; true when one was.
bool cut_all(std::string& list, std::string_view path, int& result) {
    bool removed = false;
    size_t start = 0, end = 0;
    while ((result = find_path_entry(list, path, start, end)) == 0) {
        list.erase(start, end - start);
        removed = true;
    }
    return removed;
}

}  // namespace

int add_path(std::string& list, std::string_view typed, bool append_at_end,
             std::vector<skipped_path>* skipped) {
    if (skipped) skipped->clear();
    const std::string unquoted = without_quotes(typed);
    const std::string_view path = unquoted;
    if (path.empty()) return add_path_empty;
    if (path.find(';') != std::string_view::npos)
        return add_pieces(list, path, append_at_end, skipped);
    std::string copy;
    int r = check_piece(list, path, copy);
    if (r != add_path_added) return r;
    return insert_copy(list, copy, append_at_end);
}

std::string add_path_reason(int result, std::string_view path, const std::string& list) {
    const std::string folder(path);
    switch (result) {
        case add_path_empty:
            return "no folder given for " + list;
        case add_path_not_directory:
            return folder + ": no such folder";
        case add_path_present:
            return list + ": already holds " + folder;
        case add_path_too_long:
            return list + ": would be longer than " + std::to_string(path_list_limit) +
                   " characters with " + folder;
        case add_path_unresolvable:
            return folder + ": too long, or climbs above its root";
        default:
            return list + ": cannot take " + folder;
    }
}

std::string add_path_reasons(int result, std::string_view path,
                             const std::vector<skipped_path>& skipped, const std::string& list) {
    std::string lines;
    for (const skipped_path& piece : skipped) {
        if (!lines.empty()) lines += '\n';
        lines += add_path_reason(piece.result, piece.path, list);
    }
    // A block of pieces that did not fit is the whole text's fault.
    if (result != add_path_added && (skipped.empty() || result == add_path_too_long)) {
        if (!lines.empty()) lines += '\n';
        lines += add_path_reason(result, path, list);
    }
    return lines;
}

int remove_path(std::string& list, std::string_view typed) {
    const std::string unquoted = without_quotes(typed);
    const std::string_view path = unquoted;
    // A path that does not fit the path buffers is refused, as in the other operations.
    if (path.empty() || path.size() > path_limit) return 1;
    std::string work = list;
    int result = 0;
    bool removed = cut_all(work, path, result);
    int ignored = 0;
    // An entry written with the quote itself goes too.
    if (typed != path && typed.size() <= path_limit)
        removed = cut_all(work, typed, ignored) || removed;
    std::string resolved = as_resolvable(folder_form(path));
    if (path.size() <= path_limit && resolve_path(resolved) == 0 && resolved != path) {
        removed = cut_all(work, resolved, ignored) || removed;
    }
    if (!removed) return result;
    list = work;
    return 0;
}

int remove_paths(std::string& list, std::string_view typed) {
    const std::string unquoted = without_quotes(typed);
    const std::string_view paths = unquoted;
    if (paths.find(';') == std::string_view::npos) return remove_path(list, paths);
    int result = 0;
    size_t pos = 0;
    while (pos < paths.size()) {
        size_t semi = paths.find(';', pos);
        bool last = semi == std::string_view::npos;
        std::string_view piece = paths.substr(pos, last ? std::string_view::npos : semi - pos);
        if (piece.size() > path_limit || remove_path(list, piece) != 0) result = 1;
        if (last) break;
        pos = semi + 1;
    }
    return result;
}

}  // namespace korvane
