/*
 * Writes small files, runs comp_md5 on them and checks the answer, changed or unchanged. The
 * digest table is a member of the fixture, which googletest builds anew for each test, so digests
 * carry over between the calls of one test but not into the next. hex_digest_of_file goes round
 * the table and checks the digest itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ruvo/machinery/file_names.h"
#include "ruvo/machinery/md5_change.h"
#include "ruvo/machinery/test_support.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

class comp_md5_test : public testing_support::scratch_folder_test {
  protected:
    // The ruvo:: is required: this member hides the free function of the same name.
    int comp_md5(const char* ext) { return ruvo::comp_md5(system_world(), digests, base, ext); }
    const std::string base = "ruvotemp_job";
    md5_table digests;
};

std::string hex_digest_of_file(const char* path) {
    unsigned char digest[md5_digest_size];
    digest_file(system_world(), path, digest);
    std::string hex;
    // Two hex digits and the NUL.
    char two[3];
    for (unsigned char b : digest) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

TEST_F(comp_md5_test, digests_are_md5) {
    struct {
        std::string content;
        const char* hex;
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Many 4096-byte blocks and a short last one.
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
        // An empty file has the zero digest, not the digest of empty input.
        {"", "00000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        write_file("f.bin", c.content);
        EXPECT_EQ(hex_digest_of_file("f.bin"), c.hex) << c.content.size();
    }
    EXPECT_EQ(hex_digest_of_file("missing.bin"), "00000000000000000000000000000000");
}

TEST_F(comp_md5_test, first_call_and_repeated_calls) {
    EXPECT_EQ(comp_md5("aux"), 0);  // missing: the zero digest of a new record
    write_file("ruvotemp_job.aux", "\\relax\n");
    EXPECT_NE(comp_md5("aux"), 0);
    EXPECT_EQ(comp_md5("aux"), 0);
    write_file("ruvotemp_job.aux", "\\relax\n\\newlabel{a}{1}\n");
    EXPECT_NE(comp_md5("aux"), 0);
    std::remove("ruvotemp_job.aux");
    EXPECT_NE(comp_md5("aux"), 0);  // non-empty, then gone
}

// A new record starts from the zero digest, so any real content differs from it at once.
TEST_F(comp_md5_test, first_call_on_a_non_empty_file_is_a_change) {
    write_file("ruvotemp_job.idx", "\\indexentry{a}{1}\n");
    EXPECT_NE(comp_md5("idx"), 0);
}

// Both states give the zero digest, so a file that appears without content does not count as a
// change.
TEST_F(comp_md5_test, missing_then_empty_is_unchanged) {
    EXPECT_EQ(comp_md5("out"), 0);
    write_file("ruvotemp_job.out", "");
    EXPECT_EQ(comp_md5("out"), 0);
}

TEST_F(comp_md5_test, same_bytes_rewritten_later_are_unchanged) {
    write_file("ruvotemp_job.bbl", "\\begin{thebibliography}{1}\n");
    EXPECT_NE(comp_md5("bbl"), 0);
    // Only the content enters the digest; moving the file's time and writing the same bytes again
    // must both go unnoticed.
    std::filesystem::last_write_time(
        "ruvotemp_job.bbl",
        std::filesystem::file_time_type::clock::now() + std::chrono::seconds(30));
    write_file("ruvotemp_job.bbl", "\\begin{thebibliography}{1}\n");
    EXPECT_EQ(comp_md5("bbl"), 0);
}

TEST_F(comp_md5_test, extensions_differing_in_case_share_a_record) {
    write_file("ruvotemp_job.aux", "a");
    // Where file names are case-sensitive this is a second file, so it gets the same content; the
    // second call then finds an equal digest on either kind of file system.
    write_file("ruvotemp_job.AUX", "a");
    EXPECT_NE(comp_md5("aux"), 0);
    EXPECT_EQ(comp_md5("AUX"), 0);
    EXPECT_EQ(digests.in_use, 1u);
    // The record keeps the spelling seen first. Three letters leave a NUL in the four-byte field,
    // which the string comparison relies on.
    EXPECT_STREQ(digests.records[0].ext, "aux");
}

TEST_F(comp_md5_test, records_are_kept_apart) {
    write_file("ruvotemp_job.aux", "a");
    write_file("ruvotemp_job.glo", "a");
    EXPECT_NE(comp_md5("aux"), 0);
    EXPECT_NE(comp_md5("glo"), 0);  // same content, but its own record
    EXPECT_EQ(comp_md5("aux"), 0);
}

TEST_F(comp_md5_test, seventeenth_extension_ends_the_run) {
    const char* exts[] = {"a01", "a02", "a03", "a04", "a05", "a06", "a07", "a08",
                          "a09", "a10", "a11", "a12", "a13", "a14", "a15", "a16"};
    // None of these files exists, so each call compares zero with zero and returns 0, yet each
    // still takes up a record.
    for (const char* e : exts) EXPECT_EQ(comp_md5(e), 0);
    EXPECT_EQ(digests.in_use, 16u);
    // The search comes before the check for a full table, so a known extension works with all 16
    // records taken.
    EXPECT_EQ(comp_md5("A16"), 0);  // a known one is still found
    // The exit happens in a child process, whose status and stderr text are matched here.
    EXPECT_EXIT(comp_md5("a17"), ::testing::ExitedWithCode(1),
                "^comp_md5: too many file extensions \\(increase md5sums\\[\\]\\)\\.\n$");
}

}  // namespace
}  // namespace ruvo
