/*
 * Runs restore_aux_outputs on SyncTeX and recorder files written into a scratch folder and checks
 * what then stands under the user's name, what is left of the temporary files and what is printed.
 * The cases cover converted, unchanged, absent, damaged and very large files, and targets that are
 * directories or links. They all go through run(), with lookup() giving the user's paths.
 */
#include "ruvo/restore/aux_outputs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ruvo/machinery/test_support.h"
#include "ruvo/machinery/world.h"
#include "ruvo/restore/gzip_test_util.h"
#include "ruvo/restore/synctex_names.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// Gets the name without the ruvotemp_ prefix. The second entry leads into a folder, so a result
// made by just cutting off the prefix would be wrong. On false, path is left alone.
bool lookup(std::string_view key, std::string& path) {
    if (key == "thesis.tex")
        path = "thesis.tex";
    else if (key == "intro.tex")
        path = "chapters/intro.tex";
    else
        return false;
    return true;
}

class aux_outputs_test : public testing_support::scratch_folder_test {
  protected:
    // Returns the warnings, the only sign of failure here, since restore_aux_outputs drops the
    // results for the single files.
    static std::string run(const std::string& temp_base = "ruvotemp_thesis") {
        testing::internal::CaptureStderr();
        restore_aux_outputs(system_world(), temp_base, "thesis", lookup, false);
        return testing::internal::GetCapturedStderr();
    }
    static std::string gunzipped(const std::string& name) {
        std::string content;
        // EXPECT, because googletest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(gzip_test::gunzip(read(name), content)) << name;
        return content;
    }
};

const char synctex_text[] =
    "SyncTeX Version:1\nInput:1:/d/./ruvotemp_thesis.tex\nContent:\n"
    "Input:2:/d/./ruvotemp_intro.tex\n!120\n";
// Only the file names differ. The folder before them and the !120 line stay, although the text
// gets shorter or longer.
const char synctex_user[] =
    "SyncTeX Version:1\nInput:1:/d/./thesis.tex\nContent:\n"
    "Input:2:/d/./chapters/intro.tex\n!120\n";

