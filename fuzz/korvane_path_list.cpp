// The path-list operations. The input is split at NUL bytes into the list, the path and,
// when a third part is there, its first byte as the switch of the insertion point. A failed
// edit leaves the list as it was; an insertion never makes a list longer than the limit
// (unless it was longer already); a found entry lies inside the list; a path just added can be
// removed again, and is not found once removed.
#include <string>

#include "fuzz/fuzz_input.h"
#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    korvane::set_locale("chinese-simplified");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> parts = fuzz::split(fuzz::as_text(data, size), '\0');
    const std::string& list = parts[0];
    const std::string path = parts.size() > 1 ? parts[1] : std::string();
    const bool at_end = parts.size() > 2 && !parts[2].empty() && (parts[2][0] & 1);

    std::size_t start = 0, end = 0;
    int found = korvane::find_path_entry(list, path, start, end);
    if (found == 0 && !(start <= end && end <= list.size()))
        fuzz::fail("find_path_entry gave an entry outside the list");

    std::string added = list;
    int add = korvane::add_path(added, path, at_end);
    if (add != korvane::add_path_added && added != list)
        fuzz::fail("a failed add_path changed the list");
    if (add == korvane::add_path_added && added.size() > korvane::path_list_limit &&
        added.size() > list.size())
        fuzz::fail("add_path made a list longer than the limit");

    if (add == korvane::add_path_added && path.find(';') == std::string::npos) {
        std::string again = added;
        if (korvane::remove_path(again, path) != 0) fuzz::fail("an added path cannot be removed");
        if (korvane::find_path_entry(again, path, start, end) == 0)
            fuzz::fail("a removed path is still found");
    }

    std::string removed = list;
    if (korvane::remove_paths(removed, path) == 0 && removed.size() > list.size())
        fuzz::fail("remove_paths made the list longer");
    std::string single = list;
    if (korvane::remove_path(single, path) != 0 && single != list)
        fuzz::fail("a failed remove_path changed the list");

    std::string resolved = list;
    if (korvane::resolve_path_list(resolved) != 0 && resolved != list)
        fuzz::fail("a failed resolve_path_list changed the text");
    std::string entry = path;
    if (korvane::resolve_path(entry) != 0 && entry != path)
        fuzz::fail("a failed resolve_path changed the entry");
    return 0;
}
