// The embedded registry of POSIX builds: one SQLite database, registry.sqlite3, in the
// Korvane home. Keys are rows (parent, name), values rows (key, name, type, bytes); names
// compare without regard to ASCII case, as the registry compares them; types and bytes
// are kept exactly as written. The seven roots are fixed rows whose ids follow root_key.
// As in the Windows registry, HKEY_CLASSES_ROOT holds nothing of its own: it is the merged
// view of HKLM\Software\Classes and HKCU\Software\Classes (the user's keys first), and
// HKEY_PERFORMANCE_DATA takes no keys and no values; names and nesting have the registry's
// limits.
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <thread>

#include "korvane/platform/system.h"
#include "korvane/registry/backend.h"
#include "korvane/registry/utf16_text.h"

namespace korvane {

namespace {

constexpr int store_busy_timeout_ms = 30000;
constexpr int store_setup_retry_ms = 10;
constexpr const char* store_file_name = "registry.sqlite3";
// The layout of the tables, kept in the database's user_version once a store is set up,
// so that opening a store that is ready costs one read and no write lock.
// 2: HKEY_CLASSES_ROOT became a view; keys of the older root row moved to the machine's
// Classes key. 3: values may hold UTF-16 text (vals.utf16).
constexpr int store_schema_version = 3;
// The write-ahead log is checkpointed and emptied once it holds this many pages (a single
// edit adds one or two), not at every close: a run that only edits then needs no fsync.
constexpr int wal_checkpoint_pages = 64;

constexpr const char* schema_sql =
    "CREATE TABLE keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER REFERENCES keys(id),"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE vals("
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " utf16 INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY(key, name)) WITHOUT ROWID;"
    "INSERT INTO keys(id, parent, name) VALUES"
    " (1, NULL, 'HKEY_CLASSES_ROOT'), (2, NULL, 'HKEY_CURRENT_USER'),"
    " (3, NULL, 'HKEY_LOCAL_MACHINE'), (4, NULL, 'HKEY_USERS'),"
    " (5, NULL, 'HKEY_PERFORMANCE_DATA'), (6, NULL, 'HKEY_CURRENT_CONFIG'),"
    " (7, NULL, 'HKEY_DYN_DATA');";

// What a fresh Windows installation has under the two environment keys, so that a new
// store behaves like a new system.
struct seed_value {
    root_key root;
    const char* subkey;
    const char* name;
    unsigned long type;
    const char* text;
};

constexpr const char* seed_system_key =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

constexpr seed_value seed_values[] = {
    {root_key::local_machine, seed_system_key, "ComSpec", reg_expand_sz,
     "%SystemRoot%\\system32\\cmd.exe"},
    {root_key::local_machine, seed_system_key, "Path", reg_expand_sz,
     "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem"},
    {root_key::local_machine, seed_system_key, "PATHEXT", reg_sz,
     ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
    {root_key::local_machine, seed_system_key, "TEMP", reg_expand_sz, "%SystemRoot%\\TEMP"},
    {root_key::local_machine, seed_system_key, "TMP", reg_expand_sz, "%SystemRoot%\\TEMP"},
    {root_key::local_machine, seed_system_key, "windir", reg_expand_sz, "%SystemRoot%"},
    {root_key::current_user, "Environment", "TEMP", reg_expand_sz,
     "%USERPROFILE%\\AppData\\Local\\Temp"},
    {root_key::current_user, "Environment", "TMP", reg_expand_sz,
     "%USERPROFILE%\\AppData\\Local\\Temp"},
};

enum statement_id {
    st_find_key,
    st_insert_key,
    st_set_value,
    st_query_value,
    st_delete_value,
    st_enum_key,
    st_delete_tree_values,
    st_delete_tree_keys,
    st_key_exists,
    st_parent,
    st_enum_classes,
    st_count,
};

constexpr const char* statement_sql[st_count] = {
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2",
    "INSERT INTO keys(parent, name) VALUES(?1, ?2)",
    "INSERT INTO vals(key, name, type, data, utf16) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data,"
    " utf16 = excluded.utf16",
    "SELECT type, data, utf16 FROM vals WHERE key = ?1 AND name = ?2",
    "DELETE FROM vals WHERE key = ?1 AND name = ?2",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE LIMIT 1 OFFSET ?2",
    "WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL"
    " SELECT keys.id FROM keys JOIN below ON keys.parent = below.id)"
    " DELETE FROM vals WHERE key IN below",
    "WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL"
    " SELECT keys.id FROM keys JOIN below ON keys.parent = below.id)"
    " DELETE FROM keys WHERE id IN below",
    "SELECT 1 FROM keys WHERE id = ?1",
    "SELECT parent FROM keys WHERE id = ?1",
    // The subkeys of both Classes keys, each name once.
    "SELECT name FROM keys WHERE parent IN (?1, ?2) GROUP BY name COLLATE NOCASE"
    " ORDER BY name COLLATE NOCASE LIMIT 1 OFFSET ?3",
};

class store {
  public:
    ~store() {
        for (auto* st : statements_) sqlite3_finalize(st);
        if (db_) {
            // A run that ends through exit() inside a transaction scope keeps what it did,
            // unless a part of it could not be written.
            if (!sqlite3_get_autocommit(db_))
                sqlite3_exec(db_, scope_failed_ ? "ROLLBACK" : "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
        }
    }

    // The open database, or null when it cannot be opened.
    sqlite3* db() {
        if (!db_ && !tried_) {
            tried_ = true;
            open();
        }
        return db_;
    }

    // A statement ready for binding, or null.
    sqlite3_stmt* statement(statement_id id) {
        if (!db()) return nullptr;
        sqlite3_stmt*& st = statements_[id];
        if (!st && sqlite3_prepare_v3(db_, statement_sql[id], -1, SQLITE_PREPARE_PERSISTENT, &st,
                                      nullptr) != SQLITE_OK) {
            st = nullptr;
        }
        return st;
    }

    // The transaction scope of an operation word or an import (backend_begin_transaction).
    // Once a step inside it has failed, or the database has rolled it back by itself (as
    // it may on a full disk), the scope is failed: nothing more is written in it, and its
    // end rolls back, so that the operation keeps all of its writes or none.
    bool scope_open() const { return scope_open_; }
    bool scope_failed() const { return scope_failed_; }
    void open_scope() {
        scope_open_ = true;
        scope_failed_ = false;
    }
    void close_scope() { scope_open_ = scope_failed_ = false; }
    void fail_scope() {
        if (scope_open_) scope_failed_ = true;
    }

    // After a commit: a log that has grown past its bound is copied into the database and
    // emptied. While another process uses it, this copies what it can without waiting and
    // a later commit finishes it. What was committed is kept either way, so the outcome
    // never fails the operation.
    void after_commit() {
        if (!db_ || wal_pages_ < wal_checkpoint_pages) return;
        sqlite3_busy_timeout(db_, 0);
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_busy_timeout(db_, store_busy_timeout_ms);
        wal_pages_ = 0;
    }

  private:
    static int note_wal_pages(void* self, sqlite3*, const char*, int pages) {
        static_cast<store*>(self)->wal_pages_ = pages;
        return SQLITE_OK;
    }

    void open() {
        const std::string path = korvane_home() + "/" + store_file_name;
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_busy_timeout(db_, store_busy_timeout_ms);
        // WAL with synchronous=NORMAL: every commit is atomic, and a killed process loses
        // nothing it committed; only a power loss can take back the last commits since the
        // log was last synced (never part of one). The log outlives the connection (no
        // checkpoint at close); after_commit() bounds it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_wal_hook(db_, note_wal_pages, this);
        // Switching a new file to WAL, or reading it while another process creates it,
        // can answer "busy" at once, without the busy handler: try again for a while.
        for (int waited = 0;; waited += store_setup_retry_ms) {
            int code = SQLITE_OK;
            if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL") ||
                !exec("PRAGMA foreign_keys=ON")) {
                code = sqlite3_errcode(db_);
            } else {
                code = schema_version() == store_schema_version ? SQLITE_OK : create_schema();
            }
            if (code == SQLITE_OK) return;
            finalize_statements();
            code &= 0xff;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || waited >= store_busy_timeout_ms) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(store_setup_retry_ms));
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The store's user_version, or -1 when it cannot be read.
    int schema_version() {
        sqlite3_stmt* st = nullptr;
        int version = -1;
        if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            version = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
        return version;
    }

    // Creates and seeds a new store; a second process that opens it at the same time
    // waits for the first one's transaction and then finds the tables there. A store made
    // before user_version was kept has its tables and only gets the version.
    int create_schema() {
        if (!exec("BEGIN IMMEDIATE")) return sqlite3_errcode(db_);
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE name = 'keys'", -1, &st,
                                    nullptr);
        bool exists = false;
        if (rc == SQLITE_OK) {
            const int step = sqlite3_step(st);
            exists = step == SQLITE_ROW;
            if (step != SQLITE_ROW && step != SQLITE_DONE) rc = sqlite3_errcode(db_);
        }
        sqlite3_finalize(st);
        if (rc == SQLITE_OK && !exists && (!exec(schema_sql) || !seed())) {
            rc = sqlite3_errcode(db_);
            if (rc == SQLITE_OK) rc = SQLITE_ERROR;
        }
        if (rc == SQLITE_OK && exists && (!add_utf16_column() || !move_classes_root())) {
            rc = sqlite3_errcode(db_);
            if (rc == SQLITE_OK) rc = SQLITE_ERROR;
        }
        const std::string set_version =
            "PRAGMA user_version = " + std::to_string(store_schema_version);
        if (rc == SQLITE_OK && !exec(set_version.c_str())) {
            rc = sqlite3_errcode(db_);
            if (rc == SQLITE_OK) rc = SQLITE_ERROR;
        }
        if (rc != SQLITE_OK) {
            exec("ROLLBACK");
            return rc;
        }
        return exec("COMMIT") ? SQLITE_OK : sqlite3_errcode(db_);
    }

    void finalize_statements() {
        for (auto*& st : statements_) {
            sqlite3_finalize(st);
            st = nullptr;
        }
    }

    bool seed();
    bool move_classes_root();

    bool add_utf16_column() {
        sqlite3_stmt* st = nullptr;
        bool has = false;
        if (sqlite3_prepare_v2(db_, "SELECT 1 FROM pragma_table_info('vals') WHERE name = 'utf16'",
                               -1, &st, nullptr) != SQLITE_OK) {
            return false;
        }
        has = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return has || exec("ALTER TABLE vals ADD COLUMN utf16 INTEGER NOT NULL DEFAULT 0");
    }

    sqlite3* db_ = nullptr;
    bool tried_ = false;
    bool scope_open_ = false;
    bool scope_failed_ = false;
    int wal_pages_ = 0;
    sqlite3_stmt* statements_[st_count] = {};
};

store& the_store() {
    static store instance;
    return instance;
}

// Resets a statement on every way out.
class statement_use {
  public:
    explicit statement_use(statement_id id) : st_(the_store().statement(id)) {}
    ~statement_use() {
        if (st_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        }
    }
    statement_use(const statement_use&) = delete;
    statement_use& operator=(const statement_use&) = delete;
    sqlite3_stmt* get() const { return st_; }
    explicit operator bool() const { return st_ != nullptr; }

  private:
    sqlite3_stmt* st_;
};

// A write outside a transaction scope gets one of its own, so that a call of several
// statements is never left half-done; inside a scope it simply joins it.
class write_scope {
  public:
    write_scope() {
        sqlite3* db = the_store().db();
        if (!db) return;
        if (the_store().scope_open()) {
            // Never a transaction of its own here: after a rollback that would keep this
            // write alone.
            ok_ = !the_store().scope_failed() && !sqlite3_get_autocommit(db);
            if (!ok_) the_store().fail_scope();
            return;
        }
        if (!sqlite3_get_autocommit(db)) {
            ok_ = true;
            return;
        }
        ok_ = own_ = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~write_scope() {
        if (own_) sqlite3_exec(the_store().db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    write_scope(const write_scope&) = delete;
    write_scope& operator=(const write_scope&) = delete;
    bool ok() const { return ok_; }
    // Commits a transaction of its own; false when the commit fails.
    bool commit() {
        if (!own_) return true;
        own_ = false;
        if (sqlite3_exec(the_store().db(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
            the_store().after_commit();
            return true;
        }
        sqlite3_exec(the_store().db(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

  private:
    bool ok_ = false;
    bool own_ = false;
};

long store_error() {
    sqlite3* db = the_store().db();
    if (!db) return error_access_denied;
    the_store().fail_scope();
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return error_busy;
    return error_access_denied;
}

std::int64_t root_id(root_key root) {
    return static_cast<std::int64_t>(root) + 1;
}

// The id of the child named name under parent, 0 when there is none, -1 on failure.
std::int64_t find_child(std::int64_t parent, std::string_view name) {
    statement_use st(st_find_key);
    if (!st) return -1;
    sqlite3_bind_int64(st.get(), 1, parent);
    sqlite3_bind_text(st.get(), 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW) return sqlite3_column_int64(st.get(), 0);
    return rc == SQLITE_DONE ? 0 : -1;
}

std::int64_t insert_child(std::int64_t parent, std::string_view name) {
    statement_use st(st_insert_key);
    if (!st) return -1;
    sqlite3_bind_int64(st.get(), 1, parent);
    sqlite3_bind_text(st.get(), 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    if (sqlite3_step(st.get()) != SQLITE_DONE) return -1;
    return sqlite3_last_insert_rowid(the_store().db());
}

// The registry's limits, in characters: a key name, a value name, and how deep keys nest
// below a root.
constexpr std::size_t key_name_limit = 255;
constexpr std::size_t value_name_limit = 16383;
constexpr int nesting_limit = 512;

// The length of a text in characters of the current code page (bytes when it is not text
// of that code page).
std::size_t characters(std::string_view text) {
    std::mbstate_t state{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t n = std::mbrtowc(nullptr, text.data() + i, text.size() - i, &state);
        if (n == 0 || n > text.size() - i) {
            state = std::mbstate_t{};
            ++i;
        } else {
            i += n;
        }
    }
    return count;
}

// The levels between a key and its root; -1 on failure.
int depth_of(std::int64_t id) {
    int depth = 0;
    for (; id > static_cast<std::int64_t>(root_key::dyn_data) + 1; ++depth) {
        statement_use st(st_parent);
        if (!st || depth > nesting_limit) return -1;
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_ROW) return -1;
        id = sqlite3_column_int64(st.get(), 0);
    }
    return depth;
}

constexpr std::int64_t classes_root_id = static_cast<std::int64_t>(root_key::classes_root) + 1;
constexpr std::int64_t performance_data_id =
    static_cast<std::int64_t>(root_key::performance_data) + 1;

long walk_levels(std::int64_t start, const char* subkey, bool create, std::int64_t& id);

// The Classes key of the machine or the user; with create, made when missing. 0 when it
// does not exist.
long classes_key(root_key hive, bool create, std::int64_t& id) {
    const long rc =
        walk_levels(static_cast<std::int64_t>(hive) + 1, "Software\\Classes", create, id);
    if (rc == error_file_not_found) id = 0;
    return rc == error_file_not_found ? error_success : rc;
}

// Walks a subkey path level by level below start; empty levels (doubled or trailing
// backslashes) are passed over. With create, missing levels are added. Below
// HKEY_CLASSES_ROOT the user's Classes key is looked at first, then the machine's, where
// new keys go; HKEY_PERFORMANCE_DATA has no subkeys and takes none.
long walk(std::int64_t start, const char* subkey, bool create, std::int64_t& id) {
    if (!the_store().db()) return error_access_denied;
    std::string_view rest = subkey ? subkey : "";
    const bool names_a_key = rest.find_first_not_of('\\') != std::string_view::npos;
    if (start == performance_data_id && names_a_key) {
        return create ? error_access_denied : error_file_not_found;
    }
    if (start != classes_root_id || !names_a_key) return walk_levels(start, subkey, create, id);
    std::int64_t user = 0;
    long rc = classes_key(root_key::current_user, false, user);
    if (rc != error_success) return rc;
    if (user != 0) {
        rc = walk_levels(user, subkey, false, id);
        if (rc != error_file_not_found) return rc;
    }
    std::int64_t machine = 0;
    rc = classes_key(root_key::local_machine, create, machine);
    if (rc != error_success) return rc;
    if (machine == 0) return error_file_not_found;
    return walk_levels(machine, subkey, create, id);
}

long walk_levels(std::int64_t start, const char* subkey, bool create, std::int64_t& id) {
    id = start;
    std::string_view rest = subkey ? subkey : "";
    int depth = -1;  // known once a level is added
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\\');
        const std::string_view level = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (level.empty()) continue;
        if (characters(level) > key_name_limit) return error_invalid_parameter;
        std::int64_t child = find_child(id, level);
        if (child < 0) return store_error();
        if (child == 0) {
            if (!create) return error_file_not_found;
            if (depth < 0 && (depth = depth_of(id)) < 0) return store_error();
            if (++depth > nesting_limit) return error_invalid_parameter;
            child = insert_child(id, level);
            if (child < 0) return store_error();
        } else if (depth >= 0) {
            ++depth;
        }
        id = child;
    }
    return error_success;
}

// The key that holds the values of a handle: HKEY_CLASSES_ROOT's own values are those of
// the machine's Classes key (made when create). 0 when there is none.
long values_key(std::int64_t handle, bool create, std::int64_t& id) {
    if (handle != classes_root_id) {
        id = handle;
        return error_success;
    }
    return classes_key(root_key::local_machine, create, id);
}

// A handle's key may have been deleted since it was opened.
bool key_exists(std::int64_t id) {
    statement_use st(st_key_exists);
    if (!st) return false;
    sqlite3_bind_int64(st.get(), 1, id);
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

long open_below(std::int64_t start, const char* subkey, key_access access, reg_key& out) {
    out.close();
    std::int64_t id = 0;
    const long rc = walk(start, subkey, false, id);
    if (rc != error_success) return rc;
    if (id == start && !key_exists(id)) return error_file_not_found;
    out = reg_key::adopt(static_cast<std::intptr_t>(id), access != key_access::read);
    return error_success;
}

long set_value_row(std::int64_t key, const char* name, unsigned long type, const void* data,
                   std::size_t size, bool utf16 = false) {
    if (name && characters(name) > value_name_limit) return error_invalid_parameter;
    if (key == performance_data_id) return error_access_denied;
    const long found = values_key(key, true, key);
    if (found != error_success) return found;
    statement_use st(st_set_value);
    if (!st) return store_error();
    sqlite3_bind_int64(st.get(), 1, key);
    sqlite3_bind_text(st.get(), 2, name ? name : "", -1, SQLITE_STATIC);
    sqlite3_bind_int64(st.get(), 3, static_cast<sqlite3_int64>(type));
    if (size == 0 || !data) {
        sqlite3_bind_zeroblob(st.get(), 4, 0);
    } else {
        sqlite3_bind_blob64(st.get(), 4, data, size, SQLITE_STATIC);
    }
    sqlite3_bind_int(st.get(), 5, utf16 ? 1 : 0);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_DONE) return error_success;
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return error_file_not_found;  // key deleted
    return store_error();
}

// A value written through an open key, in a write scope of its own.
long set_value_through(const reg_key& key, const char* name, unsigned long type, const void* data,
                       std::size_t size, bool utf16) {
    if (!key) return error_invalid_handle;
    if (!key.writable()) return error_access_denied;
    write_scope scope;
    if (!scope.ok()) return store_error();
    const long rc = set_value_row(key.native(), name, type, data, size, utf16);
    if (rc != error_success) return rc;
    return scope.commit() ? error_success : store_error();
}

// Keys and values of the older HKEY_CLASSES_ROOT row go to the machine's Classes key; one
// whose name is there already stays where it was (out of sight, never lost).
bool store::move_classes_root() {
    std::int64_t classes = 0;
    if (classes_key(root_key::local_machine, true, classes) != error_success) return false;
    const std::string id = std::to_string(classes);
    const std::string sql = "UPDATE OR IGNORE keys SET parent = " + id + " WHERE parent = 1;" +
                            "UPDATE OR IGNORE vals SET key = " + id + " WHERE key = 1;";
    return exec(sql.c_str());
}

bool store::seed() {
    for (const auto& v : seed_values) {
        std::int64_t id = 0;
        if (walk(root_id(v.root), v.subkey, true, id) != error_success) return false;
        if (set_value_row(id, v.name, v.type, v.text, std::strlen(v.text) + 1) != error_success) {
            return false;
        }
    }
    return true;
}

}  // namespace

long backend_open(root_key root, const char* subkey, key_access access, reg_key& out) {
    return open_below(root_id(root), subkey, access, out);
}

long backend_open(const reg_key& parent, const char* subkey, key_access access, reg_key& out) {
    if (!parent) return error_invalid_handle;
    return open_below(parent.native(), subkey, access, out);
}

long backend_create(root_key root, const char* subkey, key_access access, reg_key& out) {
    out.close();
    write_scope scope;
    if (!scope.ok()) return store_error();
    std::int64_t id = 0;
    const long rc = walk(root_id(root), subkey, true, id);
    if (rc != error_success) return rc;
    if (!scope.commit()) return store_error();
    out = reg_key::adopt(static_cast<std::intptr_t>(id), access != key_access::read);
    return error_success;
}

long backend_set_value(const reg_key& key, const char* name, unsigned long type, const void* data,
                       std::size_t size) {
    // As the Windows registry does when the byte after the data is zero (Korvane's buffers
    // always have one there): text whose last byte is not zero gets its terminator.
    const bool text = type == reg_sz || type == reg_expand_sz || type == reg_multi_sz;
    if (text && size > 0 && static_cast<const char*>(data)[size - 1] != '\0') {
        std::string terminated(static_cast<const char*>(data), size);
        terminated.push_back('\0');
        return set_value_through(key, name, type, terminated.data(), terminated.size(), false);
    }
    return set_value_through(key, name, type, data, size, false);
}

namespace {

// Steps st (of st_query_value) onto the row of the value name of key; error_success when
// it is there.
long step_to_value(const reg_key& key, const char* name, statement_use& st) {
    if (!key) return error_invalid_handle;
    std::int64_t holder = 0;
    const long found = values_key(key.native(), false, holder);
    if (found != error_success) return found;
    if (holder == 0) return error_file_not_found;
    if (!st) return store_error();
    sqlite3_bind_int64(st.get(), 1, holder);
    sqlite3_bind_text(st.get(), 2, name ? name : "", -1, SQLITE_STATIC);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_DONE) return error_file_not_found;
    if (rc != SQLITE_ROW) return store_error();
    return error_success;
}

}  // namespace

long backend_query_value(const reg_key& key, const char* name, unsigned long* type, void* data,
                         std::size_t* size) {
    statement_use st(st_query_value);
    const long found = step_to_value(key, name, st);
    if (found != error_success) return found;
    std::size_t stored = static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1));
    const void* bytes = sqlite3_column_blob(st.get(), 1);
    // Text kept as UTF-16 is read in the code page of the locale, as the A calls read it:
    // a character the code page lacks comes as '?'.
    std::string converted;
    if (sqlite3_column_int(st.get(), 2) != 0) {
        const std::u16string units = utf16le_units(bytes, stored);
        utf16_to_code_page_or_mark(units.data(), units.size(), converted);
        stored = converted.size();
        bytes = converted.data();
    }
    if (type) *type = static_cast<unsigned long>(sqlite3_column_int64(st.get(), 0));
    return give_value_bytes(bytes, stored, data, size);
}

long backend_query_raw_value(const reg_key& key, const char* name, unsigned long* type,
                             std::string& data) {
    statement_use st(st_query_value);
    const long found = step_to_value(key, name, st);
    if (found != error_success) return found;
    const auto kind = static_cast<unsigned long>(sqlite3_column_int64(st.get(), 0));
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st.get(), 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1));
    data.assign(bytes ? bytes : "", size);
    // Text written in the code page is UTF-16 in the registry, as the A calls make it.
    const bool text = kind == reg_sz || kind == reg_expand_sz || kind == reg_multi_sz;
    if (text && sqlite3_column_int(st.get(), 2) == 0) {
        std::u16string units;
        if (!multibyte_to_utf16(data.data(), data.size(), units)) return error_invalid_parameter;
        data = utf16le_bytes(units);
    }
    if (type) *type = kind;
    return error_success;
}

long backend_delete_value(const reg_key& key, const char* name) {
    if (!key) return error_invalid_handle;
    if (!key.writable()) return error_access_denied;
    write_scope scope;
    if (!scope.ok()) return store_error();
    std::int64_t holder = 0;
    const long found = values_key(key.native(), false, holder);
    if (found != error_success) return found;
    if (holder == 0) return error_file_not_found;
    statement_use st(st_delete_value);
    if (!st) return store_error();
    sqlite3_bind_int64(st.get(), 1, holder);
    sqlite3_bind_text(st.get(), 2, name ? name : "", -1, SQLITE_STATIC);
    if (sqlite3_step(st.get()) != SQLITE_DONE) return store_error();
    if (sqlite3_changes(the_store().db()) == 0) return error_file_not_found;
    return scope.commit() ? error_success : store_error();
}

long backend_enum_key(const reg_key& key, unsigned long index, char* name, std::size_t* name_size) {
    if (!key) return error_invalid_handle;
    const bool merged = key.native() == classes_root_id;
    std::int64_t user = 0, machine = 0;
    if (merged && (classes_key(root_key::current_user, false, user) != error_success ||
                   classes_key(root_key::local_machine, false, machine) != error_success)) {
        return store_error();
    }
    statement_use st(merged ? st_enum_classes : st_enum_key);
    if (!st) return store_error();
    if (merged) {
        sqlite3_bind_int64(st.get(), 1, user);
        sqlite3_bind_int64(st.get(), 2, machine);
        sqlite3_bind_int64(st.get(), 3, static_cast<sqlite3_int64>(index));
    } else {
        sqlite3_bind_int64(st.get(), 1, key.native());
        sqlite3_bind_int64(st.get(), 2, static_cast<sqlite3_int64>(index));
    }
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_DONE) return error_no_more_items;
    if (rc != SQLITE_ROW) return store_error();
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0));
    const auto* text = sqlite3_column_text(st.get(), 0);
    if (length + 1 > *name_size) return error_more_data;
    std::memcpy(name, text, length);
    name[length] = '\0';
    *name_size = length;
    return error_success;
}

long backend_delete_tree(root_key root, const char* subkey) {
    // As in the registry, a subkey that begins with a backslash (an empty first element, as
    // in HKEY_CURRENT_USER\\Software) names no key to delete, so nothing below its root goes;
    // later empty elements (doubled or trailing backslashes) are passed over as when opening.
    if (subkey && subkey[0] == '\\') return error_file_not_found;
    write_scope scope;
    if (!scope.ok()) return store_error();
    std::int64_t id = 0;
    const long rc = walk(root_id(root), subkey, false, id);
    if (rc != error_success) return rc;
    if (id == root_id(root)) return error_access_denied;  // the roots are fixed
    for (statement_id which : {st_delete_tree_values, st_delete_tree_keys}) {
        statement_use st(which);
        if (!st) return store_error();
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_DONE) return store_error();
    }
    return scope.commit() ? error_success : store_error();
}

