#!/usr/bin/env python3
"""Builds without TeX: ruvo runs with every outside program replaced by wine_recorder,
which records the arguments it received, and the recorded calls, the standard error, the
exit status and the files left are compared with ruvo_spawn.json. The same table runs
natively (CTest ruvo_spawn_native) and with ruvo.exe under Wine (scripts/wine-tests), so
each program receives the same arguments on both platforms, through the real _spawnvp and
the child's own command-line parsing on Windows.

usage: ruvo_spawn.py --native BIN      (BIN holds ruvo, wine_recorder and the stand-ins)
       ruvo_spawn.py --wine            (under scripts/wine-tests)
       [--case NAME]...

A case of the table: `name`; `args` after argument zero; `files` to create first (name to
content, written as is); `standins`, the programs for which the project's stand-in runs
instead of the recorder; `missing_tools`, programs that are not there at all; then the
expected `stderr` ({banner} is the banner line, ruvotemp_.XXXXXX the scratch name), `status`,
`calls` (one list per program run: its name, then each argument as it arrived), `outputs`
(files and their exact content afterwards) and `missing` (files that must not exist). The
scratch file must be gone after every run. A `wine` entry replaces fields under Wine, with
`why` saying why; {"skip": why} leaves the case out there.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "ruvo_spawn.json")
BANNER = "%s 0.2.14 ($Date: 2010/01/22 06:07:06 $)\n"
SCRATCH = re.compile(r"ruvotemp_\.[A-Za-z0-9]{6}")


def normalize(text):
    """The scratch name differs from run to run (and between _mktemp and mkstemp)."""
    return SCRATCH.sub("ruvotemp_.XXXXXX", text.replace("\r\n", "\n"))


def parse_calls(log):
    """recorder.log as a list of calls: [name, argument, ...]."""
    calls = []
    for line in normalize(log).split("\n"):
        if not line:
            continue
        if line.startswith("[") and line.endswith("]") and calls:
            calls[-1].append(line[1:-1])
        else:
            calls.append([line])
    return calls


def effective(case, platform):
    """The case with the fields of its platform entry ("wine") put over the common ones."""
    c = {k: v for k, v in case.items() if k not in ("native", "wine")}
    c.update({k: v for k, v in case.get(platform, {}).items() if k != "why"})
    return c


class Platform:
    def __init__(self, name, ruvo, recorder, exe):
        self.name = name
        self.ruvo = ruvo
        self.recorder = recorder
        self.exe = exe

    def tools(self, folder, missing, real=()):
        """The programs of a build in one folder: the recorder under every name, except the
        missing ones and those for which the project's own stand-in is used."""
        os.makedirs(folder)
        bin_dir = os.path.dirname(self.recorder)
        for tool in TOOLS:
            if tool in missing:
                continue
            source = os.path.join(bin_dir, tool + self.exe) if tool in real else self.recorder
            shutil.copy(source, os.path.join(folder, tool + self.exe))

    def run(self, args, cwd, tools, stdin_open=False):
        raise NotImplementedError


class Native(Platform):
    def __init__(self, bin_dir):
        super().__init__("native", os.path.join(bin_dir, "ruvo"),
                         os.path.join(bin_dir, "wine_recorder"), "")

    def run(self, args, cwd, tools, stdin_open=False):
        env = dict(os.environ)
        env["PATH"] = tools  # nothing else, so no real TeX program is found
        # With stdin_open, standard input is a pipe held open, as a terminal's would be: a
        # program that reads it waits. The build runs in a group of its own, so that a hung
        # program it started ends with it.
        stdin_read, stdin_write = os.pipe() if stdin_open else (subprocess.DEVNULL, None)
        p = subprocess.Popen([self.ruvo] + args, cwd=cwd, env=env, stdin=stdin_read,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             start_new_session=True)
        if stdin_open:
            os.close(stdin_read)
        try:
            out, err = p.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.communicate()
            return 124, b"", b"", True
        finally:
            if stdin_open:
                os.close(stdin_write)
        return p.returncode, out, err, False

    def program_name(self):
        return os.path.basename(self.ruvo)


class Wine(Platform):
    def __init__(self):
        sys.path.insert(0, HERE)
        import winelib
        self.winelib = winelib
        super().__init__("wine", winelib.program("ruvo.exe"),
                         winelib.program("wine_recorder.exe"), ".exe")

    def run(self, args, cwd, tools, stdin_open=False):
        # The tools' folder is found through PATH, as a user's TeX installation would be.
        r = self.winelib.wine([self.ruvo] + args, cwd=cwd,
                              env={"WINEPATH": "Z:" + tools.replace("/", "\\")})
        return r.rc, r.out, r.err, r.timed_out

    def program_name(self):
        return "ruvo.exe"


