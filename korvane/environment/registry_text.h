// Reading a string value of the registry into a text, for the path edits of this folder.
#pragma once

#include <string>

#include "korvane/registry/registry.h"

namespace korvane {

// Reads a REG_SZ or REG_EXPAND_SZ value into text (up to its first NUL) and gives its type.
// The result of read_key_value, or 2 when the value holds no string.
int read_string_value(std::string& text, unsigned long& type, root_key root, const char* subkey,
                      const char* value_name);

}  // namespace korvane
