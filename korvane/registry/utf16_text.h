// UTF-16 text of registration files: to the code page of the current locale, and to and
// from UTF-8, the form in which it passes through Korvane without a code page.
#pragma once

#include <cstddef>
#include <string>

namespace korvane {

// Appends the multibyte form of units (a zero unit gives a NUL byte) to out, converted with
// the runtime's wide-to-multibyte conversion of the current locale. A surrogate pair is
// one character. False, with out left partly appended, when a character has no form in
// the code page.
bool utf16_to_multibyte(const char16_t* units, std::size_t count, std::string& out);

// Appends the multibyte form of units to out as the A calls of the registry read UTF-16
// text: a character that the code page lacks, or a lone surrogate, becomes '?'.
void utf16_to_code_page_or_mark(const char16_t* units, std::size_t count, std::string& out);

// The UTF-16 units of text in the code page of the current locale (a NUL byte gives a zero
// unit), appended to out; false for a byte that begins no character there.
bool multibyte_to_utf16(const char* text, std::size_t size, std::u16string& out);

// The units of UTF-16 little-endian bytes (an odd last byte is left out), and back.
std::u16string utf16le_units(const void* bytes, std::size_t size);
std::string utf16le_bytes(const std::u16string& units);

// Appends the UTF-8 form of units to out; false, out partly appended, for a lone surrogate.
bool utf16_to_utf8(const char16_t* units, std::size_t count, std::string& out);

// The UTF-16 units of a UTF-8 text, appended to out; false for a byte sequence that is
// not UTF-8.
bool utf8_to_utf16(const char* text, std::size_t size, std::u16string& out);

}  // namespace korvane
