#!/usr/bin/env python3
"""Builds with real TeX: ruvo runs TeX Live's latex, bibtex, makeindex (through the cctmkind
stand-in), dvips and dvipdfmx, with the stand-ins of the build folder first on PATH.

usage: run_scenarios.py BIN_DIR EXAMPLES_DIR [NAME_FILTER]

Each scenario is a list of builds in one scratch folder; each build gives its arguments and
what must hold afterwards: exit status, the number of TeX runs (counted from the "+++"
progress lines), texts that must or must not appear on stderr (in order where a list says
so), and files that must or must not exist. Exit status 77 (skipped) when TeX is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

BIN, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
FILTER = sys.argv[3] if len(sys.argv) > 3 else ""
RULE = "=" * 57

for tool in ("latex", "pdflatex", "tex", "bibtex", "makeindex", "dvips", "dvipdfmx", "dvitype",
             "dvi2tty", "kpsewhich"):
    if shutil.which(tool) is None:
        print(f"ruvo_tex: SKIPPED: {tool} (TeX Live) is not installed")
        sys.exit(77)
for prog in ("ruvo", "cct", "cctspace", "cctconv", "cctmkind", "gbk2uni", "uncct", "patchdvi"):
    if not os.access(os.path.join(BIN, prog), os.X_OK):
        print(f"ruvo_tex: {prog} is missing in {BIN}; build it first")
        sys.exit(1)

# ---- documents -------------------------------------------------------------------------

PLAIN = r"""\documentclass{article}
\begin{document}
Hello, world.
\end{document}
"""
LABEL = r"""\documentclass{article}
\begin{document}
\section{One}\label{one}
See Section~\ref{one}.
\end{document}
"""
CITE = r"""\documentclass{article}
\begin{document}
As shown by~\cite{knuth}.
\bibliographystyle{plain}
\bibliography{refs}
\end{document}
"""
BIB = "@book{knuth, author={D. Knuth}, title={The Book}, publisher={AW}, year={1986}}\n"
BROKEN = r"""\documentclass{article}
\begin{document}
\section{One}\label{one}
\undefinedcommand
\end{document}
"""
EMPTY_INDEX = r"""\documentclass{article}
\usepackage{makeidx}
\makeindex
\begin{document}
No entries.
\end{document}
"""
INDEX = r"""\documentclass{article}
\usepackage{makeidx}
\makeindex
\begin{document}
A digest\index{digest} of a file.
\printindex
\end{document}
"""
BOOKMARKS = r"""\documentclass{article}
\usepackage{hyperref}
\begin{document}
\section{One}
Text.
\end{document}
"""
PLAIN_TEX = "Hello from plain \\TeX.\n\\bye\n"
CCT_FONT = r"""\documentclass{article}
\font\cc=ccdummy
\begin{document}
Some text and {\cc x}.
\end{document}
"""

CITE_FILES = {"doc.tex": CITE, "refs.bib": BIB}
MOVING_MAIN = r"""\documentclass{article}
\begin{document}
See Section~\ref{moving}.
\include{chapters/ch1}
\end{document}
"""
MOVING_CHAPTER = "\\section{A}\\label{moving}\nText.\n"
GLOSSARY = r"""\documentclass{article}
\usepackage[acronym]{glossaries}
\makeglossaries
\newglossaryentry{digest}{name={digest},description={a short fingerprint of a file}}
\newacronym{md}{MD5}{message digest five}
\begin{document}
A \gls{digest} made by \gls{md}.
\printglossaries
\end{document}
"""
NOMENCLATURE = r"""\documentclass{article}
\usepackage{nomencl}
\makenomenclature
\begin{document}
The speed $v$\nomenclature{$v$}{speed of the build} is high.
\printnomenclature
\end{document}
"""
UNDEFINED_IN_CHAPTER = {
    "doc.tex": "\\documentclass{article}\n\\begin{document}\nText.\n\\input{chapters/intro}\n"
               "\\end{document}\n",
    "chapters/intro.tex": "Intro.\n\\undefinedmacro\nMore.\n",
}

# A document of three files: the main one, a part in a subfolder, a part with a blank in its name.
SYNC_MAIN = r"""\documentclass{article}
\begin{document}
Opening words of the main document.

