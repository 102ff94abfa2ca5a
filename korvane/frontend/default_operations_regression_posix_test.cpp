// An operation word whose changes cannot be written to the store (a full disk, here a
// file-size limit with SIGXFSZ ignored) reports failure and leaves the registry as it was.
// Found by tests/robustness/disk_full_korvane.py.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "korvane/frontend/dispatcher.h"
#include "korvane/registry/test_file_size_limit.h"

namespace korvane {
namespace {

constexpr const char* success_line = "Succeeded in doing speicified operation(s)!\n";
constexpr const char* failure_line = "Error: Failed to do speicified operation(s)!\n";
constexpr const char* keep_key = "HKEY_CURRENT_USER\\Software\\KorvaneFullStore";

using test::file_size_limit;

std::string run(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    run_korvane(args, default_operations());
    return testing::internal::GetCapturedStdout();
}

class full_store : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/korvane-full-store-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder_ = dir;
        // The store is opened once per process, in the home of its first use.
        setenv("KORVANE_HOME", (folder_ / "home").c_str(), 1);
        if (run({"+regv", keep_key, "v", "before"}) != success_line)
            GTEST_SKIP() << "the registry of this process is kept elsewhere; run this test alone";
        file_ = (folder_ / "big.reg").string();
        std::FILE* f = std::fopen(file_.c_str(), "wb");
        std::fprintf(f, "REGEDIT4\r\n\r\n[%s\\Big]\r\n", keep_key);
        const std::string data(1000, 'x');
        for (int i = 0; i < 300; ++i) std::fprintf(f, "\"v%d\"=\"%s\"\r\n", i, data.c_str());
        std::fprintf(f, "\r\n[%s]\r\n\"v\"=\"after\"\r\n", keep_key);
        std::fclose(f);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path folder_;
    std::string file_;
};

TEST_F(full_store, import_whose_commit_fails_is_reported_as_failed) {
    std::string out;
    {
        file_size_limit limit(256 * 1024);
        out = run({"+regf", file_});
    }
    EXPECT_EQ(out, failure_line);
    EXPECT_EQ(run({"-xraw", "-read-reg", keep_key, "v"}), "before");
}

}  // namespace
}  // namespace korvane
