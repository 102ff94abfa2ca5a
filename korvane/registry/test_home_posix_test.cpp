// The embedded registry of the tests lives in a fresh folder of its own, removed at the
// end. A child process started by a test (see store_posix_test.cpp) shares its parent's.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

struct test_home {
    test_home() {
        if (getenv("KORVANE_REGISTRY_TEST_CHILD")) return;
        char dir[] = "/tmp/korvane-registry-test-XXXXXX";
        if (!mkdtemp(dir)) abort();
        path = dir;
        setenv("KORVANE_HOME", dir, 1);
    }
    ~test_home() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

test_home home;

}  // namespace
