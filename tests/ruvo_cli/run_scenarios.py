#!/usr/bin/env python3
"""Runs the black-box cases of scenarios.json against a ruvo program.

usage: run_scenarios.py RUVO SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile


SOURCE_DIR = os.path.dirname(os.path.abspath(__file__))
BANNER = "%s 0.2.14 ($Date: 2010/01/22 06:07:06 $)\n"


def name_of(program):
    """The program's name without its directory, by either platform's separators."""
    cut = max(program.rfind(c) for c in "/\\:")
    return program[cut + 1:]


def expand(case, text, program):
    with open(os.path.join(SOURCE_DIR, "usage.golden"), encoding="utf-8") as f:
        usage = f.read().replace("{argv0}", program)
    text = text.replace("{banner}", BANNER % name_of(program)).replace("{usage}", usage)
    for old, new in case.get("edits", []):
        if old not in text:
            raise ValueError("edit %r matches nothing" % old)
        text = text.replace(old, new)
    return text


def expand_arg(arg):
    return "n" * 300 if arg == "{long_name}" else arg


def prepare(case, work):
    """Makes the case's files and folders in the empty folder work."""
    for name, text in case.get("files", {}).items():
        with open(os.path.join(work, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    for name in case.get("dirs", []):
        os.mkdir(os.path.join(work, name))


def check(case, stderr, stdout, status, work, program):
    """The case's differences from what a run gave (stderr as text with LF line ends)."""
    errors = []
    expected = expand(case, case["stderr"], program)
    if stderr != expected:
        errors.append("stderr differs:\n--- expected\n%s--- got\n%s" % (expected, stderr))
    if stdout:
        errors.append("stdout not empty: %r" % stdout)
    if status != case["status"]:
        errors.append("status %d, expected %d" % (status, case["status"]))
    for name in case.get("exists", []):
        if not os.path.exists(os.path.join(work, name)):
            errors.append("%s is gone" % name)
    for name in case.get("missing", []):
        if os.path.exists(os.path.join(work, name)):
            errors.append("%s is still there" % name)
    return errors


def run_case(case, program):
    with tempfile.TemporaryDirectory(prefix="ruvo_cli_") as work:
        prepare(case, work)
        args = [program] + [expand_arg(a) for a in case["args"]]
        done = subprocess.run(args, cwd=work, capture_output=True)
        return check(case, done.stderr.decode("utf-8", "replace"), done.stdout,
                     done.returncode, work, program)


def main():
    global SOURCE_DIR
    program, SOURCE_DIR = os.path.abspath(sys.argv[1]), sys.argv[2]
    with open(os.path.join(SOURCE_DIR, "scenarios.json"), encoding="utf-8") as f:
        cases = json.load(f)["cases"]
    failed = 0
    for case in cases:
        errors = run_case(case, program)
        print("%s: %s" % ("FAIL" if errors else "ok", case["name"]))
        for e in errors:
            print("  " + e.replace("\n", "\n  "))
        failed += bool(errors)
    print("%d of %d cases passed" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
