#!/usr/bin/env python3
"""An import into the embedded registry that cannot be written leaves the registry as it was
and reports failure; the registry works again once there is room.

usage: disk_full_korvane.py BIN_DIR

The registry is a scratch store (KORVANE_HOME) that holds one value before the import. The
registration file writes over that value and adds many large ones. Cases:
  limit-commit: a file-size limit (ulimit -f, SIGXFSZ ignored) below what the import's commit
                writes to the store's log: the commit fails.
  limit-spill:  the same with an import larger than the store's page cache, so the store must
                write during the import already, and that write fails.
  tmpfs:        the Korvane home on a small tmpfs of its own (in a private mount namespace),
                filled by the import: the writes fail with ENOSPC. Skipped where it cannot be
                mounted (not root, no unshare).
What the store holds is read with Python's sqlite3 module, independently of Korvane.
"""
import os
import shutil
import sqlite3
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_common as rc  # noqa: E402

SUITE = "disk_full_korvane"
SUCCESS = "Succeeded in doing speicified operation(s)!"
FAILURE = "Error: Failed to do speicified operation(s)!"
KEEP = "HKEY_CURRENT_USER\\Software\\Keep"


def reg_file(path, values, size):
    lines = ["REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Big]"]
    lines += [f'"v{i}"="{"x" * size}"' for i in range(values)]
    lines += ["", f"[{KEEP}]", '"v"="after"']
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def dump(home):
    """Every key and value of the store, as rows."""
    db = sqlite3.connect(f"file:{os.path.join(home, 'registry.sqlite3')}?mode=ro", uri=True)
    try:
        keys = db.execute("SELECT id, parent, name FROM keys ORDER BY id").fetchall()
        vals = db.execute("SELECT key, name, type, data FROM vals ORDER BY key, name").fetchall()
        return keys, vals
    finally:
        db.close()


def korvane(bin_dir, cwd, home, args, limit_kib=None):
    env = rc.environment(bin_dir, KORVANE_HOME=home)
    return rc.run([os.path.join(bin_dir, "Korvane")] + args, cwd, env, limit_kib)


def import_case(bin_dir, folder, home, values, limit_kib=None):
    """Runs one case in folder; gives a list of failures."""
    failures = []
    r = korvane(bin_dir, folder, home, ["+regv", KEEP, "v", "before"])
    if SUCCESS not in r.stdout:
        return [f"the store could not be set up: {r.stdout}{r.stderr}"]
    before = dump(home)
    reg_file(os.path.join(folder, "big.reg"), values, 1000)
    r = korvane(bin_dir, folder, home, ["+regf", "big.reg"], limit_kib)
    if r.returncode != 2:
        failures.append(f"exit status {r.returncode}, expected 2 (an operation failed)")
    if FAILURE not in r.stdout:
        failures.append(f"the import that could not be written was not reported as failed: "
                        f"{r.stdout.strip()!r}")
    try:
        after = dump(home)
        if after != before:
            failures.append("the registry changed: " + describe_change(before, after))
    except sqlite3.Error as e:
        failures.append(f"the store cannot be read after the import: {e}")
    return failures


def describe_change(before, after):
    names = {row[0]: row[2] for row in after[0]}
    new_keys = [row[2] for row in after[0] if row not in before[0]]
    changed = [(names.get(v[0], v[0]), v[1], v[3][:20]) for v in after[1] if v not in before[1]]
    return f"new keys {new_keys}, new or changed values {changed[:5]} ({len(changed)} in all)"


def after_room_again(bin_dir, folder, home):
    r = korvane(bin_dir, folder, home, ["+regf", "big.reg"])
    if SUCCESS not in r.stdout:
        return [f"with room again, the import fails: {r.stdout.strip()!r}"]
    r = korvane(bin_dir, folder, home, ["-xraw", "-read-reg", KEEP, "v"])
    return [] if r.stdout == "after" else [f"with room again, the value reads {r.stdout!r}"]


def tmpfs_inner(bin_dir, mount_point):
    """Runs inside a private mount namespace: mounts the small tmpfs and runs the case."""
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", mount_point]).returncode:
        print("SKIP: tmpfs cannot be mounted")
        return rc.SKIP
    home = os.path.join(mount_point, "home")
    work = rc.scratch("korvane-disk-tmpfs-work-")
    try:
        failures = import_case(bin_dir, work, home, 1000)
        for f in failures:
            print(f"FAIL: {f}")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def tmpfs_case(bin_dir, check):
    if shutil.which("unshare") is None or os.geteuid() != 0:
        print(f"{SUITE}: tmpfs: skipped: needs root and unshare to mount a tmpfs of its own")
        return
    mount_point = rc.scratch("korvane-disk-tmpfs-")
    try:
        r = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable,
                            os.path.abspath(__file__), bin_dir, "--tmpfs-inner", mount_point],
                           capture_output=True, text=True)
        if r.returncode == rc.SKIP or "SKIP:" in r.stdout:
            print(f"{SUITE}: tmpfs: skipped: {r.stdout.strip()} {r.stderr.strip()}")
            return
        if r.returncode != 0 and "FAIL:" not in r.stdout:
            print(f"{SUITE}: tmpfs: skipped: the private mount namespace could not be made: "
                  f"{r.stderr.strip()}")
            return
        for line in r.stdout.splitlines():
            if line.startswith("FAIL: "):
                check.expect("tmpfs", False, line[6:])
    finally:
        shutil.rmtree(mount_point, ignore_errors=True)


def limit_case(bin_dir, check, name, values):
    folder = rc.scratch(f"korvane-disk-{name}-")
    home = os.path.join(folder, "home")
    try:
        # The store's files are some 60 KiB after the first value; the import needs more.
        for f in import_case(bin_dir, folder, home, values, limit_kib=200):
            check.expect(name, False, f)
        for f in after_room_again(bin_dir, folder, home):
            check.expect(name, False, f)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    bin_dir = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 3 and sys.argv[2] == "--tmpfs-inner":
        sys.exit(tmpfs_inner(bin_dir, sys.argv[3]))
    rc.need_tools(SUITE, bin_dir, ["Korvane"])
    check = rc.checks(SUITE)
    limit_case(bin_dir, check, "limit-commit", 300)    # about 300 KB: fits the page cache
    limit_case(bin_dir, check, "limit-spill", 4000)    # about 4 MB: spills during the import
    tmpfs_case(bin_dir, check)
    check.finish()


if __name__ == "__main__":
    main()
