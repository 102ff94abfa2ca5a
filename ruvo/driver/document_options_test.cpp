/*
 * Pins down which option texts a document may hand on, by running check_document_value over a
 * table of texts and received_words over a few quoted ones. Except for index program names, which
 * are judged whole, a text is split into the words the program would receive, the words are
 * checked in order, and the first refused one is compared with the row. Both functions work on
 * text alone, so the rows share no state and may stand in any order. The second test looks at the
 * splitting by itself, because the word checks are worth nothing if the program gets other words.
 */
#include "ruvo/driver/document_options.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using u = value_user;

// What a document may hand each program: accepted (refused_word nullptr) or refused for
// the word named ("" when the text as a whole is refused).
TEST(document_values, one_table_of_cases) {
    // Rows are grouped by program, because the same word can pass for one and fail for another:
    // "-R0 -o x" passes for other, while dvips refuses both -R0 and -o. For TeX the word named
    // also shows how options and values are paired. In "-interaction -shell-escape" the second
    // word is taken as the value of the first and is no valid mode, so -interaction is reported.
    // In "-src-specials cr" the option takes a value only after '=', so cr stands as a word of its
    // own and is refused.
    struct {
        value_user user;
        // Handed over unsplit. Backslashes are doubled for C++, so the row with four of them
        // before server tests a name that begins with two.
        const char* text;
        // The word as it is after the split, so -shell-escape in double quotes is expected without
        // them. An empty string covers an open quote, a refused program name, and also a received
        // word that is itself empty, as from a text of two double quotes.
        const char* refused_word;
    } cases[] = {
        // TeX: the allow-list, in its spellings.
        {u::tex, "--src-specials", nullptr},
        {u::tex, "-src-specials", nullptr},
        {u::tex, "-src-specials=cr,par,vbox", nullptr},
        {u::tex, "-interaction=nonstopmode", nullptr},
        {u::tex, "--interaction batchmode", nullptr},
        {u::tex, "  -interaction scrollmode -halt-on-error", nullptr},
        {u::tex, "-file-line-error -no-file-line-error", nullptr},
        {u::tex, "-synctex=1", nullptr},
        {u::tex, "-synctex -1", nullptr},
        {u::tex, "-translate-file=cp8bit.tcx", nullptr},
        {u::tex, "--translate-file il2-pl.tcx", nullptr},
        {u::tex, "-8bit", nullptr},
        {u::tex, "&myformat", nullptr},
        {u::tex, "-fmt=latex", nullptr},
        {u::tex, "-no-shell-escape -draftmode -recorder", nullptr},
        {u::tex, "\"-8bit\"", nullptr},
        {u::tex, "", nullptr},
        // TeX: configuration, shell escape, outputs elsewhere.
        {u::tex, "-cnf-line=shell_escape=t", "-cnf-line=shell_escape=t"},
        {u::tex, "-cnf-line shell_escape=t", "-cnf-line"},
        {u::tex, "-cnf=shell_escape=t", "-cnf=shell_escape=t"},
        {u::tex, "-cnf-line=shell_escape_commands=touch,sh",
         "-cnf-line=shell_escape_commands=touch,sh"},
        {u::tex, "--cnf-line=openout_any=a", "--cnf-line=openout_any=a"},
        {u::tex, "-shell-escape", "-shell-escape"},
        {u::tex, "--shell-esc", "--shell-esc"},
        {u::tex, "-enable-write18", "-enable-write18"},
        {u::tex, "-shell-restricted", "-shell-restricted"},
        {u::tex, "-interaction=nonstopmode -shell-escape", "-shell-escape"},
        {u::tex, "\"-shell-escape\"", "-shell-escape"},
        {u::tex, "-x 'a -shell-escape '", "-x"},
        {u::tex, "-output-directory=/elsewhere", "-output-directory=/elsewhere"},
        {u::tex, "-output-directory=sub", "-output-directory=sub"},
        {u::tex, "-jobname=../../x", "-jobname=../../x"},
        {u::tex, "-jobname x", "-jobname"},
        {u::tex, "-progname=tex", "-progname=tex"},
        {u::tex, "-ini", "-ini"},
        {u::tex, "-mktex=tfm", "-mktex=tfm"},
        {u::tex, "-ipc-start", "-ipc-start"},
        {u::tex, "-parse-first-line", "-parse-first-line"},
        // TeX: values, spellings, words that are no option.
        {u::tex, "-interaction", "-interaction"},
        {u::tex, "-interaction=evil", "-interaction=evil"},
        {u::tex, "-interaction -shell-escape", "-interaction"},
        {u::tex, "-src-specials=cr,evil", "-src-specials=cr,evil"},
        {u::tex, "-src-specials cr", "cr"},
        {u::tex, "-synctex=1x", "-synctex=1x"},
        {u::tex, "-8bit=1", "-8bit=1"},
        {u::tex, "-translate-file=/etc/x.tcx", "-translate-file=/etc/x.tcx"},
        {u::tex, "-translate-file=sub/x.tcx", "-translate-file=sub/x.tcx"},
        {u::tex, "-translate-file=$HOME/x.tcx", "-translate-file=$HOME/x.tcx"},
        {u::tex, "-translate-file", "-translate-file"},
        {u::tex, "&/tmp/evil", "&/tmp/evil"},
        {u::tex, "&a/b", "&a/b"},
        {u::tex, "-Interaction=batchmode", "-Interaction=batchmode"},
        {u::tex, "---interaction=batchmode", "---interaction=batchmode"},
        {u::tex, "-inter=batchmode", "-inter=batchmode"},
        {u::tex, "--", "--"},
        {u::tex, "\\input{x}", "\\input{x}"},
        {u::tex, "x.tex", "x.tex"},
        {u::tex, "\"\"", ""},
        {u::tex, "\"a", ""},
        {u::tex, "'a b", ""},
        {u::tex, "a\"b -shell-escape", ""},  // the child's quote left open
        // dvips: no output file, no commands, no file outside.
        {u::dvips, "-Ppdf -t a4 -R2", nullptr},
        {u::dvips, "-h figs/head.pro", nullptr},
        {u::dvips, "-o /home/u/.bashrc", "-o"},
        {u::dvips, "-o out.ps", "-o"},
        {u::dvips, "-oout.ps", "-oout.ps"},
        {u::dvips, "-o !lpr", "-o"},
        {u::dvips, "-R0", "-R0"},
        {u::dvips, "-h /etc/passwd", "/etc/passwd"},
        {u::dvips, "-P../x", "-P../x"},
        {u::dvips, "-h ~/x.pro", "~/x.pro"},
        // dvipdfmx: short options group ("-vo").
        {u::dvipdfmx, "-p a4 -d 5 -x 1in", nullptr},
        {u::dvipdfmx, "-o x.pdf", "-o"},
        {u::dvipdfmx, "-vo x.pdf", "-vo"},
        {u::dvipdfmx, "-D x", "-D"},
        {u::dvipdfmx, "-vD x", "-vD"},
        {u::dvipdfmx, "-i evil.cfg", "-i"},
        {u::dvipdfmx, "-f C:\\x.map", "C:\\x.map"},
        {u::dvipdfmx, "-f \\\\server\\share\\x.map", "\\\\server\\share\\x.map"},
        {u::dvipdfmx, "-f //server/x.map", "//server/x.map"},
        // The index program: no output or transcript file of the document's choice.
        {u::index, "-s my.ist -l -q", nullptr},
        {u::index, "-s sub/my.ist", nullptr},
        {u::index, "-o x.ind", "-o"},
        {u::index, "-qo x.ind", "-qo"},
        {u::index, "-t x.ilg", "-t"},
        {u::index, "--out-file=x", "--out-file=x"},
        {u::index, "--log x", "--log"},
        {u::index, "-s ../x.ist", "../x.ist"},
        {u::index, "-s /abs.ist", "/abs.ist"},
        {u::index, "-s=..\\x.ist", "-s=..\\x.ist"},
        // The others: files inside the folder only.
        {u::other, "-min-crossrefs=2 -terse", nullptr},
        {u::other, "-R0 -o x", nullptr},
        {u::other, "figs/a a...b .x", nullptr},
        {u::other, "/etc/x", "/etc/x"},
        {u::other, "\\x", "\\x"},
        {u::other, "-x=..\\..\\y", "-x=..\\..\\y"},
        {u::other, "a/../b", "a/../b"},
        {u::other, "...", "..."},
        {u::other, "a/..", "a/.."},
        {u::other, "-x=a,/b", "-x=a,/b"},
        {u::other, "C:x", "C:x"},
        {u::other, "-dC:\\x", "-dC:\\x"},
        {u::other, "~/x", "~/x"},
        {u::other, "-o$HOME", "-o$HOME"},
        {u::other, "'-s /x", ""},  // our quote runs to the end of the line
        // The index program itself: a bare name, found along PATH.
        {u::index_program, "makeindex", nullptr},
        {u::index_program, "MENDEX.EXE", nullptr},
        {u::index_program, "upmendex.exe", nullptr},
        {u::index_program, "./makeindex", ""},
        {u::index_program, "/usr/bin/makeindex", ""},
        {u::index_program, "C:makeindex", ""},
        {u::index_program, "C:\\tex\\bin\\makeindex.exe", ""},
        {u::index_program, "evil", ""},
        {u::index_program, "makeindex.bat", ""},
        {u::index_program, "makeindex x", ""},
        {u::index_program, "", ""},
    };
    for (const auto& c : cases) {
        // The check stops at its first refusal, so a row with two bad words tests just the earlier
        // one.
        refusal r = check_document_value(c.user, c.text);
        // Tests the pointer, not the characters, so a row with "" counts as refused and takes the
        // other branch.
        if (!c.refused_word) {
            EXPECT_EQ(r.why, nullptr) << c.text << ": " << r.word;
        } else {
            // Needed beside the comparison of words: an accepted text leaves r.word empty, so a
            // row expecting "" would pass the next check even if nothing had been refused.
            EXPECT_NE(r.why, nullptr) << c.text;
            // The reason is not compared: "-jobname=../../x" passes here whether it is refused as
            // a path or as a TeX option.
            EXPECT_EQ(r.word, c.refused_word) << c.text;
        }
    }
}

// received_words puts the word end after the text and expects it as the last word of both splits,
// the driver's and then the child's. An open quote swallows that word, which is how the last two
// texts are found out.
TEST(document_values, words_as_the_program_receives_them) {
    std::vector<std::string> words;
    // ASSERT ends the test on failure, because the next line reads words, which is filled only on
    // success.
    ASSERT_TRUE(received_words("\"-x -shell-escape\"", words));
    // The double quotes hold the blank, so TeX would see one unknown option and no separate
    // -shell-escape.
    EXPECT_EQ(words, std::vector<std::string>{"-x -shell-escape"});
    // To the child a single quote is an ordinary character, so it cuts 'b c' at the blank, while
    // the double quotes around a are dropped.
    ASSERT_TRUE(received_words("-x \"a\" 'b c' -y", words));
    // The outer parentheses keep the macro from taking the commas in the braces as separators of
    // its arguments.
    EXPECT_EQ(words, (std::vector<std::string>{"-x", "a", "'b", "c'", "-y"}));
    // Fails in the driver's own split, so the child's split is not reached.
    EXPECT_FALSE(received_words("'a", words));
    EXPECT_FALSE(received_words("a\"b", words));  // ours keeps it, the child opens a quote
}

}  // namespace
}  // namespace ruvo
