#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "korvane/frontend/dispatcher.h"

namespace korvane {
namespace {

struct unusable_case {
    std::vector<std::string> args;
    std::string stdout_text;
    friend void PrintTo(const unusable_case& c, std::ostream* os) { *os << c.args[0]; }
};

// A Korvane home in which no registry can be kept: every registry access fails, and each
// word reports it the way its output allows.
class unusable_registry : public ::testing::TestWithParam<unusable_case> {
  protected:
    void SetUp() override { setenv("KORVANE_HOME", "/proc/korvane-no-such-home", 1); }
};

TEST_P(unusable_registry, WordsReportNothingFound) {
    const unusable_case& c = GetParam();
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_korvane(c.args, default_operations()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.stdout_text);
}

INSTANTIATE_TEST_SUITE_P(
    words, unusable_registry,
    ::testing::Values(unusable_case{{"-miktex"}, "No MiKTeX installation is detected!\n"},
                      unusable_case{{"-javaw"}, ""},
                      unusable_case{{"+regv", "HKEY_CURRENT_USER\\Software\\KorvaneTest", "v", "d"},
                                    "Error: Failed to do speicified operation(s)!\n"},
                      unusable_case{{"-read-reg", "HKEY_CURRENT_USER\\Software\\KorvaneTest", "v"},
                                    "Error: Failed to do speicified operation(s)!\n"}));

}  // namespace
}  // namespace korvane
