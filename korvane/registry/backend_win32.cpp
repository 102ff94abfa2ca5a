// The Windows registry, called directly through advapi32, and shlwapi for deleting a tree.
#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <climits>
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

// A UTF-8 text as the W calls take it; false when it is not UTF-8. Embedded NULs are kept.
bool to_wide(const char* text, std::size_t size, std::wstring& out) {
    out.clear();
    if (!text || size == 0) return true;
    if (size > static_cast<std::size_t>(INT_MAX)) return false;
    const int length = static_cast<int>(size);
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, out.data(), n) == n;
}

bool to_wide(const char* text, std::wstring& out) {
    return to_wide(text, text ? std::strlen(text) : 0, out);
}

// UTF-16 units as UTF-8, embedded NULs kept.
std::string to_utf8(const wchar_t* units, std::size_t count) {
    std::string out;
    if (count == 0 || count > static_cast<std::size_t>(INT_MAX)) return out;
    const int length = static_cast<int>(count);
    const int n = WideCharToMultiByte(CP_UTF8, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<std::size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, units, length, out.data(), n, nullptr, nullptr);
    return out;
}

bool is_text_type(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A value as the registry holds it, read whole; false (rc set) when it cannot be read.
bool read_raw(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data, LONG& rc) {
    DWORD size = 4096;
    for (int attempt = 0; attempt < 4; ++attempt) {
        data.resize(size);
        rc = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            data.resize(size);
            return true;
        }
        if (rc != ERROR_MORE_DATA) return false;
    }
    return false;
}

void delete_tree_wide(HKEY root, const wchar_t* subkey, long& rc) {
    const auto delete_key = shlwapi_function<decltype(&SHDeleteKeyW)>("SHDeleteKeyW", rc);
    if (delete_key) rc = static_cast<long>(delete_key(root, subkey));
}

// What a transaction wrote, so that an abandoned one can be undone: the former state of the
// values it changed in keys that were there before, and the keys it created (deleted again
// with everything written into them). The handles kept are copies of the program's own,
// which may be closed by then. Values written into a key the transaction created are not
// noted: deleting the key undoes them, and an import into new keys costs no extra call.
struct undo_log {
    struct value_change {
        HKEY key;
        std::wstring name;
        bool existed;
        DWORD type;
        std::vector<BYTE> data;
    };
    struct created_key {
        HKEY root;
        std::wstring subkey;
    };
    bool active = false;
    bool abandoned = false;
    bool keep_values = true;
    // The key last created or opened for writing, all of whose levels exist: the next
    // section of a file is as a rule below one of them, and then needs no probing.
    HKEY known_root = nullptr;
    std::wstring known;
    std::vector<value_change> values;
    std::vector<created_key> keys;
    std::vector<std::pair<HKEY, HKEY>> copies;  // the program's handle, our copy
    std::vector<HKEY> fresh;                    // open handles of keys created here

    bool is_fresh(HKEY key) const {
        return std::find(fresh.begin(), fresh.end(), key) != fresh.end();
    }
    HKEY copy_of(HKEY key) {
        for (const auto& c : copies) {
            if (c.first == key) return c.second;
        }
        HKEY copy = nullptr;
        if (RegOpenKeyExW(key, nullptr, 0, KEY_ALL_ACCESS, &copy) != ERROR_SUCCESS) return nullptr;
        copies.emplace_back(key, copy);
        return copy;
    }
    // Before a value of key changes: false when its former state cannot be kept.
    bool note_value(HKEY key, const wchar_t* name) {
        if (!active || !keep_values || is_fresh(key)) return true;
        value_change change{nullptr, name ? name : L"", false, REG_NONE, {}};
        LONG rc = ERROR_SUCCESS;
        change.existed = read_raw(key, name, change.type, change.data, rc);
        if (!change.existed && rc != ERROR_FILE_NOT_FOUND) return false;
        change.key = copy_of(key);
        if (!change.key) return false;
        values.push_back(std::move(change));
        return true;
    }
    // A handle of the program is closed: its number may come back for another key.
    void forget(HKEY key) {
        fresh.erase(std::remove(fresh.begin(), fresh.end(), key), fresh.end());
        for (auto& c : copies) {
            if (c.first == key) c.first = nullptr;
        }
    }
    void undo() {
        for (auto v = values.rbegin(); v != values.rend(); ++v) {
            if (v->existed) {
                RegSetValueExW(v->key, v->name.c_str(), 0, v->type, v->data.data(),
                               static_cast<DWORD>(v->data.size()));
            } else {
                RegDeleteValueW(v->key, v->name.c_str());
            }
        }
        for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
            long rc = error_success;
            delete_tree_wide(k->root, k->subkey.c_str(), rc);
        }
    }
    // Whether every level of subkey but the last is known to exist.
    bool parent_known(HKEY root, const std::wstring& subkey) const {
        const std::size_t cut = subkey.find_last_of(L'\\');
        if (cut == std::wstring::npos) return true;  // right below the root
        if (root != known_root || cut > known.size()) return false;
        if (cut < known.size() && known[cut] != L'\\') return false;
        return CompareStringOrdinal(subkey.data(), static_cast<int>(cut), known.data(),
                                    static_cast<int>(cut), TRUE) == CSTR_EQUAL;
    }
    void forget_known() {
        known_root = nullptr;
        known.clear();
    }
    void clear() {
        forget_known();
        for (const auto& c : copies) RegCloseKey(c.second);
        copies.clear();
        values.clear();
        keys.clear();
        fresh.clear();
        active = abandoned = false;
    }
};