\input{parts/one}
\input{parts/two words}
\end{document}
"""
SYNC_FILES = {"doc.tex": SYNC_MAIN,
              "parts/one.tex": "Words of the first part.\n\nSecond paragraph of the first part.\n\n",
              "parts/two words.tex": "Closing sentence from a file with a blank in its name.\n\n"}
SYNC_LINES = [("doc.tex", 3, "Opening"), ("parts/one.tex", 3, "Second"),
              ("parts/two words.tex", 1, "Closing")]
THESIS_LINES = [("thesis.tex", 22, "Contents"), ("chapters/intro.tex", 3, "Adocument"),
                ("chapters/intro.tex", 9, "Aroundthetypesetter"),
                ("chapters/method.tex", 9, "Theindex"),
                ("chapters/closing remarks.tex", 2, "Editorsandviewers")]
TEMP_SOURCES = r"ruvotemp_[^\n]*\.(tex|sty)\n"

# A thesis with a folder per chapter, each chapter in a file of the same name.
CHAPTERS = {
    "thesis.tex": "\\documentclass{report}\n\\begin{document}\n"
                  + "".join(f"\\include{{Chapter{n}/chapter}}\n" for n in (1, 2, 3))
                  + "\\end{document}\n",
}
CHAPTER_WORDS = ["Firstchapterword", "Secondchapterword", "Thirdchapterword"]
for n, word in enumerate(CHAPTER_WORDS, 1):
    CHAPTERS[f"Chapter{n}/chapter.tex"] = (f"\\chapter{{Title {n}}}\\label{{ch{n}}}\n{word} "
                                           f"see chapter~\\ref{{ch{4 - n}}}.\n")

# Names with blanks: the main document and a chapter in a folder, given in quotes as TeX Live
# reads such names; the chapter has an error, so that the log names it with its line.
BLANKS = {
    "my thesis.tex": "\\documentclass{article}\n\\begin{document}\n"
                     "\\input{\"./Main Chapters/Chapter 1\"}\n\\end{document}\n",
    "Main Chapters/Chapter 1.tex": "Blankfolderword.\n\\undefinedinchapter\n",
}

# A file that includes itself twenty times (TeX reads it twice: the guard stops the second).
SELF_INCLUDING = {
    "doc.tex": "\\documentclass{article}\n\\begin{document}\n\\input{a}\n\\end{document}\n",
    "a.tex": "\\ifx\\aread\\undefined\\def\\aread{}\nSelfword.\n" + "\\input{a}\n" * 20 + "\\fi\n",
}

# ---- documents of today's engines and packages (skipped where a program is missing) --------

BIBLATEX = r"""\documentclass{article}
\usepackage{biblatex}
\addbibresource{refs.bib}
\begin{document}
As shown by~\cite{knuth} and~\cite{lamport}.
\printbibliography
\end{document}
"""
BIB2 = BIB + "@book{lamport, author={L. Lamport}, title={The Manual}, publisher={AW}, year={1994}}\n"
# UTF-8 text of a document for XeLaTeX or LuaLaTeX, with a chapter in a subfolder.
UTF8_FILES = {
    "doc.tex": "\\documentclass{article}\n\\usepackage{fontspec}\n\\begin{document}\n"
               "Opening words, naïve café.\n\n\\input{parts/one}\n\\end{document}\n",
    "parts/one.tex": "Words of the first part.\n\nSecond paragraph of the first part, Grüße.\n\n",
}
UTF8_LINES = [("doc.tex", 4, "Opening"), ("parts/one.tex", 3, "Second")]
ACRONYM_CLASH = r"""\documentclass{article}
\usepackage[acronym]{glossaries}
\makeglossaries
\newacronym{ksvm}{ksvm}{kernel support vector machine}
\begin{document}
First use \gls{ksvm}. Again \gls[format=textbf]{ksvm} and \gls{ksvm}.
\printglossaries
\end{document}
"""
MISSING_PACKAGE = r"""\documentclass{article}
\usepackage{nosuchpackageanywhere}
\begin{document}
Text.
\end{document}
"""
UNDEFINED_NAMED = {
    "doc.tex": "\\documentclass{article}\n\\begin{document}\nSee~\\ref{nolabel}.\n"
               "\\input{chapters/intro}\n\\end{document}\n",
    "chapters/intro.tex": "Intro.\n\nAs~\\cite{nokey} says.\n",
}

# A local class and package that the document asks LaTeX about.
OWN_PACKAGE = {
    "mine.sty": "\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesPackage{mine}[2020/05/01 v1.2 my package]\n"
                "\\DeclareOption{loud}{\\def\\minevolume{loud}}\n\\def\\minevolume{quiet}\n"
                "\\ProcessOptions\\relax\n\\endinput\n",
    "myclass.cls": "\\NeedsTeXFormat{LaTeX2e}\n\\ProvidesClass{myclass}[2019/01/01 v0.1 my class]\n"
                   "\\LoadClass{article}\n",
    "doc.tex": "\\documentclass{myclass}\n\\usepackage[loud]{mine}\n\\makeatletter\n"
               "\\typeout{ASKED pkg=\\@ifpackageloaded{mine}{yes}{no} cls=\\@ifclassloaded{myclass}{yes}{no}"
               " later=\\@ifpackagelater{mine}{2020/01/01}{yes}{no}"
               " notlater=\\@ifpackagelater{mine}{2021/01/01}{yes}{no} vol=\\minevolume}\n"
               "\\@ifpackagewith{mine}{loud}{\\typeout{ASKED with=yes}}{\\typeout{ASKED with=no}}\n"
               "\\makeatother\n\\begin{document}\nText.\n\\end{document}\n",
}


def cmr10():
    return open(subprocess.check_output(["kpsewhich", "cmr10.tfm"], text=True).strip(), "rb").read()


UP_TO_DATE = "+++ Outputs of \"doc.tex\" are up to date.\n"
THESIS_UP_TO_DATE = "+++ Outputs of \"thesis.tex\" are up to date.\n"

# ---- checks ----------------------------------------------------------------------------

def tex_runs(err, fmt):
    return len(re.findall(rf"^\+\+\+ {fmt} ", err, re.M))


def in_order(err, texts):
    pos = 0
    for t in texts:
        i = err.find(t, pos)
        if i < 0:
            return t
        pos = i + len(t)
    return None


# A build: args (after the program), and the expectations. Keys:
#   status, runs (with fmt, default latex), has, lacks, order, counts, files, no_files,
#   stderr (exact), file_has {name: text}, file_ends {name: text}, setup (fn(dir)), program
#   (a link to ruvo under that name), hide (programs left off PATH), dvi_names, file_lacks
#   {name: regular expression}, synctex (pdf, [(file, line, word)]): the synctex command's
#   forward search to each line and its inverse search back, and the word at that place
#   dvi_words (dvi file, {word: times in its text}), untouched (files whose bytes and time
#   stamps the build leaves as they were)
def build(args, **expect):
    expect["args"] = args
    return expect


SCENARIOS = [
    # --- run counts ---
    ("plain document: two runs, then none on an unchanged rebuild", {"doc.tex": PLAIN}, [
        build(["doc"], runs=2, files=["doc.dvi", "doc.log", "ruvotemp_doc.aux", "ruvotemp_doc.tex"],
              no_files=["ruvotemp_doc.dvi", "ruvotemp_doc.log"],
              has=["Input file(s) preprocessed by `cctspace | cctconv'.", "'latex' has been run 2 times."],
              lacks=["+++ bibtex", "+++ gbk2uni", "+++ cctmkind", "Warning", "Ruvo: Stage 3"],
              order=[RULE + " Ruvo: Stage 1\n", "+++ ruvoscan: doc.tex",
                     RULE + " Ruvo: Stage 2\n", "+++ latex --translate-file=cp8bit.tcx",
                     "+++ Converting \"ruvotemp_doc.dvi\" --> \"doc.dvi\"", "\nStatistics:\n"]),
        build(["doc"], runs=0, has=[UP_TO_DATE], lacks=["ruvoscan", "+++ cctspace", "has been run", "Warning"]),
    ]),
    ("latex-runs 1 with a changing .aux: one run, then the advice", {"doc.tex": LABEL}, [
        build(["-latex-runs=1", "doc"], runs=1,
              has=["\nWarning: you may need to run \"ruvo\" again to get cross references right.\n"]),
    ]),
    ("latex-runs 0: no TeX run, the renaming still happens", {
        "doc.tex": PLAIN, "ruvotemp_doc.log": "(./ruvotemp_doc.tex)\n"}, [
        build(["-latex-runs=0", "doc"], runs=0, lacks=["Warning"],
              has=["+++ Converting \"ruvotemp_doc.log\" --> \"doc.log\""],
              file_has={"doc.log": "(doc.tex)\n"}, no_files=["ruvotemp_doc.log"]),
    ]),
    ("option bibtex: bibtex once, after the first run", CITE_FILES, [
        build(["-bibtex", "doc"], runs=3,
              order=["+++ latex ", "+++ bibtex  \"ruvotemp_doc\"\n", "+++ latex ", "+++ latex "],
              counts={"+++ bibtex": 1},
              file_has={"ruvotemp_doc.bbl": "The Book"}),
    ]),
    ("bibtex options from a %& line reach bibtex", {
        "doc.tex": "%& -bibtex\n%& -bibtex_opts=-terse\n" + CITE, "refs.bib": BIB}, [
        build(["doc"], has=["+++ bibtex -terse \"ruvotemp_doc\"\n", "  bibtex options:    `-terse'\n"]),
    ]),
    ("TeX failing in its first cycle: one run, status 1, the error's place, no advice to run again",
     {"doc.tex": BROKEN}, [
        build(["-interaction=nonstopmode", "doc"], runs=1, status=1, files=["doc.dvi", "doc.log"],
              order=["\nStatistics:\n", "\ndoc.tex:4: Undefined control sequence.\n",
                     "\nWarning: exit code (1) of \"latex\" is not 0.\n",
                     "\nWarning: \"latex\" reported an error, see \"doc.log\".\n"],
              lacks=["you may need to run"]),
    ]),
    # --- index passes ---
    ("empty .idx without .ind is skipped", {"doc.tex": EMPTY_INDEX}, [
        build(["doc"], runs=2, lacks=["+++ cctmkind"], file_has={"ruvotemp_doc.idx": ""}),
    ]),
    ("empty .idx beside an .ind is processed", {"doc.tex": EMPTY_INDEX, "ruvotemp_doc.ind": "\n"}, [
        build(["doc"], has=["+++ cctmkind -o \"ruvotemp_doc.ind\"  \"ruvotemp_doc.idx\"\n"],
              file_has={"ruvotemp_doc.idx.cmd": "cctmkind -o \"ruvotemp_doc.ind\"  \"ruvotemp_doc.idx\""}),
    ]),
    ("no line makeindex rejects; unchanged rebuild skips; new makeindex_opts force the index program",
     {"doc.tex": INDEX}, [
        build(["doc"], runs=3, has=["+++ cctmkind -o \"ruvotemp_doc.ind\"  \"ruvotemp_doc.idx\"\n"],
              file_ends={"ruvotemp_doc.idx": "\\indexentry{digest}{1}\n"},
              file_has={"ruvotemp_doc.ind": "digest", "ruvotemp_doc.ilg": "(1 entries accepted, 0 rejected)",
                        "ruvotemp_doc.idx.cmd": "cctmkind -o \"ruvotemp_doc.ind\"  \"ruvotemp_doc.idx\""}),
        build(["doc"], runs=0, has=[UP_TO_DATE], lacks=["+++ cctmkind"]),
        build(["-makeindex_opts=-l", "doc"],
              has=["+++ cctmkind -o \"ruvotemp_doc.ind\" -l \"ruvotemp_doc.idx\"\n",
                   "  makeindex options: `-l'\n"],
              file_has={"ruvotemp_doc.idx.cmd": "cctmkind -o \"ruvotemp_doc.ind\" -l \"ruvotemp_doc.idx\"",
                        "ruvotemp_doc.ilg": "0 rejected"}),
    ]),
    ("bookmarks: gbk2uni after every run that wrote the .out file", {"doc.tex": BOOKMARKS}, [
        build(["doc"], runs=2, order=["+++ latex ", "+++ gbk2uni -s \"ruvotemp_doc.out\"\n",
                                      "+++ latex ", "+++ gbk2uni -s \"ruvotemp_doc.out\"\n"],
              counts={"+++ gbk2uni": 2}),
    ]),
    # --- formats and drivers ---
    ("tex: exactly one run, no helpers", {"doc.tex": PLAIN_TEX}, [
        build(["-tex", "-bibtex", "doc"], runs=1, fmt="tex", files=["doc.dvi", "doc.log"],
              lacks=["+++ bibtex", "+++ gbk2uni", "+++ cctmkind", "has been run", "Warning"]),
    ]),
    ("pdflatex with option dvips: no Stage 3, no dvips line", {"doc.tex": PLAIN}, [
        build(["-pdflatex", "-dvips", "doc"], runs=2, fmt="pdflatex", files=["doc.pdf"],
              no_files=["doc.dvi", "ruvotemp_doc.pdf"],
              lacks=["Ruvo: Stage 3", "+++ dvips", "dvips options", "+++ patchdvi"]),
    ]),
    ("latex with dvips and dvipdfmx: Stage 3 on the user's names", {"doc.tex": PLAIN}, [
        build(["-dvips", "-dvips_opts=-q", "doc"], files=["doc.ps"],
              has=[RULE + " Ruvo: Stage 3\n", "+++ dvips -D 600 -q \"doc\"\n",
                   "  dvips options:     `-D 600 -q'\n"]),
        build(["-dvipdfmx", "-dpi=300", "doc"], files=["doc.pdf"],
              has=["+++ dvipdfmx -r 300  \"doc\"\n", "  dvipdfmx options:  `-r 300 '\n"],
              lacks=["+++ patchdvi"]),
    ]),
    ("dvipdfmx with a CCT-font DVI: patchdvi despite no-patchdvi, the warning, no dvipdfmx", {
        "doc.tex": CCT_FONT, "ccdummy.tfm": cmr10}, [
        build(["-dvipdfmx", "-no-patchdvi", "doc"], files=["doc.dvi"], no_files=["doc.pdf", "ruvotemp_.dvi"],
              order=["+++ patchdvi -b -q -y -r600 \"ruvotemp_doc.dvi\" ruvotemp_.dvi\n",
                     "+++ move \"ruvotemp_.dvi\" -> \"ruvotemp_doc.dvi\"\n",
                     "+++ Converting \"ruvotemp_doc.dvi\" --> \"doc.dvi\"",
                     "Warning: CCT's dvi file format detected, dvipdfmx not executed\n"],
              lacks=["+++ dvipdfmx"]),
    ]),
    ("force-patchdvi with no-patchdvi and no driver: patchdvi does not run", {"doc.tex": PLAIN}, [
        build(["-force-patchdvi", "-no-patchdvi", "doc"], files=["doc.dvi"], lacks=["+++ patchdvi"]),
        build(["-force-patchdvi", "-patchdvi_opts=", "doc"],
              has=["+++ patchdvi  -q -y -r600 \"ruvotemp_doc.dvi\" ruvotemp_.dvi\n"]),
    ]),
    ("program named ccttrue: Stage 1 only, Stage 3 with the prefix still in base_name", {"doc.tex": PLAIN}, [
        build(["doc"], runs=2),
        build(["-dvipdfmx", "-force-pre", "doc"], program="ccttrue", runs=0,
              setup=lambda d: shutil.copy(os.path.join(d, "doc.dvi"), os.path.join(d, "ruvotemp_doc.dvi")),
              order=[RULE + " Ruvo: Stage 1\n", "+++ ruvoscan: doc.tex", RULE + " Ruvo: Stage 3\n",
                     "+++ dvipdfmx -r 600  \"ruvotemp_doc\"\n", "\nStatistics:\n"],
              lacks=["Ruvo: Stage 2", "Converting", "has been run", "Warning"],
              files=["ruvotemp_doc.pdf"], no_files=["doc.pdf"]),
    ]),
    # --- the report ---
    ("a .ctx document is preprocessed by cct", {"doc.ctx": PLAIN}, [
        build(["doc"], runs=2, has=["+++ cct -q ", "Input file(s) preprocessed by `cct.exe'."],
              files=["doc.dvi", "ruvotemp_doc.tex"]),
    ]),
    ("option no-cctspace: cctconv alone", {"doc.tex": PLAIN}, [
        build(["-no-cctspace", "doc"], has=["Input file(s) preprocessed by `cctconv'."],
              lacks=["+++ cctspace"]),
    ]),
    ("quiet keeps only the .xref line, the errors and the warnings", {"doc.tex": BROKEN}, [
        build(["-quiet", "-xref", "-interaction=nonstopmode", "doc"], files=["doc.xref"], status=1,
              stderr="  cross references written in \"doc.xref\".\n"
                     "\ndoc.tex:4: Undefined control sequence.\n"
                     "\nWarning: exit code (1) of \"latex\" is not 0.\n"
                     "\nWarning: \"latex\" reported an error, see \"doc.log\".\n",
              file_has={"doc.xref": "doc.tex:\n\tdoc.tex:"}),
    ]),
    # --- failures ---
    ("a missing gbk2uni ends the build with Cannot execute and its status", {"doc.tex": BOOKMARKS}, [
        build(["doc"], hide=["gbk2uni"], status=255, runs=1,
              has=["Cannot execute \"gbk2uni -s \"ruvotemp_doc.out\"\", abort.\n"],
              lacks=["Statistics"], no_files=[r"ruvotemp_\..*"]),
    ]),
    ("a missing TeX program: one attempt, exit code -1 reported, status 1", {"doc.tex": PLAIN}, [
        build(["doc"], hide=["latex"], status=1, runs=1,
              has=["\nWarning: exit code (-1) of \"latex\" is not 0.\n",
                   "\nWarning: \"latex\" could not be started.\n"],
              lacks=["you may need to run"], no_files=["doc.dvi"]),
    ]),
    ("a missing bibtex: the build goes on, status 1", CITE_FILES, [
        build(["-bibtex", "doc"], hide=["bibtex"], status=1, files=["doc.dvi"],
              has=["+++ bibtex  \"ruvotemp_doc\"\n", "\nWarning: \"bibtex\" could not be started.\n",
                   "\nUndefined references: 0, undefined citations: 1.\n"],
              lacks=["Option -bibtex"], no_files=["ruvotemp_doc.bbl"]),
    ]),
    # --- what the user gets at the end ---
    ("a label moving in an included chapter: the right number after the rebuild",
     {"doc.tex": MOVING_MAIN, "chapters/ch1.tex": MOVING_CHAPTER}, [
        build(["doc"], runs=2, dvi_text=["See Section 1."]),
        build(["doc"], runs=2, dvi_text=["See Section 2."],
              setup=lambda d: write_text(d, "chapters/ch1.tex", "\\section{Z}\n" + MOVING_CHAPTER)),
        build(["doc"], runs=0, has=[UP_TO_DATE], dvi_text=["See Section 2."]),
    ]),
    ("an undefined macro in an input file: status 1, the user's file and line", UNDEFINED_IN_CHAPTER, [
        build(["doc"], status=1, runs=1,
              has=["\nchapters/intro.tex:2: Undefined control sequence.\n",
                   "\nWarning: \"latex\" reported an error, see \"doc.log\".\n"],
              lacks=["ruvotemp_intro.tex:", "you may need to run"]),
        build(["-interaction=nonstopmode", "-file-line-error", "doc"], status=1, runs=1,
              has=["\nchapters/intro.tex:2: Undefined control sequence.\n"], lacks=["ruvotemp_intro.tex:"]),
    ]),
    ("glossaries package: glossary and acronyms with the style the .aux names, as by hand",
     {"doc.tex": GLOSSARY}, [
        build(["doc"], runs=3,
              # The echo is cut after 71 characters; the transcripts show the whole options.
              has=["+++ cctmkind -o \"ruvotemp_doc.gls\" -s \"ruvotemp_doc.ist\" -t \"ruvotemp_doc.g ...\n",
                   "+++ cctmkind -o \"ruvotemp_doc.acr\" -s \"ruvotemp_doc.ist\" -t \"ruvotemp_doc.a ...\n"],
              files=["ruvotemp_doc.glg", "ruvotemp_doc.alg"],
              lacks=["Warning", "gglo.ist\""],
              # ("fi" is a ligature, which dvitype does not show as text)
              dvi_text=["Glossary", "[digest]", "ngerprint of a", "Acronyms", "[MD5]"],
              hand=(["latex doc", "makeindex -s doc.ist -t doc.glg -o doc.gls doc.glo",
                     "makeindex -s doc.ist -t doc.alg -o doc.acr doc.acn", "latex doc", "latex doc"],
                    [("ruvotemp_doc.gls", "doc.gls"), ("ruvotemp_doc.acr", "doc.acr")])),
        build(["doc"], runs=0, has=[UP_TO_DATE], lacks=["+++ cctmkind"]),
        build(["-glossary_opts=-s ruvotemp_doc.ist", "doc"],
              has=["+++ cctmkind -o \"ruvotemp_doc.gls\" -s ruvotemp_doc.ist \"ruvotemp_doc.glo\"\n"]),
    ]),
    ("nomencl package: the nomenclature sorted with its style, as by hand", {"doc.tex": NOMENCLATURE}, [
        build(["doc"], runs=3,
              has=["+++ cctmkind -o \"ruvotemp_doc.nls\" -s nomencl.ist -t \"ruvotemp_doc.nlg\" \"ru ...\n"],
              files=["ruvotemp_doc.nlg"],
              dvi_text=["Nomenclature", "speed of the build"],
              hand=(["latex doc", "makeindex doc.nlo -s nomencl.ist -o doc.nls", "latex doc"],
                    [("ruvotemp_doc.nls", "doc.nls")])),
        build(["doc"], runs=0, has=[UP_TO_DATE], lacks=["+++ cctmkind"]),
    ]),
    ("the index dropped from the document: no index pass from the leftover .idx", {"doc.tex": INDEX}, [
        build(["doc"], runs=3, has=["+++ cctmkind"]),
        build(["doc"], lacks=["+++ cctmkind"], files=["ruvotemp_doc.idx"],
              setup=lambda d: write_text(d, "doc.tex", PLAIN)),
        build(["doc"], runs=0, has=[UP_TO_DATE], lacks=["+++ cctmkind"]),
    ]),
    ("a name with a point of its own: the CCT font test reads the DVI file TeX wrote", {
        "paper-v1.2.tex": CCT_FONT, "ccdummy.tfm": cmr10}, [
        build(["paper-v1.2"], files=["paper-v1.2.dvi"], lacks=["cannot open DVI"],
              has=["+++ patchdvi -b -q -y -r600 \"ruvotemp_paper-v1.2.dvi\" ruvotemp_.dvi\n"]),
    ]),
    ("undefined citations without option bibtex: the count and how to run bibtex", CITE_FILES, [
        build(["-quiet", "doc"],
              stderr="\ndoc.tex:3: Citation `knuth' undefined.\n"
                     "Undefined references: 0, undefined citations: 1.\n"
                     "Option -bibtex (or a line %&-bibtex at the top of the document) runs bibtex "
                     "for the citations.\n"),
        build(["-quiet", "-bibtex", "doc"], stderr=""),
    ]),
    ("one of ruvo's options with two dashes goes to TeX with a warning", {"doc.tex": PLAIN}, [
        build(["--bibtex", "doc"],
              has=["Warning: \"--bibtex\" goes to TeX; ruvo's own option is \"-bibtex\".\n",
                   "+++ latex --translate-file=cp8bit.tcx --bibtex -recorder \"ruvotemp_doc.tex\""],
              lacks=["+++ bibtex"]),
    ]),
    # --- names of input files ---
    ("a folder per chapter, one file name: every chapter in the DVI file, each its own name",
     CHAPTERS, [
        build(["-src-specials", "thesis"], runs=2, files=["thesis.dvi"],
              counts={"+++ ruvoscan: Chapter1/chapter.tex": 1, "+++ ruvoscan: Chapter2/chapter.tex": 1,
                      "+++ ruvoscan: Chapter3/chapter.tex": 1},
              file_has={"thesis.log": "(Chapter2/chapter.tex"},
              dvi_words=("thesis.dvi", {w: 1 for w in CHAPTER_WORDS}),
              dvi_names=("thesis.dvi", ["Chapter1/chapter.tex", "Chapter3/chapter.tex"])),
        build(["-src-specials", "thesis"], runs=0, has=["+++ Outputs of \"thesis.tex\" are up to date.\n"], lacks=["ruvoscan"],
              dvi_words=("thesis.dvi", {w: 1 for w in CHAPTER_WORDS})),
    ]),
    ("names with blanks: a quoted chapter preprocessed, the names and the error line restored",
     BLANKS, [
        build(["-interaction=nonstopmode", "-file-line-error", "my thesis"], status=1,
              has=["+++ ruvoscan: ./Main Chapters/Chapter 1.tex",
                   "\n./Main Chapters/Chapter 1.tex:2: Undefined control sequence.\n"],
              file_has={"my thesis.log": "(./Main Chapters/Chapter 1.tex"},
              file_lacks={"my thesis.log": "ruvotemp_my thesis.tex"},
              dvi_words=("my thesis.dvi", {"Blankfolderword.": 1})),
        build(["-interaction=nonstopmode", "-file-line-error", "my thesis"], status=1,
              file_has={"my thesis.log":
                        "./Main Chapters/Chapter 1.tex:2: Undefined control sequence."}),
    ]),
    ("a file that includes itself twenty times is preprocessed once", SELF_INCLUDING, [
        build(["doc"], runs=2, counts={"+++ ruvoscan: a.tex": 1}, files=["ruvotemp_a.tex"],
              file_has={"ruvotemp_a.tex.lst": "a.tex\nruvotemp_a.tex\n" * 20},
              dvi_words=("doc.dvi", {"Selfword.": 1}), timeout=60),
    ]),
    # --- the example thesis ---
    ("examples/thesis built twice: nothing runs, the PDF untouched; edits of a chapter, the .bib "
     "and the local package each build again", "thesis", [
        build(["-dvipdfmx", "thesis"], runs=3, files=["thesis.pdf", "ruvotemp_thesis.built"],
              no_files=[r"thesis\.fls"]),
        build(["-dvipdfmx", "thesis"], runs=0, counts={"+++ ": 1}, has=[THESIS_UP_TO_DATE],
              untouched=["thesis.pdf", "thesis.dvi", "thesis.log"]),
        build(["-dvipdfmx", "thesis"], runs=0, has=[THESIS_UP_TO_DATE], untouched=["thesis.pdf"],
              setup=lambda d: os.utime(os.path.join(d, "chapters", "intro.tex"))),
        build(["-dvipdfmx", "thesis"], runs=1,
              has=["+++ ruvoscan: chapters/results.tex", "+++ dvipdfmx"], dvi_text=["Addedresultword"],
              setup=lambda d: append_text(d, "chapters/results.tex", "\nAddedresultword.\n")),
        build(["-dvipdfmx", "thesis"], runs=0, has=[THESIS_UP_TO_DATE]),
        build(["-dvipdfmx", "thesis"], lacks=["ruvoscan"], has=["+++ bibtex"],
              setup=lambda d: append_text(d, "refs.bib", "\n@misc{unused, title={Unused}}\n")),
        build(["-dvipdfmx", "thesis"], runs=0, has=[THESIS_UP_TO_DATE]),
        build(["-dvipdfmx", "thesis"], has=["+++ ruvoscan: thesisdefs.sty"],
              setup=lambda d: append_text(d, "thesisdefs.sty", "\n% a comment\n")),
        build(["-dvipdfmx", "thesis"], runs=0, has=[THESIS_UP_TO_DATE]),
        build(["-dvipdfmx", "-force-pre", "thesis"], has=["+++ ruvoscan: thesis.tex", "+++ dvipdfmx"]),
    ]),
    # --- SyncTeX and recorder files under the user's names ---
    ("examples/thesis with synctex, recorder and dvipdfmx: editors find the user's files", "thesis", [
        build(["-synctex=1", "-recorder", "-dvipdfmx", "thesis"], runs=3,
              files=["thesis.pdf", "thesis.synctex.gz", "thesis.fls"],
              no_files=[r"ruvotemp_thesis\.(synctex.*|fls|pdf|log|dvi)"],
              has=["+++ Converting \"ruvotemp_thesis.synctex.gz\" --> \"thesis.synctex.gz\"\n",
                   "+++ Converting \"ruvotemp_thesis.fls\" --> \"thesis.fls\"\n"],
              lacks=["Warning: cannot"],
              file_has={"thesis.fls": "INPUT ./chapters/intro.tex\nINPUT chapters/intro.tex\n"},
              file_lacks={"thesis.fls": TEMP_SOURCES + "|OUTPUT ruvotemp_thesis.(log|dvi)"},
              synctex=("thesis.pdf", THESIS_LINES)),
        build(["-synctex=1", "-recorder", "-dvipdfmx", "thesis"],
              no_files=[r"ruvotemp_thesis\.(synctex.*|fls)"], synctex=("thesis.pdf", THESIS_LINES[:2])),
    ]),
    ("pdflatex with synctex and recorder: editors find the user's files", SYNC_FILES, [
        build(["-pdflatex", "-synctex=1", "-recorder", "doc"], runs=2, fmt="pdflatex",
              files=["doc.pdf", "doc.synctex.gz", "doc.fls"],
              no_files=[r"ruvotemp_doc\.(synctex.*|fls|pdf|log)"],
              file_has={"doc.fls": "INPUT ./parts/two words.tex\n", "doc.log": "(parts/one.tex"},
              file_lacks={"doc.fls": TEMP_SOURCES + "|OUTPUT ruvotemp_doc.(log|pdf)"},
              synctex=("doc.pdf", SYNC_LINES)),
        build(["-pdflatex", "-synctex=-1", "doc"], fmt="pdflatex", files=["doc.synctex"],
              no_files=[r"ruvotemp_doc\.synctex"], synctex=("doc.pdf", SYNC_LINES)),
    ]),
    ("without synctex and recorder: no such files", SYNC_FILES, [
        build(["doc"], runs=2, files=["doc.dvi"], no_files=[r".*synctex.*", r".*\.fls"],
              lacks=["synctex", ".fls", "Warning"]),
        build(["-pdflatex", "doc"], fmt="pdflatex", files=["doc.pdf"],
              no_files=[r".*synctex.*", r".*\.fls"], lacks=["synctex", ".fls", "Warning"]),
    ]),
    ("examples/thesis with dvipdfmx and source specials: names restored, copies reused", "thesis", [
        build(["-dvipdfmx", "-src-specials", "thesis"], runs=3, files=["thesis.pdf", "thesis.dvi"],
              no_files=[r".*synctex.*", r".*\.fls"],
              has=["+++ bibtex  \"ruvotemp_thesis\"\n",
                   "+++ cctmkind -o \"ruvotemp_thesis.ind\"  \"ruvotemp_thesis.idx\"\n",
                   "+++ cctmkind -o \"ruvotemp_thesis.gls\" -s gglo.ist \"ruvotemp_thesis.glo\"\n",
                   "+++ gbk2uni -s \"ruvotemp_thesis.out\"\n", "+++ dvipdfmx -r 600  \"thesis\"\n"],
              file_has={"thesis.log": "(chapters/intro.tex", "ruvotemp_thesis.ind": "digest"},
              dvi_names=("thesis.dvi", ["chapters/method.tex"])),
        build(["-dvipdfmx", "-src-specials", "thesis"], files=["thesis.pdf"],
              lacks=["ruvoscan", "+++ cctspace", "+++ cctmkind -o \"ruvotemp_thesis.ind\""]),
    ]),
    # --- today's engines and packages ---
    ("biblatex with biber: the references as by hand, biber again after a .bib edit alone",
     {"doc.tex": BIBLATEX, "refs.bib": BIB2}, [
        build(["-bibtex", "doc"], runs=3, needs=["biber"], counts={"+++ biber \"ruvotemp_doc\"\n": 1},
              lacks=["+++ bibtex", "Undefined", "Warning"], files=["ruvotemp_doc.bbl"],
              dvi_text=["The Book", "The Manual"],
              hand=(["latex doc", "biber doc", "latex doc", "latex doc"], [])),
        build(["-bibtex", "doc"], runs=0, has=[UP_TO_DATE], lacks=["+++ biber"]),
        build(["-bibtex", "doc"], counts={"+++ biber": 1}, dvi_text=["The Other Book"],
              setup=lambda d: write_text(d, "refs.bib", BIB2.replace("The Book", "The Other Book"))),
    ]),
    ("biblatex without option bibtex: the hint names biber", {"doc.tex": BIBLATEX, "refs.bib": BIB2}, [
        build(["-quiet", "doc"], needs=["biber"],
              has=["doc.tex:5: Citation `knuth' undefined.\n",
                   "Option -bibtex (or a line %&-bibtex at the top of the document) runs biber "
                   "for the citations.\n"]),
    ]),
    ("a missing biber: warning, status 1", {"doc.tex": BIBLATEX, "refs.bib": BIB2}, [
        build(["-bibtex", "doc"], needs=["biber"], hide=["biber"], status=1,
              has=["\nWarning: \"biber\" could not be started.\n"]),
    ]),
    ("xelatex: a PDF with the text of a build by hand, SyncTeX names the user's chapter",
     UTF8_FILES, [
        build(["-xelatex", "-synctex=1", "doc"], runs=2, fmt="xelatex", needs=["xelatex", "pdftotext"],
              files=["doc.pdf", "doc.synctex.gz"], no_files=[r"ruvotemp_doc\.(synctex.*|pdf|log)"],
              lacks=["+++ cctspace", "+++ cctconv", "translate-file", "Warning"],
              has=["  Input file(s) copied without conversion (UTF-8).\n"],
              file_has={"doc.log": "(parts/one.tex"}, pdf_has=("doc.pdf", ["naïve café", "Grüße"]),
              pdf_hand=["xelatex doc", "xelatex doc"], synctex=("doc.pdf", UTF8_LINES)),
        build(["-xelatex", "doc"], runs=1, fmt="xelatex", lacks=["ruvoscan"]),
    ]),
    ("lualatex: a PDF with the text of a build by hand, SyncTeX names the user's chapter",
     UTF8_FILES, [
        build(["-lualatex", "-synctex=1", "doc"], runs=2, fmt="lualatex", needs=["lualatex", "pdftotext"],
              files=["doc.pdf", "doc.synctex.gz"], no_files=[r"ruvotemp_doc\.(synctex.*|pdf|log)"],
              lacks=["+++ cctspace", "+++ cctconv", "Warning"],
              pdf_hand=["lualatex doc", "lualatex doc"], synctex=("doc.pdf", UTF8_LINES)),
    ]),
    ("examples/chinese with xelatex: Chinese text and embedded Fandol fonts in the PDF", "chinese", [
        build(["-xelatex", "chinese"], runs=3, fmt="xelatex", needs=["xelatex", "biber", "pdftotext", "pdffonts"],
              files=["chinese.pdf"], counts={"+++ biber": 1},
              lacks=["Warning", "Undefined", "+++ cctspace"],
              pdf_has=("chinese.pdf", ["中文文档的自动构建", "参考文献", "中文排版需求", "索引", "摘要, 1"]),
              pdf_fonts=("chinese.pdf", "Fandol")),
        build(["-xelatex", "chinese"], runs=0, fmt="xelatex", has=["+++ Outputs of \"chinese.tex\" are up to date.\n"], lacks=["+++ biber", "+++ cctmkind"]),
    ]),
    ("a failed TeX run with dvipdfmx: status 1, TeX's error line, no dvipdfmx", {"doc.tex": MISSING_PACKAGE}, [
        build(["-dvipdfmx", "doc"], runs=1, status=1,
              has=["\ndoc.tex:3: LaTeX Error: File `nosuchpackageanywhere.sty' not found.\n",
                   "\nWarning: \"latex\" reported an error, see \"doc.log\".\n",
                   "\nWarning: no new complete DVI file from \"latex\", \"dvipdfmx\" not run.\n"],
              lacks=["+++ dvipdfmx", "Cannot execute", "Ruvo: Stage 3"], no_files=["doc.pdf"]),
    ]),
    ("a fatal tool after a failed TeX run: TeX's verdict still printed", {"doc.tex": BOOKMARKS.replace(
        "Text.", "Text \\undefinedmacro.")}, [
        build(["-interaction=nonstopmode", "doc"], hide=["gbk2uni"], status=255, runs=1,
              order=["Cannot execute \"gbk2uni -s \"ruvotemp_doc.out\"\", abort.\n",
                     "\ndoc.tex:5: Undefined control sequence.\n",
                     "\nWarning: \"latex\" reported an error, see \"ruvotemp_doc.log\".\n"]),
    ]),
    ("a local class and package keep their names for LaTeX and in the log", OWN_PACKAGE, [
        build(["-pdflatex", "doc"], fmt="pdflatex", lacks=["Warning"],
              file_has={"doc.log": "ASKED pkg=yes cls=yes later=yes notlater=no vol=loud\nASKED with=yes\n"},
              log_has=["Document Class: myclass 2019/01/01 v0.1 my class", "Package: mine 2020/05/01 v1.2",
                       "Output written on doc.pdf"]),
        build(["doc"], lacks=["Warning"],
              file_has={"doc.log": "ASKED pkg=yes cls=yes later=yes notlater=no vol=loud\nASKED with=yes\n"},
              log_has=["Document Class: myclass 2019/01/01", "Package: mine 2020/05/01", "Output written on doc.dvi"]),
    ]),
    ("glossaries' acronym conflict: one location, resolved as makeglossaries resolves it", {"doc.tex": ACRONYM_CLASH}, [
        build(["-pdflatex", "doc"], fmt="pdflatex", needs=["pdftotext", "makeglossaries"],
              has=["  glossary options:  `-s \"ruvotemp_doc.ist\" -t \"ruvotemp_doc.alg\"'\n"],
              lacks=["gglo.ist"], pdf_has=("doc.pdf", ["kernel support vector machine. 1\n"]),
              pdf_hand=["pdflatex doc", "makeglossaries doc", "pdflatex doc", "pdflatex doc"]),
    ]),
    ("undefined references and citations named with the user's file and line", UNDEFINED_NAMED, [
        build(["-quiet", "doc"],
              stderr="\ndoc.tex:3: Reference `nolabel' undefined.\n"
                     "chapters/intro.tex:3: Citation `nokey' undefined.\n"
                     "Undefined references: 1, undefined citations: 1.\n"
                     "Option -bibtex (or a line %&-bibtex at the top of the document) runs bibtex "
                     "for the citations.\n"),
    ]),
]


# ---- running -----------------------------------------------------------------------------

def path_without(names, folder):
    """A PATH on which the programs of `names` cannot be found: the stand-ins and the system's
    folders are mirrored by links, leaving those names out."""
    mirror = os.path.join(folder, "mirror-bin")
    os.makedirs(mirror, exist_ok=True)
    dirs = [BIN] + os.environ.get("PATH", "").split(os.pathsep)
    for d in dirs:
        if not os.path.isdir(d):
            continue
        for entry in os.listdir(d):
            if entry in names or entry.split(".")[0] in names:
                continue
            link = os.path.join(mirror, entry)
            if not os.path.lexists(link):
                os.symlink(os.path.join(d, entry), link)
    return mirror


def run_build(folder, step, scratch):
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    env["PATH"] = path_without(step["hide"], scratch) if "hide" in step else \
        BIN + os.pathsep + env.get("PATH", "")
    program = os.path.join(BIN, "ruvo")
    if "program" in step:
        program = os.path.join(scratch, step["program"])
        if not os.path.exists(program):
            os.symlink(os.path.join(BIN, "ruvo"), program)
    if "setup" in step:
        step["setup"](folder)
    p = subprocess.run([program] + step["args"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=step.get("timeout", 300))
    return p.returncode, p.stderr.decode("latin-1"), p.stdout.decode("latin-1")


def check(folder, step, status, err, files, scratch):
    problems = []
    want = step.get("status", 0)
    if status != want:
        problems.append(f"exit status {status}, expected {want}")
    if "runs" in step:
        n = tex_runs(err, step.get("fmt", "latex"))
        if n != step["runs"]:
            problems.append(f"{n} TeX runs, expected {step['runs']}")
    for t in step.get("has", []):
        if t not in err:
            problems.append(f"missing on stderr: {t!r}")
    for t, n in step.get("counts", {}).items():
        if err.count(t) != n:
            problems.append(f"{t!r} appears {err.count(t)} times on stderr, expected {n}")
    for t in step.get("lacks", []):
        if t in err:
            problems.append(f"unexpected on stderr: {t!r}")
    if "order" in step:
        missing = in_order(err, step["order"])
        if missing:
            problems.append(f"not found in order on stderr: {missing!r}")
    if "stderr" in step and err != step["stderr"]:
        problems.append(f"stderr is {err!r}, expected {step['stderr']!r}")
    names = os.listdir(folder)
    for f in step.get("files", []):
        if not os.path.exists(os.path.join(folder, f)):
            problems.append(f"file missing: {f}")
    for pattern in step.get("no_files", []):
        hits = [n for n in names if re.fullmatch(pattern, n)]
        if hits:
            problems.append(f"files that should not exist: {hits}")
    for f, text in step.get("file_has", {}).items():
        content = read(folder, f)
        if content is None or text not in content:
            problems.append(f"{f} does not hold {text!r}")
    if "dvi_words" in step:
        dvi, wanted = step["dvi_words"]
        text = subprocess.run(["dvi2tty", "-w132", dvi], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT).stdout.decode("latin-1")
        words = text.split()
        for w, n in wanted.items():
            if words.count(w) != n:
                problems.append(f"{dvi} holds {w!r} {words.count(w)} times, expected {n}")
    for f, text in step.get("file_ends", {}).items():
        content = read(folder, f)
        if content is None or not content.endswith(text):
            problems.append(f"{f} does not end with {text!r}: {content[-120:] if content else content!r}")
    for f, pattern in step.get("file_lacks", {}).items():
        content = read(folder, f)
        hit = re.search(pattern, content) if content is not None else None
        if hit:
            problems.append(f"{f} holds {hit.group(0)!r}")
    if "synctex" in step:
        problems += check_synctex(folder, *step["synctex"])
    if "dvi_names" in step:
        dvi, wanted = step["dvi_names"]
        specials = re.findall(r"xxx '(src:[^']*)'", dvitype(folder, dvi))
        if not specials:
            problems.append("no source specials in the DVI file")
        # Auxiliary files (.toc, .bbl, .ind) keep their names; the sources must not.
        if any(re.search(r"ruvotemp_\S*\.(tex|sty|cls)$", s) for s in specials):
            problems.append("a source special still names a temporary copy of a source")
        for w in wanted:
            if not any(w in s for s in specials):
                problems.append(f"no source special names {w}")
    for t in step.get("log_has", []):
        content = read(folder, "doc.log") or ""
        if t not in content.replace("\n", ""):
            problems.append(f"doc.log does not hold {t!r}")
    if "pdf_hand" in step:
        hand = hand_build(files, step["pdf_hand"], scratch)
        if pdf_text(folder, "doc.pdf") != pdf_text(hand, "doc.pdf"):
            problems.append("the PDF text differs from the build by hand")
    if "pdf_has" in step:
        pdf, texts = step["pdf_has"]
        shown = pdf_text(folder, pdf)
        for t in texts:
            if t not in shown:
                problems.append(f"pdftotext does not give {t!r}")
    if "pdf_fonts" in step:
        pdf, family = step["pdf_fonts"]
        rows = subprocess.run(["pdffonts", pdf], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT).stdout.decode("utf-8", "replace").splitlines()[2:]
        cjk = [r for r in rows if family in r]
        if not cjk or any(r.split()[-5] != "yes" for r in cjk):
            problems.append(f"no embedded {family} fonts: {rows}")
    if "dvi_text" in step:
        shown = dvi_text(folder, "doc.dvi" if os.path.exists(os.path.join(folder, "doc.dvi"))
                         else step["args"][-1] + ".dvi")
        for t in step["dvi_text"]:
            if t not in shown:
                problems.append(f"the DVI file does not show {t!r}")
    if "hand" in step:
        commands, same = step["hand"]
        hand = hand_build(files, commands, scratch)
        if dvi_text(folder, "doc.dvi") != dvi_text(hand, "doc.dvi"):
            problems.append("the DVI text differs from the build by hand")
        for ours, theirs in same:
            content = read(folder, ours)
            if content is None or content != read(hand, theirs):
                problems.append(f"{ours} differs from {theirs} of the build by hand")
    return problems


def synctex(folder, *args):
    out = subprocess.run(["synctex"] + list(args), cwd=folder, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT).stdout.decode("latin-1")
    records, current = [], {}
    for line in out.splitlines():
        key, _, value = line.partition(":")
        if key in current or line == "SyncTeX result end":
            records.append(current)
            current = {}
        if key in ("Output", "Page", "x", "y", "Input", "Line"):
            current[key] = value
    return records, out


def pdf_rows(folder, pdf, page):
    """The text of a PDF page by rows (letters without blanks), keyed by the baseline (points
    from the top), as Ghostscript's text extraction gives it."""
    out = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                          "-dTextFormat=0", "-sOutputFile=-", f"-dFirstPage={page}",
                          f"-dLastPage={page}", pdf], cwd=folder, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    rows = {}
    for m in re.finditer(r'<char bbox="(\d+) (\d+) \d+ \d+" c="([^"]*)"', out):
        rows.setdefault(int(m.group(2)), []).append((int(m.group(1)), m.group(3)))
    return {y: "".join(c for _, c in sorted(chars)) for y, chars in rows.items()}