void backend_close(std::intptr_t) {}

long backend_begin_transaction() {
    sqlite3* db = the_store().db();
    if (!db) return error_access_denied;
    if (!sqlite3_get_autocommit(db)) return error_success;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return store_error();
    }
    the_store().open_scope();
    return error_success;
}

void backend_abandon_transaction() {
    the_store().fail_scope();
}

bool backend_undoes_whole_transactions() {
    return true;
}

void backend_keep_former_values(bool) {}

long backend_end_transaction() {
    sqlite3* db = the_store().db();
    if (!db) return error_access_denied;
    store& s = the_store();
    const bool failed = s.scope_failed() || (s.scope_open() && sqlite3_get_autocommit(db));
    s.close_scope();
    if (failed) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return error_write_fault;
    }
    if (sqlite3_get_autocommit(db)) return error_success;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        s.after_commit();
        return error_success;
    }
    const long rc = store_error();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

// Names are kept in the code page of the runtime's locale, the form in which the A calls
// use them; UTF-8 names are turned into that form here, and one that the code page cannot
// hold is refused, never stored as something else. Value texts given as UTF-16 are kept
// as they came.
namespace {

// Inside a transaction scope the refusal fails the scope, so that the operation word or the
// import keeps none of its writes rather than all but this one.
long refused_text() {
    the_store().fail_scope();
    return error_invalid_parameter;
}

bool utf8_to_code_page(const char* text, std::string& out) {
    out.clear();
    if (!text) return true;
    std::u16string units;
    return utf8_to_utf16(text, std::strlen(text), units) &&
           utf16_to_multibyte(units.data(), units.size(), out);
}

}  // namespace