undo_log& the_log() {
    static undo_log log;
    return log;
}

long open_below(HKEY base, const char* subkey, key_access access, reg_key& out) {
    out.close();
    std::wstring wide;
    if (!to_wide(subkey, wide)) return error_invalid_parameter;
    HKEY opened = nullptr;
    const LONG rc = RegOpenKeyExW(base, wide.c_str(), 0, sam_of(access), &opened);
    return adopt_key(rc, opened, access, out);
}

// The first level of subkey that does not exist yet, so that undoing a creation deletes
// all it made; empty when the whole path exists.
std::wstring first_missing_level(HKEY root, const std::wstring& subkey) {
    HKEY probe = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &probe) == ERROR_SUCCESS) {
        RegCloseKey(probe);
        return {};
    }
    std::size_t end = 0;
    for (;;) {
        while (end < subkey.size() && subkey[end] == L'\\') ++end;
        end = subkey.find(L'\\', end);
        const std::wstring level = subkey.substr(0, end);
        if (RegOpenKeyExW(root, level.c_str(), 0, KEY_READ, &probe) != ERROR_SUCCESS) return level;
        RegCloseKey(probe);
        if (end == std::wstring::npos) return {};
    }
}

// A key name holds at most 255 characters; the W calls of some systems do not check it.
constexpr std::size_t key_name_limit = 255;

bool has_long_level(const std::wstring& subkey) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = subkey.find(L'\\', start);
        const std::size_t length = (end == std::wstring::npos ? subkey.size() : end) - start;
        if (length > key_name_limit) return true;
        if (end == std::wstring::npos) return false;
        start = end + 1;
    }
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
    std::wstring wide;
    if (!to_wide(subkey, wide)) return error_invalid_parameter;
    if (has_long_level(wide)) return error_invalid_parameter;
    undo_log& log = the_log();
    const HKEY base = root_handle(root);
    // What the creation adds, so that undoing it can delete it: the leaf alone when its
    // parent is known to exist (the creation says whether the leaf was new), else the
    // first level found missing.
    const bool parent_known = log.active && log.parent_known(base, wide);
    std::wstring created;
    if (log.active && !parent_known) created = first_missing_level(base, wide);
    HKEY handle = nullptr;
    DWORD disposition = 0;
    const LONG rc = RegCreateKeyExW(base, wide.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    sam_of(access), nullptr, &handle, &disposition);
    if (rc == ERROR_SUCCESS && log.active) {
        if (parent_known && disposition == REG_CREATED_NEW_KEY) created = wide;
        if (!created.empty()) {
            log.keys.push_back({base, created});
            if (disposition == REG_CREATED_NEW_KEY) log.fresh.push_back(handle);
        }
        log.known_root = base;
        log.known = wide;
    }
    return adopt_key(rc, handle, access, out);
}

long backend_set_value(const reg_key& key, const char* name, unsigned long type, const void* data,
                       std::size_t size) {
    if (!key) return error_invalid_handle;
    if (!is_text_type(type)) return backend_set_raw_value(key, name, type, data, size);
    std::wstring text;
    if (!to_wide(static_cast<const char*>(data), size, text)) return error_invalid_parameter;
    return backend_set_raw_value(key, name, type, text.data(), text.size() * sizeof(wchar_t));
}

long backend_set_raw_value(const reg_key& key, const char* name, unsigned long type,
                           const void* data, std::size_t size) {
    if (!key) return error_invalid_handle;
    if (size > dword_limit) return error_invalid_parameter;
    std::wstring wide;
    if (!to_wide(name, wide)) return error_invalid_parameter;
    if (!the_log().note_value(handle_of(key), wide.c_str())) return error_access_denied;
    // For text the call looks at the unit after the data and, when it is zero, stores a
    // terminator that the count left out (as NT does): the data go in a copy with zeros
    // after it, so that it reads only bytes of ours and always decides the same way.
    std::vector<BYTE> padded;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (is_text_type(type) && size > 0) {
        padded.assign(bytes, bytes + size);
        padded.resize(size + 4, 0);
        bytes = padded.data();
    }
    return RegSetValueExW(handle_of(key), wide.c_str(), 0, type, bytes, static_cast<DWORD>(size));
}

