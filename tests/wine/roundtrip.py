"""Round trip of every value type through Korvane's registration-file import under Wine:
values are created with `reg add`, exported with `regedit /E` (UTF-16), imported with
`Korvane +regf` under another key, and exported again; the two exports must match apart
from the key names.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402

BASE = r"HKEY_CURRENT_USER\Software\KorvaneWineRoundTrip"
SOURCE = BASE + r"\Source"
COPY = BASE + r"\Copy"

# (subkey below SOURCE or "", value name or None for the default value, type, data)
VALUES = [
    ("", None, "REG_SZ", "the default value"),
    ("", "plain", "REG_SZ", r"C:\tools\bin"),
    ("", "empty", "REG_SZ", ""),
    ("", "name with blanks", "REG_SZ", 'two  blanks and a "quote"'),
    ("", r"back\slash\name", "REG_SZ", "ends with a backslash\\"),
    ("", "expand", "REG_EXPAND_SZ", r"%SystemRoot%\system32;%USERPROFILE%\bin"),
    ("", "multi", "REG_MULTI_SZ", ["one", "two words", r"C:\dir"]),
    ("", "dword", "REG_DWORD", 10),
    ("", "dword max", "REG_DWORD", 0xFFFFFFFF),
    ("", "dword zero", "REG_DWORD", 0),
    ("", "binary", "REG_BINARY", bytes([0, 1, 0x7F, 0x80, 0xFF])),
    # Long enough for regedit to continue the hex data over several lines.
    ("", "binary long", "REG_BINARY", bytes(range(256)) * 2),
    ("", "expand long", "REG_EXPAND_SZ", ";".join(r"%%P%%\dir%d" % i for i in range(40))),
    ("sub key", None, "REG_SZ", "default of a subkey with a blank"),
    ("sub key", "x", "REG_DWORD", 0x12345678),
    (r"sub key\deeper", "multi", "REG_MULTI_SZ", ["a", "b"]),
]

CHINESE = [
    ("", "中文名", "REG_SZ", "中文数据"),
    ("", "expand 中文", "REG_EXPAND_SZ", r"%SystemRoot%\中文目录"),
    ("", "multi 中文", "REG_MULTI_SZ", ["第一", "第二 行"]),
    ("中文键", None, "REG_SZ", "中文默认值"),
]


def renamed(text, old, new):
    """The export with the key names old... turned into new..."""
    return text.replace("[" + old + "]", "[" + new + "]").replace("[" + old + "\\", "[" + new +
                                                                  "\\")


def main():
    korvane = winelib.program("Korvane.exe")
    if not korvane:
        winelib.skip_section("roundtrip: Korvane.exe not built")
    work = winelib.fresh_dir("roundtrip")
    report = winelib.Report("roundtrip")
    values = VALUES + (CHINESE if winelib.CHINESE else [])
    if not winelib.CHINESE:
        print("  (no Chinese locale: the Chinese names and values are left out)")
    winelib.reg_delete_key(BASE)

    report.start("reg add of every value type")
    for sub, name, kind, data in values:
        key = SOURCE + ("\\" + sub if sub else "")
        r = winelib.reg_add(key, name, kind, data)
        if r.rc != 0:
            report.fail("reg add %s [%s] %s: status %d %s" % (key, name, kind, r.rc,
                                                              r.text().strip()))
    first = winelib.settled(lambda: winelib.regedit_export(SOURCE, os.path.join(work, "source.reg")),
                            lambda text: text is not None)
    if first is None:
        report.fail("regedit /E %s failed" % SOURCE)
        return report.finish()
    # The export must hold what reg add wrote (a check of the tools themselves).
    exported = winelib.parse_export(first)
    want_count = len(values)
    got_count = sum(len(v) for v in exported.values())
    report.check_equal("number of exported values", want_count, got_count)

    report.start("Korvane +regf of the UTF-16 export under another key")
    imported = os.path.join(work, "copy.reg")
    with open(imported, "wb") as f:
        f.write(b"\xff\xfe" + renamed(first, SOURCE, COPY).encode("utf-16-le"))
    r = winelib.wine([korvane, "+regf", winelib.winpath(imported)], cwd=work)
    report.check_equal("exit status", 0, r.rc)
    report.check_equal("stdout", "Succeeded in doing speicified operation(s)!\n",
                       r.out.replace(b"\r\n", b"\n").decode("latin-1"))

    report.start("the second export matches the first apart from the key names")
    # The import is done: an export that fails or differs is read once more before it counts.
    second = winelib.settled(
        lambda: winelib.regedit_export(COPY, os.path.join(work, "copy-export.reg")),
        lambda text: text is not None and renamed(text, COPY, SOURCE) == first)
    if second is None:
        report.fail("regedit /E %s failed: the import made no key" % COPY)
    elif renamed(second, COPY, SOURCE) != first:
        a = winelib.parse_export(first)
        b = {k.replace(COPY, SOURCE, 1): v for k, v in winelib.parse_export(second).items()}
        for key in sorted(set(a) | set(b)):
            va, vb = a.get(key), b.get(key)
            if va is None or vb is None:
                report.fail("key %s only in the %s export" % (key, "first" if vb is None
                                                               else "second"))
                continue
            for name in sorted(set(va) | set(vb), key=lambda n: (n is not None, n or "")):
                if va.get(name) != vb.get(name):
                    report.fail("%s [%s]: first %r, second %r" % (key, name, va.get(name),
                                                                  vb.get(name)))
        if not report.case_failed:
            report.fail("the exports differ in their text only (order or layout)")

    report.start("reg query reads the imported values")
    for sub, name, kind, data in values:
        if kind not in ("REG_SZ", "REG_DWORD"):
            continue
        key = COPY + ("\\" + sub if sub else "")
        want = (kind, data if kind == "REG_SZ" else "0x%x" % data)
        report.check_equal("reg query %s [%s]" % (key, name), want,
                           winelib.settled(lambda: winelib.reg_query_value(key, name),
                                           lambda got: got == want))

    report.start("Korvane -regf of the same file leaves the values (no removal markers)")
    r = winelib.wine([korvane, "-regf", winelib.winpath(imported)], cwd=work)
    third = winelib.settled(
        lambda: winelib.regedit_export(COPY, os.path.join(work, "copy-export-2.reg")),
        lambda text: text == second)
    report.check_equal("export after -regf", second, third)

    winelib.reg_delete_key(BASE)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
