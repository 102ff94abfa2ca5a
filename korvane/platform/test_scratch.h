// Test support of every Korvane test program: a Korvane home of its own for the program
// (the embedded registry, drive C: and broadcasts.log live there on POSIX; ignored on Windows),
// and a scratch folder under C:\ for each test, removed afterwards. The registry's scratch
// keys are in registry/registry_test_support.h. Uses the neutral system interface
// only, so the same tests run natively and under Wine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "korvane/platform/system.h"

namespace korvane::test {

inline std::uint64_t random_number() {
    static std::mt19937_64 random(
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return random() % 1000000000;
}

// Points KORVANE_HOME at a fresh temporary folder for the whole program.
class scratch_home : public ::testing::Environment {
  public:
    void SetUp() override {
        std::error_code ec;
        home_ = std::filesystem::temp_directory_path(ec) /
                ("korvane-test-" + std::to_string(random_number()));
        std::filesystem::create_directories(home_, ec);
        set_env_var("KORVANE_HOME", home_.string().c_str());
        korvane_home();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

  private:
    std::filesystem::path home_;
};

inline ::testing::Environment* const scratch_home_environment =
    ::testing::AddGlobalTestEnvironment(new scratch_home);

// A test with a scratch folder C:\korvane_t_N (its Windows-form path is root()); the
// current directory is put back and everything made through the fixture removed.
class scratch_test : public ::testing::Test {
  protected:
    void SetUp() override {
        current_directory(start_directory_);
        root_ = "C:\\korvane_t_" + std::to_string(random_number());
        ASSERT_EQ(make_directory(root_.c_str()), 0) << root_;
        made_.push_back({root_, true});
    }

    void TearDown() override {
        if (!start_directory_.empty()) change_directory(start_directory_.c_str());
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (it->directory) {
                remove_directory(it->path.c_str());
            } else {
                delete_file(it->path.c_str());
            }
        }
    }

    const std::string& root() const { return root_; }
    std::string at(const std::string& relative) const { return root_ + "\\" + relative; }

    // Makes root()\relative, every level of it; gives its path.
    std::string make_dir(const std::string& relative) {
        std::string path = root_;
        size_t pos = 0;
        while (pos <= relative.size()) {
            size_t end = relative.find('\\', pos);
            if (end == std::string::npos) end = relative.size();
            path += '\\';
            path.append(relative, pos, end - pos);
            unsigned attributes = 0;
            if (find_entry(path.c_str(), attributes) != 0) {
                EXPECT_EQ(make_directory(path.c_str()), 0) << path;
                made_.push_back({path, true});
            }
            pos = end + 1;
        }
        return path;
    }

    // Writes a file root()\relative (binary) and gives its path.
    std::string make_file(const std::string& relative, const std::string& content = "") {
        std::string path = at(relative);
        std::FILE* f = open_file(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        made_.push_back({path, false});
        return path;
    }

    // Remembers a file made elsewhere, to delete it afterwards.
    void track_file(const std::string& path) { made_.push_back({path, false}); }

    void enter(const std::string& relative) {
        std::string path = relative.empty() ? root_ : at(relative);
        ASSERT_EQ(change_directory(path.c_str()), 0) << path;
    }

  private:
    struct made_entry {
        std::string path;
        bool directory;
    };
    std::string start_directory_;
    std::string root_;
    std::vector<made_entry> made_;
};

// Reads a whole file by its Windows-form path, in the given mode; none: "<missing>".
inline std::string read_text(const std::string& path, const char* mode = "rb") {
    std::FILE* f = open_file(path.c_str(), mode);
    if (!f) return "<missing>";
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

}  // namespace korvane::test
