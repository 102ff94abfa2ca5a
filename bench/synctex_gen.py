#!/usr/bin/env python3
"""synctex_gen.py DIR CHAPTERS: a thesis-like LaTeX document under the names of ruvo's
temporary copies (ruvotemp_big.tex including ruvotemp_chap1.tex ...): text with inline and
displayed mathematics, lists, footnotes, index entries and cross references. 23 chapters give
about 300 pages."""
import os
import random
import sys

out, chapters = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
words = ("the of and to in is that for it as with was on be by this are at from theorem "
         "proof lemma equation figure section result method value build run file").split()


def sentence(n):
    return " ".join(rng.choice(words) for _ in range(n))


def paragraph(i):
    out = []
    for s in range(rng.randint(4, 7)):
        t = sentence(rng.randint(8, 16))
        r = rng.random()
        if r < 0.25:
            t += " with $x_{%d} = \\frac{a_%d}{b+%d}$" % (i, s, i)
        elif r < 0.35:
            t += " \\emph{%s}\\index{%s}" % (rng.choice(words), rng.choice(words))
        elif r < 0.42:
            t += "\\footnote{%s.}" % sentence(8)
        elif r < 0.5:
            t += " (see Section~\\ref{sec:%d})" % max(0, i - 3)
        out.append(t + ".")
    return "\n".join(out) + "\n\n"


with open(os.path.join(out, "ruvotemp_big.tex"), "w") as f:
    f.write("\\documentclass[11pt,a4paper]{report}\n\\usepackage{amsmath}\n\\usepackage{makeidx}\n"
            "\\usepackage[bookmarks=true,colorlinks=true]{hyperref}\n\\makeindex\n"
            "\\begin{document}\n\\tableofcontents\n")
    for c in range(1, chapters + 1):
        f.write("\\include{ruvotemp_chap%d}\n" % c)
    f.write("\\end{document}\n")
n = 0
for c in range(1, chapters + 1):
    with open(os.path.join(out, "ruvotemp_chap%d.tex" % c), "w") as f:
        f.write("\\chapter{Chapter %d}\n" % c)
        for s in range(8):
            f.write("\\section{Section %d}\\label{sec:%d}\n" % (s, n))
            n += 1
            for p in range(9):
                f.write(paragraph(n))
                if p == 4:
                    f.write("\\begin{equation}\n  E_{%d} = \\sum_{k=1}^{n} \\frac{k^2}{%d + k}\n"
                            "\\end{equation}\n" % (n, n))
                if p == 7:
                    f.write("\\begin{itemize}\n" + "".join("\\item %s\n" % sentence(9)
                                                           for _ in range(4)) + "\\end{itemize}\n")
