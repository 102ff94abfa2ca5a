// Inputs that the fuzzing of registration files found (fuzz/regressions/korvane_reg_file/).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "korvane/registry/registry.h"
#include "korvane/registry/registry_test_support.h"

namespace korvane {
namespace {

class reg_file_regression : public test::scratch_key_test {
  protected:
    int apply(const std::string& text, reg_file_mode mode = reg_file_mode::import) {
        // Named after the scratch key, which is unique to this test process.
        std::string leaf = "korvane-regression-";
        leaf += subkey_.substr(subkey_.find_last_of('\\') + 1);
        leaf += ".reg";
        const std::string name = (std::filesystem::temp_directory_path() / leaf).string();
        std::FILE* f = std::fopen(name.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        int result = 0;
        {
            registry_transaction transaction;  // as the operation word runs it
            result = apply_reg_file(name.c_str(), mode);
        }
        std::remove(name.c_str());
        return result;
    }
};

// An empty hex(2) list at the end of an 8-bit file of the older format: the empty byte list
// was handed to memchr as a null pointer. An empty REG_EXPAND_SZ is written, as regedit does.
TEST_F(reg_file_regression, empty_expand_string_list_in_a_regedit4_file) {
    std::string text = "REGEDIT4\r\n\r\n[";
    text += key();
    text += "]\r\n\"before\"=\"x\"\r\n\"v\"=hex(2):";
    EXPECT_EQ(apply(text), 0);
    EXPECT_EQ(stored(key(), "before"), (test::stored_value{reg_sz, std::string("x\0", 2)}));
    EXPECT_EQ(stored(key(), "v"), (test::stored_value{reg_expand_sz, ""}));
}

}  // namespace
}  // namespace korvane
