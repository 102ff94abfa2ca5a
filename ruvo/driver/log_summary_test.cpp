/*
 * Checks the log reader and the report writer with log texts held in strings, so that no TeX run
 * is needed. A table of cases goes through summarize_log, and the errors found are flattened to
 * text for one comparison per case. The writer is tested on summaries filled by hand, its output
 * caught in a temporary file and read back as a string. The last test joins both halves, from log
 * text to the printed lines. The tests share only constants, so their order does not matter.
 */
#include "ruvo/driver/log_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ruvo {
namespace {

std::string errors_of(const log_summary& s) {
    std::string out;
    // The line number is printed even when it is 0, unlike in write_log_summary, which then leaves
    // it out. A case whose error has no place therefore expects ":0:", as in
    // "./ruvotemp_doc.tex:0: Some error."
    for (const tex_error& e : s.errors)
        out += e.file + ":" + std::to_string(e.line) + ": " + e.message + "\n";
    return out;
}

// A name exactly as long as TeX's line, so that TeX wraps right after it.
const std::string long_name =
    "./ruvotemp_averyveryveryverylongchaptername_to_force_wrapping_of_the_log_li.tex";

// A line as TeX writes it: cut into pieces of its line width.
std::string wrapped(const std::string& line) {
    std::string out;
    // The citation warning in the table has 123 characters and becomes pieces of 79 and 44, cut
    // inside the key after "wrapped-". A line whose length is a multiple of 79 would end in a full
    // piece, which the reader joins to whatever follows it.
    for (std::size_t p = 0; p < line.size(); p += tex_log_line_width)
        out += line.substr(p, tex_log_line_width) + "\n";
    return out;
}

struct log_case {
    // Shown by SCOPED_TRACE when a check fails, to tell which case it was.
    const char* what;
    // Where a case wraps by hand, the cut must leave exactly 79 characters on the line: "(" and
    // the first 78 of long_name, or its first 79 when no parenthesis stands before it.
    std::string log;
    std::string errors;  // "file:line: message" lines
    // Distinct keys, not warnings. The zeros let a case about errors alone leave them out, and
    // such a case still checks that none are found.
    std::size_t references = 0, citations = 0;
};

// The table is built at run time from long_name and wrapped(), so long_name must stay defined
// above it: objects of one source file are initialized in order. In the case without a place, the
// blank line after the error and the lines "1" to "15" make the sixteen the reader waits for. From
// then on a blank line ends the block, and the one after "20" does, so the warning behind it is
// counted.
const log_case log_cases[] = {
    {"errors in the main file and in an input file, names from the open files",
     "This is pdfTeX, Version 3.141592653\n"
     "(./ruvotemp_doc.tex\nLaTeX2e <2022-11-01>\n"
     "(/usr/share/texlive/texmf-dist/tex/latex/base/article.cls\n"
     "Document Class: article 2022/07/02 v1.4n Standard LaTeX document class\n"
     "(/usr/share/texlive/texmf-dist/tex/latex/base/size10.clo))\n"
     "(./ruvotemp_chap.tex\n"
     "! Undefined control sequence.\n"
     "l.2 \\alsobroken\n"
     "                here\n"
     "The control sequence at the end of the top line\n"
     "misspelled it (e.g., `\\hobx'), type `I' and the correct\n"
     "\n"
     ")\n"
     "! Undefined control sequence.\n"
     "l.5 \\undefinedmacro\n"
     "\n"
     "[1\n] (./ruvotemp_doc.aux) )\n",
     "./ruvotemp_chap.tex:2: Undefined control sequence.\n"
     "./ruvotemp_doc.tex:5: Undefined control sequence.\n"},
    {"a name wrapped by TeX at its line width",
     "(./ruvotemp_doc.tex\n(" + long_name.substr(0, 78) + "\n" + long_name.substr(78) +
         "\n! Missing $ inserted.\n<inserted text> \n                $\nl.7 a^\n\n)",
     long_name + ":7: Missing $ inserted.\n"},
    {"-file-line-error, also wrapped",
     "(./ruvotemp_doc.tex (" + long_name + "\n" + long_name.substr(0, 79) + "\n" +
         long_name.substr(79) +
         ":2: Undefined control sequence.\nl.2 \\x\n\n)\n"
         "./ruvotemp_doc.tex:5: LaTeX Error: Environment foo undefined.\n",
     long_name + ":2: Undefined control sequence.\n"
                 "./ruvotemp_doc.tex:5: LaTeX Error: Environment foo undefined.\n"},
    {"TeX's stop after an error is not counted, pdfTeX's closing note neither",
     "(./ruvotemp_doc.tex\n! Undefined control sequence.\nl.4 \\undefinedcommand\n"
     "                     \n? \n! Emergency stop.\nl.4 \\undefinedcommand\n\n"
     "*** (job aborted, no legal \\end found)\n\n"
     "!  ==> Fatal error occurred, no output PDF file produced!\n",
     "./ruvotemp_doc.tex:4: Undefined control sequence.\n"},
    {"an emergency stop alone is an error",
     "(./ruvotemp_doc.tex\n! Emergency stop.\n<*> ruvotemp_doc.tex\n\n",
     "./ruvotemp_doc.tex:0: Emergency stop.\n"},
    {"parentheses in a box's text, a runaway argument and an error's context say nothing",
     "(./ruvotemp_doc.tex\n"
     "Overfull \\hbox (15.0pt too wide) in paragraph at lines 3--4\n"
     "[]\\OT1/cmr/m/n/10 some (unbalanced text|\n\n"
     "Runaway argument?\n{text (more\n! Paragraph ended before \\textbf was complete.\n"
     "<to be read again> \n                   \\par \nl.9 \n\n"
     "(./ruvotemp_b.tex\n! Undefined control sequence.\nl.1 \\x (\n\n)\n"
     "! Missing number.\nl.12 \n\n",
     "./ruvotemp_doc.tex:9: Paragraph ended before \\textbf was complete.\n"
     "./ruvotemp_b.tex:1: Undefined control sequence.\n"
     "./ruvotemp_doc.tex:12: Missing number.\n"},
    {"a quoted name with blanks; messages in parentheses are no files",
     "(\"./ruvotemp_my thesis.tex\" (hyperref) Option `x' set (see the manual)\n"
     "! LaTeX Error: File `x.sty' not found.\nl.3 \\usepackage{x}\n\n",
     "./ruvotemp_my thesis.tex:3: LaTeX Error: File `x.sty' not found.\n"},
    {"a package error's help and blank lines come before its place",
     "(./ruvotemp_doc.tex (./ruvotemp_intro.tex\n"
     "! Package glossaries Error: Glossary entry `ipsum' has not been defined.\n\n"
     "See the glossaries package documentation for explanation.\n"
     "Type  H <return>  for immediate help.\n ...                      \n"
     "                         \nl.2 ...word} and \\gls{ipsum} (x\n"
     "                 {ipsum|textbf}.\n\n) [1] (./ruvotemp_doc.aux)\n",
     "./ruvotemp_intro.tex:2: Package glossaries Error: Glossary entry `ipsum' has not been "
     "defined.\n"},
    {"a missing file's prompt: the stop that follows shows the place",
     "(./ruvotemp_doc.tex\n! LaTeX Error: File `fontawesome5.sty' not found.\n\n"
     "Type X to quit or <RETURN> to proceed,\nor enter new name. (Default extension: sty)\n\n"
     "Enter file name: \n! Emergency stop.\n<read *> \n         \n"
     "l.7 \\usepackage\n               [x]{hyperref}\nNo pages of output.\n",
     "./ruvotemp_doc.tex:7: LaTeX Error: File `fontawesome5.sty' not found.\n"},
    {"an error without a place leaves the rest of the log to be read",
     "(./ruvotemp_doc.tex\n! Some error.\n\n"
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n"
     "\nLaTeX Warning: Reference `late' on page 1 undefined on input line 9.\n",
     "./ruvotemp_doc.tex:0: Some error.\n", 1, 0},
    {"undefined references and citations, each key once",
     "LaTeX Warning: Reference `nolabel' on page 1 undefined on input line 3.\n"
     "LaTeX Warning: Reference `nolabel' on page 2 undefined on input line 9.\n"
     "LaTeX Warning: Citation `nokey' on page 1 undefined on input line 3.\n"
     "Package natbib Warning: Citation `other' on page 1 undefined on input line 4.\n"
     "LaTeX Warning: Citation 'new' on page 1 undefined on input line 5.\n"
     "LaTeX Warning: There were undefined references.\n",
     "", 1, 3},
    {"a warning wrapped by TeX",
     wrapped("LaTeX Warning: Citation `a-very-long-citation-key-of-some-length-to-be-wrapped-"
             "by-tex' on page 1 undefined on input line 3."),
     "", 0, 1},
    {"a clean log", "(./ruvotemp_doc.tex [1] (./ruvotemp_doc.aux) )\nOutput written.\n", ""},
    {"no log at all", "", ""},
};

TEST(summarize_log, errors_places_and_undefined_keys) {
    for (const log_case& c : log_cases) {
        SCOPED_TRACE(c.what);
        log_summary s = summarize_log(c.log);
        // Comparing the whole text checks the order and number of the errors kept as well as their
        // contents, so an extra error fails the case too.
        EXPECT_EQ(errors_of(s), c.errors);
        EXPECT_EQ(s.undefined_references, c.references);
        EXPECT_EQ(s.undefined_citations, c.citations);
    }
}

std::string written(const log_summary& s, bool bibtex_on) {
    std::FILE* out = std::tmpfile();
    write_log_summary(out, s, "thesis.tex", bibtex_on);
    // Needed between writing and reading the same stream; it also moves back to the first byte.
    std::rewind(out);
    std::string text;
    // The character is kept as an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(write_log_summary, ten_errors_then_a_count_and_the_bibtex_hint) {
    // An empty summary prints nothing, not even the blank line that opens a report.
    EXPECT_EQ(written(log_summary{}, false), "");
    log_summary s;
    // All twelve go into errors, though the reader would keep ten there and count two in
    // more_errors. The writer adds both numbers before it takes off the limit, so 12 + 0 - 10
    // gives "2 more errors".
    for (int i = 1; i <= 12; ++i)
        s.errors.push_back({"chap.tex", i, "Undefined control sequence."});
    s.errors[0].file.clear();  // where the log names no file: the main document
    s.errors[1].line = 0;
    std::string text = written(s, false);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(text.rfind("\nthesis.tex:1: Undefined control sequence.\n"
                         "chap.tex: Undefined control sequence.\n"
                         "chap.tex:3: Undefined control sequence.\n",
                         0),
              0u);
    // The tenth error must be followed directly by the count.
    EXPECT_NE(text.find("chap.tex:10: Undefined control sequence.\n"
                        "... and 2 more errors.\n"),
              std::string::npos);
    EXPECT_EQ(text.find("chap.tex:11:"), std::string::npos);
    EXPECT_EQ(text.find("Undefined references"), std::string::npos);

    // Only the counts are set, with no uses listed, so the totals line appears without any lines
    // naming keys.
    log_summary refs;
    refs.undefined_references = 2;
    EXPECT_EQ(written(refs, false), "\nUndefined references: 2, undefined citations: 0.\n");
    refs.undefined_citations = 1;
    // The writer's format string has "%%&", which prints as "%&".
    const std::string hint =
        "Option -bibtex (or a line %&-bibtex at the top of the document) runs bibtex for the "
        "citations.\n";
    EXPECT_EQ(written(refs, false), "\nUndefined references: 2, undefined citations: 1.\n" + hint);
    EXPECT_EQ(written(refs, true), "\nUndefined references: 2, undefined citations: 1.\n");
}

// Each undefined key with the file TeX was reading and the line of its first use.
TEST(write_log_summary, undefined_keys_named_with_file_and_line) {
    std::string log =
        "(./ruvotemp_doc.tex\n"
        "LaTeX Warning: Reference `intro' on page 1 undefined on input line 3.\n"
        "(./ruvotemp_ch1.tex\n"
        "LaTeX Warning: Reference `intro' on page 2 undefined on input line 9.\n"
        "LaTeX Warning: Citation 'knuth' on page 2 undefined on input line 4.\n"
        ")\n";
    for (int i = 0; i < 12; ++i)
        log += "LaTeX Warning: Citation `k" + std::to_string(i) +
               "' on page 3 undefined on input line " + std::to_string(20 + i) + ".\n";
    // Without "on input line" there is no number, so the report names the file alone. Though last
    // in the log, it is printed before the citations, as references come first.
    log += "LaTeX Warning: Reference `nowhere' on page 3 undefined.\n";
    log_summary s = summarize_log(log);
    std::string text = written(s, true);
    EXPECT_EQ(text.rfind("\n./ruvotemp_doc.tex:3: Reference `intro' undefined.\n"
                         "./ruvotemp_doc.tex: Reference `nowhere' undefined.\n"
                         "./ruvotemp_ch1.tex:4: Citation `knuth' undefined.\n"
                         "./ruvotemp_doc.tex:20: Citation `k0' undefined.\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("./ruvotemp_doc.tex:28: Citation `k8' undefined.\n"
                        "... and 3 more undefined citations.\n"
                        "Undefined references: 2, undefined citations: 13.\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace ruvo