TEST_F(aux_outputs_test, each_file_takes_the_users_name_with_the_users_files) {
    write("ruvotemp_thesis.synctex.gz", gzip_test::gzip(synctex_text, 6));
    write("ruvotemp_thesis.synctex", synctex_text);
    write("ruvotemp_thesis.fls", "PWD /d\nINPUT ruvotemp_thesis.tex\nINPUT ./ruvotemp_intro.tex\n");
    write("thesis.synctex.gz", "an older one");
    fs::permissions("ruvotemp_thesis.fls", fs::perms::owner_read | fs::perms::owner_write |
                                               fs::perms::group_read | fs::perms::others_read);
    // Read back instead of assumed, as a file system may not keep each bit that was asked for.
    fs::perms tex_made = fs::status("ruvotemp_thesis.fls").permissions();
    EXPECT_EQ(run(), "");
    EXPECT_EQ(fs::status("thesis.fls").permissions(), tex_made);
    EXPECT_EQ(gunzipped("thesis.synctex.gz"), synctex_user);
    EXPECT_EQ(read("thesis.synctex"), synctex_user);
    EXPECT_EQ(read("thesis.fls"), "PWD /d\nINPUT thesis.tex\nINPUT ./chapters/intro.tex\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
    // Directory order is unspecified, hence the sorting. The exact list also shows that no
    // temporary or scratch file remains.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"thesis.fls", "thesis.synctex", "thesis.synctex.gz"}));
}

TEST_F(aux_outputs_test, a_file_without_copies_is_only_renamed) {
    std::string gz = gzip_test::gzip("SyncTeX Version:1\nInput:1:/d/report.cls\n", 9);
    write("ruvotemp_thesis.synctex.gz", gz);
    EXPECT_EQ(run(), "");
    // No line changes, so the file is moved, not packed again, and must be the same to the byte.
    EXPECT_EQ(read("thesis.synctex.gz"), gz);
    EXPECT_FALSE(exists("ruvotemp_thesis.synctex.gz"));
}

TEST_F(aux_outputs_test, nothing_written_changes_nothing) {
    write("thesis.synctex.gz", "the user's");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(read("thesis.synctex.gz"), "the user's");
    EXPECT_FALSE(exists("thesis.fls"));
}

// A compressed file larger than what is edited whole streams through: the same content as
// the conversion in memory, and a damaged one is refused all the same.
TEST_F(aux_outputs_test, a_large_compressed_file_streams_through) {
    std::string text = gzip_test::synctex_like(300000, 5000, "/d/./");
    std::string gz = gzip_test::gzip(text, 0);  // stored blocks: more than 4 MiB
    ASSERT_GT(gz.size(), std::size_t{4} << 20);
    std::string want, error;
    ASSERT_GT(restore_synctex_names(text, false, lookup, want, error), 0);
    write("ruvotemp_thesis.synctex.gz", gz);
    EXPECT_EQ(run(), "");
    std::string content;
    ASSERT_TRUE(gzip_test::gunzip(read("thesis.synctex.gz"), content));
    // Not EXPECT_EQ, which would print megabytes on a failure.
    EXPECT_TRUE(content == want);
    write("ruvotemp_thesis.synctex.gz", gz.substr(0, gz.size() - 5));
    EXPECT_EQ(run(),
              "Warning: cannot read ruvotemp_thesis.synctex.gz completely (incomplete gzip "
              "file), it keeps its name.\n");
}

TEST_F(aux_outputs_test, a_damaged_file_keeps_its_name_and_the_users_file_stays) {
    std::string gz = gzip_test::gzip(synctex_text, 6);
    // A gzip trailer has 8 bytes, so 3 are left: the compressed data is complete, but its check
    // values are not.
    gz.resize(gz.size() - 5);
    write("ruvotemp_thesis.synctex.gz", gz);
    write("thesis.synctex.gz", "the user's");
    // The wording differs from the streamed case above ("trailer", not "file"), which shows that
    // this small file was converted in memory.
    EXPECT_EQ(run(),
              "Warning: cannot read ruvotemp_thesis.synctex.gz completely (incomplete gzip "
              "trailer), it keeps its name.\n");
    EXPECT_EQ(read("ruvotemp_thesis.synctex.gz"), gz);
    EXPECT_EQ(read("thesis.synctex.gz"), "the user's");
}

TEST_F(aux_outputs_test, a_target_that_cannot_be_replaced_keeps_the_temporary_file) {
    write("ruvotemp_thesis.fls", "INPUT ruvotemp_thesis.tex\n");
    write("ruvotemp_thesis.synctex", "SyncTeX Version:1\n");  // unchanged: only a rename
    fs::create_directory("thesis.fls");
    fs::create_directory("thesis.synctex");
    fs::create_directory("thesis.synctex/inside");
    // The order is that of the extensions in restore_aux_outputs: .synctex before .fls.
    EXPECT_EQ(run(),
              "Warning: cannot write thesis.synctex completely, the data is kept in "
              "ruvotemp_thesis.synctex.\n"
              "Warning: cannot write thesis.fls completely, the data is kept in "
              "ruvotemp_thesis.fls.\n");
    EXPECT_EQ(read("ruvotemp_thesis.fls"), "INPUT ruvotemp_thesis.tex\n");
    EXPECT_EQ(read("ruvotemp_thesis.synctex"), "SyncTeX Version:1\n");
    // Counts regular files only, as the two directories made above are entries too.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(".")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 2u);  // no scratch file left behind
}

TEST_F(aux_outputs_test, a_link_in_the_users_place_is_replaced_not_followed) {
    write("target", "elsewhere");
    std::error_code ec;
    fs::create_symlink("target", "thesis.fls", ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";
    write("ruvotemp_thesis.fls", "INPUT ruvotemp_thesis.tex\n");
    EXPECT_EQ(run(), "");
    // The new file takes the link's place by a rename. Writing through the link would have changed
    // "target".
    EXPECT_FALSE(fs::is_symlink("thesis.fls"));
    EXPECT_EQ(read("thesis.fls"), "INPUT thesis.tex\n");
    EXPECT_EQ(read("target"), "elsewhere");
}

}  // namespace
}  // namespace ruvo
