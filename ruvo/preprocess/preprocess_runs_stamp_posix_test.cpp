// An edit within the same second as the copy, or with the very same stamp, is not lost: the
// copy is made again. Stamps are set to the nanosecond.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "ruvo/preprocess/standin_build_test.h"

namespace ruvo {
namespace {

class stamp_test : public testing_support::standin_build_test {
  protected:
    static void set_stamp(const char* name, long long seconds, long nanoseconds) {
        struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
    }
    std::string copy_after_build() {
        run_stage_one("doc.tex", "");
        return read_file("ruvotemp_doc.tex");
    }
};

TEST_F(stamp_test, edits_in_the_same_second_or_with_an_equal_stamp_are_copied) {
    write_file("doc.tex", "first\n");
    ASSERT_NE(copy_after_build().find("first"), std::string::npos);
    set_stamp("ruvotemp_doc.tex", 1700000000, 100000000);

    struct {
        const char* text;
        long source_ns;  // the source's stamp within the copy's second
        bool copied;
    } cases[] = {
        {"later in the second\n", 900000000, true},
        {"the same stamp\n", 100000000, true},
        {"older by a nanosecond\n", 99999999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string before = read_file("ruvotemp_doc.tex");
        write_file("doc.tex", c.text);
        set_stamp("doc.tex", 1700000000, c.source_ns);
        std::string after = copy_after_build();
        EXPECT_EQ(after.find(c.text) != std::string::npos, c.copied);
        if (!c.copied) {
            EXPECT_EQ(after, before);
        }
        set_stamp("ruvotemp_doc.tex", 1700000000, 100000000);
    }
}

}  // namespace
}  // namespace ruvo
