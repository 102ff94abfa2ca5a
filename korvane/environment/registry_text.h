// Reading a string value of the registry into a text, and editing one, for the path edits
// of this folder.
#pragma once

#include <functional>
#include <string>

#include "korvane/registry/registry.h"

namespace korvane {

// Reads a REG_SZ or REG_EXPAND_SZ value into text (up to its first NUL) and gives its type.
// The result of read_key_value, or 2 when the value holds no string.
int read_string_value(std::string& text, unsigned long& type, root_key root, const char* subkey,
                      const char* value_name);

// Reads a string value into an edit buffer of its own (edit_buffer_size), edits it and
// writes it back with its type (a REG_EXPAND_SZ list stays expandable). 1 the value could not
// be read; 2 the edit failed, or its result would not fit the edit buffer: nothing written;
// otherwise the result of write_key_string.
int edit_string_value(root_key root, const char* subkey, const char* value_name,
                      const std::function<int(std::string& text)>& edit);

}  // namespace korvane
