#!/usr/bin/env python3
"""memory_gen.py DIR SCALE: the outside files whose reading grows with a document, SCALE
times a base size: DIR/doc.log (a runaway document's log, 2 MB at scale 1, with errors,
boxes, files opened and closed, undefined references, lines wrapped at 79 characters),
DIR/doc.synctex and DIR/doc.synctex.gz (about 3 MB of SyncTeX text at scale 1, Input lines
among the records) and DIR/doc.fls (a recorder file, 1 MB at scale 1)."""
import gzip
import os
import sys

out, scale = sys.argv[1], int(sys.argv[2])
os.makedirs(out, exist_ok=True)

log_block = (
    "(./ruvotemp_chap1.tex [1] [2]\n"
    "Overfull \\hbox (3.1pt too wide) in paragraph at lines 12--14\n"
    "[]\\OT1/cmr/m/n/10 text text text\n \n"
    "! Undefined control sequence.\nl.13 \\foo\n           bar\n"
    "The control sequence at the end of the top line\n\n"
    "LaTeX Warning: Reference `sec:x' on page 3 undefined on input line 5.\n\n"
    "LaTeX Warning: Citation `knuth' on page 3 undefined on input line 6.\n\n"
    + "x" * 79 + "\n" + "wrapped on\n"
    ")\n")
with open(os.path.join(out, "doc.log"), "w") as f:
    reps = 2 * 1024 * 1024 // len(log_block)
    for _ in range(scale):
        f.write(log_block * reps)

records = []
for i in range(1, 100001):
    records.append("x%d,%d:%d,%d\n" % (i % 40, i * 7 % 4096, i * 131 % 30000000, i * 17 % 40000000))
    if i % 1000 == 0:
        records.append("Input:%d:./ruvotemp_intro.tex\n" % (i // 1000 + 1))
chunk = "".join(records)
head = "SyncTeX Version:1\nInput:1:./ruvotemp_thesis.tex\nOutput:dvi\nContent:\n"
with open(os.path.join(out, "doc.synctex"), "w") as f, \
        gzip.open(os.path.join(out, "doc.synctex.gz"), "wt", compresslevel=6) as g:
    for target in (f, g):
        target.write(head)
        for _ in range(scale):
            target.write(chunk)

fls = "".join("INPUT ./ruvotemp_thesis.tex\nINPUT /usr/share/texlive/texmf-dist/tex/latex/base/article.cls\nOUTPUT ruvotemp_thesis.aux\n" for _ in range(1024 * 1024 // 130))
with open(os.path.join(out, "doc.fls"), "w") as f:
    f.write("PWD /home/u/doc\n")
    for _ in range(scale):
        f.write(fls)
