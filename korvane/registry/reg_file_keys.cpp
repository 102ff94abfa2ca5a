// The keys that a registration file names in its section headers.
#include <cstring>
#include <string>
#include <vector>

#include "korvane/platform/system.h"
#include "korvane/registry/reg_line_reader.h"
#include "korvane/registry/registry.h"

namespace korvane {

int reg_file_keys(const char* file_name, std::vector<std::string>& keys) {
    keys.clear();
    file_ptr file(file_name ? open_file(file_name, "rb") : nullptr);
    if (!file) return 1;
    reg_input input(file.get(), false);
    input.take_byte_order_mark();
    std::string line;
    for (;;) {
        const reg_line_status status = read_reg_line(line, reg_line_limit, input);
        if (status == reg_line_status::none) break;
        if (status != reg_line_status::line || line.empty() || line[0] != '[') continue;
        const std::size_t close = line.find(']');
        if (close == std::string::npos) continue;
        // [-KEY] deletes KEY: it is named all the same.
        const std::size_t start = line.size() > 1 && line[1] == '-' ? 2 : 1;
        keys.push_back(line.substr(start, close - start));
    }
    return std::ferror(file.get()) ? 1 : 0;
}

}  // namespace korvane