TOOLS = ["tex", "latex", "pdflatex", "amslatex", "bibtex", "gbk2uni", "cctmkind", "makeindex",
         "uncct", "patchdvi", "dvips", "dvipdfmx", "cct", "cctspace", "cctconv"]


def run_case(case, platform, scratch):
    problems = []
    work = os.path.join(scratch, "work")
    tools = os.path.join(scratch, "tools")
    os.makedirs(work)
    platform.tools(tools, case.get("missing_tools", []), case.get("standins", []))
    for name, text in case.get("files", {}).items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(text.encode("utf-8"))
    rc, out, err, timed_out = platform.run(case["args"], work, tools)
    if timed_out:
        return ["no end within the time limit"]  # (the mark of winelib.with_retry)
    stderr = normalize(err.decode("utf-8", "replace"))
    want = case["stderr"].replace("{banner}", BANNER % platform.program_name())
    if stderr != want:
        problems.append("stderr:\n--- want\n%s--- got\n%s" % (want, stderr))
    if out:
        problems.append("stdout not empty: %r" % out)
    if rc != case["status"]:
        problems.append("status: want %d, got %d" % (case["status"], rc))
    log = os.path.join(work, "recorder.log")
    calls = []
    if os.path.exists(log):
        with open(log, "rb") as f:
            calls = parse_calls(f.read().decode("utf-8", "replace"))
    if calls != case["calls"]:
        problems.append("calls:\n  want %s\n  got  %s" % (json.dumps(case["calls"]),
                                                          json.dumps(calls)))
    for name, text in case.get("outputs", {}).items():
        path = os.path.join(work, name)
        if not os.path.exists(path):
            problems.append("%s is missing" % name)
            continue
        with open(path, "rb") as f:
            got = f.read().decode("utf-8", "replace")
        if got != text:
            problems.append("%s:\n  want %r\n  got  %r" % (name, text, got))
    for name in case.get("missing", []):
        if os.path.exists(os.path.join(work, name)):
            problems.append("%s is still there" % name)
    # The scratch file goes at every exit, the fatal ones included.
    left = [n for n in os.listdir(work) if SCRATCH.fullmatch(n)]
    if left:
        problems.append("scratch file left: %s" % ", ".join(left))
    return problems


def run_table(title, table, noun, run_one, check_built=False):
    """The command line shared with ruvo_hostile.py: pick the platform, run every `noun` of
    the table (run_one(item, platform, scratch_root, index, attempt) gives its problems),
    once more after a time-out, and print the summary. Returns the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--native")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--case", action="append")
    opts = parser.parse_args()
    if opts.wine:
        platform = Wine()
        if not platform.ruvo or not platform.recorder:
            print("%s: ruvo.exe or wine_recorder.exe not built" % title)
            return 77
        scratch_root = platform.winelib.fresh_dir(title.replace(" ", "-"))
    elif opts.native:
        platform = Native(os.path.abspath(opts.native))
        if check_built:
            for p in (platform.ruvo, platform.recorder):
                if not os.path.exists(p):
                    print("missing %s: build it first" % p)
                    return 1
        scratch_root = tempfile.mkdtemp(prefix=title.replace(" ", "_") + "_")
    else:
        parser.error("give --native BIN or --wine")
    with open(table, encoding="utf-8") as f:
        items = json.load(f)[noun + "s"]
    failed = ran = skipped = 0
    try:
        for i, item in enumerate(items):
            if opts.case and item["name"] not in opts.case:
                continue
            item = effective(item, platform.name)
            if "skip" in item:
                print("skip: %s (%s)" % (item["name"], item["skip"]))
                skipped += 1
                continue
            ran += 1
            problems = run_one(item, platform, scratch_root, i, 1)
            if any("no end within" in p for p in problems):
                print("    (ruvo did not end in time; running the %s once more)" % noun)
                problems = run_one(item, platform, scratch_root, i, 2)
            print("%s: %s" % ("FAIL" if problems else "ok", item["name"]))
            for p in problems:
                print("  " + p.replace("\n", "\n  "))
            failed += bool(problems)
    finally:
        if not opts.wine:
            shutil.rmtree(scratch_root, ignore_errors=True)
    print("%s (%s): %d of %d %ss passed, %d skipped" % (title, platform.name, ran - failed,
                                                       ran, noun, skipped))
    return 1 if failed else 0


def main():
    def one(case, platform, scratch_root, i, attempt):
        return run_case(case, platform, os.path.join(scratch_root, "case%d-%d" % (i, attempt)))

    return run_table("ruvo spawn", TABLE, "case", one, check_built=True)

if __name__ == "__main__":
    sys.exit(main())