def check_synctex(folder, pdf, lines):
    """Forward search from each line gives a place in the PDF; the word of that line stands
    there; inverse search from that place gives back the user's file and the line."""
    if shutil.which("synctex") is None:
        print("     (synctex is not installed: searches not checked)")
        return []
    problems = []
    for name, line, word in lines:
        records, out = synctex(folder, "view", "-i", f"{line}:1:{name}", "-o", pdf)
        hit = next((r for r in records if "Page" in r and "x" in r and "y" in r), None)
        if hit is None:
            problems.append(f"synctex view {line}:1:{name} found nothing: {out.strip()[-200:]!r}")
            continue
        page, x, y = hit["Page"], hit["x"], hit["y"]
        if shutil.which("gs"):
            rows = pdf_rows(folder, pdf, page)
            near = [t for yy, t in rows.items() if abs(yy - float(y)) <= 4]
            if not any(word in t for t in near):
                problems.append(f"{name}:{line} -> page {page} y {y}: {word!r} not in {near}")
        records, out = synctex(folder, "edit", "-o", f"{page}:{x}:{y}:{pdf}")
        want = os.path.normpath(os.path.join(folder, name))
        if not any(os.path.normpath(os.path.join(folder, r.get("Input", ""))) == want and
                   r.get("Line") == str(line) for r in records):
            problems.append(f"synctex edit at {name}:{line}'s place gives {records}")
    return problems