namespace {

// The stored type and bytes of the value name of key.
long read_value(const reg_key& key, const char* name, DWORD& value_type, std::vector<BYTE>& raw) {
    if (!key) return error_invalid_handle;
    std::wstring wide;
    if (!to_wide(name, wide)) return error_invalid_parameter;
    LONG rc = ERROR_SUCCESS;
    if (!read_raw(handle_of(key), wide.c_str(), value_type, raw, rc)) return rc;
    return error_success;
}

}  // namespace

long backend_query_value(const reg_key& key, const char* name, unsigned long* type, void* data,
                         std::size_t* size) {
    DWORD value_type = REG_NONE;
    std::vector<BYTE> raw;
    const long rc = read_value(key, name, value_type, raw);
    if (rc != error_success) return rc;
    // Text comes in UTF-8 (an odd last byte as it stands).
    std::string text;
    const BYTE* bytes = raw.data();
    std::size_t stored = raw.size();
    if (is_text_type(value_type)) {
        std::vector<wchar_t> units(raw.size() / 2);
        if (!units.empty()) std::memcpy(units.data(), raw.data(), units.size() * 2);
        text = to_utf8(units.data(), units.size());
        if (raw.size() % 2) text.push_back(static_cast<char>(raw.back()));
        bytes = reinterpret_cast<const BYTE*>(text.data());
        stored = text.size();
    }
    if (type) *type = value_type;
    return give_value_bytes(bytes, stored, data, size);
}

long backend_query_raw_value(const reg_key& key, const char* name, unsigned long* type,
                             std::string& data) {
    DWORD value_type = REG_NONE;
    std::vector<BYTE> raw;
    const long rc = read_value(key, name, value_type, raw);
    if (rc != error_success) return rc;
    if (type) *type = value_type;
    data.assign(raw.begin(), raw.end());
    return error_success;
}

long backend_delete_value(const reg_key& key, const char* name) {
    if (!key) return error_invalid_handle;
    std::wstring wide;
    if (!to_wide(name, wide)) return error_invalid_parameter;
    if (!the_log().note_value(handle_of(key), wide.c_str())) return error_access_denied;
    return RegDeleteValueW(handle_of(key), wide.c_str());
}

long backend_enum_key(const reg_key& key, unsigned long index, char* name, std::size_t* name_size) {
    if (!key) return error_invalid_handle;
    wchar_t wide[256];  // a key name holds at most 255 characters
    DWORD length = 256;
    const LONG rc =
        RegEnumKeyExW(handle_of(key), index, wide, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    const std::string text = to_utf8(wide, length);
    if (text.size() + 1 > *name_size) return error_more_data;
    std::memcpy(name, text.c_str(), text.size() + 1);
    *name_size = text.size();
    return error_success;
}

long backend_delete_tree(root_key root, const char* subkey) {
    std::wstring wide;
    if (!to_wide(subkey, wide)) return error_invalid_parameter;
    the_log().forget_known();  // what was known to exist may be gone now
    long rc = error_success;
    delete_tree_wide(root_handle(root), wide.c_str(), rc);
    return rc;
}

// Names are UTF-8 in the W calls here as everywhere; only the data of text values differ:
// they come as UTF-16 units, as the registry stores them.
long backend_open_utf8(root_key root, const char* subkey, key_access access, reg_key& out) {
    return backend_open(root, subkey, access, out);
}

long backend_create_utf8(root_key root, const char* subkey, key_access access, reg_key& out) {
    return backend_create(root, subkey, access, out);
}

long backend_set_value_utf8(const reg_key& key, const char* name, unsigned long type,
                            const void* data, std::size_t size) {
    return backend_set_raw_value(key, name, type, data, size);
}

long backend_delete_value_utf8(const reg_key& key, const char* name) {
    return backend_delete_value(key, name);
}

long backend_delete_tree_utf8(root_key root, const char* subkey) {
    return backend_delete_tree(root, subkey);
}

void backend_close(std::intptr_t native) {
    const HKEY key = reinterpret_cast<HKEY>(native);
    if (the_log().active) the_log().forget(key);
    RegCloseKey(key);
}

// Every call stands alone in the Windows registry: a transaction here is the undo log.
long backend_begin_transaction() {
    undo_log& log = the_log();
    log.clear();
    log.active = true;
    return error_success;
}

void backend_abandon_transaction() {
    if (the_log().active) the_log().abandoned = true;
}

void backend_keep_former_values(bool keep) {
    the_log().keep_values = keep;
}

bool backend_undoes_whole_transactions() {
    return false;  // a deleted tree is not put back
}

long backend_end_transaction() {
    undo_log& log = the_log();
    const bool abandoned = log.abandoned;
    if (abandoned) log.undo();
    log.clear();
    return abandoned ? error_write_fault : error_success;
}

}  // namespace korvane
