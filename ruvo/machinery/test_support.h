// Test support of ruvo's unit tests: a scratch folder to work in.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

namespace ruvo::testing_support {

// The tests run natively and, cross-built, under Wine.
#ifdef _WIN32
inline constexpr char path_list_separator = ';';
inline void set_env(const char* name, const char* value) {
    _putenv_s(name, value);
}
#else
inline constexpr char path_list_separator = ':';
inline void set_env(const char* name, const char* value) {
    if (*value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}
#endif

// Makes an empty folder of its own under the system's temporary folder, makes it current,
// and returns to the old current folder (removing the scratch one) at the end of the test.
class scratch_folder_test : public ::testing::Test {
  protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string("ruvo_") + info->test_suite_name() + "_" + info->name();
        for (char& c : leaf)
            if (c == '/') c = '_';
        old_dir_ = std::filesystem::current_path();
        // A folder of this process's own: test programs of several build folders, and the
        // children of death tests, run at the same time.
        std::random_device random;
        for (;;) {
            dir_ = std::filesystem::temp_directory_path() /
                   (leaf + "_" + std::to_string(random()) + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(dir_, ec)) break;
        }
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The bytes as they stand.
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Text mode, as the scanner reads sources and writes copies and lists: on Windows the
    // line ends are CR LF on disk and a single '\n' here. Missing folders are made.
    static void write_file(const std::string& name, const std::string& text) {
        std::filesystem::path p(name);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream out(name);
        out << text;
    }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

    std::filesystem::path old_dir_, dir_;
};

}  // namespace ruvo::testing_support
