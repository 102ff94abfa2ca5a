#!/usr/bin/env bash
# ruvo against latexmk: each document of examples/ and of bench/ruvo_build_docs/ is built from
# a clean folder and then again unchanged, by the ruvo program (started and timed as a whole
# process by bench_ruvo_build) and by latexmk, with the same engine (latex), bibtex, makeindex
# (and the glossary) and dvipdfmx. Each build is done ROUNDS times (default 3; the median is
# shown). Prints TeX runs, wall times, their ratio and the ruvo process's own CPU time (its
# start-up included, its children excluded) as a share of its build, each beside its target.
# usage: bench/latexmk_build.sh BUILD
set -euo pipefail
source "$(dirname "$0")/prologue.bash"
bench_start latexmk_build "$@"
need_tools latexmk_build latex bibtex makeindex dvipdfmx latexmk
need_programs latexmk_build bench_ruvo_build ruvo
exec python3 - "$build/bin" "$root" "${ROUNDS:-3}" <<'PY'
import os, re, shutil, statistics, subprocess, sys, tempfile, time

bindir, root, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
docs = []
for base in (os.path.join(root, "examples"), os.path.join(root, "bench", "ruvo_build_docs")):
    for name in sorted(os.listdir(base)):
        folder = os.path.join(base, name)
        main = os.path.join(folder, name + ".tex")
        # Documents for another engine have their own benchmark (latexmk_engines.sh).
        if os.path.isfile(main) and "%& -xelatex" not in open(main, encoding="utf-8").read(400):
            docs.append((name, folder))

RC = r"""$latex = 'latex -interaction=nonstopmode %O %S';
$bibtex_use = 1;
$makeindex = 'makeindex %O -o %D %S';
$dvipdf = 'dvipdfmx %O -o %D %S';
add_cus_dep('glo', 'gls', 0, 'makeglo');
sub makeglo { return system("makeindex -s gglo.ist -o \"$_[0].gls\" \"$_[0].glo\""); }
"""
env = dict(os.environ)
env["PATH"] = bindir + os.pathsep + env.get("PATH", "")
env.setdefault("ASAN_OPTIONS", "detect_leaks=0")


def ruvo_build(folder, name):
    p = subprocess.run([os.path.join(bindir, "bench_ruvo_build"), os.path.join(bindir, "ruvo"),
                        folder, "-bibtex", "-dvipdfmx", "-interaction=nonstopmode", name],
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, errors="replace")
    status, wall, own, children = p.stdout.split()
    runs = len(re.findall(r"^\+\+\+ latex ", p.stderr, re.M))
    if status != "0" or not os.path.exists(os.path.join(folder, name + ".pdf")):
        sys.exit(f"ruvo failed on {name}:\n{p.stderr}")
    return runs, float(wall), float(own)


def latexmk_build(folder, name, rc):
    start = time.perf_counter()
    p = subprocess.run(["latexmk", "-norc", "-r", rc, "-pdfdvi", name], cwd=folder, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, errors="replace")
    wall = time.perf_counter() - start
    if p.returncode != 0 or not os.path.exists(os.path.join(folder, name + ".pdf")):
        sys.exit(f"latexmk failed on {name}:\n{p.stdout[-3000:]}")
    return len(re.findall(r"^Running 'latex ", p.stdout, re.M)), wall


def clean(folder, source):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(source, folder)


rows = []
work = tempfile.mkdtemp(prefix="bench_latexmk_")
try:
    rc = os.path.join(work, "latexmkrc")
    with open(rc, "w") as f:
        f.write(RC)
    for name, source in docs:
        a, b = os.path.join(work, "ruvo-" + name), os.path.join(work, "latexmk-" + name)
        got = {"first": [], "unchanged": []}
        for _ in range(rounds):
            clean(a, source)
            clean(b, source)
            for kind in ("first", "unchanged"):
                r_runs, r_wall, r_own = ruvo_build(a, name)
                l_runs, l_wall = latexmk_build(b, name, rc)
                got[kind].append((r_runs, l_runs, r_wall, l_wall, r_own))
        for kind in ("first", "unchanged"):
            g = got[kind]
            med = lambda i: statistics.median(x[i] for x in g)
            share = [100 * x[4] / x[2] for x in g]
            rows.append((name, kind, max(x[0] for x in g), max(x[1] for x in g), med(2), med(3),
                         med(4), statistics.median(share), max(share)))
finally:
    shutil.rmtree(work, ignore_errors=True)


def verdict(ok):
    return "met" if ok else "NOT met"


print(f"ruvo (whole process) against latexmk, median of {rounds} builds each")
print(f"{'document':<10} {'build':<10} {'TeX runs':>8} {'latexmk':>7}  {'target':<16} "
      f"{'wall':>7} {'latexmk':>7} {'ratio':>5}  {'target':<16} "
      f"{'own cpu':>8} {'share':>6} {'max':>6}  {'target':<14}")
all_ok = True
for name, kind, rr, lr, rw, lw, own, share, share_max in rows:
    runs_ok = kind != "first" or rr <= lr
    wall_ok = rw / lw <= 1.05
    cpu_ok = share_max < 2.0
    all_ok = all_ok and runs_ok and wall_ok and cpu_ok
    runs_target = f"<= latexmk {verdict(runs_ok)}" if kind == "first" else "-"
    print(f"{name:<10} {kind:<10} {rr:>8} {lr:>7}  {runs_target:<16} "
          f"{rw:>6.3f}s {lw:>6.3f}s {rw / lw:>5.2f}  {'<= 1.05 ' + verdict(wall_ok):<16} "
          f"{1000 * own:>6.2f}ms {share:>5.2f}% {share_max:>5.2f}%  {'< 2% ' + verdict(cpu_ok):<14}")
print("own cpu: the ruvo process alone, exec to exit, children excluded; share: of its build's "
      "wall time (median; max: the largest of the builds, which the target holds to)")
print("targets: " + verdict(all_ok))
PY
