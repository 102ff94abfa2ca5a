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

// A log that does not exist gives an empty list, the same as one without lines.
std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::ifstream in(korvane_home() + "/broadcasts.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(broadcast, only_a_changed_environment_is_told_once) {
    // Lines left by an earlier run would upset both counts below, so the log goes first.
    std::filesystem::remove(korvane_home() + "/broadcasts.log");
    environment_changed = false;
    const std::string name = "KorvaneTestVar" + std::to_string(test::random_number());

    // A failed deletion sets nothing, so nothing is told.
    EXPECT_NE(delete_env_variable(name.c_str(), true), 0);
    broadcast_environment_change();
    EXPECT_TRUE(log_lines().empty());

    // A successful write sets environment_changed, which the broadcast needs before it tells
    // anything.
    ASSERT_EQ(write_env_variable("x", name.c_str(), true), 0);
    broadcast_environment_change();
    std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Environment"), std::string::npos) << lines[0];

    // The deletion sets the flag once more, so it is cleared after the deletion and not before.
    delete_env_variable(name.c_str(), true);
    environment_changed = false;
}

}  // namespace
}  // namespace korvane
