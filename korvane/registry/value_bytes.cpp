// The hand-over of a read value, the same for every backend.
#include <cstring>

#include "korvane/registry/backend.h"

namespace korvane {

long give_value_bytes(const void* bytes, std::size_t stored, void* data, std::size_t* size) {
    const std::size_t capacity = size ? *size : 0;
    if (size) *size = stored;
    if (!data) return error_success;
    if (stored > capacity) return error_more_data;
    if (stored > 0) std::memcpy(data, bytes, stored);
    return error_success;
}

}  // namespace korvane
