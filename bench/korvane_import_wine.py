#!/usr/bin/env python3
"""Importing 10,000 and 100,000 values under Wine: Korvane.exe +regf against Wine's
regedit /s importing the same file, best of 3 each (the two taking turns), in one prefix
with one wineserver.
The files are as regedit exports them (UTF-16, sections of 1,000 values: strings, dwords,
binary, expandable strings) and the same in 8-bit REGEDIT4 form; one more has a key of its
own for each value, as an export of HKEY_CLASSES_ROOT has, and the last is imported again
over the values it holds. Each timed import writes
into a key that the run before has deleted, so every run does the same work.
Usage: korvane_import_wine.py WINDOWS_BIN
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

KEY = r"HKEY_CURRENT_USER\Software\KorvaneImportBench"
RUNS = 3
TARGET = 1.0  # Korvane's time over regedit's


def write_reg_file(path, values, utf16, per_key=1000):
    lines = ["Windows Registry Editor Version 5.00" if utf16 else "REGEDIT4", ""]
    for i in range(values):
        if per_key == 1:
            # A key of its own for each value, as in an export of HKEY_CLASSES_ROOT.
            if i % 100 == 0:
                lines += ["", "[%s\\S%03d]" % (KEY, i // 100)]
            lines += ["", "[%s\\S%03d\\K%05d]" % (KEY, i // 100, i)]
        elif i % 1000 == 0:
            lines += ["", "[%s\\S%03d]" % (KEY, i // 1000)]
        name = '"value%06d"=' % i
        kind = i % 4
        if kind == 0:
            lines.append(name + '"C:\\\\Program Files\\\\Tool %d"' % i)
        elif kind == 1:
            lines.append(name + "dword:%08x" % i)
        elif kind == 2:
            lines.append(name + "hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10")
        else:
            text = ("%%SystemRoot%%\\dir%d\0" % i).encode("utf-16-le" if utf16 else "ascii")
            lines.append(name + "hex(2):" + ",".join("%02x" % b for b in text))
    text = "\r\n".join(lines) + "\r\n"
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le") if utf16 else text.encode("ascii"))


def timed(command, env, before):
    before()
    start = time.perf_counter()
    r = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    took = time.perf_counter() - start
    if r.returncode != 0:
        raise RuntimeError("%s ended with %d" % (" ".join(command), r.returncode))
    return took


def best_of_each(runs, commands, env, before):
    """The best time of each command over runs rounds, the commands taking turns within a
    round: a machine whose load changes then weighs on both alike."""
    best = [None] * len(commands)
    for _ in range(runs):
        for i, command in enumerate(commands):
            took = timed(command, env, before)
            best[i] = took if best[i] is None else min(best[i], took)
    return best


def main():
    if len(sys.argv) < 2 or not os.path.exists(os.path.join(sys.argv[1], "Korvane.exe")):
        print("(no Windows build of Korvane: nothing to measure)")
        return 0
    wine = shutil.which("wine")
    if not wine:
        print("(Wine is not installed: nothing to measure)")
        return 0
    korvane = os.path.abspath(os.path.join(sys.argv[1], "Korvane.exe"))
    scratch = tempfile.mkdtemp(prefix="korvane_import_bench_")
    env = dict(os.environ, WINEPREFIX=os.path.join(scratch, "wineprefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    env.pop("DISPLAY", None)
    server = None
    try:
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        server = subprocess.Popen(["wineserver", "-f", "-p"], env=env)
        delete = lambda: subprocess.run([wine, "reg", "delete", KEY, "/f"], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print("%-36s %10s %10s %7s  %s" % ("import (best of %d)" % RUNS, "Korvane s",
                                            "regedit s", "ratio", "target"))
        # (values, UTF-16, values per key, into values that are there already)
        runs = [(values, utf16, 1000, False) for values in (10000, 100000)
                for utf16 in (True, False)]
        runs += [(10000, True, 1, False), (100000, True, 1000, True)]
        for values, utf16, per_key, again in runs:
            path = os.path.join(scratch, "bench-%d-%s-%d.reg" % (values, utf16, per_key))
            write_reg_file(path, values, utf16, per_key)
            winpath = "Z:" + path.replace("/", "\\")
            # An import again over what the file holds: the values are there before each run.
            before = (lambda: None) if again else delete
            if again:
                subprocess.run([wine, "regedit", "/s", winpath], env=env)
            ours, theirs = best_of_each(RUNS, [[wine, korvane, "+regf", winpath],
                                               [wine, "regedit", "/s", winpath]], env, before)
            ratio = ours / theirs
            what = "%d values, %s%s%s" % (values, "UTF-16" if utf16 else "8-bit",
                                          ", a key each" if per_key == 1 else "",
                                          ", again" if again else "")
            print("%-36s %10.3f %10.3f %7.2f  <= %.1f of regedit /s: %s" % (
                what, ours, theirs, ratio, TARGET, "met" if ratio <= TARGET else "NOT met"))
        delete()
    finally:
        if server:
            subprocess.run(["wineserver", "-k"], env=env)
            server.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