def pdf_text(folder, pdf):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT).stdout.decode("utf-8", "replace")


def dvitype(folder, dvi):
    return subprocess.run(["dvitype", dvi], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT).stdout.decode("latin-1")


def dvi_text(folder, dvi):
    return "\n".join(re.findall(r"^(\[.*\])$", dvitype(folder, dvi), re.M))


def hand_build(files, commands, scratch):
    """The same document built by hand, the way its packages describe it."""
    folder = os.path.join(scratch, "by-hand")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    prepare(folder, files)
    for c in commands:
        words = c.split()
        subprocess.run(words if words[0] not in ("latex", "pdflatex", "xelatex", "lualatex") else
                       [words[0], "-interaction=nonstopmode"] + words[1:],
                       cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    return folder


def write_text(folder, name, text):
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)


def append_text(folder, name, text):
    with open(os.path.join(folder, name), "a") as f:
        f.write(text)


def stamps(folder, names):
    """Content and time stamp of each file (None when missing)."""
    out = {}
    for n in names:
        path = os.path.join(folder, n)
        out[n] = (read(folder, n), os.stat(path).st_mtime_ns) if os.path.exists(path) else None
    return out


def read(folder, name):
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read().decode("latin-1")
    except OSError:
        return None


def prepare(folder, files):
    if isinstance(files, str):
        shutil.copytree(os.path.join(EXAMPLES, files), folder, dirs_exist_ok=True)
        return
    for name, content in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        if callable(content):
            content = content()
        mode = "wb" if isinstance(content, bytes) else "w"
        with open(os.path.join(folder, name), mode) as f:
            f.write(content)


