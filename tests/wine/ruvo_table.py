"""ruvo's command-line table (tests/ruvo_cli/scenarios.json, the file the native runner
reads) run with ruvo.exe under Wine. Fields as tests/ruvo_cli/README.md describes them; a
case's "wine" entry holds a reason to skip or the fields that differ under Wine.

Differences of the platforms that are not failures: standard error of a Windows program in
text mode ends its lines with CRLF (compared as LF); argument zero is the Windows path of
ruvo.exe, which the banner and the usage text show as the native run shows its own.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winelib  # noqa: E402

SOURCE_DIR = os.path.join(winelib.ROOT, "tests", "ruvo_cli")
sys.path.insert(0, SOURCE_DIR)
import run_scenarios  # noqa: E402  (the native runner: the same expansion and checks)


def run_case(case, ruvo, work):
    run_scenarios.prepare(case, work)
    r = winelib.wine([ruvo] + [run_scenarios.expand_arg(a) for a in case["args"]], cwd=work)
    if r.timed_out:
        return ["%s %d s" % (winelib.TIMEOUT_MARK, winelib.CALL_TIMEOUT)]
    # Wine gives the program its Windows path as argument zero.
    stderr = r.err.replace(b"\r\n", b"\n").decode("utf-8", "replace")
    return run_scenarios.check(case, stderr, r.out, r.rc, work, winelib.winpath(ruvo))


def main():
    ruvo = winelib.program("ruvo.exe")
    table = os.path.join(SOURCE_DIR, "scenarios.json")
    if not ruvo or not os.path.exists(table):
        winelib.skip_section("ruvo: ruvo.exe or tests/ruvo_cli/scenarios.json missing")
    with open(table, encoding="utf-8") as f:
        cases = json.load(f)["cases"]
    report = winelib.Report("ruvo table")
    for i, case in enumerate(cases):
        report.start(case["name"])
        wine = case.get("wine", {})
        if "skip" in wine:
            report.skip(wine["skip"])
            continue
        case = dict(case)
        case.update(wine)
        problems = winelib.with_retry(
            lambda: run_case(case, ruvo, winelib.fresh_dir("ruvo-table", "case%d" % i)))
        for p in problems:
            report.fail(p)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
