/*
 * Fills a string_pool and walks it back with strlen, as follow_list does with the pairs of a list.
 */
#include "ruvo/preprocess/list_file.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ruvo {
namespace {

TEST(string_pool, holds_strings_one_after_another) {
    string_pool pool;
    EXPECT_EQ(pool.used(), 0u);
    append_string(pool, "chap1.tex");
    append_string(pool, "ruvotemp_chap1.tex");
    append_string(pool, "");
    // Each string counts its NUL: 9 + 1, 18 + 1, and 1 for the end mark.
    ASSERT_EQ(pool.used(), 10u + 19u + 1u);
    const char* p = pool.bytes.data();
    EXPECT_STREQ(p, "chap1.tex");
    p += std::strlen(p) + 1;
    EXPECT_STREQ(p, "ruvotemp_chap1.tex");
    p += std::strlen(p) + 1;
    EXPECT_STREQ(p, "");
}

}  // namespace
}  // namespace ruvo
