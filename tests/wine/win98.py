"""The Windows 9x path of Korvane.exe under Wine: with Wine's Windows version set to win98,
path edits go to C:\\AUTOEXEC.BAT (the prefix's drive_c) and "=env" / "-env NAME" still go
to the registry. The cases run in order on one file, each checking the whole file after it.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402

OK = "Succeeded in doing speicified operation(s)!\n"
FAIL = "Error: Failed to do speicified operation(s)!\n"
WINE_KEY = r"HKCU\Software\Wine"
SYSTEM_ENV = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
USER_ENV = r"HKCU\Environment"

START = "@echo off\r\nset TEMP=C:\\temp\r\nset Path = C:\\wt98\r\n"

# (name, arguments, result line, AUTOEXEC.BAT afterwards; the file is written in text mode,
# so each line ends with CRLF, and every addition begins with an empty line)
CASES = [
    ("+path inserts at the start of the set variable Path", ["+path", r"C:\wt98"], OK,
     START + "\r\nset Path=C:\\wt98;%Path%\r\n"),
    ("-end +path appends", ["-end", "+path", r"C:\wt98b"], OK,
     START + "\r\nset Path=C:\\wt98;%Path%\r\n\r\nset Path=%Path%;C:\\wt98b\r\n"),
    ("+env of a variable that is not set writes the plain line", ["+env", "WT98VAR", r"C:\x"],
     OK, START + "\r\nset Path=C:\\wt98;%Path%\r\n\r\nset Path=%Path%;C:\\wt98b\r\n"
     "\r\nset WT98VAR=C:\\x\r\n"),
    ("+path of a path the process Path holds already fails", ["+path", r"C:\windows"], FAIL,
     None),
    ("-path drops its lines and every empty line, keeps other forms",
     ["-path", r"C:\WT98"], OK,
     START + "set Path=%Path%;C:\\wt98b\r\nset WT98VAR=C:\\x\r\n"),
    ("-env NAME PATH removes the plain line", ["-env", "WT98VAR", r"c:\x"], OK,
     START + "set Path=%Path%;C:\\wt98b\r\n"),
    ("-path of a path no line names rewrites the file unchanged", ["-path", r"C:\none"], OK,
     START + "set Path=%Path%;C:\\wt98b\r\n"),
]


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("latin-1")
    except FileNotFoundError:
        return None


def main():
    korvane = winelib.program("Korvane.exe")
    if not korvane:
        winelib.skip_section("win98: Korvane.exe not built")
    work = winelib.fresh_dir("win98")
    autoexec = os.path.join(winelib.DRIVE_C, "AUTOEXEC.BAT")
    report = winelib.Report("win98")
    winelib.wine(["reg", "add", WINE_KEY, "/v", "Version", "/d", "win98", "/f"])
    try:
        with open(autoexec, "wb") as f:
            f.write(START.encode("latin-1"))
        system_path = winelib.reg_query_value(SYSTEM_ENV, "PATH")
        for name, args, line, content in CASES:
            report.start("%s (Korvane %s)" % (name, " ".join(args)))
            before = read_file(autoexec)
            r = winelib.wine([korvane] + args, cwd=work)
            report.check_equal("stdout", line, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
            # A failed operation ends the run with status 2.
            report.check_equal("exit status", 2 if line == FAIL else 0, r.rc)
            report.check_equal("C:\\AUTOEXEC.BAT", before if content is None else content,
                               read_file(autoexec))
            report.check_equal("system PATH in the registry", system_path,
                               winelib.reg_query_value(SYSTEM_ENV, "PATH"))

        report.start("=env still writes the registry (system scope)")
        before = read_file(autoexec)
        r = winelib.wine([korvane, "=env", "WT98REG", r"C:\reg"], cwd=work)
        report.check_equal("stdout", OK, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
        report.check_equal("WT98REG", ("REG_SZ", r"C:\reg"),
                           winelib.reg_query_value(SYSTEM_ENV, "WT98REG"))
        report.check_equal("C:\\AUTOEXEC.BAT", before, read_file(autoexec))

        report.start("-user =env writes the user's key")
        r = winelib.wine([korvane, "-user", "=env", "WT98REG", "user"], cwd=work)
        report.check_equal("stdout", OK, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
        report.check_equal("WT98REG of the user", ("REG_SZ", "user"),
                           winelib.reg_query_value(USER_ENV, "WT98REG"))

        report.start("-env NAME alone deletes from the registry")
        r = winelib.wine([korvane, "-env", "WT98REG"], cwd=work)
        report.check_equal("stdout", OK, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
        report.check_equal("WT98REG", None, winelib.reg_query_value(SYSTEM_ENV, "WT98REG"))
        report.check_equal("C:\\AUTOEXEC.BAT", before, read_file(autoexec))

        report.start("-path keeps the end of every line, whatever its length")
        # 259 characters and multiples of it: the lengths at which a line lost its end.
        lines = "".join("set LONGVAR=%s\r\nrem next line\r\n" % ("x" * (n - 12))
                        for n in (258, 259, 260, 518, 777))
        with open(autoexec, "wb") as f:
            f.write((lines + "\r\nset Path=C:\\wt98long;%Path%\r\nrem end\r\n").encode("latin-1"))
        r = winelib.wine([korvane, "-path", r"C:\wt98long"], cwd=work)
        report.check_equal("stdout", OK, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
        report.check_equal("C:\\AUTOEXEC.BAT", lines + "rem end\r\n", read_file(autoexec))

        report.start("a folder outside ASCII is written in the ANSI code page, '?' where it "
                     "lacks the character, and removed again")
        if not winelib.CHINESE:
            # Without a UTF-8 locale the argument does not reach the program whole.
            report.skip("no zh_CN.UTF-8 locale for Wine")
        else:
            # U+0E01 (Thai) is not in code page 936.
            folder = "C:\\wt98\u00fc\\\u0e01"
            with open(autoexec, "wb") as f:
                f.write(START.encode("latin-1"))
            r = winelib.wine([korvane, "+path", folder], cwd=work)
            report.check_equal("stdout", OK, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
            report.check_equal("exit status", 0, r.rc)
            with open(autoexec, "rb") as f:
                report.check_equal("C:\\AUTOEXEC.BAT bytes", START.encode("latin-1") +
                                   "\r\nset Path=C:\\wt98\u00fc\\?;%Path%\r\n".encode("cp936"),
                                   f.read())
            r = winelib.wine([korvane, "-path", folder], cwd=work)
            report.check_equal("stdout of -path", OK,
                               r.out.replace(b"\r\n", b"\n").decode("latin-1"))
            report.check_equal("C:\\AUTOEXEC.BAT after -path", START, read_file(autoexec))

        report.start("+path creates a missing AUTOEXEC.BAT")
        os.remove(autoexec)
        r = winelib.wine([korvane, "+path", r"C:\wt98"], cwd=work)
        report.check_equal("stdout", OK, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
        report.check_equal("C:\\AUTOEXEC.BAT", "\r\nset Path=C:\\wt98;%Path%\r\n",
                           read_file(autoexec))

        report.start("the unit tests of AUTOEXEC.BAT run on Windows 9x (not skipped)")
        unit = winelib.program("korvane_environment_test.exe")
        if unit is None:
            report.skip("korvane_environment_test.exe not built")
        else:
            if os.path.exists(autoexec):
                os.remove(autoexec)
            r = winelib.wine([unit, "--gtest_filter=autoexec_test.*", "--gtest_color=no"],
                             cwd=work, timeout=300)
            out = r.text()
            report.check_equal("exit status", 0, r.rc)
            if "[  PASSED  ]" not in out or "[  SKIPPED ]" in out:
                report.fail("autoexec_test did not pass in full:\n" + "\n".join(
                    l for l in out.split("\n") if l.startswith("[  ")))

        report.start("back on the NT family, +path edits the registry again")
        winelib.wine(["reg", "delete", WINE_KEY, "/v", "Version", "/f"])
        if os.path.exists(autoexec):
            os.remove(autoexec)
        os.makedirs(os.path.join(winelib.DRIVE_C, "wt98nt"), exist_ok=True)
        winelib.reg_add(USER_ENV, "Path", "REG_SZ", r"C:\windows")
        r = winelib.wine([korvane, "-user", "+path", r"C:\wt98nt"], cwd=work)
        report.check_equal("stdout", OK, r.out.replace(b"\r\n", b"\n").decode("latin-1"))
        report.check_equal("user Path", ("REG_SZ", r"C:\wt98nt;C:\windows"),
                           winelib.reg_query_value(USER_ENV, "Path"))
        report.check_equal("C:\\AUTOEXEC.BAT", None, read_file(autoexec))
    finally:
        winelib.wine(["reg", "delete", WINE_KEY, "/v", "Version", "/f"])
        winelib.wine(["reg", "delete", USER_ENV, "/v", "Path", "/f"])
        winelib.wine(["reg", "delete", USER_ENV, "/v", "WT98REG", "/f"])
        winelib.wine(["reg", "delete", SYSTEM_ENV, "/v", "WT98REG", "/f"])
        for p in (autoexec, os.path.join(winelib.DRIVE_C, "wt98nt")):
            if os.path.isdir(p):
                os.rmdir(p)
            elif os.path.exists(p):
                os.remove(p)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
