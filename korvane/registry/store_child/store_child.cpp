// The second process of the embedded registry's tests (store_posix_test.cpp): one step, named
// by the first argument, on the store of $KORVANE_HOME, with its inputs in the environment.
// Exit status 0 when every check of the step holds; otherwise the failed check on standard
// error and status 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "korvane/registry/backend.h"
#include "korvane/registry/registry.h"

namespace {

using namespace korvane;

bool failed = false;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "store_child: failed: %s\n", what);
    failed = true;
}

#define CHECK(condition) check(condition, #condition)

std::string input(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

constexpr const char* test_key = "HKEY_CURRENT_USER\\Software\\KorvaneTest";

// Imports $KORVANE_TEST_FILE in one transaction, as the operation word does.
void import_file() {
    registry_transaction transaction;
    CHECK(transaction.status() == 0);
    CHECK(apply_reg_file(input("KORVANE_TEST_FILE").c_str(), reg_file_mode::import) == 0);
    CHECK(transaction.commit() == 0);
}

// Once the file $KORVANE_TEST_GO exists, adds $KORVANE_TEST_COUNT entries C:\TAG\i to the
// Path value of $KORVANE_TEST_KEY, each by a read-edit-write in a transaction of its own.
void add_paths() {
    const std::string key = input("KORVANE_TEST_KEY");
    const std::string tag = input("KORVANE_TEST_TAG");
    const int count = std::atoi(input("KORVANE_TEST_COUNT").c_str());
    std::error_code ec;
    while (!std::filesystem::exists(input("KORVANE_TEST_GO"), ec)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < count && !failed; ++i) {
        registry_transaction transaction;
        CHECK(transaction.status() == 0);
        char buffer[registry_value_buffer_size];
        CHECK(read_path_value(buffer, sizeof buffer, key.c_str(), "Path") == 0);
        std::string list = buffer;
        list += ";C:\\" + tag + "\\" + std::to_string(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        CHECK(write_path_string(list.c_str(), key.c_str(), "Path") == 0);
    }
}

// A write and a read of a store made by this process.
void fresh_write() {
    char buffer[registry_value_buffer_size];
    CHECK(write_path_string("x", test_key, "v") == 0);
    CHECK(read_key_value(buffer, sizeof buffer, root_key::local_machine, system_environment_key,
                         "Path") == 0);
}

// A store of an older version: what it held is read, and it takes a new write.
void older_store() {
    char buffer[registry_value_buffer_size];
    CHECK(read_path_value(buffer, sizeof buffer, test_key, "v") == 0);
    CHECK(std::strcmp(buffer, "x") == 0);
    CHECK(write_path_string("y", test_key, "w") == 0);
}

// A store of the version before the classes key became a view of Software\Classes.
void older_classes() {
    char buffer[registry_value_buffer_size];
    CHECK(read_path_value(buffer, sizeof buffer, "HKEY_LOCAL_MACHINE\\Software\\Classes\\.older",
                          "v") == 0);
    CHECK(std::strcmp(buffer, "x") == 0);
    CHECK(read_path_value(buffer, sizeof buffer, "HKEY_CLASSES_ROOT\\.older", "v") == 0);
    CHECK(std::strcmp(buffer, "x") == 0);
    reg_key k = open_path_key("HKEY_CLASSES_ROOT\\.older", false);
    CHECK(static_cast<bool>(k));
    if (!k) return;
    CHECK(backend_set_value_utf8(k, "w", reg_sz, u"y", sizeof u"y") == error_success);
    CHECK(read_path_value(buffer, sizeof buffer, "HKEY_CLASSES_ROOT\\.older", "w") == 0);
    CHECK(std::strcmp(buffer, "y") == 0);
}

// A home where no store can be made: every operation fails with its own code.
void unusable() {
    char buffer[registry_value_buffer_size];
    char latest[subkey_name_size] = "";
    CHECK(write_path_string("x", test_key, "v") == 1);
    CHECK(read_path_value(buffer, sizeof buffer, test_key, "v") == 1);
    CHECK(delete_path_value(test_key, "v") == 1);
    CHECK(create_path_key(test_key) == 2);
    CHECK(delete_path_key(test_key) == 2);
    CHECK(read_latest_value(buffer, sizeof buffer, latest, test_key, "v") == 11);
    registry_transaction transaction;
    CHECK(transaction.status() != 0);
}

struct step {
    const char* name;
    void (*run)();
};

constexpr step steps[] = {
    {"import", import_file},      {"add-paths", add_paths},         {"fresh-write", fresh_write},
    {"older-store", older_store}, {"older-classes", older_classes}, {"unusable", unusable},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvane_store_child STEP\n", stderr);
        return 2;
    }
    for (const step& s : steps) {
        if (std::strcmp(argv[1], s.name) == 0) {
            s.run();
            return failed ? 1 : 0;
        }
    }
    std::fprintf(stderr, "store_child: no step %s\n", argv[1]);
    return 2;
}