long backend_open_utf8(root_key root, const char* subkey, key_access access, reg_key& out) {
    std::string converted;
    if (!utf8_to_code_page(subkey, converted)) return refused_text();
    return backend_open(root, converted.c_str(), access, out);
}

long backend_create_utf8(root_key root, const char* subkey, key_access access, reg_key& out) {
    std::string converted;
    if (!utf8_to_code_page(subkey, converted)) return refused_text();
    return backend_create(root, converted.c_str(), access, out);
}

long backend_set_value_utf8(const reg_key& key, const char* name, unsigned long type,
                            const void* data, std::size_t size) {
    std::string converted_name;
    if (!utf8_to_code_page(name, converted_name)) return refused_text();
    return backend_set_raw_value(key, converted_name.c_str(), type, data, size);
}

long backend_set_raw_value(const reg_key& key, const char* name, unsigned long type,
                           const void* data, std::size_t size) {
    // Text is kept as the UTF-16 it came as, as the Windows registry keeps it; an odd
    // count of bytes is no UTF-16 and is kept as bytes.
    const bool text = type == reg_sz || type == reg_expand_sz || type == reg_multi_sz;
    if (!text || size < 2 || size % 2 != 0) {
        return set_value_through(key, name, type, data, size, text && size % 2 == 0);
    }
    // As the Windows registry does when the unit after the data is zero (Korvane's buffers
    // always have one there): text whose last unit is not zero gets its terminator.
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes[size - 2] == 0 && bytes[size - 1] == 0) {
        return set_value_through(key, name, type, data, size, true);
    }
    std::string terminated(reinterpret_cast<const char*>(bytes), size);
    terminated.append(2, '\0');
    return set_value_through(key, name, type, terminated.data(), terminated.size(), true);
}

long backend_delete_value_utf8(const reg_key& key, const char* name) {
    std::string converted;
    if (!utf8_to_code_page(name, converted)) return refused_text();
    return backend_delete_value(key, converted.c_str());
}

long backend_delete_tree_utf8(root_key root, const char* subkey) {
    std::string converted;
    if (!utf8_to_code_page(subkey, converted)) return refused_text();
    return backend_delete_tree(root, converted.c_str());
}

}  // namespace korvane
