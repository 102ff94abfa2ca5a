#!/usr/bin/env python3
"""The value-form table (forms.json) against the native build: each variant's file is
imported by `Korvane +regf` into a fresh embedded registry, and every value is read back
with korvane_regstate and compared with what the table says Korvane stores (the Wine run,
tests/wine/value_forms.py, checks the same table against Wine's regedit).
Usage: run_native.py --bin BUILD/bin
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
import forms_table as ft  # noqa: E402

ROOT = r"HKEY_CURRENT_USER\Software\KorvaneValueForms"
OK = b"Succeeded in doing speicified operation(s)!\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    opts = parser.parse_args()
    korvane = os.path.join(opts.bin, "Korvane")
    regstate = os.path.join(opts.bin, "korvane_regstate")
    table = ft.load()
    failed = ran = 0
    scratch = tempfile.mkdtemp(prefix="korvane_forms_")
    try:
        for variant in ft.variants(table):
            home = os.path.join(scratch, variant.key)
            os.makedirs(os.path.join(home, "drive_c"))
            env = dict(os.environ, KORVANE_HOME=home)
            path = os.path.join(home, "forms.reg")
            problems = []
            for part in ("before", "line"):
                with open(path, "wb") as f:
                    f.write(variant.file(table, ROOT, part))
                r = subprocess.run([korvane, "+regf", path], env=env, capture_output=True)
                if r.stdout != OK or r.returncode != 0 or r.stderr:
                    problems.append("+regf (%s): status %d, stdout %r, stderr %r" % (
                        part, r.returncode, r.stdout, r.stderr))
            taken = [(i, f) for i, f in enumerate(table["forms"]) if variant.takes(f)]
            queries = "".join("raw\t%s\\%d\t%s\n" % (ROOT, i, f.get("value", "v"))
                              for i, f in taken)
            r = subprocess.run([regstate], input=queries.encode("utf-8"), env=env,
                               capture_output=True)
            answers = r.stdout.decode("utf-8").splitlines()
            for (i, form), got in zip(taken, answers):
                ran += 1
                want = variant.expected(form)
                want_text = "absent" if want is None else "%d %s" % (want[0], want[1].hex())
                if got != want_text:
                    failed += 1
                    problems.append("%s: want %s, got %s" % (form["name"], want_text[:120],
                                                            got[:120]))
            for p in problems:
                print("FAIL %s: %s" % (variant.key, p))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d of %d value forms imported as the table says" % (ran - failed, ran))
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
