/*
 * Checks that a replaced file shows either its old or its new content and that no temporary file
 * stays behind. The tests run inside a scratch folder made the current one, so plain relative
 * names serve as targets. Those that need only real file behaviour use the system world; those
 * that need a failure or the order of steps use a scripted world, which passes file calls on to
 * the real one and records them. The exit record is shared by the whole process, so the fixture
 * resets it after each test.
 */
#include "ruvo/machinery/replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ruvo/machinery/exit_cleanup.h"
#include "ruvo/machinery/scripted_world.h"

namespace ruvo {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A marker instead of an empty string, so that a missing file and an empty one compare
    // differently.
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The folder "outside" stands for a place that must not be touched: tests plant links to its
// canary and then check that the text is unchanged.
class replacement_test : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("ruvo_replacement_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(dir_ / "sub");
        fs::create_directories(dir_ / "outside");
        fs::current_path(dir_);
        write("outside/canary", "canary\n");
    }
    void TearDown() override {
        // The old folder becomes current again before the scratch one is removed, since some
        // systems refuse to delete the current folder.
        fs::current_path(old_);
        fs::remove_all(dir_);
        exit_record() = exit_cleanup{};
    }
    // A link at name to outside/canary; false where no link can be made.
    bool link_to_canary(const std::string& name) {
        std::error_code ec;
        // The path is made absolute because a relative link target is resolved from the link's own
        // folder, not from the current one.
        fs::create_symlink(fs::absolute("outside/canary"), name, ec);
        return !ec;
    }
    bool canary_intact() { return read("outside/canary") == "canary\n"; }
    fs::path old_, dir_;
};

// The two targets cover a bare name, whose folder part is empty, and a name in a subfolder, where
// the temporary file must land in "sub/" too.
TEST_F(replacement_test, new_content_takes_the_name_when_complete) {
    for (std::string target : {"out.txt", "sub/out.txt"}) {
        write(target, "old\n");
        file_replacement r(system_world(), target);
        std::FILE* f = r.open("wb");
        ASSERT_NE(f, nullptr) << target;
        // Beside its target, under a name of ours, and cleaned up should the process end.
        EXPECT_EQ(fs::path(r.temp_name()).parent_path(), fs::path(target).parent_path());
        EXPECT_EQ(fs::path(r.temp_name()).filename().string().rfind("ruvotemp_.", 0), 0u);
        EXPECT_EQ(exit_record().unfinished_replacements, std::vector<std::string>{r.temp_name()});
        std::fputs("new\n", f);
        EXPECT_EQ(read(target), "old\n");  // a reader sees the old file until the rename
        EXPECT_EQ(r.commit(), 0);
        EXPECT_EQ(read(target), "new\n");
        EXPECT_TRUE(exit_record().unfinished_replacements.empty());
    }
    // Full listings, so that a leftover temporary file of whatever name would fail the test.
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"out.txt", "outside", "sub"}));
    EXPECT_EQ(names_in("sub"), std::vector<std::string>{"out.txt"});
}

TEST_F(replacement_test, gets_the_permissions_of_a_new_file) {
    // A file made by plain fopen gives the expected rights, so the test holds under whatever umask
    // it runs.
    std::fclose(std::fopen("plain.txt", "wb"));
    file_replacement r(system_world(), "replaced.txt");
    ASSERT_NE(r.open("wb"), nullptr);
    ASSERT_EQ(r.commit(), 0);
    EXPECT_EQ(fs::status("replaced.txt").permissions(), fs::status("plain.txt").permissions());
}

// Opening the target for writing would follow the link and overwrite the canary. The rename puts a
// regular file in place of the link instead.
TEST_F(replacement_test, link_at_the_target_is_replaced_not_followed) {
    if (!link_to_canary("out.txt")) GTEST_SKIP() << "no symbolic links here";
    file_replacement r(system_world(), "out.txt");
    ASSERT_NE(r.open("w+b"), nullptr);
    std::fputs("new\n", r.stream());
    EXPECT_EQ(r.commit(), 0);
    EXPECT_TRUE(canary_intact());
    EXPECT_FALSE(fs::is_symlink("out.txt"));
    EXPECT_EQ(read("out.txt"), "new\n");
}

TEST_F(replacement_test, failed_write_leaves_the_old_file) {
    write("out.txt", "old\n");
    testing_support::scripted_world full;
    // The world creates the file but hands back a stream opened for reading, so fputs sets the
    // error flag. commit sees it through ferror and discards before any sync or rename.
    full.full_disk = true;
    file_replacement r(full, "out.txt");
    ASSERT_NE(r.open("wb"), nullptr);
    std::fputs("new\n", r.stream());
    EXPECT_NE(r.commit(), 0);
    EXPECT_EQ(read("out.txt"), "old\n");
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"out.txt", "outside", "sub"}));
    EXPECT_TRUE(exit_record().unfinished_replacements.empty());
}

