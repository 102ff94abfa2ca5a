// Small helpers of the driver's unit tests: a scratch folder to work in.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ruvo::testing_support {

// Makes an empty folder under the system's temporary folder, makes it current, and
// returns to the old current folder (removing the scratch one) at the end of the test.
class scratch_folder_test : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // Unique per process: a death test's child must not share its parent's folder.
        std::string name =
            std::string("ruvo_test_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

    std::filesystem::path old_, dir_;
};

}  // namespace ruvo::testing_support
