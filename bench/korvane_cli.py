#!/usr/bin/env python3
"""Korvane from process start to exit: one edit and a 50,000-value import.

Natively on the embedded registry, each against the sqlite3 shell doing the same work on a
database of its own (one write transaction per run); under Wine against Wine's reg add and
regedit /s. Prints a table of median times and ratios (Korvane / standard tool).
Usage: korvane_cli.py NATIVE_BIN [WINDOWS_BIN]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

EDITS = 200          # single edits timed natively
WINE_EDITS = 20      # and under Wine
VALUES = 50000       # values of the imported file
IMPORTS = 5          # imports timed natively (each rewrites the same values)
WINE_IMPORTS = 3
KEY = r"HKEY_CURRENT_USER\Software\KorvaneBench"


def median_time(commands, env, cwd, stdin_path=None):
    """Median seconds of the commands, each run from its start to its end. The median keeps
    the figure steady on a machine that other work shares."""
    times = []
    for cmd in commands:
        stdin = open(stdin_path) if stdin_path else None
        start = time.perf_counter()
        subprocess.run(cmd, env=env, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - start)
        if stdin:
            stdin.close()
    return statistics.median(times)


def write_reg_file(path, utf16=False):
    lines = ["REGEDIT4", "", "[%s\\Import]" % KEY]
    lines += ['"value%05d"="C:\\\\data\\\\%05d"' % (i, i) for i in range(VALUES)]
    text = "\r\n".join(lines) + "\r\n"
    if utf16:
        text = text.replace("REGEDIT4", "Windows Registry Editor Version 5.00", 1)
        with open(path, "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le"))
    else:
        with open(path, "w", newline="") as f:
            f.write(text)


def write_sql_file(path):
    with open(path, "w") as f:
        f.write("BEGIN IMMEDIATE;\n")
        for i in range(VALUES):
            f.write("INSERT OR REPLACE INTO v VALUES('value%05d', X'%s');\n"
                    % (i, ("C:\\data\\%05d" % i).encode().hex() + "00"))
        f.write("COMMIT;\n")


def row(name, ours, theirs, tool):
    ratio = ours / theirs if theirs > 0 else float("nan")
    print("| %-34s | %9.2f ms | %-22s | %9.2f ms | %6.2f |" % (name, ours * 1e3, tool,
                                                                theirs * 1e3, ratio))


def native(bin_dir, scratch):
    korvane = os.path.abspath(os.path.join(bin_dir, "Korvane"))
    env = dict(os.environ, KORVANE_HOME=os.path.join(scratch, "home"))
    db = os.path.join(scratch, "plain.sqlite3")
    subprocess.run(["sqlite3", db, "CREATE TABLE v(name TEXT PRIMARY KEY COLLATE NOCASE, data BLOB);"],
                   check=True)
    subprocess.run([korvane, "+regk", KEY], env=env, stdout=subprocess.DEVNULL, check=True)
    ours = median_time([[korvane, "+regv", KEY, "v%d" % i, "C:\\data\\%d" % i]
                      for i in range(EDITS)], env, scratch)
    theirs = median_time([["sqlite3", "-cmd", ".timeout 5000", db,
                         "BEGIN IMMEDIATE; INSERT OR REPLACE INTO v VALUES('v%d', X'00'); COMMIT;" % i]
                        for i in range(EDITS)], env, scratch)
    row("one edit (+regv), native (median)", ours, theirs, "sqlite3 shell")
    reg = os.path.join(scratch, "big.reg")
    sql = os.path.join(scratch, "big.sql")
    write_reg_file(reg)
    write_sql_file(sql)
    ours = median_time([[korvane, "+regf", reg]] * IMPORTS, env, scratch)
    theirs = median_time([["sqlite3", db]] * IMPORTS, env, scratch, stdin_path=sql)
    row("import of %d values, native" % VALUES, ours, theirs, "sqlite3 shell < .sql")


def under_wine(win_bin, scratch):
    wine = shutil.which("wine")
    if not wine:
        print("(Wine is not installed: the Wine rows are skipped)")
        return
    korvane = os.path.abspath(os.path.join(win_bin, "Korvane.exe"))
    env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "wineprefix"), WINEDEBUG="-all")
    subprocess.run([wine, "reg", "add", KEY, "/f"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    # One wineserver for the whole run, as the tests keep it.
    server = subprocess.Popen(["wineserver", "-f", "-p"], env=env)
    try:
        ours = median_time([[wine, korvane, "+regv", KEY, "v%d" % i, "C:\\data\\%d" % i]
                          for i in range(WINE_EDITS)], env, scratch)
        theirs = median_time([[wine, "reg", "add", KEY, "/v", "v%d" % i, "/d", "C:\\data\\%d" % i, "/f"]
                            for i in range(WINE_EDITS)], env, scratch)
        row("one edit (+regv), Wine", ours, theirs, "wine reg add")
        reg = os.path.join(scratch, "big_wine.reg")
        write_reg_file(reg, utf16=True)
        ours = median_time([[wine, korvane, "+regf", reg]] * WINE_IMPORTS, env, scratch)
        theirs = median_time([[wine, "regedit", "/s", reg]] * WINE_IMPORTS, env, scratch)
        row("import of %d values, Wine" % VALUES, ours, theirs, "wine regedit /s")
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        server.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    scratch = tempfile.mkdtemp(prefix="korvane_bench_")
    try:
        print("| %-34s | %12s | %-22s | %12s | %6s |" % ("work", "Korvane", "standard tool",
                                                         "tool", "ratio"))
        print("|" + "-" * 36 + "|" + "-" * 14 + "|" + "-" * 24 + "|" + "-" * 14 + "|" + "-" * 8 + "|")
        if shutil.which("sqlite3"):
            native(sys.argv[1], scratch)
        else:
            print("(the sqlite3 shell is not installed: the native rows are skipped)")
        if len(sys.argv) > 2 and os.path.exists(os.path.join(sys.argv[2], "Korvane.exe")):
            under_wine(sys.argv[2], scratch)
        else:
            print("(no Windows build of Korvane: the Wine rows are skipped)")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("(no target is set for these figures: they are shown for comparison only)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
