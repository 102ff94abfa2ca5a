// The parser of registration-file lines: quoted texts, hex byte lists (with their
// continuation lines) and UTF-16 multi-strings.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "korvane/registry/reg_line_reader.h"

namespace korvane {

// The most characters a value name may hold, as the registry has it.
constexpr std::size_t reg_name_limit = 16383;
// The most bytes a value's data may take, as the registry stores them: far beyond what
// exports hold, and a bound on what a file can make the import hold in memory.
constexpr std::size_t reg_value_size_limit = 16u << 20;
constexpr std::size_t reg_data_limit = reg_value_size_limit;

// Reads a quoted text: "\\" gives a backslash, "\"" a double quote, a backslash before
// anything else ends the text there. Gives the position after the closing quote, or where
// the text stopped (at that backslash, or at the end of text); null when text does not
// begin with a double quote. out holds the unescaped text.
const char* parse_quoted(std::string& out, const char* text);

constexpr int hex_ok = 0;
constexpr int hex_no_number = 1;        // no byte where one should begin
constexpr int hex_no_continuation = 2;  // a continuation line could not be read
constexpr int hex_too_many = 3;         // more than reg_data_limit bytes; all were read

// Reads bytes written as two hexadecimal digits and a comma each, from text on; a
// backslash after the last comma continues the list in the next line of input, whose
// leading blanks are passed over. The list ends at the line end (blanks and the line's
// CR LF or LF before it are no byte, so an empty list is no error) or at any other
// character. out holds the bytes (at most reg_data_limit). lines (optional) counts the
// continuation lines read.
int parse_hex_bytes(std::vector<unsigned char>& out, const char* text, reg_input& input,
                    long* lines = nullptr);

// Converts UTF-16 units (strings separated by a zero unit, the last followed by a second
// zero unit) to the code page of the current locale: each string, a NUL after it and a
// NUL at the end. 0; 1 when a unit cannot be converted; 2 when the two closing zero
// units are missing.
int multi_string_to_multibyte(std::string& out, const char16_t* units, std::size_t count);

}  // namespace korvane