TEST_F(replacement_test, uncommitted_replacement_leaves_nothing) {
    write("out.txt", "old\n");
    {
        // The inner block ends without a commit, so the destructor has to close and delete the
        // half-written file.
        file_replacement r(system_world(), "out.txt");
        ASSERT_NE(r.open("wb"), nullptr);
        std::fputs("half of it", r.stream());
    }
    file_replacement discarded(system_world(), "out.txt");
    ASSERT_NE(discarded.open("wb"), nullptr);
    discarded.discard();
    // After discard the temporary name is empty, which commit reports as a failure without
    // touching the target.
    EXPECT_NE(discarded.commit(), 0);
    EXPECT_EQ(read("out.txt"), "old\n");
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"out.txt", "outside", "sub"}));
}

// reserve(): a writer that opens the file by its name (patch_dvi_file) writes the new one.
TEST_F(replacement_test, reserved_name_for_a_writer_of_its_own) {
    write("out.dvi", "old\n");
    file_replacement r(system_world(), "out.dvi");
    ASSERT_EQ(r.reserve(), 0);
    EXPECT_EQ(r.stream(), nullptr);
    // An empty string, not "<missing>": the file exists already, so its name is taken before the
    // writer comes.
    EXPECT_EQ(read(r.temp_name()), "");
    std::FILE* f = std::fopen(r.temp_name().c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fputs("new\n", f);
    std::fclose(f);
    // There is no stream to flush or close here, so commit goes straight to the sync and the
    // rename.
    EXPECT_EQ(r.commit(), 0);
    EXPECT_EQ(read("out.dvi"), "new\n");
}

// Whether written through the stream or by a writer of its own, the new file is on the disk
// before it takes the target's name.
TEST_F(replacement_test, new_file_is_synced_before_its_rename) {
    for (bool by_name : {false, true}) {
        // A fresh world for each round starts the count of made names again, so both rounds see
        // "#1".
        testing_support::scripted_world world;
        file_replacement r(world, "out.dvi");
        if (by_name) {
            ASSERT_EQ(r.reserve(), 0);
            write(r.temp_name(), "new\n");
        } else {
            ASSERT_NE(r.open("wb"), nullptr);
            std::fputs("new\n", r.stream());
        }
        EXPECT_EQ(r.commit(), 0);
        // The trace holds just the build's own steps. The test's writes bypass the world, so both
        // ways must give the same three entries.
        EXPECT_EQ(world.file_trace("ruvotemp_.#1"),
                  "create ruvotemp_.#1; sync ruvotemp_.#1; replace ruvotemp_.#1 -> out.dvi")
            << by_name;
        EXPECT_EQ(read("out.dvi"), "new\n");
    }
}

TEST_F(replacement_test, failed_sync_leaves_the_old_file) {
    write("out.txt", "old\n");
    testing_support::scripted_world world;
    // Writing and closing succeed here and the sync alone fails, so the trace must show a delete
    // where the replace would stand.
    world.failing_sync = true;
    file_replacement r(world, "out.txt");
    ASSERT_NE(r.open("wb"), nullptr);
    std::fputs("new\n", r.stream());
    EXPECT_NE(r.commit(), 0);
    EXPECT_EQ(world.file_trace("ruvotemp_.#1"),
              "create ruvotemp_.#1; sync ruvotemp_.#1; delete ruvotemp_.#1");
    EXPECT_EQ(read("out.txt"), "old\n");
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"out.txt", "outside", "sub"}));
    EXPECT_TRUE(exit_record().unfinished_replacements.empty());
}

// open fails because the temporary file belongs in the target's folder, which does not exist.
// reserve passes that failure on, and commit finds no name to work with.
TEST_F(replacement_test, missing_folder_gives_no_stream) {
    file_replacement r(system_world(), "missing/out.txt");
    EXPECT_EQ(r.open("wb"), nullptr);
    EXPECT_NE(r.reserve(), 0);
    EXPECT_NE(r.commit(), 0);
    EXPECT_TRUE(exit_record().unfinished_replacements.empty());
}

// Four names tell the cases apart: a regular file that matches the pattern, a link that matches, a
// link that does not, and a matching link to nothing. Two of them are to go.
TEST_F(replacement_test, remove_links_takes_only_links) {
    write("ruvotemp_real.tex", "mine\n");
    if (!link_to_canary("ruvotemp_doc.aux") || !link_to_canary("other.log"))
        GTEST_SKIP() << "no symbolic links here";
    // A check that followed the link would find no file and miss it.
    fs::create_symlink("nowhere", "ruvotemp_doc.log");  // a link to nothing is one too
    EXPECT_EQ(remove_links(system_world(), "ruvotemp_*.*"), 2);
    EXPECT_EQ(names_in("."),
              (std::vector<std::string>{"other.log", "outside", "ruvotemp_real.tex", "sub"}));
    EXPECT_TRUE(canary_intact());
    EXPECT_EQ(read("ruvotemp_real.tex"), "mine\n");
}

// The separator is kept as written, backslash or colon included, so that folder and file name can
// be joined by plain concatenation. For "C:doc.xref" this matters: "C:" and "C:/" are different
// folders on Windows.
TEST(folder_of, keeps_the_separator) {
    EXPECT_EQ(folder_of("doc.xref"), "");
    EXPECT_EQ(folder_of("sub/doc.xref"), "sub/");
    EXPECT_EQ(folder_of("a\\b\\doc.xref"), "a\\b\\");
    EXPECT_EQ(folder_of("C:doc.xref"), "C:");
}

}  // namespace
}  // namespace ruvo
