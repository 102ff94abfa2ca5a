// The file name map and its order.
#include <algorithm>

#include "ruvo/machinery/file_names.h"

namespace ruvo {

// "Chap.tex" comes before "chap1.tex": the first four letters fold alike, then '.' is below '1'.
// Sorting and searching must both use this order.
int compare_keys(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = fold_key_char(a[i]), y = fold_key_char(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int fnmap_compare(const fnmap_entry& a, const fnmap_entry& b) {
    return compare_keys(a.key, b.key);
}

void sort_fnmap(std::vector<fnmap_entry>& map) {
    // Stable, so entries with equal keys keep the order in which they were registered.
    std::stable_sort(map.begin(), map.end(), fnmap_less);
}

const fnmap_entry* find_fnmap_entry(const fnmap_entry* entries, std::size_t count,
                                    std::string_view key) {
    // Entries before low have smaller keys and those from high on larger ones; an empty map skips
    // the loop.
    std::size_t low = 0, high = count;
    while (low < high) {
        std::size_t mid = low + (high - low) / 2;
        int c = compare_keys(entries[mid].key, key);
        if (c == 0) return &entries[mid];
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

}  // namespace ruvo
