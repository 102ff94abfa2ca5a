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
BANNER = "%s 0.2.14 ($Date: 2010/01/22 06:07:06 $)\n"


def name_of(program):
    cut = max(program.rfind(c) for c in "/\\:")
    return program[cut + 1:]


def expand(case, text, argv0):
    with open(os.path.join(SOURCE_DIR, "usage.golden"), encoding="utf-8") as f:
        usage = f.read().replace("{argv0}", argv0)
    text = text.replace("{banner}", BANNER % name_of(argv0)).replace("{usage}", usage)
    for old, new in case.get("edits", []):
        if old not in text:
            raise ValueError("edit %r matches nothing" % old)
        text = text.replace(old, new)
    return text


def expand_arg(arg):
    return "n" * 300 if arg == "{long_name}" else arg


def run_case(case, ruvo, work):
    problems = []
    for name, text in case.get("files", {}).items():
        with open(os.path.join(work, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    for name in case.get("dirs", []):
        os.mkdir(os.path.join(work, name))
    r = winelib.wine([ruvo] + [expand_arg(a) for a in case["args"]], cwd=work)
    if r.timed_out:
        return ["%s %d s" % (winelib.TIMEOUT_MARK, winelib.CALL_TIMEOUT)]
    # Wine gives the program its Windows path as argument zero.
    argv0 = winelib.winpath(ruvo)
    stderr = r.err.replace(b"\r\n", b"\n").decode("utf-8", "replace")
    want = expand(case, case["stderr"], argv0)
    if stderr != want:
        problems.append("stderr differs:\n--- expected\n%s--- got\n%s" % (want, stderr))
    if r.out:
        problems.append("stdout not empty: %r" % r.out)
    if r.rc != case["status"]:
        problems.append("status %d, expected %d" % (r.rc, case["status"]))
    for name in case.get("exists", []):
        if not os.path.exists(os.path.join(work, name)):
            problems.append("%s is gone" % name)
    for name in case.get("missing", []):
        if os.path.exists(os.path.join(work, name)):
            problems.append("%s is still there" % name)
    return problems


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
