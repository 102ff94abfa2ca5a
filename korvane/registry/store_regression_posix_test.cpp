// A store that cannot be written, as on a full disk (here a file-size limit of the process,
// with SIGXFSZ ignored so that the writes fail with an error): an import in a transaction leaves
// the registry as it was and says that it failed. Found by tests/robustness/disk_full_korvane.py.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "korvane/registry/registry.h"
#include "korvane/registry/registry_test_support.h"
#include "korvane/registry/test_file_size_limit.h"

namespace korvane {
namespace {

using test::file_size_limit;

class full_store : public test::scratch_key_test {
  protected:
    // A file that overwrites "v" and adds values of 1000 bytes each under a new subkey.
    std::string write_import(int values) {
        const std::string name =
            (std::filesystem::temp_directory_path() /
             ("korvane-full-" + subkey_.substr(subkey_.find_last_of('\\') + 1) + ".reg"))
                .string();
        std::FILE* f = std::fopen(name.c_str(), "wb");
        std::fprintf(f, "REGEDIT4\r\n\r\n[%s]\r\n", key("Big").c_str());
        const std::string data(1000, 'x');
        for (int i = 0; i < values; ++i) std::fprintf(f, "\"v%d\"=\"%s\"\r\n", i, data.c_str());
        std::fprintf(f, "\r\n[%s]\r\n\"v\"=\"after\"\r\n", key().c_str());
        std::fclose(f);
        return name;
    }
};

// 300 values fit the store's page cache and fail when the import commits; 4000 make the store
// write while the import runs, and a value written after that failure must not be kept alone.
TEST_F(full_store, import_that_cannot_be_written_changes_nothing_and_fails) {
    for (int values : {300, 4000}) {
        SCOPED_TRACE(values);
        ASSERT_EQ(write_key_string("before", root_key::current_user, subkey().c_str(), "v"), 0);
        const std::string file = write_import(values);
        int result = 0;
        {
            file_size_limit limit(256 * 1024);
            // As the operation word runs it: one transaction around the import.
            registry_transaction transaction;
            ASSERT_EQ(transaction.status(), 0);
            result = apply_reg_file(file.c_str(), reg_file_mode::import);
            if (transaction.commit() != 0) result = 1;
        }
        std::remove(file.c_str());
        EXPECT_NE(result, 0);
        EXPECT_EQ(stored(key(), "v"), (test::stored_value{reg_sz, std::string("before\0", 7)}));
        EXPECT_FALSE(key_exists(key("Big")));
    }
}

}  // namespace
}  // namespace korvane