def main():
    failures = 0
    count = 0
    for title, files, steps in SCENARIOS:
        if FILTER and FILTER not in title:
            continue
        count += 1
        scratch = tempfile.mkdtemp(prefix="ruvo_tex_")
        folder = os.path.join(scratch, "doc")
        os.makedirs(folder)
        try:
            missing = sorted({t for step in steps for t in step.get("needs", []) if shutil.which(t) is None})
            if missing:
                print(f"skip {title}: {', '.join(missing)} not installed (scripts/install-deps)")
                continue
            prepare(folder, files)
            for i, step in enumerate(steps, 1):
                before = stamps(folder, step.get("untouched", []))
                status, err, _ = run_build(folder, step, scratch)
                problems = check(folder, step, status, err, files, scratch)
                after = stamps(folder, step.get("untouched", []))
                problems += [f"{n} was written (or its time stamp changed)" for n in before
                             if before[n] is None or before[n] != after[n]]
                if problems:
                    failures += 1
                    print(f"FAIL {title} (build {i}: ruvo {' '.join(step['args'])})")
                    for p in problems:
                        print(f"     {p}")
                    print("     --- stderr ---")
                    print("     " + err.replace("\n", "\n     "))
                    break
            else:
                print(f"ok   {title}")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    print(f"{count - failures} of {count} scenarios passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
