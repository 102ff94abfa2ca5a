// Inputs that the fuzzing of the path-list operations found (fuzz/regressions/korvane_path_list/).
#include <gtest/gtest.h>

#include <string>

#include "korvane/environment/environment.h"

namespace korvane {
namespace {

// A ".." that climbs back to the root of a path that begins with a backslash (here \tmp\..,
// the root of the current drive, a directory on this system) resolved to an empty text, and
// add_path inserted that as an empty entry and reported success; again and again, since the
// presence test looks at the path as typed. Such a path names the root of the current drive,
// which goes in as an entry of its own (Z:\ here) and can be removed again.
TEST(add_path_regression, a_path_resolving_to_the_root_never_adds_an_empty_entry) {
    const struct {
        const char* path;
        const char* stored;
    } cases[] = {{"\\tmp\\..", "Z:\\"}, {"\\/..", "\\"}};  // \\.. names no drive
    for (const auto& [path, stored] : cases) {
        SCOPED_TRACE(path);
        std::string entry = path;
        EXPECT_EQ(resolve_path(entry), 0);
        EXPECT_EQ(entry, "\\");
        std::string list = "C:\\a";
        EXPECT_EQ(add_path(list, path, false), add_path_added);
        EXPECT_EQ(list, std::string(stored) + ";C:\\a");
        EXPECT_EQ(remove_path(list, path), 0);
        EXPECT_EQ(list, "C:\\a");
    }
}

}  // namespace
}  // namespace korvane
