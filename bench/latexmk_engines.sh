#!/usr/bin/env bash
# ruvo against latexmk on the documents of today's engines and packages: a biblatex document
# with biber (bench/engine_docs/biblatex, pdflatex) and the Chinese example with XeLaTeX
# (examples/chinese: ctex, biblatex with biber, an index). Each is built from a clean folder,
# ROUNDS times (default 3; the median is shown), by the ruvo program (started and timed as a
# whole process by bench_ruvo_build) and by latexmk with the same engine. Prints TeX runs and
# wall times with their ratio, each beside its target.
# usage: bench/latexmk_engines.sh BUILD
set -euo pipefail
source "$(dirname "$0")/prologue.bash"
bench_start latexmk_engines "$@"
need_tools latexmk_engines pdflatex xelatex biber makeindex latexmk
need_programs latexmk_engines bench_ruvo_build ruvo
exec python3 - "$build/bin" "$root" "${ROUNDS:-3}" <<'PY'
import os, re, shutil, statistics, subprocess, sys, tempfile, time

bindir, root, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
# name, folder, ruvo's engine option, latexmk's engine option, the engine's program
docs = [("biblatex", os.path.join(root, "bench", "engine_docs", "biblatex"), "-pdflatex", "-pdf",
         "pdflatex"),
        ("chinese", os.path.join(root, "examples", "chinese"), "-xelatex", "-xelatex", "xelatex")]
env = dict(os.environ)
env["PATH"] = bindir + os.pathsep + env.get("PATH", "")
env.setdefault("ASAN_OPTIONS", "detect_leaks=0")


def ruvo_build(folder, name, engine, program):
    p = subprocess.run([os.path.join(bindir, "bench_ruvo_build"), os.path.join(bindir, "ruvo"),
                        folder, engine, "-bibtex", "-interaction=nonstopmode", name],
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, errors="replace")
    status, wall, own, children = p.stdout.split()
    runs = len(re.findall(rf"^\+\+\+ {program} ", p.stderr, re.M))
    if status != "0" or not os.path.exists(os.path.join(folder, name + ".pdf")):
        sys.exit(f"ruvo failed on {name}:\n{p.stderr[-3000:]}")
    return runs, float(wall)


def latexmk_build(folder, name, engine, program):
    start = time.perf_counter()
    p = subprocess.run(["latexmk", "-norc", engine, "-interaction=nonstopmode", name], cwd=folder,
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, errors="replace")
    wall = time.perf_counter() - start
    if p.returncode != 0 or not os.path.exists(os.path.join(folder, name + ".pdf")):
        sys.exit(f"latexmk failed on {name}:\n{p.stdout[-3000:]}")
    return len(re.findall(rf"^Running '{program} ", p.stdout, re.M)), wall


def clean(folder, source):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(source, folder)


rows = []
work = tempfile.mkdtemp(prefix="bench_engines_")
try:
    for name, source, ruvo_engine, latexmk_engine, program in docs:
        a, b = os.path.join(work, "ruvo-" + name), os.path.join(work, "latexmk-" + name)
        got = []
        for _ in range(rounds):
            clean(a, source)
            clean(b, source)
            r_runs, r_wall = ruvo_build(a, name, ruvo_engine, program)
            l_runs, l_wall = latexmk_build(b, name, latexmk_engine, program)
            got.append((r_runs, l_runs, r_wall, l_wall))
        med = lambda i: statistics.median(x[i] for x in got)
        rows.append((name, program, max(x[0] for x in got), max(x[1] for x in got), med(2), med(3)))
finally:
    shutil.rmtree(work, ignore_errors=True)


def verdict(ok):
    return "met" if ok else "NOT met"


print(f"ruvo (whole process) against latexmk, first builds, median of {rounds} each")
print(f"{'document':<10} {'engine':<9} {'TeX runs':>8} {'latexmk':>7}  {'target':<16} "
      f"{'wall':>7} {'latexmk':>7} {'ratio':>5}  {'target':<16}")
all_ok = True
for name, program, rr, lr, rw, lw in rows:
    runs_ok = rr <= lr
    wall_ok = rw / lw <= 0.9
    all_ok = all_ok and runs_ok and wall_ok
    print(f"{name:<10} {program:<9} {rr:>8} {lr:>7}  {'<= latexmk ' + verdict(runs_ok):<16} "
          f"{rw:>6.3f}s {lw:>6.3f}s {rw / lw:>5.2f}  {'<= 0.90 ' + verdict(wall_ok):<16}")
print("targets: " + verdict(all_ok))
PY
