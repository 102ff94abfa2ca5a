#!/usr/bin/env python3
"""Runs Korvane's scenario table against the native build and its embedded registry.

Each case gets a fresh KORVANE_HOME (drive C: is its drive_c folder) and a fresh current
folder; registry state is set up and read back with korvane_regstate, files are created as
the table says, and standard output, status, registry state and broadcasts are compared.
Usage: run_native.py --bin BUILD/bin [--table scenarios.json] [--case NAME]
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean of __pycache__
import scenario_table as st  # noqa: E402


def windows_form(path):
    """A Unix path as a Windows program sees it here: Z: and backslashes."""
    return "Z:" + path.replace("/", "\\")


def regstate(tool, lines, env):
    proc = subprocess.run([tool], input="".join(l + "\n" for l in lines), env=env,
                          capture_output=True, text=True, encoding="latin-1")
    return proc.returncode, proc.stdout.splitlines()


def setup_lines(before):
    lines = []
    for e in before:
        if e.get("absent"):
            lines.append("del\t" + e["key"])
        elif "type" in e:
            lines.append("set\t%s\t%s\t%d\t%s" % (e["key"], e.get("name", ""),
                                                  st.REG_TYPES[e["type"]],
                                                  st.value_bytes(e).hex()))
        else:
            lines.append("key\t" + e["key"])
    return lines


def check_after(tool, after, env):
    """The differences between the registry and the table's state after."""
    queries = []
    for e in after:
        if "name" in e:
            queries.append("get\t%s\t%s" % (e["key"], e["name"]))
        else:
            queries.append("has\t" + e["key"])
    _, answers = regstate(tool, queries, env)
    problems = []
    for e, got in zip(after, answers):
        where = e["key"] + ("" if "name" not in e else " [%s]" % e["name"])
        if "name" not in e:
            want = "absent" if e.get("absent") else "present"
        elif e.get("absent"):
            want = "absent"
        else:
            want = "%d %s" % (st.REG_TYPES[e["type"]], st.value_bytes(e).hex())
        if got != want:
            problems.append("%s: want %s, got %s" % (where, want, got))
    return problems


def run_case(case, bin_dir):
    tool = os.path.join(bin_dir, "korvane_regstate")
    scratch = tempfile.mkdtemp(prefix="korvane_cli_")
    try:
        home = os.path.join(scratch, "home")
        cwd = os.path.join(scratch, "cwd")
        os.makedirs(os.path.join(home, "drive_c"))
        os.makedirs(cwd)
        env = {k: v for k, v in os.environ.items()
               if k not in ("MD_LOCALROOT", "FINDTEXMF_ROOT")}
        env["KORVANE_HOME"] = home
        env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
        for k, v in case.get("env", {}).items():
            env[k] = v
        st.make_files(case.get("files", []), os.path.join(home, "drive_c"), cwd)
        wcwd = windows_form(cwd)
        rc, answers = regstate(tool, setup_lines(st.expand_state(case.get("before", []), wcwd)),
                               env)
        if rc != 0:
            return ["setting up the registry failed: %s" % answers]
        args = st.expand_args(case["args"], wcwd)
        proc = subprocess.run([os.path.join(bin_dir, "Korvane")] + args, cwd=cwd, env=env,
                              capture_output=True, timeout=60)
        problems = []
        out = proc.stdout.decode("latin-1")
        want = st.expand(case["stdout"], wcwd)
        if out != want:
            problems.append("stdout:\n  want %r\n  got  %r" % (want, out))
        if proc.returncode != case.get("status", 0):
            problems.append("status: want %d, got %d" % (case.get("status", 0), proc.returncode))
        want_err = st.expand(case.get("stderr", ""), wcwd)
        if proc.stderr.decode("latin-1") != want_err:
            problems.append("stderr:\n  want %r\n  got  %r" % (want_err,
                                                              proc.stderr.decode("latin-1")))
        problems += check_after(tool, st.expand_state(case.get("after", []), wcwd), env)
        if "broadcast" in case:
            log = os.path.join(home, "broadcasts.log")
            count = 0
            if os.path.exists(log):
                with open(log) as f:
                    count = sum(1 for _ in f)
            want_count = 1 if case["broadcast"] else 0
            if count != want_count:
                problems.append("broadcasts: want %d, got %d" % (want_count, count))
        return problems
    finally:
        for root, dirs, files in os.walk(scratch):
            for name in files:
                os.chmod(os.path.join(root, name), stat.S_IRUSR | stat.S_IWUSR)
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--table", default=os.path.join(st.HERE, "scenarios.json"))
    parser.add_argument("--case", action="append")
    opts = parser.parse_args()
    opts.bin = os.path.abspath(opts.bin)
    for prog in ("Korvane", "korvane_regstate", "findtexmf"):
        if not os.path.exists(os.path.join(opts.bin, prog)):
            print("missing %s in %s: build it first" % (prog, opts.bin))
            return 1
    failed = 0
    ran = 0
    for case in st.load(opts.table):
        case = st.for_runner(case, "native")
        if case is None or (opts.case and case["name"] not in opts.case):
            continue
        ran += 1
        problems = run_case(case, opts.bin)
        if problems:
            failed += 1
            print("FAIL %s (Korvane %s)" % (case["name"], " ".join(case["args"])))
            for p in problems:
                print("  " + p)
    print("%d of %d scenarios passed" % (ran - failed, ran))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
