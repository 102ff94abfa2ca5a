// UTF-16 text of registration files turned into the 8-bit code page of the current locale.
#pragma once

#include <cstddef>
#include <string>

namespace korvane {

// Appends the multibyte form of units (no zero unit among them) to out, converted with
// the runtime's wide-to-multibyte conversion of the current locale. A surrogate pair is
// one character. False, with out left partly appended, when a character has no form in
// the code page.
bool utf16_to_multibyte(const char16_t* units, std::size_t count, std::string& out);

}  // namespace korvane
