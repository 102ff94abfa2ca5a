"""The value-form table (tests/value_forms/forms.json) under Wine: every form of value line
is imported by Wine's regedit and by Korvane.exe from the same file (each header, 8-bit
and UTF-16, CR LF and LF), both keys are read back byte for byte, and each value must be
the same in both and as the table says. `value_forms.py --record` prints what regedit
stored, for writing the table.
"""

import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import winelib  # noqa: E402

sys.path.insert(0, os.path.join(winelib.ROOT, "tests", "value_forms"))
import forms_table as ft  # noqa: E402

BASE = r"HKEY_CURRENT_USER\Software\KorvaneValueForms"


def read_raw(regstate, queries):
    """(type, bytes) or None for each (key, name), exactly as the registry holds them, read
    with korvane_regstate.exe (RegQueryValueExW), which regedit's export would not show
    for text with embedded NULs."""
    text = "".join("raw\t%s\t%s\n" % q for q in queries)
    r = winelib.wine([regstate], stdin=text.encode("utf-8"))
    answers = r.out.decode("ascii", "replace").replace("\r\n", "\n").splitlines()
    out = []
    for a in answers:
        if a == "absent" or " " not in a:
            out.append(None)
        else:
            kind, data = a.split(" ", 1)
            out.append((int(kind), bytes.fromhex(data)))
    return out + [None] * (len(queries) - len(out))


def main():
    record = "--record" in sys.argv or os.environ.get("VALUE_FORMS_RECORD") == "1"
    korvane = winelib.program("Korvane.exe")
    regstate = winelib.program("korvane_regstate.exe")
    if not korvane or not regstate:
        winelib.skip_section("forms: Korvane.exe or korvane_regstate.exe not built")
    work = winelib.fresh_dir("value-forms")
    table = ft.load()
    report = winelib.Report("forms")
    winelib.reg_delete_key(BASE)
    results = {}
    for variant in ft.variants(table):
        for tool in ("regedit", "korvane"):
            root = "%s\\%s\\%s" % (BASE, tool, variant.key)
            path = os.path.join(work, "%s-%s.reg" % (tool, variant.key))
            with open(path, "wb") as f:
                f.write(variant.file(table, root, "before"))
            r = winelib.regedit_import(path)
            if r.rc != 0:
                report.start("%s: setting up" % variant.key)
                report.fail("regedit /S of the state before failed: %d" % r.rc)
            with open(path, "wb") as f:
                f.write(variant.file(table, root))
            if tool == "regedit":
                r = winelib.regedit_import(path)
            else:
                r = winelib.wine([korvane, "+regf", winelib.winpath(path)], cwd=work)
                if winelib.never_started(r):
                    print("    (Korvane.exe did not start; once more)")
                    r = winelib.wine([korvane, "+regf", winelib.winpath(path)], cwd=work)
                report.start("%s: Korvane +regf succeeds" % variant.key)
                report.check_equal("stdout", "Succeeded in doing speicified operation(s)!\n",
                                   r.out.replace(b"\r\n", b"\n").decode("latin-1"))
                report.check_equal("status", 0, r.rc)
                report.check_equal("stderr", b"", r.err)
        taken = [(i, f) for i, f in enumerate(table["forms"]) if variant.takes(f)]
        queries = []
        for tool in ("regedit", "korvane"):
            queries += [("%s\\%s\\%s\\%d" % (BASE, tool, variant.key, i), f.get("value", "v"))
                        for i, f in taken]
        got = read_raw(regstate, queries)
        for n, (i, form) in enumerate(taken):
            by_regedit, by_korvane = got[n], got[n + len(taken)]
            want = variant.expected(form, "regedit")
            if record:
                print("%-14s %-28s regedit %r korvane %r" % (variant.key, form["name"],
                                                            by_regedit, by_korvane))
                continue
            report.start("%s: %s" % (variant.key, form["name"]))
            report.check_equal("regedit's import against the table", want, by_regedit)
            # Where the table records that regedit stores something else, Korvane must
            # store what the table says; everywhere else just what regedit stored.
            report.check_equal("Korvane's import against regedit's",
                               variant.expected(form, "korvane"), by_korvane)
    winelib.reg_delete_key(BASE)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
