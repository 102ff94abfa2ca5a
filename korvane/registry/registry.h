// Korvane's registry layer: registry key paths (ROOT\subkey, the root one of the seven
// long root names in any letter case), value operations on open keys, on a root and subkey, and on
// key paths, the latest subkey, and registration (.reg) files. Every access of Korvane to the
// registry goes through here. Nothing is printed; results are the codes below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "korvane/registry/backend.h"

namespace korvane {

// Result codes of the key-path operations.
constexpr int reg_result_ok = 0;
constexpr int reg_result_key_failed = 1;      // key not opened or created; not a key path
                                              // (create, delete, delete value); call failed
constexpr int reg_result_value_failed = 2;    // value not read, written or deleted; key not
                                              // created or deleted; latest subkey not opened
constexpr int reg_result_not_key_path = 10;   // read_path_value, write_path_string
constexpr int reg_result_latest_no_key = 11;  // read_latest_value: key not opened
constexpr int reg_result_no_subkey = 12;      // read_latest_value: key without subkeys

// The most a value read may hold, in bytes, whatever its type.
constexpr std::size_t registry_value_limit = 32767;
// A value buffer that holds any value read and the NUL put after it.
constexpr std::size_t registry_value_buffer_size = registry_value_limit + 1;
// The longest subkey path a key path may carry (the 32768-byte subkey buffer).
constexpr std::size_t subkey_path_limit = 32767;
// Subkey names enumerated by read_latest_value: 512 characters and the terminator.
constexpr std::size_t subkey_name_size = 513;

// The key of the persistent environment of the system and of the current user.
constexpr const char* system_environment_key =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* user_environment_key = "Environment";

// What a read found: the value's size in bytes and its registry type.
struct value_info {
    std::size_t length = 0;
    unsigned long type = reg_none;
};

// Splits a registry key path. Gives the root, or none when the text is not a key path
// (no backslash, a root name other than the seven long ones, or a subkey path longer than
// subkey_path_limit); fills subkey only on success.
std::optional<root_key> split_key_path(const char* key_path, std::string& subkey);

// How the names and texts of an operation are given: in the program's own form (the
// command line's: the locale's code page on POSIX, UTF-8 on Windows, where the W calls
// take them), in the code page of the current locale (8-bit registration files, as the A
// calls take them), or in UTF-8, which reaches the registry as UTF-16 through no code page
// (the text of UTF-16 registration files).
enum class text_form { native, code_page, utf8 };

// ---- Operations on an open key: 0 when the registry call succeeds, 1 when it fails.
// A null or empty value name is the key's default value.
int set_string_value(const char* text, const reg_key& key, const char* value_name,
                     text_form form = text_form::native);
int set_expand_string_value(const char* text, const reg_key& key, const char* value_name,
                            text_form form = text_form::native);
// text is a run of NUL-terminated strings ended by a second NUL; what is written runs up
// to and including the first two consecutive NULs, which must lie within text_capacity
// bytes (else nothing is written, 1).
int set_multi_string_value(const char* text, std::size_t text_capacity, const reg_key& key,
                           const char* value_name, text_form form = text_form::native);
int set_binary_value(const void* bytes, std::size_t count, const reg_key& key,
                     const char* value_name, text_form form = text_form::native);
int set_dword_value(std::uint32_t value, const reg_key& key, const char* value_name,
                    text_form form = text_form::native);
// A value of any type; the data of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ are text in form
// (terminators as given), any other type's are bytes as they stand.
int set_typed_value(unsigned long type, const void* data, std::size_t size, const reg_key& key,
                    const char* value_name, text_form form = text_form::native);
// A value of any type with its data as the registry stores them (text as UTF-16LE units);
// only the name is in form.
int set_raw_value(unsigned long type, const void* data, std::size_t size, const reg_key& key,
                  const char* value_name, text_form form = text_form::native);
// Reads a value raw, whatever its type, up to registry_value_limit bytes and at most
// buffer_size - 1, and puts a NUL after the data, so that a text read is always
// terminated; info (optional) gets the size and type. A larger value fails (1).
int query_value(char* buffer, std::size_t buffer_size, const reg_key& key, const char* value_name,
                value_info* info = nullptr);
int delete_value(const reg_key& key, const char* value_name, text_form form = text_form::native);

// ---- Operations on a root key and a subkey path.
// Open for reading (1 on failure), read the value as query_value does (2 on failure); 0.
int read_key_value(char* buffer, std::size_t buffer_size, root_key root, const char* subkey,
                   const char* value_name, value_info* info = nullptr);
// Open, creating the key when missing (1 on failure); write the text and its terminator
// as REG_SZ, or as the type given (2 on failure); 0.
int write_key_string(const char* text, root_key root, const char* subkey, const char* value_name,
                     unsigned long type = reg_sz);
// Open an existing key, never creating it (1 on failure); delete the value (2 on failure); 0.
int delete_key_value(root_key root, const char* subkey, const char* value_name);

// ---- Operations on a registry key path.
// Not a key path: 10; otherwise read_key_value's result.
int read_path_value(char* buffer, std::size_t buffer_size, const char* key_path,
                    const char* value_name, value_info* info = nullptr);
// Not a key path: 10; otherwise write_key_string's result.
int write_path_string(const char* text, const char* key_path, const char* value_name);
// Not a key path: 1; otherwise delete_key_value's result.
int delete_path_value(const char* key_path, const char* value_name);
// Not a key path: 1. Creates the key, or opens it when it exists (2 on failure); 0.
int create_path_key(const char* key_path);
// Not a key path: 1. Deletes the key with all its subkeys and values (2 on failure, and
// for a root key itself, which is never deleted); 0.
int delete_path_key(const char* key_path, text_form form = text_form::native);
// Read-only: opened with KEY_READ; otherwise opened with KEY_ALL_ACCESS and created when
// missing. A closed key when the text is not a key path or the opening fails.
reg_key open_path_key(const char* key_path, bool read_only, text_form form = text_form::native);
// Opens an existing key with KEY_ALL_ACCESS, never creating it (removals). A closed key
// when the text is not a key path or the key does not exist.
reg_key open_existing_path_key(const char* key_path, text_form form = text_form::native);

// Reads value_name under the greatest subkey of key_path (plain byte order). latest_name
// (a buffer of subkey_name_size bytes, NUL-terminated) is in and out: a subkey replaces
// it only when it compares greater, so one buffer can be carried through several keys.
// 0 read; 1 value not read; 2 chosen subkey not opened; 11 key not opened; 12 no subkey
// and latest_name empty.
int read_latest_value(char* buffer, std::size_t buffer_size, char* latest_name,
                      const char* key_path, const char* value_name, value_info* info = nullptr);

// ---- Registration files.
// Why a file was not applied: the line (from 1; 0 when no line is to blame) and a reason.
struct reg_file_problem {
    long line = 0;
    std::string reason;
};
// What apply_reg_file does with a file: import it, or remove what it marks with "--uninstall".
enum class reg_file_mode { import, remove };
// Applies a .reg file, 8-bit or UTF-16. Every value form of the format is taken (hex(N) of
// any type N, empty data), values of any size up to reg_value_size_limit. 1 when the file
// cannot be opened, or when a line cannot be applied whole (too long, a value too large or
// with too long a name, a key or value the registry refuses: problem says which line and
// why); else 0. The caller runs it inside a transaction (the dispatcher's for an operation
// word), which such a line abandons (where that cannot undo everything, every line is
// weighed before anything is written): a file that cannot be applied whole changes nothing.
int apply_reg_file(const char* file_name, reg_file_mode mode, reg_file_problem* problem = nullptr);

// The key paths that the section headers of a .reg file name, in order ([-KEY] names KEY),
// so that a caller knows what importing or removing it touches. 1 when the file cannot be
// read, else 0.
int reg_file_keys(const char* file_name, std::vector<std::string>& keys);

// A transaction of the embedded registry, begun here and committed when the scope ends, for a
// caller that runs registry operations outside the dispatcher (tests, benchmarks). One at a
// time: they do not nest. On Win32 it keeps what is needed to undo an abandoned one.
class registry_transaction {
  public:
    registry_transaction();
    ~registry_transaction();
    registry_transaction(const registry_transaction&) = delete;
    registry_transaction& operator=(const registry_transaction&) = delete;
    // 0 when the transaction was begun (or none is needed), else the backend's error.
    long status() const { return status_; }
    // Ends it now: 0 when everything done in it is kept, else the backend's error, and
    // nothing of it is kept (a write in it failed, or the commit did).
    long commit();

  private:
    long status_ = 0;
    bool open_ = false;
};

}  // namespace korvane
