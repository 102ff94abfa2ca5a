// The Windows registry, called directly through advapi32, and shlwapi for deleting a tree.
#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korvane/platform/system.h"
#include "korvane/registry/backend.h"

namespace korvane {

namespace {

// These are predefined handles that need no opening, so a root can be passed straight to a
// registry call. A value outside the cases ends up as HKEY_CURRENT_USER.
HKEY root_handle(root_key root) {
    switch (root) {
        case root_key::classes_root:
            return HKEY_CLASSES_ROOT;
        case root_key::current_user:
            return HKEY_CURRENT_USER;
        case root_key::local_machine:
            return HKEY_LOCAL_MACHINE;
        case root_key::users:
            return HKEY_USERS;
        case root_key::performance_data:
            return HKEY_PERFORMANCE_DATA;
        case root_key::current_config:
            return HKEY_CURRENT_CONFIG;
        case root_key::dyn_data:
            return HKEY_DYN_DATA;
    }
    return HKEY_CURRENT_USER;
}

HKEY handle_of(const reg_key& key) {
    return reinterpret_cast<HKEY>(key.native());
}

// MAXIMUM_ALLOWED asks for whatever rights the account has on the key, so an open can succeed
// where KEY_ALL_ACCESS would be refused. A value outside the cases gets the narrowest access,
// KEY_READ.
REGSAM sam_of(key_access access) {
    switch (access) {
        case key_access::read:
            return KEY_READ;
        case key_access::all:
            return KEY_ALL_ACCESS;
        case key_access::maximum:
            return MAXIMUM_ALLOWED;
    }
    return KEY_READ;
}

// Sizes above what a DWORD holds are refused before they reach the registry.
constexpr std::size_t dword_limit = 0xffffffffu;

// The key that an open or create call gave, when it succeeded.
long adopt_key(LONG rc, HKEY handle, key_access access, reg_key& out) {
    // On failure out is not touched here. The callers close it before their registry call, so it
    // does not keep an earlier key.
    if (rc != ERROR_SUCCESS) return rc;
    out = reg_key::adopt(reinterpret_cast<std::intptr_t>(handle), access != key_access::read);
    return error_success;
}

long open_below(HKEY base, const char* subkey, key_access access, reg_key& out) {
    out.close();
    HKEY opened = nullptr;
    // A null subkey is passed as an empty path, which opens base itself.
    const LONG rc = RegOpenKeyExA(base, subkey ? subkey : "", 0, sam_of(access), &opened);
    return adopt_key(rc, opened, access, out);
}

// shlwapi is loaded for a key deletion alone: loading it with what it brings along is
// much of the start-up of a run that deletes no key. Null, with rc set, when the library
// or the function is missing.
template <class Function>
Function shlwapi_function(const char* name, long& rc) {
    // The load runs once and its result is kept, a null included, so a failed load is not tried
    // again. Each Function type has its own copy of this static, so the A and the W form each load
    // the library on their own first use.
    static HMODULE shlwapi = static_cast<HMODULE>(load_system_library("shlwapi.dll"));
    if (!shlwapi) {
        rc = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    // Through void (*)(), which stands for any function type.
    const auto function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(shlwapi, name)));
    // On success rc is left alone. The callers set it beforehand and read it only when the pointer
    // is null.
    if (!function) rc = ERROR_PROC_NOT_FOUND;
    return function;
}

// A UTF-8 text as the W calls take it; false when it is not UTF-8.
bool to_wide(const char* text, std::wstring& out) {
    out.clear();
    // Null and empty text both succeed with an empty result, which means the default value for a
    // value name and the root itself for a subkey.
    if (!text || !*text) return true;
    // With -1 as the length the terminator is counted too: "abc" gives n = 4, and pop_back brings
    // the string down to 3. MB_ERR_INVALID_CHARS makes malformed input fail; without it bad bytes
    // would be replaced and the call would go on with a different name.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out.data(), n) != n)
        return false;
    out.pop_back();  // the terminator the call counted
    return true;
}

}  // namespace

long backend_open(root_key root, const char* subkey, key_access access, reg_key& out) {
    return open_below(root_handle(root), subkey, access, out);
}

long backend_open(const reg_key& parent, const char* subkey, key_access access, reg_key& out) {
    // Returns before open_below, so out keeps what it held.
    if (!parent) return error_invalid_handle;
    return open_below(handle_of(parent), subkey, access, out);
}

long backend_create(root_key root, const char* subkey, key_access access, reg_key& out) {
    out.close();
    HKEY created = nullptr;
    // Creates every missing level of the path, or opens the key when it exists. The disposition is
    // not asked for, so a caller cannot tell the two apart. REG_OPTION_NON_VOLATILE keeps a new
    // key across a restart.
    const LONG rc =
        RegCreateKeyExA(root_handle(root), subkey ? subkey : "", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, sam_of(access), nullptr, &created, nullptr);
    return adopt_key(rc, created, access, out);
}

long backend_set_value(const reg_key& key, const char* name, unsigned long type, const void* data,
                       std::size_t size) {
    if (!key) return error_invalid_handle;
    // The cast below would cut a larger size down: 0x100000003 would become 3, and three bytes
    // would be stored with success reported.
    if (size > dword_limit) return error_invalid_parameter;
    return RegSetValueExA(handle_of(key), name, 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size));
}

