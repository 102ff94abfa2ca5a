// The embedded registry itself: its file, its seed, names kept as written, and what two
// processes, or a process killed in the middle of an import, leave behind. The second
// process is korvane_store_child (store_child/store_child.cpp), started with one of its steps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "korvane/platform/system.h"
#include "korvane/registry/registry.h"
#include "korvane/registry/registry_test_support.h"

// Tests the store both through the registry calls of this process and from outside: with child
// processes, and with SQLite connections that count rows or set a file back to an older layout. A
// child works on the same store as the test unless it is given another KORVANE_HOME, in which case
// the test removes that folder at its end. Children report only by exit status, so a test starts
// one, waits for it, and then reads what it left. Helper files carry the process id in their
// names, which keeps test programs running side by side apart.
extern char** environ;

namespace korvane {
namespace {

using test::stored_value;
using test::sz;

// Starts korvane_store_child with one step, with extra environment entries.
pid_t start_child(const std::string& step, const std::vector<std::string>& extra) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& x : extra) {
            // The comparison includes the '=', so "KORVANE_HOME=/x" replaces only KORVANE_HOME and
            // not a longer name that starts the same way. The old entry has to go, since with two
            // entries of one name the child might read the wrong one.
            replaced |= std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0;
        }
        if (!replaced) env_text.emplace_back(*e);
    }
    for (const auto& e : extra) env_text.push_back(e);
    std::vector<char*> envp;
    // Pointers are taken only once env_text is complete: a later push_back could move the strings
    // and leave these pointers dangling.
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program = KORVANE_STORE_CHILD;
    // argv takes pointers to non-const char, hence the copies of the program path and the step.
    std::string name = step;
    char* argv[] = {program.data(), name.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded. Standard error stays shared with the test, so a failed
    // check of the child shows up in the test's own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error instead of setting errno, and pid need not be meaningful after
    // a failure, so it is set back to -1 for the callers' check.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Returns the raw status of waitpid, to be taken apart with WIFEXITED and its like, or -1 when the
// wait itself failed. A raw 0 means a normal exit with status 0.
int wait_child(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

// The number of values the store holds under a key, read with a connection of its own.
long long stored_value_count(const std::string& key_path) {
    // The key is opened through the library to learn its row id, which native() gives and vals.key
    // refers to. A missing key gives -1, distinct from 0 for a key without values.
    reg_key key = open_path_key(key_path.c_str(), true);
    if (!key) return -1;
    sqlite3* db = nullptr;
    const std::string file = korvane_home() + "/registry.sqlite3";
    long long count = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // Waits up to 10 seconds for a lock held by another connection instead of failing at once
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_int64(st, 1, key.native());
            if (sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int64(st, 0);
        }
        // The statement must be finalized before sqlite3_close, which refuses to close a
        // connection that still has one. Both calls accept null, so the failure paths need no
        // cases of their own.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

// Builds a .reg file with one key and the string values v0 to v(values - 1); for i = 7 the line is
// "v7"="value number 7".
std::string big_reg_file(const std::string& key_path, int values) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[" + key_path + "]\n";
    for (int i = 0; i < values; ++i) {
        text += "\"v" + std::to_string(i) + "\"=\"value number " + std::to_string(i) + "\"\n";
    }
    return text;
}

// SetUp only picks the name of the scratch key and does not create it, so each test starts with
// the key absent and makes it by its first write or create.
class store : public test::scratch_key_test {};

TEST_F(store, lives_in_the_korvane_home) {
    ASSERT_EQ(create_path_key(key().c_str()), 0);
    const std::string home = std::getenv("KORVANE_HOME");
    struct stat st;
    EXPECT_EQ(stat((home + "/registry.sqlite3").c_str(), &st), 0);
    EXPECT_EQ(stat((home + "/drive_c").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(store, a_new_store_holds_the_environment_of_a_new_system) {
    const std::string system = std::string("HKEY_LOCAL_MACHINE\\") + system_environment_key;
    const std::string user = std::string("HKEY_CURRENT_USER\\") + user_environment_key;
    const auto path = stored(system, "Path");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->type, reg_expand_sz);
    EXPECT_NE(path->bytes.find("%SystemRoot%\\system32"), std::string::npos);
    // stored() returns the raw bytes, and the terminating zero is part of the stored string.
    EXPECT_EQ(path->bytes.back(), '\0');
    EXPECT_EQ(stored(system, "windir"), sz("%SystemRoot%", reg_expand_sz));
    EXPECT_EQ(stored(system, "ComSpec"), sz("%SystemRoot%\\system32\\cmd.exe", reg_expand_sz));
    for (const char* name : {"PATHEXT", "TEMP", "TMP"}) {
        EXPECT_TRUE(stored(system, name)) << name;
    }
    for (const char* name : {"TEMP", "TMP"}) {
        const auto v = stored(user, name);
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->type, reg_expand_sz);
    }
}

TEST_F(store, keeps_names_as_first_written_and_compares_them_without_case) {
    ASSERT_EQ(create_path_key(key("MixedCase").c_str()), 0);
    // Creating a key below MIXEDCASE must find the existing MixedCase and not add a sibling; the
    // enumeration below therefore shows one subkey, in its first spelling.
    ASSERT_EQ(create_path_key(key("MIXEDCASE\\Below").c_str()), 0);
    ASSERT_EQ(write_path_string("1", key().c_str(), "Name"), 0);
    ASSERT_EQ(write_path_string("2", key().c_str(), "NAME"), 0);
    reg_key k = open_path_key(key().c_str(), true);
    char name[subkey_name_size];
    std::size_t size = sizeof name;
    ASSERT_EQ(backend_enum_key(k, 0, name, &size), error_success);
    EXPECT_STREQ(name, "MixedCase");
    // The size goes in as the room in the buffer and is passed by address, so it is set again
    // before each call.
    size = sizeof name;
    EXPECT_EQ(backend_enum_key(k, 1, name, &size), error_no_more_items);
    EXPECT_EQ(stored(key(), "name"), sz("2"));
    // Counting rows shows that the second write replaced the first; a lookup by name alone could
    // not tell one row from two.
    EXPECT_EQ(stored_value_count(key()), 1);
}

// As in the registry: a subkey with an empty first element names no key to delete; doubled
// and trailing backslashes later in the path are passed over, as when the key is opened.
TEST_F(store, a_deletion_below_an_empty_first_element_deletes_nothing) {
    ASSERT_EQ(write_path_string("1", key("Kept").c_str(), "v"), 0);
    std::string root = "HKEY_CURRENT_USER";
    EXPECT_NE(delete_path_key((root + "\\\\" + subkey()).c_str()), 0);
    EXPECT_EQ(stored(key("Kept"), "v"), sz("1"));
    for (std::string path : {key("Kept") + "\\", key() + "\\\\Kept"}) {
        // Written anew in each round, because the round before has deleted the key.
        ASSERT_EQ(write_path_string("1", key("Kept").c_str(), "v"), 0);
        EXPECT_EQ(delete_path_key(path.c_str()), 0) << path;
        EXPECT_FALSE(key_exists(key("Kept"))) << path;
    }
}

TEST_F(store, a_handle_of_a_deleted_key_writes_nothing) {
    // With false as its second argument the call creates the missing key; with true, as in
    // key_exists, a missing key gives an empty handle.
    reg_key k = open_path_key(key("Gone").c_str(), false);
    ASSERT_TRUE(k);
    ASSERT_EQ(delete_path_key(key("Gone").c_str()), 0);
    // The handle is still open but its key is gone: the write has to fail, and must not bring the
    // key back.
    EXPECT_EQ(set_string_value("x", k, "v"), 1);
    EXPECT_FALSE(key_exists(key("Gone")));
}

TEST_F(store, an_import_killed_half_way_leaves_nothing_of_it) {
    constexpr int values = 100000;
    ASSERT_EQ(write_path_string("before", key().c_str(), "Earlier"), 0);
    const std::string fifo = korvane_home() + "/import-" + std::to_string(getpid()) + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = start_child("import", {"KORVANE_TEST_FILE=" + fifo});
    ASSERT_GT(child, 0);

    // Feed the first half through a pipe: the importer then waits inside its transaction.
    const std::string text = big_reg_file(key(), values);
    // Opening a FIFO for writing blocks until a reader opens it. The child starts its transaction
    // before it opens the file, so once this returns the transaction is already open.
    std::FILE* pipe = std::fopen(fifo.c_str(), "wb");
    ASSERT_TRUE(pipe);
    // Cuts the text just before the line of v50000, so v0 to v49999 are sent. That is over a
    // megabyte, far more than a pipe holds by default on Linux, so fwrite can finish only after
    // the child has read most of it.
    const std::size_t half = text.find("\"v50000\"");
    ASSERT_EQ(std::fwrite(text.data(), 1, half, pipe), half);
    std::fflush(pipe);
    // Gives the child time to work on what is still in the pipe before it is killed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(child, SIGKILL);
    const int status = wait_child(child);
    // The pipe is closed only after the child is dead. Closed earlier, it would give the importer
    // an end of file, and it could go on to commit the first half.
    std::fclose(pipe);
    std::filesystem::remove(fifo);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the importer ended before it was killed";

    EXPECT_EQ(stored_value_count(key()), 1) << "only the value written before the import";
    EXPECT_EQ(stored(key(), "Earlier"), sz("before"));
    EXPECT_EQ(stored(key(), "v0"), std::nullopt);
}

TEST_F(store, an_import_that_runs_to_its_end_leaves_all_of_it) {
    constexpr int values = 100000;
    const std::string file = korvane_home() + "/import-" + std::to_string(getpid()) + ".reg";
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        const std::string text = big_reg_file(key(), values);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const pid_t child = start_child("import", {"KORVANE_TEST_FILE=" + file});
    ASSERT_GT(child, 0);
    const int status = wait_child(child);
    std::filesystem::remove(file);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The control for the killed import: the same text, read to its end, leaves v0 to v99999,
    // exactly 100000 rows.
    EXPECT_EQ(stored_value_count(key()), values);
    EXPECT_EQ(stored(key(), "v99999"), sz("value number 99999"));
}

TEST_F(store, two_processes_adding_to_one_value_lose_nothing) {
    constexpr int adds = 30;
    ASSERT_EQ(write_path_string("start", key().c_str(), "Path"), 0);
    const std::string go = korvane_home() + "/go-" + std::to_string(getpid());
    std::vector<pid_t> children;
    for (const char* tag : {"a", "b"}) {
        children.push_back(start_child(
            "add-paths", {"KORVANE_TEST_KEY=" + key(), std::string("KORVANE_TEST_TAG=") + tag,
                          "KORVANE_TEST_GO=" + go, "KORVANE_TEST_COUNT=" + std::to_string(adds)}));
        ASSERT_GT(children.back(), 0);
    }
    // The children poll for this file, so it is made only after both have been started; their
    // edits then overlap instead of running one after the other.
    std::FILE* flag = std::fopen(go.c_str(), "w");  // both start at the same moment
    ASSERT_TRUE(flag);
    std::fclose(flag);
    for (pid_t child : children) {
        const int status = wait_child(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::filesystem::remove(go);

    char buffer[registry_value_buffer_size];
    ASSERT_EQ(read_path_value(buffer, sizeof buffer, key().c_str(), "Path"), 0);
    std::set<std::string> entries;
    std::string list = buffer;
    // Splits at ';'. For "start;C:\a\0", 12 characters long, the first entry ends at 5 and the
    // next begins at 6; no further ';' is found, so min gives 12, and at becomes 13 and ends the
    // loop.
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(';', at), list.size());
        entries.insert(list.substr(at, end - at));
        at = end + 1;
    }
    // 1 + 2 * 30 = 61 different entries. Had one process written back a list read before the
    // other's write, the other's entry would be missing and the set smaller.
    EXPECT_EQ(entries.size(), 1u + 2 * adds) << list;
    EXPECT_TRUE(entries.count("start"));
    EXPECT_TRUE(entries.count("C:\\a\\0") && entries.count("C:\\b\\" + std::to_string(adds - 1)));
}

TEST_F(store, processes_that_create_a_new_store_together_all_succeed) {
    const std::string fresh = korvane_home() + "/fresh-" + std::to_string(getpid());
    std::vector<pid_t> children;
    // The folder does not exist yet, so the eight children compete to make the store. Each also
    // reads the system Path, which it did not write, so a child that met a store without its seed
    // would fail.
    for (int i = 0; i < 8; ++i) {
        children.push_back(start_child("fresh-write", {"KORVANE_HOME=" + fresh}));
        ASSERT_GT(children.back(), 0);
    }
    for (pid_t child : children) {
        const int status = wait_child(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::filesystem::remove_all(fresh);
}

TEST_F(store, a_store_that_cannot_be_opened_fails_every_operation) {
    // No folder can be made under /proc. The child expects each call to fail with a given code, so
    // its exit status 0 means that all of them failed as they should.
    const pid_t child = start_child("unusable", {"KORVANE_HOME=/proc/korvane-no-such-home"});
    ASSERT_GT(child, 0);
    const int status = wait_child(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A store made before its layout version was kept (user_version 0) opens as it is: its
// values stay, it takes new ones, and it gets the version.
TEST_F(store, a_store_without_its_version_keeps_what_it_holds) {
    const std::string older = korvane_home() + "/older-" + std::to_string(getpid());
    const std::string file = older + "/registry.sqlite3";
    // The first child makes a store of the current layout, its version is then set to 0, and the
    // second child must read the first one's value and add its own.
    for (const char* step : {"fresh-write", "older-store"}) {
        const pid_t child = start_child(step, {"KORVANE_HOME=" + older});
        ASSERT_GT(child, 0);
        const int status = wait_child(child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << step;
        if (std::strcmp(step, "fresh-write") != 0) continue;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    // Stays -1 when the version cannot be read, so the check below fails in that case too.
    int version = -1;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        version = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_GT(version, 0);
    std::filesystem::remove_all(older);
}

// HKEY_CLASSES_ROOT is the merged view of the two Classes keys, the user's first; new keys
// go to the machine's.
TEST_F(store, classes_root_is_the_merged_view_of_the_two_classes_keys) {
    // The key lies outside the scratch key, where TearDown does not reach, so it borrows the
    // scratch key's random number for a name of its own: Software\KorvaneTest\123 gives
    // .korvane123. The deletions at the end of the test clean it up.
    const std::string name = ".korvane" + subkey_.substr(subkey_.rfind('\\') + 1);
    const std::string classes = "HKEY_CLASSES_ROOT\\" + name;
    const std::string machine = "HKEY_LOCAL_MACHINE\\Software\\Classes\\" + name;
    const std::string user = "HKEY_CURRENT_USER\\Software\\Classes\\" + name;
    // Neither Classes key holds the name yet, so a write through the view creates it on the
    // machine's side.
    ASSERT_EQ(write_path_string("m", classes.c_str(), "v"), 0);
    EXPECT_EQ(stored(machine, "v"), sz("m"));
    EXPECT_FALSE(key_exists(user));
    ASSERT_EQ(write_path_string("u", user.c_str(), "v"), 0);
    // Both keys now have a value v, and the user's hides the machine's.
    EXPECT_EQ(stored(classes, "v"), sz("u"));
    ASSERT_EQ(write_path_string("u2", classes.c_str(), "w"), 0);  // the key the view shows
    EXPECT_EQ(stored(user, "w"), sz("u2"));
    EXPECT_EQ(stored(machine, "w"), std::nullopt);

    reg_key root = open_path_key("HKEY_CLASSES_ROOT\\", true);
    ASSERT_TRUE(root);
    int seen = 0;
    char found[subkey_name_size];
    for (unsigned long i = 0;; ++i) {
        std::size_t size = sizeof found;
        if (backend_enum_key(root, i, found, &size) != error_success) break;
        seen += compare_no_case(found, name.c_str()) == 0;
    }
    // The name exists under both Classes keys at this point, yet the view must list it once.
    EXPECT_EQ(seen, 1);

    ASSERT_EQ(delete_path_key(classes.c_str()), 0);  // the user's goes first
    EXPECT_FALSE(key_exists(user));
    // With the user's key gone, the machine's shows through the view again, its value unchanged.
    EXPECT_EQ(stored(classes, "v"), sz("m"));
    ASSERT_EQ(delete_path_key(classes.c_str()), 0);
    EXPECT_FALSE(key_exists(machine));
    EXPECT_EQ(delete_path_key("HKEY_CLASSES_ROOT\\"), 2);
}

// Text written as UTF-16 is kept as it came and read in the code page of the locale of
// the reader, '?' for what that code page lacks, as the A calls of Windows read it.
TEST_F(store, keeps_utf16_text_as_it_came) {
    // Copied into a string, because a later setlocale call may overwrite the text that the
    // returned pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(std::setlocale(LC_ALL, "C"));
    reg_key k = open_path_key(key().c_str(), false);
    ASSERT_TRUE(k);
    const char16_t text[] = u"caf\u00e9 \uD55C";
    // The size is in bytes and includes the terminating zero: 7 units, 14 bytes.
    ASSERT_EQ(backend_set_value_utf8(k, "v", reg_sz, text, sizeof text), error_success);
    // Five units with the zero that the compiler adds: one character, 0, b, 0, 0. In the C locale
    // each becomes one byte, which gives the 5 bytes expected below.
    const char16_t list[] = u"\u4e2d\0b\0";
    ASSERT_EQ(backend_set_value_utf8(k, "m", reg_multi_sz, list, sizeof list), error_success);
    EXPECT_EQ(stored(key(), "v"), sz("caf? ?"));
    EXPECT_EQ(stored(key(), "m"), (stored_value{reg_multi_sz, std::string("?\0b\0\0", 5)}));
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        // The same stored value now reads in full, which shows that the '?' came from the reading
        // and not from the writing. These checks are skipped where the system lacks the C.UTF-8
        // locale.
        EXPECT_EQ(stored(key(), "v"), sz("caf\xc3\xa9 \xed\x95\x9c"));
        char buffer[4];
        EXPECT_EQ(query_value(buffer, sizeof buffer, k, "v"), 1) << "a read larger than the buffer";
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(store, performance_data_takes_no_keys_and_no_values) {
    EXPECT_EQ(create_path_key("HKEY_PERFORMANCE_DATA\\KorvaneTest"), 2);
    EXPECT_FALSE(key_exists("HKEY_PERFORMANCE_DATA\\KorvaneTest"));
    EXPECT_EQ(write_path_string("1", "HKEY_PERFORMANCE_DATA\\", "v"), 2);
    EXPECT_EQ(write_path_string("1", "HKEY_PERFORMANCE_DATA\\KorvaneTest", "v"), 1);
}

TEST_F(store, names_and_nesting_have_the_limits_of_the_registry) {
    EXPECT_EQ(create_path_key(key(std::string(255, 'k')).c_str()), 0);
    EXPECT_EQ(create_path_key(key(std::string(256, 'k')).c_str()), 2);
    EXPECT_EQ(write_path_string("1", key().c_str(), std::string(16383, 'n').c_str()), 0);
    EXPECT_EQ(write_path_string("1", key().c_str(), std::string(16384, 'n').c_str()), 2);
    // The scratch key lies 3 levels below its root; a tree is at most 512 deep.
    std::string deep;
    // Adds one element for each i from 3 to 511, 509 in all; with the 3 levels above, the key lies
    // exactly at depth 512, and "\e" would be the 513th level.
    for (int i = 3; i < 512; ++i) deep += deep.empty() ? "d" : "\\d";
    EXPECT_EQ(create_path_key(key(deep).c_str()), 0);
    EXPECT_EQ(create_path_key(key(deep + "\\e").c_str()), 2);
    // A refused creation must not leave the key behind.
    EXPECT_FALSE(key_exists(key(deep + "\\e")));
}

// A store of the older layout, where HKEY_CLASSES_ROOT held keys of its own and values
// held no UTF-16 text: its class keys are found again through the view, and it takes
// UTF-16 text.
TEST_F(store, an_older_stores_classes_root_keys_move_to_the_machines_classes_key) {
    const std::string older = korvane_home() + "/older-classes-" + std::to_string(getpid());
    const std::string file = older + "/registry.sqlite3";
    const pid_t fresh = start_child("fresh-write", {"KORVANE_HOME=" + older});
    ASSERT_GT(fresh, 0);
    ASSERT_EQ(wait_child(fresh), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Turns the new store into one of layout 1. The vals row takes last_insert_rowid() as its key,
    // so it must directly follow the insert of .older. Its data is x and a zero byte, the form in
    // which a string is stored.
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO keys(parent, name) VALUES(1, '.older');"
                           "INSERT INTO vals(key, name, type, data) VALUES"
                           " (last_insert_rowid(), 'v', 1, CAST('x' AS BLOB) || x'00');"
                           "ALTER TABLE vals DROP COLUMN utf16;"
                           "PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the child starts, so that this connection holds no lock while the child
    // converts the store.
    sqlite3_close(db);
    const pid_t child = start_child("older-classes", {"KORVANE_HOME=" + older});
    ASSERT_GT(child, 0);
    const int status = wait_child(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::filesystem::remove_all(older);
}

// The write-ahead log outlives each process but not without bound: many edits leave it
// small.
TEST_F(store, many_edits_keep_the_log_small) {
    for (int i = 0; i < 1000; ++i) {
        // Each write is a transaction of its own. With pages of 4096 bytes, 1000 commits of at
        // least one page each would add up to about 4 MB if the log were never reset, well over
        // the limit of 1 MiB below.
        ASSERT_EQ(write_path_string(std::to_string(i).c_str(), key().c_str(), "v"), 0);
    }
    struct stat st;
    ASSERT_EQ(stat((korvane_home() + "/registry.sqlite3-wal").c_str(), &st), 0);
    EXPECT_LT(st.st_size, 1 << 20);
    EXPECT_EQ(stored(key(), "v"), sz("999"));
}

}  // namespace
}  // namespace korvane
