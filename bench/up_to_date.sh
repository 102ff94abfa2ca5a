#!/usr/bin/env bash
# An unchanged rebuild: ruvo's up-to-date check (the whole ruvo process, which runs no
# program) against latexmk's own (a Perl interpreter that reads every file TeX read), in the
# same run, on examples/thesis and on a generated document of about 100 pages. Both build the
# document once first with the same engine, bibtex, makeindex and dvipdfmx; then each
# unchanged rebuild is timed ROUNDS times (default 9, median shown). Target: ruvo at most
# 0.5 of latexmk's time. The PDF must stay as it was, time stamp included.
# usage: bench/up_to_date.sh BUILD
set -euo pipefail
source "$(dirname "$0")/prologue.bash"
bench_start up_to_date "$@"
need_tools up_to_date latex bibtex makeindex dvipdfmx latexmk
exec python3 - "$build/bin" "$root" "${ROUNDS:-9}" <<'PY'
import os, re, shutil, statistics, subprocess, sys, tempfile, time

bindir, root, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
RC = r"""$latex = 'latex -interaction=nonstopmode %O %S';
$bibtex_use = 1;
$makeindex = 'makeindex %O -o %D %S';
$dvipdf = 'dvipdfmx %O -o %D %S';
add_cus_dep('glo', 'gls', 0, 'makeglo');
sub makeglo { return system("makeindex -s gglo.ist -o \"$_[0].gls\" \"$_[0].glo\""); }
"""
env = dict(os.environ)
env["PATH"] = bindir + os.pathsep + env.get("PATH", "")


def hundred_pages(folder):
    """report with ten chapters in files, each with sections, citations and index entries."""
    os.makedirs(folder)
    words = ("the build reads every file that TeX read and compares its digest with the one "
             "kept from the last build so that nothing runs when nothing changed").split()
    with open(os.path.join(folder, "refs.bib"), "w") as f:
        for k in range(20):
            f.write(f"@book{{key{k}, author={{A. Author{k}}}, title={{Title {k}}}, "
                    f"publisher={{P}}, year={{{1990 + k}}}}}\n")
    with open(os.path.join(folder, "long.tex"), "w") as f:
        f.write("%& -bibtex\n%& -interaction=nonstopmode\n\\documentclass{report}\n"
                "\\usepackage{makeidx}\n\\makeindex\n\\begin{document}\n\\tableofcontents\n")
        for c in range(10):
            f.write(f"\\include{{chap{c}}}\n")
        f.write("\\bibliographystyle{plain}\n\\bibliography{refs}\n\\printindex\n"
                "\\end{document}\n")
    for c in range(10):
        with open(os.path.join(folder, f"chap{c}.tex"), "w") as f:
            f.write(f"\\chapter{{Chapter {c}}}\\label{{ch{c}}}\n")
            for s in range(8):
                f.write(f"\\section{{Section {s}}}\\label{{s{c}-{s}}}\n")
                for p in range(9):
                    f.write(" ".join(words[(i * 7 + p + s) % len(words)] for i in range(90)))
                    f.write(f" \\index{{word{p}}} see \\ref{{s{c}-{(s + 1) % 8}}} "
                            f"\\cite{{key{(c + s + p) % 20}}}.\n\n")


def run(cmd, cwd):
    start = time.perf_counter()
    p = subprocess.run(cmd, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT)
    wall = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"{cmd} failed in {cwd}:\n{p.stdout.decode('latin-1')[-3000:]}")
    return wall, p.stdout.decode("latin-1")


def stamp(path):
    st = os.stat(path)
    with open(path, "rb") as f:
        return f.read(), st.st_mtime_ns


work = tempfile.mkdtemp(prefix="bench_up_to_date_")
rows = []
try:
    rc = os.path.join(work, "latexmkrc")
    with open(rc, "w") as f:
        f.write(RC)
    gen = os.path.join(work, "source-long")
    hundred_pages(gen)
    for name, source in (("thesis", os.path.join(root, "examples", "thesis")), ("long", gen)):
        a, b = os.path.join(work, "ruvo-" + name), os.path.join(work, "latexmk-" + name)
        shutil.copytree(source, a)
        shutil.copytree(source, b)
        ruvo = [os.path.join(bindir, "ruvo"), "-bibtex", "-dvipdfmx", "-interaction=nonstopmode", name]
        latexmk = ["latexmk", "-norc", "-r", rc, "-pdfdvi", name]
        run(ruvo, a)
        run(latexmk, b)
        # Settled: a second build may still be needed by either after the first.
        run(ruvo, a)
        run(latexmk, b)
        before = stamp(os.path.join(a, name + ".pdf"))
        r_times, l_times = [], []
        for _ in range(rounds):
            t, out = run(ruvo, a)
            if "+++ latex" in out or "are up to date" not in out:
                sys.exit(f"ruvo built {name} again:\n{out[-2000:]}")
            r_times.append(t)
            t, out = run(latexmk, b)
            if "Running 'latex" in out:
                sys.exit(f"latexmk built {name} again:\n{out[-2000:]}")
            l_times.append(t)
        same = stamp(os.path.join(a, name + ".pdf")) == before
        with open(os.path.join(a, name + ".log"), encoding="latin-1") as f:
            log = f.read()
        m = re.search(r"Output written on \S+ \((\d+) pages?", log)
        rows.append((name, int(m.group(1)) if m else 0, statistics.median(r_times),
                     statistics.median(l_times), same))
finally:
    shutil.rmtree(work, ignore_errors=True)

print(f"unchanged rebuild: ruvo (whole process) against latexmk, median of {rounds}")
print(f"{'document':<10} {'pages':>5} {'ruvo':>9} {'latexmk':>9} {'ratio':>6}  {'target':<16} pdf untouched")
ok_all = True
for name, pages, r, l, same in rows:
    ok = r / l <= 0.5 and same
    ok_all = ok_all and ok
    print(f"{name:<10} {pages:>5} {1000 * r:>7.1f}ms {1000 * l:>7.1f}ms {r / l:>6.3f}  "
          f"{'<= 0.5 ' + ('met' if r / l <= 0.5 else 'NOT met'):<16} {'yes' if same else 'NO (NOT met)'}")
print("targets: " + ("met" if ok_all else "NOT met"))
PY