// On the way in size is the room in data, on the way out the length of the value; after
// ERROR_MORE_DATA it is the length that would have been needed. A null data asks for type and size
// only.
long backend_query_value(const reg_key& key, const char* name, unsigned long* type, void* data,
                         std::size_t* size) {
    if (!key) return error_invalid_handle;
    DWORD value_type = REG_NONE;
    DWORD capacity = 0;
    if (size)
        capacity =
            *size > dword_limit ? static_cast<DWORD>(dword_limit) : static_cast<DWORD>(*size);
    // A read that fails for want of room leaves the buffer undefined: read into a buffer
    // of our own, so that the caller's stays as it was.
    std::vector<BYTE> copy(data ? std::max<DWORD>(capacity, 1) : 0);
    // The copy has at least one byte, so its pointer is not null even for a capacity of 0. A null
    // pointer would turn the read into a size query that succeeds, and the memcpy below would then
    // run past both buffers.
    const LONG rc = RegQueryValueExA(handle_of(key), name, nullptr, &value_type,
                                     data ? copy.data() : nullptr, size ? &capacity : nullptr);
    if (type) *type = value_type;
    if (size) *size = capacity;
    // After a successful read capacity is the number of bytes delivered, no more than the room the
    // caller gave.
    if (rc == ERROR_SUCCESS && data && capacity > 0) std::memcpy(data, copy.data(), capacity);
    return rc;
}

long backend_delete_value(const reg_key& key, const char* name) {
    if (!key) return error_invalid_handle;
    return RegDeleteValueA(handle_of(key), name);
}

// On the way in name_size is the room including the terminator, on the way out the length without
// it. It changes only on success, so a caller that loops over index must set it again before each
// call.
long backend_enum_key(const reg_key& key, unsigned long index, char* name, std::size_t* name_size) {
    if (!key) return error_invalid_handle;
    DWORD length =
        *name_size > dword_limit ? static_cast<DWORD>(dword_limit) : static_cast<DWORD>(*name_size);
    const LONG rc =
        RegEnumKeyExA(handle_of(key), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_SUCCESS) *name_size = length;
    return rc;
}

// Takes the key with all its subkeys. An empty path is not refused here; delete_path_key turns it
// away before the call.
long backend_delete_tree(root_key root, const char* subkey) {
    long rc = error_success;
    const auto delete_key = shlwapi_function<decltype(&SHDeleteKeyA)>("SHDeleteKeyA", rc);
    if (!delete_key) return rc;
    return static_cast<long>(delete_key(root_handle(root), subkey ? subkey : ""));
}

long backend_open_utf8(root_key root, const char* subkey, key_access access, reg_key& out) {
    out.close();
    std::wstring wide;
    if (!to_wide(subkey, wide)) return error_invalid_parameter;
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExW(root_handle(root), wide.c_str(), 0, sam_of(access), &opened);
    return adopt_key(rc, opened, access, out);
}

long backend_create_utf8(root_key root, const char* subkey, key_access access, reg_key& out) {
    out.close();
    std::wstring wide;
    if (!to_wide(subkey, wide)) return error_invalid_parameter;
    HKEY created = nullptr;
    const LONG rc =
        RegCreateKeyExW(root_handle(root), wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        sam_of(access), nullptr, &created, nullptr);
    return adopt_key(rc, created, access, out);
}

// Only the name is converted. The data is stored as it comes, so text must already be UTF-16
// bytes, as set_value prepares it.
long backend_set_value_utf8(const reg_key& key, const char* name, unsigned long type,
                            const void* data, std::size_t size) {
    if (!key) return error_invalid_handle;
    if (size > dword_limit) return error_invalid_parameter;
    std::wstring wide;
    if (!to_wide(name, wide)) return error_invalid_parameter;
    return RegSetValueExW(handle_of(key), wide.c_str(), 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size));
}

long backend_delete_value_utf8(const reg_key& key, const char* name) {
    if (!key) return error_invalid_handle;
    std::wstring wide;
    if (!to_wide(name, wide)) return error_invalid_parameter;
    return RegDeleteValueW(handle_of(key), wide.c_str());
}

long backend_delete_tree_utf8(root_key root, const char* subkey) {
    std::wstring wide;
    // Converted before shlwapi is asked for, so a malformed path costs no library load.
    if (!to_wide(subkey, wide)) return error_invalid_parameter;
    long rc = error_success;
    const auto delete_key = shlwapi_function<decltype(&SHDeleteKeyW)>("SHDeleteKeyW", rc);
    if (!delete_key) return rc;
    return static_cast<long>(delete_key(root_handle(root), wide.c_str()));
}

void backend_close(std::intptr_t native) {
    RegCloseKey(reinterpret_cast<HKEY>(native));
}

// Nothing is grouped or rolled back in this backend: each call above acts on the registry at once,
// and the pair only reports success.
long backend_begin_transaction() {
    return error_success;
}
long backend_end_transaction() {
    return error_success;
}

}  // namespace korvane
