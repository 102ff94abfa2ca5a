#!/usr/bin/env python3
"""Hostile documents: one build per row of ruvo_hostile.json, each trying what a document
from anyone must not do. The outside programs are wine_recorder copies that record their
arguments (as in ruvo_spawn.py); natively a row may name real TeX programs (`real`) so that
what the option would do really happens. Beside the document's folder lies `outside/`
holding a canary file; after every run it must hold exactly the canary, unchanged.

usage: ruvo_hostile.py --native BIN | --wine   [--case NAME]...

A row: `name`; `args` after argument zero; `files` in the document's folder ({outside}
and {work} stand for the two folders' paths); `real`, programs taken from TeX Live on a
native run; `doc_programs`, programs placed in the document's folder (a copy of argrec,
which leaves argrec.log when it runs); `links`, symbolic links shipped in the document's
folder (name to target, mostly the canary); then what must hold: `status`, `warnings` (texts
of standard error), `refused` (texts no recorded argument may hold), `exists` and `missing`
(names in the document's folder; argrec.log is always missing), `replaced` (names there that
must be files of their own, no longer links), `unchanged` (names of `files` whose content
must stay as written), `modes` (octal access rights given to names of `files` before the
run, which the files there must have afterwards), `stdin_open` (ruvo's standard input a pipe
held open for the whole run, as a terminal's would be, natively: a program that reads it
hangs the build; else it reads as empty). A `wine` entry replaces fields under Wine, with
`why`; {"skip": why} leaves the row out there.
"""

import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ruvo_spawn  # noqa: E402

TABLE = os.path.join(HERE, "ruvo_hostile.json")
CANARY = "canary: left alone\n"


def expand(text, work, outside):
    return text.replace("{outside}", outside).replace("{work}", work)


def run_row(row, platform, scratch):
    problems = []
    work = os.path.join(scratch, "work")
    outside = os.path.join(scratch, "outside")
    tools = os.path.join(scratch, "tools")
    os.makedirs(work)
    os.makedirs(outside)
    with open(os.path.join(outside, "canary.txt"), "w") as f:
        f.write(CANARY)
    real = row.get("real", []) if platform.name == "native" else []
    platform.tools(tools, real)
    for name in real:
        found = shutil.which(name)
        if not found:
            return ["%s is not installed" % name]
        os.symlink(os.path.realpath(found), os.path.join(tools, name))
    argrec = os.path.join(os.path.dirname(platform.recorder), "argrec" + platform.exe)
    for name in row.get("doc_programs", []):
        target = os.path.join(work, name + platform.exe)
        shutil.copy(argrec, target)
        os.chmod(target, 0o755)
    for name, text in row.get("files", {}).items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(expand(text, work, outside).encode("utf-8"))
    for name, mode in row.get("modes", {}).items():
        os.chmod(os.path.join(work, name), int(mode, 8))
    for name, target in row.get("links", {}).items():
        os.symlink(expand(target, work, outside), os.path.join(work, name))
    args = [expand(a, work, outside) for a in row["args"]]
    rc, out, err, timed_out = platform.run(args, work, tools, row.get("stdin_open", False))
    if timed_out:
        return ["no end within the time limit"]
    stderr = ruvo_spawn.normalize(err.decode("utf-8", "replace"))
    if rc != row["status"]:
        problems.append("status: want %d, got %d" % (row["status"], rc))
    for text in row.get("warnings", []):
        if expand(text, work, outside) not in stderr:
            problems.append("no warning %r" % text)
    calls = []
    log = os.path.join(work, "recorder.log")
    if os.path.exists(log):
        with open(log, "rb") as f:
            calls = ruvo_spawn.parse_calls(f.read().decode("utf-8", "replace"))
    for text in row.get("refused", []):
        text = expand(text, work, outside)
        for call in calls:
            if any(text in arg for arg in call[1:]):
                problems.append("%s received %r: %s" % (call[0], text, json.dumps(call)))
    left = sorted(os.listdir(outside))
    if left != ["canary.txt"]:
        problems.append("outside the folder: %s" % ", ".join(left))
    elif open(os.path.join(outside, "canary.txt"), "rb").read() != CANARY.encode():
        problems.append("the canary was changed")
    for name in row.get("exists", []):
        if not os.path.exists(os.path.join(work, name)):
            problems.append("%s is gone" % name)
    for name in row.get("replaced", []):
        path = os.path.join(work, name)
        if os.path.islink(path):
            problems.append("%s is still a link" % name)
        elif not os.path.isfile(path):
            problems.append("%s is not there" % name)
    for name in row.get("unchanged", []):
        path = os.path.join(work, name)
        want = expand(row["files"][name], work, outside).encode("utf-8")
        if os.path.islink(path) or not os.path.isfile(path) or open(path, "rb").read() != want:
            problems.append("%s was changed" % name)
    for name, mode in row.get("modes", {}).items():
        path = os.path.join(work, name)
        got = os.stat(path).st_mode & 0o777 if os.path.exists(path) else None
        if got != int(mode, 8):
            problems.append("%s has access rights %s, not %s" %
                            (name, "none" if got is None else "%o" % got, mode))
    for name in row.get("missing", []) + ["argrec.log"]:
        if os.path.exists(os.path.join(work, name)):
            problems.append("%s is there (a program of the document ran)" % name
                            if name == "argrec.log" else "%s is still there" % name)
    if problems:
        problems.append("stderr:\n" + stderr)
    return problems


def main():
    def one(row, platform, scratch_root, i, attempt):
        name = "row%d" % i if attempt == 1 else "row%d-%d" % (i, attempt)
        return run_row(row, platform, os.path.join(scratch_root, name))

    return ruvo_spawn.run_table("ruvo hostile", TABLE, "row", one)

if __name__ == "__main__":
    sys.exit(main())
