// The one interface to a registry. backend_win32.cpp calls the Windows registry;
// backend_store_posix.cpp keeps an embedded registry in a SQLite database in the Korvane
// home. Results are Win32 error codes; nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane {

// Win32 error codes, the results of every backend call.
constexpr long error_success = 0;
constexpr long error_file_not_found = 2;
constexpr long error_access_denied = 5;
constexpr long error_invalid_handle = 6;
constexpr long error_write_fault = 29;  // a transaction of the store could not be kept
constexpr long error_invalid_parameter = 87;
constexpr long error_more_data = 234;
constexpr long error_no_more_items = 259;
constexpr long error_busy = 170;  // the store stayed locked by another process

// Registry value types.
constexpr unsigned long reg_none = 0;
constexpr unsigned long reg_sz = 1;
constexpr unsigned long reg_expand_sz = 2;
constexpr unsigned long reg_binary = 3;
constexpr unsigned long reg_dword = 4;
constexpr unsigned long reg_multi_sz = 7;

// The seven predefined root keys.
enum class root_key {
    classes_root,
    current_user,
    local_machine,
    users,
    performance_data,
    current_config,
    dyn_data,
};

// How a key is opened: for reading (KEY_READ), for everything (KEY_ALL_ACCESS), or with
// whatever the caller is allowed (MAXIMUM_ALLOWED, as RegCreateKeyA asks).
enum class key_access { read, all, maximum };

// An open registry key; closes itself. Move-only. The backend alone looks inside.
class reg_key {
  public:
    reg_key() = default;
    reg_key(const reg_key&) = delete;
    reg_key& operator=(const reg_key&) = delete;
    reg_key(reg_key&& other) noexcept { take(other); }
    reg_key& operator=(reg_key&& other) noexcept {
        if (this != &other) {
            close();
            take(other);
        }
        return *this;
    }
    ~reg_key() { close(); }

    explicit operator bool() const { return open_; }
    void close();

    // For the backend: the native handle (HKEY, or the store's key id) and its access.
    static reg_key adopt(std::intptr_t native, bool writable) {
        reg_key k;
        k.native_ = native;
        k.writable_ = writable;
        k.open_ = true;
        return k;
    }
    std::intptr_t native() const { return native_; }
    bool writable() const { return writable_; }

  private:
    void take(reg_key& other) {
        native_ = other.native_;
        writable_ = other.writable_;
        open_ = other.open_;
        other.open_ = false;
    }
    std::intptr_t native_ = 0;
    bool writable_ = false;
    bool open_ = false;
};

// Opens an existing key below a root or below an open key. An empty subkey opens the
// root (or the key) itself.
long backend_open(root_key root, const char* subkey, key_access access, reg_key& out);
long backend_open(const reg_key& parent, const char* subkey, key_access access, reg_key& out);

// Opens a key, creating every missing level (non-volatile, default security).
long backend_create(root_key root, const char* subkey, key_access access, reg_key& out);

// Writes a value: type and bytes stored exactly as given. A null or empty name is the
// key's default value. A key opened for reading refuses (error_access_denied). Names and
// subkey paths of these calls are in the program's own form: the code page of the locale
// on POSIX; UTF-8 on Windows, where the W calls take them and the data of REG_SZ,
// REG_EXPAND_SZ and REG_MULTI_SZ are UTF-8 too (read back in UTF-8).
long backend_set_value(const reg_key& key, const char* name, unsigned long type, const void* data,
                       std::size_t size);

// Reads a value. *size holds the capacity of data on entry and the size of the stored
// value on return; a value larger than the capacity gives error_more_data and copies
// nothing. type may be null; data may be null to learn the size alone.
long backend_query_value(const reg_key& key, const char* name, unsigned long* type, void* data,
                         std::size_t* size);

long backend_delete_value(const reg_key& key, const char* name);

// How both backends hand a read value to the caller of backend_query_value: the size in
// *size (when given), the bytes in data when they fit its capacity *size.
long give_value_bytes(const void* bytes, std::size_t stored, void* data, std::size_t* size);

// Reads a value as the registry stores it (text as UTF-16LE units, whatever the form it was
// written in), whole; for tests that compare the stored bytes.
long backend_query_raw_value(const reg_key& key, const char* name, unsigned long* type,
                             std::string& data);

// The name of the subkey at index (0 upward) into name; *name_size holds the capacity
// in bytes (terminator included) on entry and the name's length on return.
// error_no_more_items past the last subkey; error_more_data when the name does not fit.
long backend_enum_key(const reg_key& key, unsigned long index, char* name, std::size_t* name_size);

// Deletes a key with everything below it.
long backend_delete_tree(root_key root, const char* subkey);

// The same calls with names and subkey paths in UTF-8, which reach the registry as UTF-16
// without passing through any code page (the W calls on Windows), for the text of UTF-16
// registration files. In backend_set_value_utf8 the data of REG_SZ, REG_EXPAND_SZ and
// REG_MULTI_SZ are UTF-16LE units, terminators included; other types are bytes as they
// stand. A text that is not UTF-8 gives error_invalid_parameter.
long backend_open_utf8(root_key root, const char* subkey, key_access access, reg_key& out);
long backend_create_utf8(root_key root, const char* subkey, key_access access, reg_key& out);
long backend_set_value_utf8(const reg_key& key, const char* name, unsigned long type,
                            const void* data, std::size_t size);
long backend_delete_value_utf8(const reg_key& key, const char* name);
// A value whose data are the registry's own bytes (text as UTF-16LE units), its name in
// the program's own form.
long backend_set_raw_value(const reg_key& key, const char* name, unsigned long type,
                           const void* data, std::size_t size);
long backend_delete_tree_utf8(root_key root, const char* subkey);

// Closes a native handle; called by reg_key::close.
void backend_close(std::intptr_t native);

// Transaction of the store around one operation word or one import: begin_transaction
// takes the write lock (waiting for another process up to a busy timeout), and
// end_transaction commits. When a write inside it failed, every later write inside it
// fails too, and end_transaction rolls it all back and gives an error: a transaction is
// kept whole or not at all. Nothing on Win32, where every call stands alone.
long backend_begin_transaction();
long backend_end_transaction();
// Inside a transaction: nothing of it is to be kept; its end undoes what it wrote and
// gives an error. Windows: the values and keys written through it are put back as they
// were (a deleted tree stays deleted).
void backend_abandon_transaction();
// Whether an abandoned transaction is undone whole, deleted trees included (the store's);
// where it is not (Windows), a caller weighs its work before it writes anything.
bool backend_undoes_whole_transactions();
// Windows: whether the transaction keeps the former state of each value it changes, so as to
// put it back when abandoned (on, unless a caller that has made sure no write can be
// refused for want of access turns it off for a while). Nothing in the store.
void backend_keep_former_values(bool keep);

inline void reg_key::close() {
    if (open_) {
        open_ = false;
        backend_close(native_);
    }
}

}  // namespace korvane
