#!/usr/bin/env bash
# ruvo against latexmk: each document of examples/ and of bench/ruvo_build_docs/ is built from
# a clean folder and then again unchanged, by ruvo (in-process, bench_ruvo_build) and by
# latexmk, with the same engine (latex), bibtex, makeindex (and the glossary) and dvipdfmx.
# Prints TeX runs, wall times, their ratio and ruvo's own CPU time as a share of its build.
# usage: bench/latexmk_build.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:?usage: latexmk_build.sh BUILD}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
for tool in latex bibtex makeindex dvipdfmx latexmk; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "latexmk_build: $tool is not installed; skipped"
    exit 0
  fi
done
if [ ! -x "$build/bin/bench_ruvo_build" ]; then
  echo "latexmk_build: $build/bin/bench_ruvo_build is missing; build the bench targets first" >&2
  exit 1
fi
exec python3 - "$build/bin" "$root" <<'PY'
import os, re, shutil, subprocess, sys, tempfile, time

bindir, root = sys.argv[1], sys.argv[2]
docs = []
for base in (os.path.join(root, "examples"), os.path.join(root, "bench", "ruvo_build_docs")):
    for name in sorted(os.listdir(base)):
        folder = os.path.join(base, name)
        if os.path.isfile(os.path.join(folder, name + ".tex")):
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
    p = subprocess.run([os.path.join(bindir, "bench_ruvo_build"), folder, "-bibtex", "-dvipdfmx",
                        "-interaction=nonstopmode", name],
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


rows = []
work = tempfile.mkdtemp(prefix="bench_latexmk_")
try:
    rc = os.path.join(work, "latexmkrc")
    with open(rc, "w") as f:
        f.write(RC)
    for name, source in docs:
        a, b = os.path.join(work, "ruvo-" + name), os.path.join(work, "latexmk-" + name)
        shutil.copytree(source, a)
        shutil.copytree(source, b)
        for kind in ("first", "unchanged"):
            r_runs, r_wall, r_own = ruvo_build(a, name)
            l_runs, l_wall = latexmk_build(b, name, rc)
            rows.append((name, kind, r_runs, l_runs, r_wall, l_wall, r_own))
finally:
    shutil.rmtree(work, ignore_errors=True)

print(f"{'document':<10} {'build':<10} {'runs ruvo':>9} {'latexmk':>8} {'wall ruvo':>10} "
      f"{'latexmk':>8} {'ratio':>6} {'ruvo cpu':>9}")
for name, kind, rr, lr, rw, lw, own in rows:
    print(f"{name:<10} {kind:<10} {rr:>9} {lr:>8} {rw:>9.3f}s {lw:>7.3f}s {rw / lw:>6.2f} "
          f"{100 * own / rw:>8.2f}%")
print("targets: first builds never more TeX runs than latexmk; wall ratio <= 1.05; "
      "ruvo's own CPU < 2% of its build")
PY
