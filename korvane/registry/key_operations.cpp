#include <algorithm>
#include <cstring>

#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"
#include "korvane/registry/utf16_text.h"

namespace korvane {

namespace {

bool is_text_type(unsigned long type) {
    return type == reg_sz || type == reg_expand_sz || type == reg_multi_sz;
}

// A name or subkey path as the backend call of its form takes it: text of the code page
// in the program's own form, anything else as given (null stays null).
class call_text {
  public:
    call_text(const char* text, text_form form) : text_(text) {
        if (!text || form != text_form::code_page) return;
        ok_ = code_page_to_program_text(text, std::strlen(text), converted_);
        text_ = converted_.c_str();
    }
    const char* get() const { return text_; }
    bool ok() const { return ok_; }

  private:
    const char* text_;
    bool ok_ = true;
    std::string converted_;
};

int set_value(const reg_key& key, const char* value_name, unsigned long type, const void* data,
              std::size_t size, text_form form = text_form::native) {
    if (form == text_form::utf8) {
        if (!is_text_type(type))
            return backend_set_value_utf8(key, value_name, type, data, size) == error_success ? 0
                                                                                              : 1;
        // Text in UTF-8 goes to the registry as UTF-16 units.
        std::u16string units;
        if (!utf8_to_utf16(static_cast<const char*>(data), size, units)) return 1;
        const std::string bytes = utf16le_bytes(units);
        return backend_set_value_utf8(key, value_name, type, bytes.data(), bytes.size()) ==
                       error_success
                   ? 0
                   : 1;
    }
    const call_text name(value_name, form);
    if (!name.ok()) return 1;
    std::string text;
    if (form == text_form::code_page && is_text_type(type)) {
        if (!code_page_to_program_text(static_cast<const char*>(data), size, text)) return 1;
        data = text.data();
        size = text.size();
    }
    return backend_set_value(key, name.get(), type, data, size) == error_success ? 0 : 1;
}

// The key of a key path, opened, or with create made when missing; closed on failure.
reg_key path_key(const char* key_path, bool create, key_access access, text_form form) {
    std::string subkey;
    reg_key key;
    const auto root = split_key_path(key_path, subkey);
    if (!root) return key;
    const call_text sub(subkey.c_str(), form);
    if (!sub.ok()) return key;
    long rc = 0;
    if (form != text_form::utf8) {
        rc = create ? backend_create(*root, sub.get(), access, key)
                    : backend_open(*root, sub.get(), access, key);
    } else {
        rc = create ? backend_create_utf8(*root, sub.get(), access, key)
                    : backend_open_utf8(*root, sub.get(), access, key);
    }
    if (rc != error_success) key.close();
    return key;
}

// A subkey path made of backslashes alone addresses the root key itself.
bool names_root(const std::string& subkey) {
    // An empty path counts as well, because the search finds nothing in it.
    return subkey.find_first_not_of('\\') == std::string::npos;
}

}  // namespace

int set_string_value(const char* text, const reg_key& key, const char* value_name, text_form form) {
    // The terminator is part of the stored value: "text" is written as 5 bytes. A null text is not
    // allowed, since strlen reads it.
    return set_value(key, value_name, reg_sz, text, std::strlen(text) + 1, form);
}

int set_expand_string_value(const char* text, const reg_key& key, const char* value_name,
                            text_form form) {
    return set_value(key, value_name, reg_expand_sz, text, std::strlen(text) + 1, form);
}

int set_multi_string_value(const char* text, std::size_t text_capacity, const reg_key& key,
                           const char* value_name, text_form form) {
    // Stops at the first two adjacent NULs and stores up to and including both: in "a\0bc\0\0junk"
    // they are at 4 and 5, so 6 bytes are written. Writing the bound as i + 1 keeps a capacity of
    // 0 from wrapping around.
    for (std::size_t i = 0; i + 1 < text_capacity; ++i) {
        if (text[i] == '\0' && text[i + 1] == '\0') {
            return set_value(key, value_name, reg_multi_sz, text, i + 2, form);
        }
    }
    return 1;
}

int set_binary_value(const void* bytes, std::size_t count, const reg_key& key,
                     const char* value_name, text_form form) {
    return set_value(key, value_name, reg_binary, bytes, count, form);
}

int set_dword_value(std::uint32_t value, const reg_key& key, const char* value_name,
                    text_form form) {
    // Stores the four bytes as they lie in memory, which on Windows is the little-endian order of
    // a REG_DWORD.
    return set_value(key, value_name, reg_dword, &value, sizeof value, form);
}

int set_typed_value(unsigned long type, const void* data, std::size_t size, const reg_key& key,
                    const char* value_name, text_form form) {
    return set_value(key, value_name, type, data, size, form);
}

int set_raw_value(unsigned long type, const void* data, std::size_t size, const reg_key& key,
                  const char* value_name, text_form form) {
    if (form == text_form::utf8)
        return backend_set_value_utf8(key, value_name, type, data, size) == error_success ? 0 : 1;
    const call_text name(value_name, form);
    if (!name.ok()) return 1;
    return backend_set_raw_value(key, name.get(), type, data, size) == error_success ? 0 : 1;
}

int query_value(char* buffer, std::size_t buffer_size, const reg_key& key, const char* value_name,
                value_info* info) {
    if (!buffer || buffer_size == 0) return 1;
    // One byte is held back for the NUL added below. A buffer of 4 has room for 3 bytes, so a
    // stored "abcdef" with its terminator, 7 bytes, is refused rather than cut short.
    std::size_t size = std::min(buffer_size - 1, registry_value_limit);
    unsigned long type = reg_none;
    if (backend_query_value(key, value_name, &type, buffer, &size) != error_success) return 1;
    // size is now the length read, at most buffer_size - 1, so the index is in range. Data stored
    // without a terminator thus still ends as a C string, while info gives the stored length
    // without this extra NUL.
    buffer[size] = '\0';
    if (info) {
        info->length = size;
        info->type = type;
    }
    return 0;
}

int delete_value(const reg_key& key, const char* value_name, text_form form) {
    if (form == text_form::utf8) {
        return backend_delete_value_utf8(key, value_name) == error_success ? 0 : 1;
    }
    const call_text name(value_name, form);
    if (!name.ok()) return 1;
    return backend_delete_value(key, name.get()) == error_success ? 0 : 1;
}

int read_key_value(char* buffer, std::size_t buffer_size, root_key root, const char* subkey,
                   const char* value_name, value_info* info) {
    reg_key key;
    if (backend_open(root, subkey, key_access::read, key) != error_success) return 1;
    // Any failure of query_value becomes 2, because 1 already stands for a key that could not be
    // opened.
    return query_value(buffer, buffer_size, key, value_name, info) == 0 ? 0 : 2;
}

int write_key_string(const char* text, root_key root, const char* subkey, const char* value_name,
                     unsigned long type) {
    reg_key key;
    // A missing key is created, so a result of 2 can leave a new key without the value.
    if (backend_create(root, subkey, key_access::all, key) != error_success) return 1;
    return set_value(key, value_name, type, text, std::strlen(text) + 1) == 0 ? 0 : 2;
}

int delete_key_value(root_key root, const char* subkey, const char* value_name) {
    // A deletion never creates the key it deletes from.
    reg_key key;
    if (backend_open(root, subkey, key_access::all, key) != error_success) return 1;
    return delete_value(key, value_name) == 0 ? 0 : 2;
}

int read_path_value(char* buffer, std::size_t buffer_size, const char* key_path,
                    const char* value_name, value_info* info) {
    std::string subkey;
    const auto root = split_key_path(key_path, subkey);
    // Reading and writing give a text that is no key path a result of its own, 10, apart from the
    // 1 of a key that fails.
    if (!root) return reg_result_not_key_path;
    return read_key_value(buffer, buffer_size, *root, subkey.c_str(), value_name, info);
}

int write_path_string(const char* text, const char* key_path, const char* value_name) {
    std::string subkey;
    const auto root = split_key_path(key_path, subkey);
    if (!root) return reg_result_not_key_path;
    return write_key_string(text, *root, subkey.c_str(), value_name);
}

int delete_path_value(const char* key_path, const char* value_name) {
    std::string subkey;
    const auto root = split_key_path(key_path, subkey);
    // Here such a text gives the same result as a key that cannot be opened, 1.
    if (!root) return reg_result_key_failed;
    return delete_key_value(*root, subkey.c_str(), value_name);
}

int create_path_key(const char* key_path) {
    std::string subkey;
    const auto root = split_key_path(key_path, subkey);
    if (!root) return reg_result_key_failed;
    reg_key key;
    // The key only has to exist, so whatever access is granted will do. Asking for full access
    // would fail on an existing key that the account may only read.
    if (backend_create(*root, subkey.c_str(), key_access::maximum, key) != error_success) {
        return reg_result_value_failed;
    }
    return reg_result_ok;
}

int delete_path_key(const char* key_path, text_form form) {
    std::string subkey;
    const auto root = split_key_path(key_path, subkey);
    if (!root) return reg_result_key_failed;
    // Deleting "everything below" a root would empty a whole hive: refused.
    if (names_root(subkey)) return reg_result_value_failed;
    const call_text sub(subkey.c_str(), form);
    if (!sub.ok()) return reg_result_value_failed;
    const long rc = form != text_form::utf8 ? backend_delete_tree(*root, sub.get())
                                            : backend_delete_tree_utf8(*root, sub.get());
    if (rc != error_success) {
        return reg_result_value_failed;
    }
    return reg_result_ok;
}

// Opening for writing creates a missing key, while opening for reading gives an empty key instead.
// Use open_existing_path_key to write without creating.
reg_key open_path_key(const char* key_path, bool read_only, text_form form) {
    return read_only ? path_key(key_path, false, key_access::read, form)
                     : path_key(key_path, true, key_access::all, form);
}

reg_key open_existing_path_key(const char* key_path, text_form form) {
    return path_key(key_path, false, key_access::all, form);
}

}  // namespace korvane
