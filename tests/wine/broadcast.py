"""The change broadcast of Korvane.exe under Wine: a hidden listener window records every
WM_SETTINGCHANGE, and each case checks how many "Environment" messages one run sent.

Run by scripts/wine-tests with DISPLAY set to its Xvfb server.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402

ENV_KEY = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
USER_ENV_KEY = r"HKCU\Environment"
RECORD = winelib.ListenerWindow.RECORD

# (name, arguments, broadcasts expected, value of WT_BCAST in the system scope afterwards;
# None: not looked at, "" : absent)
CASES = [
    ("=env sends exactly one", ["=env", "WT_BCAST", "one"], 1, "one"),
    ("-no-refresh before =env sends none", ["-no-refresh", "=env", "WT_BCAST", "two"], 0, "two"),
    ("-refresh alone sends one", ["-refresh"], 1, None),
    ("-refresh then -no-refresh sends none", ["-refresh", "-no-refresh"], 0, None),
    ("probe word -javaw sends none", ["-javaw"], 0, None),
    ("=env followed by a probe sends none", ["=env", "WT_BCAST", "three", "-gswin32c"], 0,
     "three"),
    ("two edits send one", ["=env", "WT_BCAST", "four", "-user", "=env", "WT_BCAST", "u"], 1,
     "four"),
    ("failed deletion sends none", ["-env", "WT_NEVER_SET"], 0, None),
    ("+path then -help sends none", ["-user", "+path", r"C:\wt_bcast", "-help"], 0, None),
    ("-env deletes and sends one", ["-env", "WT_BCAST"], 1, ""),
    ("+regv of the user environment key sends one",
     ["+regv", r"HKEY_CURRENT_USER\Environment", "WT_BCAST", "r"], 1, None),
]
# The cases whose operation fails: they end with status 2, the others with 0.
FAILING = {"failed deletion sends none"}


def main():
    korvane = winelib.program("Korvane.exe")
    if not korvane or not winelib.program("wine_listener.exe"):
        winelib.skip_section("broadcast: Korvane.exe or wine_listener.exe not built")
    work = winelib.fresh_dir("broadcast")
    winelib.reg_add(ENV_KEY, "WT_BCAST", "REG_SZ", "start")
    # +path needs an existing directory and a user variable Path to add it to.
    os.makedirs(os.path.join(winelib.DRIVE_C, "wt_bcast"), exist_ok=True)
    winelib.reg_add(USER_ENV_KEY, "Path", "REG_SZ", r"C:\windows")
    winelib.wine(["reg", "delete", ENV_KEY, "/v", "WT_NEVER_SET", "/f"])

    listener = winelib.ListenerWindow(work)
    if listener.proc is None:
        print("broadcast: the listener did not start: " + listener.error)
        return 1
    report = winelib.Report("broadcast")
    try:
        # A run of the listener alone: nothing may arrive without a sender.
        report.start("no message without a sender")
        time.sleep(0.5)
        report.check_equal("records", [], listener.records())
        for name, args, expected, value in CASES:
            report.start(name)
            before = len(listener.records())
            r = winelib.wine([korvane] + args, cwd=work)
            if r.timed_out:
                report.fail("Korvane.exe %s: no end within %d s" %
                            (" ".join(args), winelib.CALL_TIMEOUT))
                continue
            # SendMessageTimeout waits for each window's answer, so the listener has
            # written its line before Korvane ends.
            got = listener.records()[before:]
            report.check_equal("WM_SETTINGCHANGE records of Korvane %s" % " ".join(args),
                               [RECORD] * expected, got)
            report.check_equal("exit status", 2 if name in FAILING else 0, r.rc)
            if value is not None:
                q = winelib.reg_query_value(ENV_KEY, "WT_BCAST")
                report.check_equal("WT_BCAST afterwards", value, q[1] if q else "")
    finally:
        listener.stop()
    winelib.wine(["reg", "delete", ENV_KEY, "/v", "WT_BCAST", "/f"])
    winelib.wine(["reg", "delete", USER_ENV_KEY, "/v", "WT_BCAST", "/f"])
    winelib.wine(["reg", "delete", USER_ENV_KEY, "/v", "Path", "/f"])
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
