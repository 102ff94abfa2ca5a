#!/usr/bin/env python3
"""preprocess_gen.py OUT SIZE_MB: a LaTeX source of about SIZE_MB megabytes with a realistic
density of commands, comments, \\verb texts and verbatim environments (one block repeated)."""
import random
import sys

def block():
    rng = random.Random(42)
    words = ("the of and to in is that for it as with was on be by this are at from "
             "theorem proof lemma equation figure section result method value").split()
    lines = []
    for i in range(2000):
        r = rng.random()
        text = " ".join(rng.choice(words) for _ in range(rng.randint(6, 14)))
        if r < 0.10:
            lines.append("% " + text)
        elif r < 0.30:
            lines.append(text + " \\textbf{" + rng.choice(words) + "} \\cite{key%d}" % i)
        elif r < 0.40:
            lines.append(text + " $x_{%d} = \\frac{a}{b}$ \\ref{eq:%d} 50\\%% done" % (i, i))
        elif r < 0.45:
            lines.append("\\verb|\\input{x}| " + text)
        elif r < 0.47:
            lines.append("\\begin{verbatim}\n" + text + "\n\\input{notreal}\n\\end{verbatim}")
        elif r < 0.49:
            lines.append("\\section{" + text[:30] + "}\\label{sec:%d}" % i)
        elif r < 0.496:
            lines.append("\\item " + text)
        elif r < 0.500:
            # about one file command in 250 lines: a figure or an \input every few pages
            lines.append("\\input{chap%d}" % (i % 7) if i % 2 else
                         "\\includegraphics[width=3cm]{figs/f%d.eps}" % (i % 5))
        else:
            lines.append(text)
    return ("\n".join(lines) + "\n").encode()

def main():
    out, size_mb = sys.argv[1], float(sys.argv[2])
    chunk = block()
    target = int(size_mb * 1024 * 1024)
    with open(out, "wb") as f:
        f.write(b"\\documentclass{article}\n\\usepackage[utf8]{inputenc, mine}\n\\begin{document}\n")
        written = 0
        while written < target:
            piece = chunk[: target - written]
            f.write(piece)
            written += len(piece)
        f.write(b"\n\\end{document}\n")

main()
