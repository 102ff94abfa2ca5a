/*
 * Covers the in-memory conversion of SyncTeX text, plain and gzip-compressed, with one fixed
 * lookup. The plain tests compare exact output and counts; the compressed test then takes the
 * plain conversion as its reference.
 */
#include "ruvo/restore/synctex_names.h"

#include <gtest/gtest.h>

#include "ruvo/restore/gzip_test_util.h"

namespace ruvo {
namespace {

// No .aux name is known, so the record of ruvotemp_thesis.aux must stay although it has the
// prefix.
bool lookup(std::string_view key, std::string& path) {
    if (key == "thesis.tex")
        path = "thesis.tex";
    else if (key == "intro.tex")
        path = "chapters/intro.tex";
    else if (key == "my notes.tex")
        path = "chapters/my notes.tex";
    else
        return false;
    return true;
}

TEST(synctex_names, input_lines_of_copies_name_the_users_files) {
    std::string in =
        "SyncTeX Version:1\n"
        "Input:1:/home/u/doc/./ruvotemp_thesis.tex\n"
        "Input:2:/usr/share/texlive/report.cls\n"
        "Input:3:/home/u/doc/./ruvotemp_thesis.aux\n"
        "Content:\n"
        "(1,12:4063232,9043968:22609920,943899,264291\n"
        "xInput:4:./ruvotemp_intro.tex\n"
        "Input:5:./ruvotemp_intro.tex\r\n"
        "Input:6:/home/u/doc/./ruvotemp_my notes.tex\n"
        "Input:7:ruvotemp_intro.tex";
    std::string out, error;
    // Tags 1, 5, 6 and 7 change: a full path, a CRLF line, a name with a blank and a last line
    // without a newline. "xInput:4:" stays because the record word is not at the start of its
    // line.
    EXPECT_EQ(restore_synctex_names(in, false, lookup, out, error), 4);
    EXPECT_EQ(out,
              "SyncTeX Version:1\n"
              "Input:1:/home/u/doc/./thesis.tex\n"
              "Input:2:/usr/share/texlive/report.cls\n"
              "Input:3:/home/u/doc/./ruvotemp_thesis.aux\n"
              "Content:\n"
              "(1,12:4063232,9043968:22609920,943899,264291\n"
              "xInput:4:./ruvotemp_intro.tex\n"
              "Input:5:./chapters/intro.tex\r\n"
              "Input:6:/home/u/doc/./chapters/my notes.tex\n"
              "Input:7:chapters/intro.tex");
}

TEST(synctex_names, lines_without_a_tag_or_a_copy_stay) {
    // The first row has no colon after a tag, the second an empty path, and "ruvotemp_.tex" leaves
    // the key ".tex", which the lookup does not know.
    for (const char* in : {"Input:ruvotemp_intro.tex\n", "Input:1:\n", "Input:", "",
                           "Input:1:./ruvotemp_.tex\n", "Output:ruvotemp_thesis.tex\n"}) {
        std::string out, error;
        EXPECT_EQ(restore_synctex_names(in, false, lookup, out, error), 0) << in;
        // With no edits the output must still be filled with the input, not left empty.
        EXPECT_EQ(out, in);
    }
}

TEST(synctex_names, compressed_file_is_converted_through_gzip) {
    std::string content = gzip_test::synctex_like(20000, 4000, "/home/u/doc/./");
    std::string out, error, back;
    EXPECT_EQ(restore_synctex_names(gzip_test::gzip(content, 6), true, lookup, out, error), 4);
    ASSERT_TRUE(gzip_test::gunzip(out, back));
    // The unpacked result is compared with the plain conversion of the same content, so the test
    // does not depend on the exact compressed bytes.
    std::string plain;
    restore_synctex_names(content, false, lookup, plain, error);
    EXPECT_EQ(back, plain);
    // Equality alone would also hold if both conversions changed nothing; this shows that a name
    // was really restored.
    EXPECT_NE(back.find("Input:1:/home/u/doc/./thesis.tex\n"), std::string::npos);
    EXPECT_EQ(restore_synctex_names("not gzip", true, lookup, out, error), -1);
}

}  // namespace
}  // namespace ruvo
