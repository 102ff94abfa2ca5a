#include <gtest/gtest.h>

#include <cstdio>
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
    int status;
    friend void PrintTo(const unusable_case& c, std::ostream* os) { *os << c.args[0]; }
};

// A Korvane home in which no registry can be kept: every registry access fails, and each
// word reports it the way its output allows. The store is opened once per process, so each
// case runs in a process of its own that sees only this home (a test run before it in the
// same process may have opened a usable one).
class unusable_registry : public ::testing::TestWithParam<unusable_case> {};

TEST_P(unusable_registry, words_report_nothing_found) {
    const unusable_case& c = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KORVANE_HOME", "/proc/korvane-no-such-home", 1);
            testing::internal::CaptureStdout();
            int status = run_korvane(c.args, default_operations());
            std::string out = testing::internal::GetCapturedStdout();
            std::fprintf(stderr, "status %d, output [%s]", status, out.c_str());
            std::exit(status == c.status && out == c.stdout_text ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    words, unusable_registry,
    ::testing::Values(unusable_case{{"-miktex"}, "No MiKTeX installation is detected!\n", 0},
                      unusable_case{{"-javaw"}, "", 0},
                      unusable_case{{"+regv", "HKEY_CURRENT_USER\\Software\\KorvaneTest", "v", "d"},
                                    "Error: Failed to do speicified operation(s)!\n",
                                    status_operation_failed},
                      unusable_case{{"-read-reg", "HKEY_CURRENT_USER\\Software\\KorvaneTest", "v"},
                                    "Error: Failed to do speicified operation(s)!\n",
                                    status_operation_failed}));

}  // namespace
}  // namespace korvane
