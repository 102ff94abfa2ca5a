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

// A string value as an edit finds it: whether it exists, its type and its text.
struct string_value {
    bool exists = false;
    unsigned long type = reg_sz;
    std::string text;
};

// Reads a string value, telling a value that does not exist (0, exists false) from one that
// cannot be edited: 1 it cannot be read, holds no text, or is longer than the registry value
// limit; why (when given) then says so of subject, the value as the user knows it.
int read_string_state(string_value& value, root_key root, const char* subkey,
                      const char* value_name, const std::string& subject, std::string* why);

// How edit_string_value treats the value.
struct edit_options {
    // A value that does not exist is edited from an empty text and written as REG_EXPAND_SZ;
    // else it cannot be edited (1).
    bool create_missing = false;
    // The value as it was, just before the edited text is written; a non-zero result writes
    // nothing and is the edit's result.
    std::function<int(const string_value& old)> before_write;
    // The value as the user knows it, and what a missing one is, for the reasons below.
    std::string subject;
    const char* missing_reason = "no such value";
    // Set on failure, except for a failed edit (2), whose reason the caller knows.
    std::string* why = nullptr;
};

// Reads a string value into an edit buffer of its own (edit_buffer_size), edits it and
// writes it back with its type (a REG_EXPAND_SZ list stays expandable). 1 the value could not
// be read; 2 the edit failed, or its result would not fit the edit buffer: nothing written;
// otherwise the result of write_key_string.
int edit_string_value(root_key root, const char* subkey, const char* value_name,
                      const std::function<int(std::string& text)>& edit,
                      const edit_options& options = {});

}  // namespace korvane
