// The line reader of registration files: 8-bit text, or UTF-16 little-endian units
// converted line by line to the code page of the current locale.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace korvane {

// The most an 8-bit line may take with its terminator; the most a converted UTF-16 line
// may take without it.
constexpr std::size_t reg_line_limit = 33295;
// The most 16-bit units a UTF-16 line may hold, its line feed not counted.
constexpr std::size_t reg_utf16_line_units = 16648;

enum class reg_line_status {
    line,      // line holds the next line
    too_long,  // a line over the limits was read to its end and dropped; go on reading
    none,      // the end of the file, or a UTF-16 line that cannot be read or converted
};

// Reads the next line. 8-bit lines keep their line feed (a CR LF pair is read as LF);
// UTF-16 lines lose their line-feed unit and keep a carriage return before it. A UTF-16
// line without a line feed at the end of the file is not given (none).
reg_line_status read_reg_line(std::string& line, std::size_t limit, std::FILE* file, bool utf16);

}  // namespace korvane
