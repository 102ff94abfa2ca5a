/*
 * Checks the reading of .aux files at two levels: read_aux_text on texts in memory, and
 * read_aux_file on files written to a scratch folder. The first part is a table of texts with the
 * facts expected from each. The second builds files that name one another, in a circle and in a
 * long chain, and compares the order of the included names as well as the names themselves, so a
 * change in the order of following fails here.
 */
#include "ruvo/driver/aux_file.h"

#include <string>
#include <vector>

#include "ruvo/machinery/test_support.h"
#include "ruvo/machinery/world.h"

namespace ruvo {
namespace {

using names = std::vector<std::string>;

// Each row goes through the parser alone; an empty style means that none was named or that the
// name was refused.
TEST(read_aux_text, chapters_and_glossary_style) {
    struct {
        const char* what;
        const char* text;
        names included;
        const char* style;
        bool letter_order;
    } cases[] = {
        {"chapters in order",
         "\\relax\n\\@input{ruvotemp_ch1.aux}\n\\@input{ruvotemp_ch2.aux}\n",
         {"ruvotemp_ch1.aux", "ruvotemp_ch2.aux"},
         "",
         false},
        {"a name with blanks in quotes",
         "\\@input{\"ruvotemp_my ch\".aux}\n",
         {"ruvotemp_my ch.aux"},
         "",
         false},
        {"glossaries package",
         "\\@istfilename{ruvotemp_doc.ist}\n\\@glsorder{letter}\n",
         {},
         "ruvotemp_doc.ist",
         true},
        {"word order",
         "\\@istfilename{ruvotemp_doc.ist}\n\\@glsorder{word}\n",
         {},
         "ruvotemp_doc.ist",
         false},
        // The style reaches the sorting program as one argument.
        {"a style that would look like an option", "\\@istfilename{-o x.ist}\n", {}, "", false},
        {"a style that ends in a backslash", "\\@istfilename{x\\}\n", {}, "", false},
        {"a style with a backslash", "\\@istfilename{sub\\x.ist}\n", {}, "", false},
        {"a style outside the folder", "\\@istfilename{/etc/passwd}\n", {}, "", false},
        {"a style above the folder", "\\@istfilename{../x.ist}\n", {}, "", false},
        {"a style on a drive", "\\@istfilename{C:x.ist}\n", {}, "", false},
        {"a style from home", "\\@istfilename{~/x.ist}\n", {}, "", false},
        {"a style in a subfolder", "\\@istfilename{sub/x.ist}\n", {}, "sub/x.ist", false},
        {"a style with blanks", "\\@istfilename{\"my doc\".ist}\n", {}, "my doc.ist", false},
        {"an unclosed group", "\\@input{ruvotemp_ch1.aux\n\\@istfilename{}\n", {}, "", false},
        {"nothing", "\\relax\n", {}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each row, because read_aux_text appends to included and keeps a style that is
        // already set.
        aux_facts facts;
        read_aux_text(c.text, facts);
        EXPECT_EQ(facts.included, c.included);
        EXPECT_EQ(facts.glossary_style, c.style);
        EXPECT_EQ(facts.letter_order, c.letter_order);
    }
}

using aux_file_test = testing_support::scratch_folder_test;

// The files form circles: a names the main file, and a1 names a again. The main file's own name
// counts as seen from the start, so it is never listed.
TEST_F(aux_file_test, followed_recursively_each_once) {
    write("ruvotemp_doc.aux",
          "\\@input{ruvotemp_a.aux}\n\\@input{ruvotemp_b.aux}\n"
          "\\@istfilename{ruvotemp_doc.ist}\n");
    write("ruvotemp_a.aux", "\\@input{ruvotemp_a1.aux}\n\\@input{ruvotemp_doc.aux}\n");
    write("ruvotemp_a1.aux", "\\@input{ruvotemp_a.aux}\n");
    // ruvotemp_b.aux is missing: named, not read.
    aux_facts facts = read_aux_file(system_world(), "ruvotemp_doc.aux");
    // The order is depth first: a1 comes before b because a is followed to its end before the next
    // name of the main file is taken.
    EXPECT_EQ(facts.included, (names{"ruvotemp_a.aux", "ruvotemp_a1.aux", "ruvotemp_b.aux"}));
    EXPECT_EQ(facts.glossary_style, "ruvotemp_doc.ist");
    EXPECT_TRUE(read_aux_file(system_world(), "missing.aux").included.empty());
}

// A chain doc -> c1 -> c2 -> ...: the file at the nesting limit is read, the one it names
// is listed but not read, nothing deeper is seen.
TEST_F(aux_file_test, chain_followed_to_the_nesting_limit_and_no_deeper) {
    auto chain_name = [](int depth) { return "ruvotemp_c" + std::to_string(depth) + ".aux"; };
    // With the limit at 16, the main file is depth 0 and c16 is the last one read. Its style is
    // found in the first case; in the second the style stands in c17, which is only listed.
    struct {
        int style_at;  // the depth of the file that names a glossary style
        const char* style;
    } cases[] = {{aux_nesting_limit, "ruvotemp_at_limit.ist"}, {aux_nesting_limit + 1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE("style at depth " + std::to_string(c.style_at));
        write("ruvotemp_doc.aux", "\\@input{" + chain_name(1) + "}\n");
        names want;
        // The chain goes on past the limit, so that it is the limit and not a missing file that
        // ends the following.
        for (int depth = 1; depth <= aux_nesting_limit + 3; ++depth) {
            std::string text = "\\@input{" + chain_name(depth + 1) + "}\n";
            if (depth == c.style_at) text += "\\@istfilename{ruvotemp_at_limit.ist}\n";
            write(chain_name(depth), text);
            // One more than the limit: c16 is read and names c17, so 17 names are expected.
            if (depth <= aux_nesting_limit + 1) want.push_back(chain_name(depth));
        }
        aux_facts facts = read_aux_file(system_world(), "ruvotemp_doc.aux");
        EXPECT_EQ(facts.included, want);
        EXPECT_EQ(facts.glossary_style, c.style);
    }
}

}  // namespace
}  // namespace ruvo
