/*
 * Checks the log conversion from the inside out: single pieces through convert, whole streams
 * through run_stream, and files on disk through convert_log_file. The maps are built afresh and
 * sorted by key before use, since the lookup relies on that order. The file tests write a
 * temporary log and often an older user log, run the conversion, then compare both files byte for
 * byte and remove what is left. Warnings are part of the expected result, so stderr is captured
 * around the calls that may print one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ruvo/dvi/dvi_test_util.h"
#include "ruvo/machinery/file_names.h"
#include "ruvo/machinery/scripted_world.h"
#include "ruvo/machinery/world.h"
#include "ruvo/restore/convert_log.h"

namespace ruvo {
namespace {

// An entry is the user's path, then the key that follows the prefix in the log. Only chap1.tex has
// a path that differs from its key, so it shows that the path is what gets written.
std::vector<fnmap_entry> log_map() {
    std::vector<fnmap_entry> m = {
        {"thesis.tex", "thesis.tex"},
        {"chapters/chap1.tex", "chap1.tex"},
        {"a.tex", "a.tex"},
        {"b.tex", "b.tex"},
    };
    sort_fnmap(m);
    return m;
}

// Takes the line by value because convert_log_line edits in place, so callers can still compare
// with their input. A std::string argument also carries NUL bytes through.
std::string convert(std::string line, const std::vector<fnmap_entry>& map = log_map()) {
    convert_log_line(line, map.data(), map.size());
    return line;
}

// The members are C strings, so a line with a NUL inside cannot be a row here and has a test of
// its own.
struct log_case {
    const char* in;
    const char* out;
};

class log_line_table : public testing::TestWithParam<log_case> {};

TEST_P(log_line_table, restores_names) {
    EXPECT_EQ(convert(GetParam().in), GetParam().out) << GetParam().in;
}

// A leading "./" or ".\" goes away with the prefix only when both characters stand there. In
// "/ruvotemp_a.tex" the prefix is at index 1, so the check for two characters before it fails and
// the slash stays. In a row with an unknown name the search resumes at the end of that name, which
// is why the inner prefix of "ruvotemp_ruvotemp_a.tex" is never tried.
const log_case log_cases[] = {
    {"(./ruvotemp_thesis.tex\n", "(thesis.tex\n"},
    {"(./ruvotemp_chap1.tex) [1]\n", "(chapters/chap1.tex) [1]\n"},
    {"(.\\ruvotemp_chap1.tex)", "(chapters/chap1.tex)"},
    {"./ruvotemp_a.tex at the start", "a.tex at the start"},
    {".\\ruvotemp_a.tex", "a.tex"},
    {"/ruvotemp_a.tex", "/a.tex"},         // one character before: stays
    {"x/ruvotemp_a.tex", "x/a.tex"},       // two, but not a path marker
    {"xruvotemp_a.tex", "xa.tex"},         // in the middle of a word
    {"RUVOTEMP_a.tex", "RUVOTEMP_a.tex"},  // the prefix is found exactly
    {"ruvotemp_A.TEX", "a.tex"},           // the name without regard to case
    {"ruvotemp_a.tex\tnext", "a.tex\tnext"},
    {"ruvotemp_a.tex\r\n", "a.tex\r\n"},
    {"ruvotemp_a.texx", "ruvotemp_a.texx"},  // another name
    {"see ruvotemp_", "see ruvotemp_"},      // an empty name
    {"ruvotemp_thesis.aux", "ruvotemp_thesis.aux"},
    {"ruvotemp_ruvotemp_a.tex", "ruvotemp_ruvotemp_a.tex"},  // scanning goes on after the name
    {"(./ruvotemp_chap1.tex (./ruvotemp_a.tex) (./ruvotemp_thesis.aux) ruvotemp_b.tex]",
     "(chapters/chap1.tex (a.tex) (./ruvotemp_thesis.aux) b.tex]"},
    {"", ""},
    // Each of the delimiters "()'\"$[]{};]" ends a name; another punctuation mark does not.
    {"ruvotemp_a.tex(1", "a.tex(1"},
    {"ruvotemp_a.tex)", "a.tex)"},
    {"`ruvotemp_a.tex'", "`a.tex'"},
    {"\"ruvotemp_a.tex\"", "\"a.tex\""},
    {"ruvotemp_a.tex$", "a.tex$"},
    {"ruvotemp_a.tex[2]", "a.tex[2]"},
    {"[ruvotemp_a.tex]", "[a.tex]"},
    {"ruvotemp_a.tex{", "a.tex{"},
    {"{ruvotemp_a.tex}", "{a.tex}"},
    {"ruvotemp_a.tex;ruvotemp_b.tex", "a.tex;b.tex"},
    {"ruvotemp_a.tex,", "ruvotemp_a.tex,"},
};

INSTANTIATE_TEST_SUITE_P(convert_log, log_line_table, testing::ValuesIn(log_cases));

// Names with blanks, names of files in folders, and names followed by ":" as in
// -file-line-error messages.
TEST(convert_log, names_with_blanks_folders_and_line_numbers) {
    // "my.tex" and "my thesis.tex" both begin with "my", and the blank would end a name if the map
    // were not consulted first. The two chapter.tex files differ only by the suffix in their keys.
    std::vector<fnmap_entry> map = {
        {"my thesis.tex", "my thesis.tex"},
        {"my.tex", "my.tex"},
        {"./Main Chapters/Chapter 1.tex", "Chapter 1-28e3ae4c.tex"},
        {"Chapter1/chapter.tex", "chapter-8a2d0b5e.tex"},
        {"Chapter2/chapter.tex", "chapter-9c1f3a7d.tex"},
        {"Chapter1.tex", "Chapter1.tex"},
    };
    sort_fnmap(map);
    // In "ruvotemp_my thesis.texx ruvotemp_my.tex" the key "my thesis.tex" fits but an "x"
    // follows, so it is refused. The search then resumes at the blank after "my" and still
    // restores the second name.
    const log_case cases[] = {
        {"(./ruvotemp_my thesis.tex\n", "(my thesis.tex\n"},
        {"**\"ruvotemp_my thesis.tex\"\n", "**\"my thesis.tex\"\n"},
        {"(./ruvotemp_my.tex) (./ruvotemp_my thesis.tex)", "(my.tex) (my thesis.tex)"},
        {"ruvotemp_my thesis.texx ruvotemp_my.tex", "ruvotemp_my thesis.texx my.tex"},
        {"ruvotemp_my the", "ruvotemp_my the"},
        {"(./ruvotemp_Chapter 1-28e3ae4c.tex [1])", "(./Main Chapters/Chapter 1.tex [1])"},
        {"(./ruvotemp_chapter-8a2d0b5e.tex) (./ruvotemp_chapter-9c1f3a7d.tex)",
         "(Chapter1/chapter.tex) (Chapter2/chapter.tex)"},
        {"./ruvotemp_Chapter1.tex:13: Undefined control sequence.",
         "Chapter1.tex:13: Undefined control sequence."},
        {"./ruvotemp_my thesis.tex:2: Missing $ inserted.", "my thesis.tex:2: Missing $ inserted."},
        {"ruvotemp_chapter-8a2d0b5e.tex:7:", "Chapter1/chapter.tex:7:"},
    };
    for (const log_case& c : cases) EXPECT_EQ(convert(c.in, map), c.out) << c.in;
}

TEST(convert_log, every_delimiter_ends_a_name) {
    // The list is spelled out here instead of using log_delimiters, so dropping a character from
    // that constant makes this test fail. The "x" after the delimiter rules out that the end of
    // the line ended the name.
    for (const char* d = "()'\"$[]{};]"; *d; ++d) {
        std::string tail = std::string(1, *d) + "x";
        EXPECT_EQ(convert("ruvotemp_a.tex" + tail), "a.tex" + tail) << *d;
    }
}

TEST(convert_log, nul_in_a_line_ends_a_name_and_is_kept) {
    // The length must be given, or the string would stop at the NUL: 14 + 1 + 14 = 29 characters,
    // and 5 + 1 + 5 = 11 after the conversion.
    std::string line("ruvotemp_a.tex\0ruvotemp_b.tex", 29);
    EXPECT_EQ(convert(line), std::string("a.tex\0b.tex", 11));
}

TEST(convert_log, empty_map_changes_nothing) {
    EXPECT_EQ(convert("(./ruvotemp_a.tex)", {}), "(./ruvotemp_a.tex)");
}

TEST(convert_log, replacement_that_overfills_the_piece_is_left_out) {
    // ruvotemp_chap1.tex (18) becomes chapters/chap1.tex (18): same length, always fits.
    std::string same(16383 - 18, 'x');
    // The piece is exactly 16383 characters long. A path no longer than the part it replaces skips
    // the limit check altogether.
    EXPECT_EQ(convert(same + "ruvotemp_chap1.tex"), same + "chapters/chap1.tex");

    // ruvotemp_a.tex (14) becomes 23 characters: 9 more.
    std::vector<fnmap_entry> longer = {{"a234567890123456789.tex", "a.tex"}};
    std::string fits(16383 - 23, 'x');
    // 16360 + 14 characters become 16360 + 23 = 16383, which is still allowed because only a
    // longer result is refused.
    EXPECT_EQ(convert(fits + "ruvotemp_a.tex", longer), fits + longer[0].path);

    std::string over(16383 - 22, 'x');
    // Capturing starts before both conversions, so the single warning expected at the end also
    // proves that the first one printed none.
    testing::internal::CaptureStderr();
    EXPECT_EQ(convert(over + "ruvotemp_a.tex ruvotemp_b.tex", log_map()),
              over + "a.tex b.tex");  // shorter ones always fit
    std::string line = over + "ruvotemp_a.tex";
    // 16361 + 23 = 16384 is one character too many, so the name stays as it was.
    EXPECT_EQ(convert(line, longer), line);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: line too long in .log file.\n");
}

std::string run_stream(const std::string& log, const std::vector<fnmap_entry>& map) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(log.data(), 1, log.size(), in);
    // Going from writing to reading on the same stream needs a repositioning call in between; the
    // same holds for the output below.
    std::rewind(in);
    EXPECT_EQ(convert_log_stream(in, out, map.data(), map.size()), 0);
    std::rewind(out);
    std::string result;
    int c;
    while ((c = std::getc(out)) != EOF) result.push_back(static_cast<char>(c));
    std::fclose(in);
    std::fclose(out);
    return result;
}

TEST(convert_log, long_line_is_converted_in_pieces) {
    // A name inside the first piece is restored, one cut by the piece boundary is not, one
    // inside the second piece is restored again.
    std::string head = "(./ruvotemp_a.tex ";
    // The head has 18 characters, so the fill has 16360 and "ruvot" takes the last 5 places of the
    // first piece. The second piece begins with "emp_b.tex", and neither half contains the prefix.
    std::string fill(16383 - head.size() - 5, 'x');
    std::string cut = "ruvotemp_b.tex";  // its first 5 characters end the first piece
    std::string log = head + fill + cut + " ruvotemp_a.tex)\nnext ruvotemp_b.tex\nlast";
    std::string want = "(a.tex " + fill + cut + " a.tex)\nnext b.tex\nlast";
    EXPECT_EQ(run_stream(log, log_map()), want);
}

// Line ends are ordinary characters of a piece: "\r\n" and empty lines survive, and a last line
// without '\n' gets none added. An empty log yields no piece and so no output.
TEST(convert_log, lines_are_written_as_they_are_read) {
    std::string log = "no names\r\n\n\nruvotemp_a.tex";
    EXPECT_EQ(run_stream(log, log_map()), "no names\r\n\n\na.tex");
    EXPECT_EQ(run_stream("", log_map()), "");
}

std::string scratch(const std::string& name) {
    return dvi_test::temp_path(name);
}

// Binary mode keeps line ends untranslated, as the conversion itself does.
void write_text(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string read_text(const std::string& path) {
    std::string s;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A marker instead of an empty string lets the tests tell a file that is absent from one that
    // is empty.
    if (!f) return "<missing>";
    int c;
    while ((c = std::getc(f)) != EOF) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
}

TEST(convert_log, file_converted_and_temporary_log_deleted) {
    std::string temp = scratch("ruvotemp_t.log"), user = scratch("t.log");
    write_text(temp, "(./ruvotemp_thesis.tex\n");
    // Being longer than the new log, the old text would show through at the end if the file were
    // overwritten without being cut.
    write_text(user, "an older log that is much longer than the new one\n");
    auto map = log_map();
    EXPECT_EQ(convert_log_file(system_world(), temp, user, map.data(), map.size()), 0);
    EXPECT_EQ(read_text(user), "(thesis.tex\n");
    EXPECT_EQ(read_text(temp), "<missing>");
    std::remove(user.c_str());
}

TEST(convert_log, missing_temporary_log_writes_nothing) {
    std::string temp = scratch("ruvotemp_none.log"), user = scratch("none.log");
    // Leftovers of an earlier run would change the outcome, so both files are removed first.
    std::remove(temp.c_str());
    std::remove(user.c_str());
    auto map = log_map();
    EXPECT_EQ(convert_log_file(system_world(), temp, user, map.data(), map.size()), 0);
    EXPECT_EQ(read_text(user), "<missing>");
}

TEST(convert_log, user_log_that_cannot_be_created_ends_the_run) {
    // Not in the scratch folder: a death test's child may run this test again from its start
    // in a process of its own, which would leave a scratch folder behind.
    std::string base = std::string(PROJECT_BINARY_DIR) + "/convert_log_death_";
    std::string temp = base + "ruvotemp_u.log", user = base + "no-such-dir/u.log";
    // The temporary log has to exist, because without it convert_log_file returns 0 before it
    // tries to create the user's log.
    write_text(temp, "x\n");
    auto map = log_map();
    // The call ends its process through fatal, so it runs in a child and the test goes on to
    // remove the temporary log, which is still there.
    EXPECT_EXIT(convert_log_file(system_world(), temp, user, map.data(), map.size()),
                testing::ExitedWithCode(1),
                "^Cannot open or create .*no-such-dir/u\\.log, abort\\.\n$");
    std::remove(temp.c_str());
}

TEST(convert_log, full_disk_keeps_both_logs) {
    std::string temp = scratch("ruvotemp_f.log"), user = scratch("f.log");
    write_text(temp, "(./ruvotemp_thesis.tex\n");
    write_text(user, "the older log\n");
    testing_support::scripted_world full;
    full.full_disk = true;
    auto map = log_map();
    testing::internal::CaptureStderr();
    // The result is 1 whether the failure shows up while writing or only at the commit; both lead
    // to the discard and the warning.
    EXPECT_EQ(convert_log_file(full, temp, user, map.data(), map.size()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: cannot write " + user + " completely, the log is kept in " + temp + ".\n");
    EXPECT_EQ(read_text(temp), "(./ruvotemp_thesis.tex\n");
    EXPECT_EQ(read_text(user), "the older log\n");
    // Neither log was deleted by the conversion, so both are removed here.
    std::remove(temp.c_str());
    std::remove(user.c_str());
}

}  // namespace
}  // namespace ruvo
