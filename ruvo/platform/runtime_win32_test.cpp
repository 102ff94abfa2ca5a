// The file status keeps the 100 ns ticks of the modification time; a program file that
// cannot be started is reported as such, however often its start is tried.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "ruvo/platform/runtime.h"

namespace ruvo {
namespace {

TEST(stat_file, keeps_hundred_nanosecond_ticks) {
    const char* name = "ruvo_stamp_test.txt";
    std::ofstream(name) << "x";
    HANDLE file = CreateFileA(name, FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 2023-11-14 22:13:20.9876543 UTC.
    const ULONGLONG ticks = 116444736000000000ULL + 17000000009876543ULL;
    FILETIME when;
    when.dwLowDateTime = static_cast<DWORD>(ticks);
    when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &when));
    CloseHandle(file);
    file_status st;
    ASSERT_EQ(stat_file(name, st), 0);
    EXPECT_EQ(st.mtime, 1700000000LL * 1000000000 + 987654300);
    std::remove(name);
}

// A file of a program's name that is no program: every start fails with errno set, so the
// start is tried again and the answer is still "cannot be started", not a hang or a code.
TEST(spawn_wait, a_program_file_that_cannot_start_gives_minus_one) {
    const char* name = "ruvo_not_a_program.exe";
    std::ofstream(name) << "not a program";
    EXPECT_EQ(spawn_wait({std::string(".\\") + name, "x"}), -1);
    std::remove(name);
}

}  // namespace
}  // namespace ruvo
