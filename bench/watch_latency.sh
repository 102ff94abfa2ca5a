#!/usr/bin/env bash
# The watch mode on examples/thesis: from a chapter's save to the new PDF (the status line of
# the build it starts), against the time of the same build started by hand right after the
# same save (ruvo without -watch, in a copy of the folder), in the same run. ROUNDS saves
# (default 5, median shown). Target: the latency at most one build's time plus 200 ms.
# usage: bench/watch_latency.sh BUILD
set -euo pipefail
source "$(dirname "$0")/prologue.bash"
bench_start watch_latency "$@"
need_tools watch_latency latex bibtex makeindex dvipdfmx
exec python3 - "$build/bin" "$root" "${ROUNDS:-5}" <<'PY'
import os, queue, shutil, signal, statistics, subprocess, sys, tempfile, threading, time

bindir, root, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
env = dict(os.environ)
env["PATH"] = bindir + os.pathsep + env.get("PATH", "")
ruvo = os.path.join(bindir, "ruvo")
chapter = os.path.join("chapters", "results.tex")

work = tempfile.mkdtemp(prefix="bench_watch_")
try:
    w_dir, h_dir = os.path.join(work, "watched"), os.path.join(work, "by-hand")
    for d in (w_dir, h_dir):
        shutil.copytree(os.path.join(root, "examples", "thesis"), d)
    subprocess.run([ruvo, "-dvipdfmx", "thesis"], cwd=h_dir, env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    proc = subprocess.Popen([ruvo, "-watch", "-dvipdfmx", "thesis"], cwd=w_dir, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    lines = queue.Queue()

    def read():
        for raw in proc.stderr:
            lines.put((time.perf_counter(), raw.decode("latin-1")))
        lines.put((time.perf_counter(), None))

    threading.Thread(target=read, daemon=True).start()

    def status_line():
        while True:
            t, line = lines.get(timeout=300)
            if line is None:
                sys.exit("watch_latency: ruvo -watch ended")
            if line.startswith("+++ Status "):
                return t, line

    status_line()
    latencies, builds = [], []
    for k in range(rounds):
        time.sleep(0.5)
        saved = time.perf_counter()
        with open(os.path.join(w_dir, chapter), "a") as f:
            f.write(f"\nWatchedword{k}.\n")
        t, line = status_line()
        if not line.startswith("+++ Status 0"):
            sys.exit(f"watch_latency: a build failed: {line}")
        latencies.append(t - saved)
        with open(os.path.join(h_dir, chapter), "a") as f:
            f.write(f"\nWatchedword{k}.\n")
        start = time.perf_counter()
        subprocess.run([ruvo, "-dvipdfmx", "thesis"], cwd=h_dir, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        builds.append(time.perf_counter() - start)
    proc.send_signal(signal.SIGINT)
    proc.wait(timeout=60)
finally:
    shutil.rmtree(work, ignore_errors=True)

lat, one = statistics.median(latencies), statistics.median(builds)
ok = lat <= one + 0.2
print(f"watch mode, examples/thesis, median of {rounds} saves")
print(f"{'save to new PDF':>16} {'one build':>10} {'extra':>8}  target")
print(f"{1000 * lat:>14.0f}ms {1000 * one:>8.0f}ms {1000 * (lat - one):>6.0f}ms  "
      f"<= build + 200 ms {'met' if ok else 'NOT met'}")
PY
