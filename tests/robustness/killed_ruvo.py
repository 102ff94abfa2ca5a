#!/usr/bin/env python3
"""ruvo killed during a TeX run leaves the user's sources untouched, and the next build works.

usage: killed_ruvo.py BIN_DIR

The document makes TeX loop for as long as the file slow.flag exists, so the kill always
falls inside a TeX run: ruvo runs in a process group of its own, and once its TeX child has
begun the log, the group gets
  interrupt: SIGINT, as Ctrl-C in a terminal gives it;
  kill:      SIGKILL, for which no exit hook runs.
Then the flag goes, and the next build must end with status 0 and give a complete DVI file and
a log with the user's names; the sources must be byte for byte what they were.
  kill-in-cctconv: the same SIGKILL while the preprocessing's last tool is half-way through a
                   temporary copy (a cctconv in front of the stand-in writes half and hangs):
                   the next build must not take the half copy for an up-to-date one.
"""
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_common as rc  # noqa: E402

SUITE = "killed_ruvo"
BIN = os.path.abspath(sys.argv[1])
TEX_NAMES = {"latex", "pdftex", "tex", "etex", "pdflatex"}
SOURCES = {
    "doc.tex": "\\documentclass{article}\n\\begin{document}\n\\input{chapters/ch1}\n"
               "\\IfFileExists{slow.flag}{\\loop\\iftrue\\repeat}{}\n\\end{document}\n",
    "chapters/ch1.tex": "\\section{One}\\label{one}\nSee Section~\\ref{one}.\n",
}

rc.need_tools(SUITE, BIN, ["ruvo", "cctspace", "cctconv", "patchdvi", "gbk2uni", "cctmkind"],
              ["latex", "dvitype"])
ENV = rc.environment(BIN)


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        if ppid == pid:
            found.append(name)
    return found


HALF_CCTCONV = """#!/bin/sh
size=$(wc -c < "$1")
head -c $((size / 2)) "$1" > "$2"
exec sleep 600
"""


def wait_for(proc, ready, timeout=120):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if proc.poll() is not None:
            return False
        if ready():
            time.sleep(0.3)  # TeX is inside the loop, the tool has written its half
            return True
        time.sleep(0.05)
    return False


def run_case(case, sig, check, in_cctconv=False):
    folder = rc.scratch(f"ruvo-killed-{case}-")
    try:
        for name, text in SOURCES.items():
            rc.write_text(os.path.join(folder, name), text)
        stamps = {n: os.stat(os.path.join(folder, n)).st_mtime_ns for n in SOURCES}
        before = rc.snapshot(folder, SOURCES)
        open(os.path.join(folder, "slow.flag"), "w").close()
        env = dict(ENV)
        if in_cctconv:
            tools = folder + "-tools"
            rc.write_text(os.path.join(tools, "cctconv"), HALF_CCTCONV)
            os.chmod(os.path.join(tools, "cctconv"), 0o755)
            env["PATH"] = tools + os.pathsep + env["PATH"]
        proc = subprocess.Popen([os.path.join(BIN, "ruvo"), "doc"], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, start_new_session=True)

        def ready():
            if in_cctconv:
                return session_runs(proc.pid, "sleep")
            return bool(set(children(proc.pid)) & TEX_NAMES) and os.path.exists(
                os.path.join(folder, "ruvotemp_doc.log"))

        reached = wait_for(proc, ready)
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        # What is left of the group (TeX, when only ruvo obeyed) must not run on.
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        err = proc.stderr.read().decode(errors="replace")
        proc.stderr.close()
        what = "cctconv" if in_cctconv else "TeX"
        check.expect(case, reached, f"{what} never ran (the build ended or hung before it)",
                     err[-2000:])
        check.expect(case, rc.snapshot(folder, SOURCES) == before, "a source was changed")
        check.expect(case, {n: os.stat(os.path.join(folder, n)).st_mtime_ns for n in SOURCES}
                     == stamps, "a source was written to (its time changed)")

        os.remove(os.path.join(folder, "slow.flag"))
        r = rc.run([os.path.join(BIN, "ruvo"), "doc"], folder, ENV, timeout=300)
        check.expect(case, r.returncode == 0, f"the next build: exit status {r.returncode}",
                     r.stderr[-2000:])
        dvi = os.path.join(folder, "doc.dvi")
        t = subprocess.run(["dvitype", dvi], capture_output=True, text=True, errors="replace") \
            if os.path.exists(dvi) else None
        check.expect(case, t is not None and t.returncode == 0 and
                     "Postamble starts at byte" in t.stdout, "the next build: no complete doc.dvi")
        log = os.path.join(folder, "doc.log")
        text = rc.read_bytes(log) if os.path.exists(log) else b""
        check.expect(case, b"chapters/ch1.tex" in text and b"ruvotemp_ch1.tex" not in text,
                     "the next build: doc.log does not name the user's files")
        check.expect(case, b"Reference `one' on page 1 undefined" not in text,
                     "the next build: the cross-reference was not resolved")
        check.expect(case, rc.snapshot(folder, SOURCES) == before,
                     "the next build changed a source")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(folder + "-tools", ignore_errors=True)


def session_runs(session, program):
    """True when a process of the session runs program."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        if stat[stat.index("(") + 1:stat.rindex(")")] == program and \
                int(stat[stat.rindex(")") + 2:].split()[3]) == session:
            return True
    return False


check = rc.checks(SUITE)
run_case("interrupt", signal.SIGINT, check)
run_case("kill", signal.SIGKILL, check)
run_case("kill-in-cctconv", signal.SIGKILL, check, in_cctconv=True)
check.finish()
