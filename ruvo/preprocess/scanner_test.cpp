/*
 * Runs scan_source over small LaTeX sources in a scratch folder and compares the copy, the list
 * file and stderr with exact text. The fixture's scan() writes a source, runs the scanner and
 * reads the results back; a table of cases drives it first, and later tests give it larger or
 * incomplete sources. Tests that need a copy name or a path that fails call scan_source
 * themselves. Whether an \input is rewritten depends on the file it names being there, so such
 * files are written before the scan. The last tests take the helpers match_word, find_closing and
 * is_comment_start and the command table by themselves.
 */
#include "ruvo/preprocess/scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "ruvo/machinery/test_support.h"
#include "ruvo/machinery/world.h"
#include "ruvo/preprocess/declared_names.h"

namespace ruvo {
namespace {

using testing_support::scratch_folder_test;

// What one scan leaves behind. The list holds two lines for each command taken up: the file's name
// as found, then the name of its copy, or <nop> for an asset, whose command stays as written.
struct scan_result {
    int code;
    std::string copy;  // without the stamp
    std::string list;
    std::string errors;
};

class scanner_test : public scratch_folder_test {
  protected:
    // The names src.tex, src.lst and out.tex are the same in each call and are overwritten, so one
    // test can scan several sources in turn. With ctx set, a.ctx is taken before a.tex for
    // \input{a}.
    scan_result scan(const std::string& source, bool ctx = false) {
        write_file("src.tex", source);
        scan_result r;
        std::FILE* out = std::fopen("out.tex", "w");
        ::testing::internal::CaptureStderr();
        r.code = scan_source(system_world(), "src.tex", "src.lst", ctx, out);
        // Ends the capture begun before the scan. googletest allows one stderr capture at a time,
        // so it has to end before the next call.
        r.errors = ::testing::internal::GetCapturedStderr();
        // Closed before reading, as text still in the stdio buffer would be missing from out.tex.
        std::fclose(out);
        std::string copy = read_file("out.tex");
        EXPECT_EQ(copy.substr(0, scan_stamp.size()), scan_stamp);
        // The expectation above does not stop the run: with a copy shorter than the stamp, substr
        // throws out_of_range here and the test fails.
        r.copy = copy.substr(scan_stamp.size());
        r.list = read_file("src.lst");
        return r;
    }
};

// One row of the table: the files are made before the scan and removed after it, and copy and list
// must match to the byte. There is no field for warnings because each row must scan without any,
// so sources that warn need a test of their own.
struct scan_case {
    const char* what;
    std::string source;
    std::vector<std::string> files;
    bool ctx;
    std::string copy;
    std::string list;
};

const std::vector<scan_case> scan_cases = {
    {"unbraced input",
     "\\input chap\nx",
     {"chap.tex"},
     false,
     "\\input ruvotemp_chap.tex\nx",
     "chap.tex\nruvotemp_chap.tex\n"},
    {"unbraced input with extension",
     "\\input  chap.tex\\relax",
     {"chap.tex"},
     false,
     "\\input  ruvotemp_chap.tex\\relax",
     "chap.tex\nruvotemp_chap.tex\n"},
    {"unbraced input of a missing file", "\\input chap\n", {}, false, "\\input chap\n", ""},
    {"braced input",
     "\\input{chap}",
     {"chap.tex"},
     false,
     "\\input{ruvotemp_chap.tex}",
     "chap.tex\nruvotemp_chap.tex\n"},
    {"include with a directory",
     "\\include{parts/one}",
     {"parts/one.tex"},
     false,
     "\\include{ruvotemp_one-5fc88581}",
     "parts/one.tex\nruvotemp_one-5fc88581.tex\n"},
    {"package list",
     "\\usepackage[opt]{mine, amsmath}",
     {"mine.sty"},
     false,
     "\\usepackage[opt]{ruvotemp_mine,amsmath}",
     "mine.sty\nruvotemp_mine.sty\n"},
    {"class with option",
     "\\documentclass [12pt] {mine}",
     {"mine.cls"},
     false,
     "\\documentclass [12pt] {ruvotemp_mine}",
     "mine.cls\nruvotemp_mine.cls\n"},
    {"package named with its extension",
     "\\usepackage{mine.sty}",
     {"mine.sty"},
     false,
     "\\usepackage{mine.sty}",
     ""},
    {"graphics asset",
     "\\includegraphics[width=3cm]{figs/a.eps}",
     {"figs/a.eps"},
     false,
     "\\includegraphics[width=3cm]{figs/a.eps}",
     "figs/a.eps\n<nop>\n"},
    {"starred graphics with two options",
     "\\includegraphics*[a][b]{f.eps}",
     {"f.eps"},
     false,
     "\\includegraphics*[a][b]{f.eps}",
     "f.eps\n<nop>\n"},
    {"asset written with a backslash",
     "\\includegraphics[width=3cm]{figs\\a.eps}",
     {"figs/a.eps"},
     false,
     "\\includegraphics[width=3cm]{figs\\a.eps}",
     ""},
    {"provides without a file",
     "\\ProvidesPackage{mine}[2010/01/01]",
     {},
     false,
     "\\ProvidesPackage{ruvotemp_mine}[2010/01/01]",
     ""},
    {"includeonly",
     "\\includeonly{ch1,ch2}",
     {"ch1.tex", "ch2.tex"},
     false,
     "\\includeonly{ruvotemp_ch1,ruvotemp_ch2}",
     ""},
    {"ctx preferred with the flag",
     "\\input{a}",
     {"a.ctx", "a.tex"},
     true,
     "\\input{ruvotemp_a.tex}",
     "a.ctx\nruvotemp_a.tex\n"},
    {"tex kept without the flag",
     "\\input{a}",
     {"a.ctx", "a.tex"},
     false,
     "\\input{ruvotemp_a.tex}",
     "a.tex\nruvotemp_a.tex\n"},
    {"ctx when no tex exists",
     "\\input{a}",
     {"a.ctx"},
     false,
     "\\input{ruvotemp_a.tex}",
     "a.ctx\nruvotemp_a.tex\n"},
    {"commands in comments, verb and verbatim",
     "% \\input{c}\n\\verb|\\input{c}| \\verb*+\\input{c}+ \\begin{verbatim}\\input{c}"
     "\\end{verbatim}\\begin{everbatim*}\\input{c}% \\end{everbatim*}\n\\end{everbatim*}"
     "\\input{c}",
     {"c.tex"},
     false,
     "% \\input{c}\n\\verb|\\input{c}| \\verb*+\\input{c}+ \\begin{verbatim}\\input{c}"
     "\\end{verbatim}\\begin{everbatim*}\\input{c}% \\end{everbatim*}\n\\end{everbatim*}"
     "\\input{ruvotemp_c.tex}",
     "c.tex\nruvotemp_c.tex\n"},
    {"escaped percent is no comment",
     "50\\% \\input{c}",
     {"c.tex"},
     false,
     "50\\% \\input{ruvotemp_c.tex}",
     "c.tex\nruvotemp_c.tex\n"},
    {"macro argument", "\\input{\\jobname.aux}", {}, false, "\\input{\\jobname.aux}", ""},
    {"doubled backslash",
     "\\\\input{a}",
     {"a.tex"},
     false,
     "\\\\input{ruvotemp_a.tex}",
     "a.tex\nruvotemp_a.tex\n"},
    {"longer command name",
     "\\inputencoding{a}\\includex{a}",
     {"a.tex"},
     false,
     "\\inputencoding{a}\\includex{a}",
     ""},
    {"comments and line ends in a list",
     "\\usepackage{%c\n  mine,\n  amsmath}",
     {"mine.sty"},
     false,
     "\\usepackage{%\nruvotemp_mine,\namsmath}",
     "mine.sty\nruvotemp_mine.sty\n"},
    {"comment inside an element",
     "\\usepackage{mi%x\n  ne}",
     {"mine.sty"},
     false,
     "\\usepackage{ruvotemp_mine%\n}",
     "mine.sty\nruvotemp_mine.sty\n"},
    {"blanks after a name go with it",
     "\\usepackage{mine \n,amsmath}",
     {"mine.sty"},
     false,
     "\\usepackage{ruvotemp_mine,amsmath}",
     "mine.sty\nruvotemp_mine.sty\n"},
    {"unhandled element keeps its comment",
     "\\usepackage{am%x\nsmath}",
     {},
     false,
     "\\usepackage{am%x\nsmath}",
     ""},
    {"empty elements",
     "\\usepackage{,mine,, }",
     {"mine.sty"},
     false,
     "\\usepackage{,ruvotemp_mine,,}",
     "mine.sty\nruvotemp_mine.sty\n"},
    {"separator as unbraced argument", "\\usepackage,x", {}, false, "\\usepackage,x", ""},
    {"comment between command and argument",
     "\\include % c\n{a}",
     {"a.tex"},
     false,
     "\\include % c\n{ruvotemp_a}",
     "a.tex\nruvotemp_a.tex\n"},
    {"unbraced single character",
     "\\include a b",
     {"a.tex"},
     false,
     "\\include ruvotemp_a b",
     "a.tex\nruvotemp_a.tex\n"},
    {"verb as the last text", "x \\verb", {}, false, "x \\verb", ""},
    {"verbatim never closed",
     "\\begin{verbatim}\\input{a}",
     {"a.tex"},
     false,
     "\\begin{verbatim}\\input{a}",
     ""},
    {"first line kept on the stamp line",
     "\\documentclass{article}\n",
     {},
     false,
     "\\documentclass{article}\n",
     ""},
    {"name with a double quote", "\\input{a\"b}", {"a\"b.tex"}, false, "\\input{a\"b}", ""},
    {"name with a backquote or a bar",
     "\\input{a`b}\\input{a|b}",
     {"a`b.tex", "a|b.tex"},
     false,
     "\\input{a`b}\\input{a|b}",
     ""},
    {"name with a line end", "\\input{a%\n\nb}", {"a\nb.tex"}, false, "\\input{a%\n\nb}", ""},
    {"asset and source in order",
     "\\input{b}\\epsfbox{p.ps}\\input{a}",
     {"a.tex", "b.tex", "p.ps"},
     false,
     "\\input{ruvotemp_b.tex}\\epsfbox{p.ps}\\input{ruvotemp_a.tex}",
     "b.tex\nruvotemp_b.tex\np.ps\n<nop>\na.tex\nruvotemp_a.tex\n"},
    // Files in folders: a name of their own from the path, one for every spelling of it.
    {"one name in two folders",
     "\\input{a/intro}\\input{b/intro}",
     {"a/intro.tex", "b/intro.tex"},
     false,
     "\\input{ruvotemp_intro-2a3ae8a2.tex}\\input{ruvotemp_intro-f788f767.tex}",
     "a/intro.tex\nruvotemp_intro-2a3ae8a2.tex\nb/intro.tex\nruvotemp_intro-f788f767.tex\n"},
    {"spellings of one path",
     "\\input{./a/intro}\\input{a//intro}\\input{a/../a/intro}\\input{./a/../intro}",
     {"a/intro.tex", "intro.tex"},
     false,
     "\\input{ruvotemp_intro-2a3ae8a2.tex}\\input{ruvotemp_intro-2a3ae8a2.tex}"
     "\\input{ruvotemp_intro-2a3ae8a2.tex}\\input{ruvotemp_intro.tex}",
     "./a/intro.tex\nruvotemp_intro-2a3ae8a2.tex\na//intro.tex\nruvotemp_intro-2a3ae8a2.tex\n"
     "a/../a/intro.tex\nruvotemp_intro-2a3ae8a2.tex\n./a/../intro.tex\nruvotemp_intro.tex\n"},
    {"includeonly names what include names",
     "\\includeonly{parts/one}\\include{parts/one}",
     {"parts/one.tex"},
     false,
     "\\includeonly{ruvotemp_one-5fc88581}\\include{ruvotemp_one-5fc88581}",
     "parts/one.tex\nruvotemp_one-5fc88581.tex\n"},
    // Quoted names: TeX's way of giving a name with blanks.
    {"quoted name with blanks",
     "\\input{\"./Main Chapters/Chapter 1\"}",
     {"Main Chapters/Chapter 1.tex"},
     false,
     "\\input{\"ruvotemp_Chapter 1-28e3ae4c.tex\"}",
     "./Main Chapters/Chapter 1.tex\nruvotemp_Chapter 1-28e3ae4c.tex\n"},
    {"quoted include and unbraced quoted input",
     "\\include{\"a b/c d\"}\\input \"a b/c d\" x",
     {"a b/c d.tex"},
     false,
     "\\include{\"ruvotemp_c d-6c4c400f\"}\\input \"ruvotemp_c d-6c4c400f.tex\" x",
     "a b/c d.tex\nruvotemp_c d-6c4c400f.tex\na b/c d.tex\nruvotemp_c d-6c4c400f.tex\n"},
    {"quoted name of the working folder",
     "\\input{\"chap\"}",
     {"chap.tex"},
     false,
     "\\input{\"ruvotemp_chap.tex\"}",
     "chap.tex\nruvotemp_chap.tex\n"},
    {"quotes that are part of the name",
     "\\input{\"a\"b\"}\\input{\"a}\\input{\"}",
     {"\"a\"b\".tex", "a\"b.tex", "\"a.tex"},
     false,
     "\\input{\"a\"b\"}\\input{\"a}\\input{\"}",
     ""},
};

TEST_F(scanner_test, table) {
    for (const scan_case& c : scan_cases) {
        SCOPED_TRACE(c.what);
        // The content does not matter, only that the file exists: it decides whether a name is
        // rewritten and which extension is found.
        for (const std::string& f : c.files) write_file(f, "x\n");
        scan_result r = scan(c.source, c.ctx);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.copy, c.copy);
        EXPECT_EQ(r.list, c.list);
        EXPECT_EQ(r.errors, "");
        // Without this a later row would find files it does not list. "ctx when no tex exists"
        // expects a.ctx, but the row before it makes a.tex, which would be taken first.
        for (const std::string& f : c.files) std::filesystem::remove(f);
    }
}

// A package in a folder that declares its own name declares its copy's, so that LaTeX finds
// what it asked for; other declared names are rewritten as usual.
TEST_F(scanner_test, file_in_a_folder_declares_the_name_of_its_copy) {
    // The first two declarations match the file's own name, without and with the extension; the
    // third does not, and serves to show that it is left out of the special treatment.
    write_file("sub/mine.sty",
               "\\ProvidesPackage{mine}\\ProvidesFile{mine.sty}\\ProvidesPackage{other}");
    // With a copy name, mine becomes that name without .sty and mine.sty becomes it with .sty.
    // With an empty one, both only get the prefix, just as "other" does in either case.
    struct {
        const char* copy_name;
        const char* copy;
    } cases[] = {
        {"ruvotemp_mine-dddc85e5.sty",
         "\\ProvidesPackage{ruvotemp_mine-dddc85e5}\\ProvidesFile{ruvotemp_mine-dddc85e5.sty}"
         "\\ProvidesPackage{ruvotemp_other}"},
        {"",
         "\\ProvidesPackage{ruvotemp_mine}\\ProvidesFile{ruvotemp_mine.sty}"
         "\\ProvidesPackage{ruvotemp_other}"},
    };
    for (const auto& c : cases) {
        std::FILE* out = std::fopen("out.tex", "w");
        // ASSERT leaves the test at once, since a copy from a failed scan would say nothing about
        // the names in it.
        ASSERT_EQ(scan_source(system_world(), "sub/mine.sty", "src.lst", false, out, c.copy_name),
                  0);
        std::fclose(out);
        std::string copy = read_file("out.tex");
        // A renamed package also gets the prologue that keeps its name for LaTeX.
        std::string prologue = declared_name_prologue("sub/mine.sty", c.copy_name);
        // The prologue stands between the stamp and the text. It is taken from
        // declared_name_prologue itself, so this pins its place in the copy and not its wording.
        EXPECT_EQ(copy, std::string(scan_stamp) + prologue + c.copy) << c.copy_name;
    }
}

// No line end follows the stamp, so adding it does not shift the line numbers of the copy against
// those of the source.
TEST_F(scanner_test, stamp_and_first_line_share_a_line) {
    write_file("src.tex", "\\documentclass{article}\n");
    std::FILE* out = std::fopen("out.tex", "w");
    ASSERT_EQ(scan_source(system_world(), "src.tex", "src.lst", false, out), 0);
    std::fclose(out);
    EXPECT_EQ(read_file("out.tex"),
              "\\def\\RuvoPreproc{Created by ruvo v0.2.14, don't edit!}\\documentclass{article}\n");
    // 4 for \def, 12 for \RuvoPreproc and 38 for the braces with their text make 54. A version
    // string of another length changes this number as well as the text above.
    EXPECT_EQ(scan_stamp.size(), 54u);
}

// A command whose argument cannot be completed is not an error: its text is copied as it stands
// and a warning names the command. The three ways tried first are an open brace, an open option
// bracket and no argument at all.
TEST_F(scanner_test, incomplete_commands_warn_and_copy) {
    scan_result r = scan("\\input{a\nmore", false);
    EXPECT_EQ(r.copy, "\\input{a\nmore");
    EXPECT_EQ(r.errors, "warning: incomplete command \"input\" ignored\n");

    // The complete {a} does not help, because it lies inside the option that was never closed.
    r = scan("\\includegraphics[x{a}", false);
    EXPECT_EQ(r.copy, "\\includegraphics[x{a}");
    EXPECT_EQ(r.errors, "warning: incomplete command \"includegraphics\" ignored\n");

    r = scan("\\include", false);
    EXPECT_EQ(r.copy, "\\include");
    EXPECT_EQ(r.errors, "warning: incomplete command \"include\" ignored\n");

    // A comment running into the end of the data gives the command up without a word.
    r = scan("\\include %{a}", false);
    EXPECT_EQ(r.copy, "\\include %{a}");
    EXPECT_EQ(r.errors, "");
}

// Many commands without their closing brace: each is given up as before, the first few
// are named, the rest counted; the copy is the source.
TEST_F(scanner_test, repeated_incomplete_commands_are_counted) {
    // None of these braces and brackets is ever closed, so each of the 31 commands looks for its
    // end in vain. The text must still come out unchanged.
    std::string source;
    for (int i = 0; i < 30; ++i) source += "\\input{a [";
    source += "\\usepackage[x";
    scan_result r = scan(source);
    EXPECT_EQ(r.copy, source);
    std::string expected;
    for (std::size_t i = 0; i < scan_warning_limit; ++i)
        expected += "warning: incomplete command \"input\" ignored\n";
    expected += "warning: 21 more incomplete commands ignored\n";
    EXPECT_EQ(r.errors, expected);
}

// The walk that answers one opener answers the openers met on the way, nested or not:
// the same results as one search each.
TEST_F(scanner_test, nested_and_unclosed_arguments) {
    write_file("a.tex", "x");
    write_file("b.tex", "x");
    // The first outer argument is complete but is no file name, so it is copied whole and the
    // \input{b} in it stays, although b.tex exists. The last outer \input is not complete: the
    // brace after % is in a comment, and the one on the next line closes only the inner group. Its
    // command is given up with a warning, the scan goes on right behind it, and the \input{a}
    // inside is rewritten.
    scan_result r = scan("\\input{\\input{b}} \\input{a} \\input{ {\\input{a} %}\n}");
    EXPECT_EQ(r.copy,
              "\\input{\\input{b}} \\input{ruvotemp_a.tex} \\input{ {\\input{ruvotemp_a.tex} "
              "%}\n}");
    EXPECT_EQ(r.errors, "warning: incomplete command \"input\" ignored\n");
    r = scan("\\input{ \\input{a} \\usepackage[{] \\input{a");
    EXPECT_EQ(r.copy, "\\input{ \\input{ruvotemp_a.tex} \\usepackage[{] \\input{a");
    EXPECT_EQ(r.errors, "warning: incomplete command \"input\" ignored\n");
}

// The return value tells the failures apart: 1 when the source cannot be opened, 2 when the list
// file cannot.
TEST_F(scanner_test, open_failures) {
    std::FILE* out = std::fopen("out.tex", "w");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(scan_source(system_world(), "missing.tex", "src.lst", false, out), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open input file \"missing.tex\"\n");
    // The source exists now, so the missing folder of the list file is the only thing that can
    // fail.
    write_file("src.tex", "text");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(scan_source(system_world(), "src.tex", "no/such/dir/src.lst", false, out), 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Cannot open list file \"no/such/dir/src.lst\"\n");
    std::fclose(out);
    // Not even the stamp may be written by then, so both files have to be open before the first
    // output.
    EXPECT_EQ(read_file("out.tex"), "");
    // The first call was given src.lst. That it was not created shows that the source is opened
    // before the list file.
    EXPECT_FALSE(exists("src.lst"));
}

TEST_F(scanner_test, names_longer_than_a_path_buffer_stay) {
    // An existing file whose name is longer than 259 characters.
    std::string dir;
    // Six parts of 51 characters make 306, and a.tex brings the name to 311. Each part alone is
    // short enough for the usual limit of 255 on one file name, so the file can be made.
    for (int i = 0; i < 6; ++i) dir += std::string(50, 'd') + "/";
    write_file(dir + "a.tex", "x");
    // Both ways of reading a name are tried: in braces with the extension left to be found, and
    // unbraced with it written out.
    std::string text = "\\input{" + dir + "a}\\input " + dir + "a.tex ";
    scan_result r = scan(text);
    EXPECT_EQ(r.copy, text);
    EXPECT_EQ(r.list, "");
    // An argument far longer than the name buffer, in a list.
    std::string huge = "\\usepackage{" + std::string(5000, 'm') + ",x}";
    r = scan(huge);
    EXPECT_EQ(r.copy, huge);
}

// Commands at every distance from the window's refill points are found, and the copy of a
// source several windows long is complete.
TEST_F(scanner_test, commands_across_window_refills) {
    write_file("c.tex", "x");
    std::string source, expected;
    std::size_t n = 0;
    // Most targets lie around multiples of half the window: 24576 is half of 49152, which is
    // scan_window_size, and 73730 and 98300 are close to one and a half and two windows. The last
    // one is past three windows.
    for (std::size_t target : {24570u, 24576u, 49140u, 49152u, 49160u, 73730u, 98300u, 150000u}) {
        for (std::size_t shift = 0; shift < 12; ++shift) {
            // Fills the source up to target + shift, or adds one byte when it is already that
            // long. There is thus at least one byte for back() to change, and the line end put
            // there makes the command start a line. The first filler has 24570 bytes.
            std::string filler(target + shift > source.size() ? target + shift - source.size() : 1,
                               'x');
            filler.back() = '\n';
            source += filler;
            expected += filler;
            // The comment behind the command has to come through in the copy as well, so text lost
            // or doubled just after a rewritten name would show.
            source += "\\input{c}%c\n";
            expected += "\\input{ruvotemp_c.tex}%c\n";
            ++n;
        }
    }
    scan_result r = scan(source);
    EXPECT_EQ(r.copy, expected);
    std::string one = "c.tex\nruvotemp_c.tex\n", list;
    for (std::size_t i = 0; i < n; ++i) list += one;
    // Eight targets with twelve shifts each give 96 pairs of lines. A file is listed once for each
    // command that names it, not once for the whole source.
    EXPECT_EQ(r.list, list);
}

// A look ahead sees the window's data only: an argument whose end lies past it is cut.
TEST_F(scanner_test, arguments_end_at_the_window) {
    write_file("a.tex", "x");
    // Puts the command at byte 20000, well inside the window and not at its start.
    std::string head(20000, 'h');
    head.back() = '\n';
    // 20000 + 8 + 29143 + 1: the closing brace is the window's last byte.
    std::string fits = head + "\\input{a" + std::string(29143, ' ') + "}";
    // Ties the filler lengths to the window. If scan_window_size changes, this stops the test
    // before the cases below lose their meaning.
    ASSERT_EQ(fits.size(), scan_window_size);
    scan_result r = scan(fits + "tail");
    // The 29143 blanks between the name and the brace go with the name, and the tail, which was
    // outside the window, follows without a gap.
    EXPECT_EQ(r.copy, head + "\\input{ruvotemp_a.tex}tail");
    EXPECT_EQ(r.errors, "");

    // One blank more puts the brace at offset 49152, the first byte past the window. The command
    // is then incomplete although the brace exists. A window starting at the command would have
    // held it, so the look ahead does not move the window forward first.
    std::string cut = head + "\\input{a" + std::string(29144, ' ') + "}tail";
    r = scan(cut);
    EXPECT_EQ(r.copy, cut);
    EXPECT_EQ(r.errors, "warning: incomplete command \"input\" ignored\n");
}

TEST_F(scanner_test, long_verbatim_and_comment_spanning_windows) {
    write_file("c.tex", "x");
    // More than two windows of 49152, so the scanner has to remember across refills that it is in
    // verbatim. Forgetting it would rewrite the \input{c} before \end{verbatim}; missing the end
    // would leave the one behind it.
    std::string body(120000, 'v');
    std::string source = "\\begin{verbatim}" + body + "\\input{c}\\end{verbatim}\\input{c}";
    scan_result r = scan(source);
    EXPECT_EQ(r.copy,
              "\\begin{verbatim}" + body + "\\input{c}\\end{verbatim}\\input{ruvotemp_c.tex}");
}

// The end of the text, a digit and a star all end a word; only a letter goes on with it. This
// keeps \inputencoding from being taken for \input.
TEST(match_word, needs_a_non_letter_after_the_word) {
    struct {
        const char* text;
        const char* word;
        bool match;
    } cases[] = {{"input{a}", "input", true}, {"inputx", "input", false},
                 {"input", "input", true},    {"input1", "input", true},
                 {"inpu", "input", false},    {"input*", "input", true}};
    for (const auto& c : cases) {
        const char* p = c.text;
        const char* end = p + std::char_traits<char>::length(p);
        EXPECT_EQ(match_word(p, end, c.word), c.match) << c.text;
        // On a match p is moved past the word, 5 being the length of "input", the word in each
        // case. Otherwise it must not move, so that the caller can try the next name at the same
        // place.
        EXPECT_EQ(p, c.match ? c.text + 5 : c.text) << c.text;
    }
}

// The first character chooses the pair, and a closing one works too, with the roles exchanged: in
// }a}b{c{ the depth goes 1, 2, 1, 0 and ends at index 6. A backslash makes \% plain text but does
// not hide a brace, so {a\}b} ends at index 3. Text that starts with no bracket has no partner.
TEST(find_closing, pairs_depth_and_comments) {
    struct {
        const char* text;
        int result;  // index of the partner, -1 for none
    } cases[] = {{"{a{b}c}d", 6}, {"[a]", 2},     {"(x(y))", 5}, {"`a'", 2},
                 {"}a}b{c{", 6},  {"{a%}\n}", 5}, {"{a\\%}", 4}, {"{a\\}b}", 3},
                 {"{a%}", -1},    {"{abc", -1},   {"xabc", -1}};
    for (const auto& c : cases) {
        const char* end = c.text + std::char_traits<char>::length(c.text);
        const char* r = find_closing(c.text, c.text, end);
        EXPECT_EQ(r ? static_cast<int>(r - c.text) : -1, c.result) << c.text;
    }
}

// An odd number of backslashes before the % escapes it, an even number does not. Those before the
// window start are not counted: three of them escape the %, but with the start at index 1 only two
// are seen and it begins a comment.
TEST(is_comment_start, counts_backslashes_back_to_the_window_start) {
    struct {
        const char* text;
        std::size_t at;
        std::size_t start;
        bool comment;
    } cases[] = {{"%", 0, 0, true},     {"a%", 1, 0, true},       {"\\%", 1, 0, false},
                 {"\\\\%", 2, 0, true}, {"\\\\\\%", 3, 0, false}, {"\\\\\\%", 3, 1, true},
                 {"a", 0, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(is_comment_start(c.text + c.at, c.text + c.start), c.comment) << c.text;
}

// Repeats the table in full, so that a changed row or order has to be changed here on purpose.
TEST(cmd_table, order_and_rows) {
    ASSERT_EQ(cmd_table_size, 20u);
    EXPECT_STREQ(cmd_table[0].name, "input");
    EXPECT_STREQ(cmd_table[19].name, "ProvidesFile");
    struct row {
        const char* name;
        int opt_args;
        const char* default_ext;  // "" for none
        // With 1 the rewritten name goes without its extension, as in \include{ruvotemp_a}; with 0
        // it is written out, as in \input{ruvotemp_a.tex}.
        int append_ext;
        cmd_kind kind;
        // With ',' the argument is split and each element handled by itself; '\0' takes it as one
        // name.
        char list_sep;
    };
    const row rows[cmd_table_size] = {
        {"input", 0, ".tex", 0, kind_source, '\0'},
        {"include", 0, ".tex", 1, kind_source, '\0'},
        {"usepackage", 1, ".sty", 1, kind_source, ','},
        {"RequirePackage", 1, ".sty", 1, kind_source, ','},
        {"LoadClass", 1, ".cls", 1, kind_source, ','},
        {"documentclass", 1, ".cls", 1, kind_source, '\0'},
        {"InputIfFileExists", 0, ".tex", 0, kind_source, '\0'},
        {"verbatiminput*", 0, "", 0, kind_asset, '\0'},
        {"verbatiminput", 0, "", 0, kind_asset, '\0'},
        {"includegraphics*", 2, "", 0, kind_asset, '\0'},
        {"includegraphics", 2, "", 0, kind_asset, '\0'},
        {"epsfbox", 0, "", 0, kind_asset, '\0'},
        {"epsffile", 0, "", 0, kind_asset, '\0'},
        {"psfig", 0, "", 0, kind_asset, '\0'},
        {"epsfig", 0, "", 0, kind_asset, '\0'},
        {"placedrawing", 0, "", 0, kind_asset, '\0'},
        {"includeonly", 0, ".tex", 1, kind_only_list, ','},
        {"ProvidesClass", 0, "", 0, kind_provides, '\0'},
        {"ProvidesPackage", 0, "", 0, kind_provides, '\0'},
        {"ProvidesFile", 0, "", 0, kind_provides, '\0'},
    };
    auto check = [](const cmd_row& got, const row& want) {
        EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(got.opt_args, want.opt_args) << want.name;
        // A null extension in the table counts as "", which lets the rows above do without null
        // pointers.
        EXPECT_STREQ(got.default_ext ? got.default_ext : "", want.default_ext) << want.name;
        EXPECT_EQ(got.append_ext, want.append_ext) << want.name;
        EXPECT_EQ(got.kind, want.kind) << want.name;
        EXPECT_EQ(got.list_sep, want.list_sep) << want.name;
    };
    for (std::size_t i = 0; i < cmd_table_size; ++i) check(cmd_table[i], rows[i]);
    // The unbraced form of \input has a row outside the table, which must not drift away from the
    // first one.
    check(unbraced_input_row, rows[0]);
    // Each starred name stands before its plain form.
    for (std::size_t i = 0; i < cmd_table_size; ++i)
        for (std::size_t j = i + 1; j < cmd_table_size; ++j) {
            // match_word accepts "input" before a star, so in a search from the top
            // includegraphics would take \includegraphics* if it stood first. A longer name that
            // goes on with a letter, such as includegraphics after include, is no trouble. The
            // cast is needed because isalpha is undefined for negative values.
            std::string a = cmd_table[i].name, b = cmd_table[j].name;
            EXPECT_FALSE(b.size() > a.size() && b.compare(0, a.size(), a) == 0 &&
                         !std::isalpha(static_cast<unsigned char>(b[a.size()])))
                << a << " hides " << b;
        }
}

}  // namespace
}  // namespace ruvo
