// The file status keeps the nanoseconds of the modification time; a file given the rights
// of a read-only one is still synced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

TEST(stat_file, keeps_nanoseconds) {
    char name[] = "/tmp/ruvo_stamp_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 987654321}};
    ASSERT_EQ(futimens(fd, times), 0);
    file_status st;
    ASSERT_EQ(stat_file(name, st), 0);
    EXPECT_EQ(st.mtime, 1700000000LL * 1000000000 + 987654321);
    close(fd);
    std::remove(name);
}

TEST(sync_file, read_only_file) {
    char name[] = "/tmp/ruvo_sync_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "data", 4), 4);
    close(fd);
    ASSERT_EQ(chmod(name, 0444), 0);
    EXPECT_EQ(sync_file(name), 0);
    std::remove(name);
}

}  // namespace
}  // namespace ruvo
