// On POSIX the broadcast leaves a line in broadcasts.log in the Korvane home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korvane/environment/environment.h"
#include "korvane/platform/system.h"
#include "korvane/platform/test_scratch.h"
#include "korvane/registry/registry.h"

namespace korvane {
namespace {

// A missing log gives an empty list, as a stream that failed to open ends the loop at once.
std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::ifstream in(korvane_home() + "/broadcasts.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(broadcast, each_change_is_told_once_and_a_failed_one_is_not_a_change) {
    // Lines left by an earlier run would upset the count of one below.
    std::filesystem::remove(korvane_home() + "/broadcasts.log");
    const std::string name = "KorvaneTestVar" + std::to_string(test::random_number());

    bool changed = false;
    // The random name is not in the registry, so the deletion fails and must leave changed alone.
    EXPECT_NE(delete_env_variable(name.c_str(), true, changed), 0);
    EXPECT_FALSE(changed);
    ASSERT_EQ(write_env_variable("x", name.c_str(), true, changed), 0);
    EXPECT_TRUE(changed);

    broadcast_environment_change();
    std::vector<std::string> lines = log_lines();
    // Exactly one line: the write sets changed but leaves the broadcast to its caller.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Environment"), std::string::npos) << lines[0];

    delete_env_variable(name.c_str(), true, changed);
}

}  // namespace
}  // namespace korvane
