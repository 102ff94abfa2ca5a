#!/usr/bin/env python3
"""A build whose disk fills while ruvo writes the user's DVI file or log: nothing is lost.

usage: disk_full_ruvo.py BIN_DIR

The disk fault is a file-size limit (ulimit -f in a child shell that ignores SIGXFSZ, so a
write past it fails with EFBIG as a write to a full disk fails with ENOSPC). The documents are
made so that the user's file is larger than everything TeX and the tools write: their names are
restored to long paths. A reference build without the limit gives the sizes; the limit lies
above every temporary file and below the user's file.
  dvi: source specials name a file in a long folder; the user's DVI file cannot be written,
       so the complete temporary DVI file takes the user's name; the status is 0.
  log: the log names that file many times; the user's log cannot be written, so the complete
       temporary log is kept, with a warning, no user's log is made and the status is 1.
  rebuild: a good DVI file and log are there from a build with room; the forced rebuild has 8 KiB,
       less than TeX needs for the DVI file and the user's log: both stay exactly as they
       were, the new ones keep their temporary names, each with a warning; the status is 1.
Every build leaves the sources as they were and no temporary file of a replacement behind.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import robust_common as rc  # noqa: E402

SUITE = "disk_full_ruvo"
BIN = os.path.abspath(sys.argv[1])
FOLDER = "chapters/a_rather_long_folder_name_for_these_tests"
TEX_OPTIONS = ["--translate-file=cp8bit.tcx", "-interaction=nonstopmode"]

rc.need_tools(SUITE, BIN, ["ruvo", "cctspace", "cctconv", "patchdvi", "gbk2uni", "cctmkind"],
              ["latex", "dvitype"])
ENV = rc.environment(BIN)

DOCUMENTS = {
    "dvi": {
        "options": ["-src-specials"],
        "files": {
            "doc.tex": "\\documentclass{article}\n\\begin{document}\n"
                       f"\\input{{{FOLDER}/text}}\n\\end{{document}}\n",
            f"{FOLDER}/text.tex": "".join(f"Paragraph {i} of the text.\n\n" for i in range(400)),
        },
    },
    "rebuild": {
        "options": [],
        # Some 11 KB of DVI file; the user's log names the long path 200 times.
        "files": {
            "doc.tex": "\\documentclass{article}\n\\newcount\\n\n\\begin{document}\n"
                       f"\\loop\\input{{{FOLDER}/part}}\\advance\\n by 1 \\ifnum\\n<200 \\repeat\n"
                       "\\end{document}\n",
            f"{FOLDER}/part.tex": "A sentence of the text to fill the page.\n",
        },
    },
    "log": {
        "options": [],
        # One \input, read many times: the log names the file each time, the list file once.
        "files": {
            "doc.tex": "\\documentclass{article}\n\\newcount\\n\n\\begin{document}\n"
                       f"\\loop\\input{{{FOLDER}/part}}\\advance\\n by 1 \\ifnum\\n<300 \\repeat\n"
                       "\\end{document}\n",
            f"{FOLDER}/part.tex": "x\n",
        },
    },
}


def make_folder(case):
    folder = rc.scratch(f"ruvo-disk-{case}-")
    for name, text in DOCUMENTS[case]["files"].items():
        rc.write_text(os.path.join(folder, name), text)
    return folder


def ruvo(folder, case, limit_kib=None, extra=()):
    return rc.run([os.path.join(BIN, "ruvo")] + DOCUMENTS[case]["options"] + list(extra) + ["doc"],
                  folder, ENV, limit_kib)


def dvi_is_complete(path):
    r = subprocess.run(["dvitype", path], capture_output=True, text=True, errors="replace")
    return r.returncode == 0 and "Fatal error" not in r.stdout and "Postamble starts at byte" in r.stdout


def reference_sizes(case):
    """Sizes of the user's files, and the largest file written on the way to them: the
    temporary copies and lists, and what TeX writes for the temporary copy."""
    folder = make_folder(case)
    try:
        r = ruvo(folder, case)
        if r.returncode != 0:
            print(f"{SUITE}: the reference build of {case} failed:\n{r.stderr}")
            sys.exit(1)
        user = {ext: os.path.getsize(os.path.join(folder, "doc" + ext)) for ext in (".dvi", ".log")}
        subprocess.run(["latex"] + TEX_OPTIONS + DOCUMENTS[case]["options"] + ["ruvotemp_doc.tex"],
                       cwd=folder, env=ENV, capture_output=True)
        temporary = max(os.path.getsize(p) for p in glob.glob(os.path.join(folder, "ruvotemp_*")))
        return user, temporary
    finally:
        shutil.rmtree(folder, ignore_errors=True)


REPLACEMENT = re.compile(r"ruvotemp_\.[A-Za-z0-9]{6}$")


def expect_no_replacement_left(check, case, folder):
    left = [n for n in os.listdir(folder) if REPLACEMENT.match(n)]
    check.expect(case, not left, f"temporary files of a replacement left: {left}")


def run_rebuild(check):
    case = "rebuild"
    limit_kib = 8
    folder = make_folder(case)
    sources = rc.snapshot(folder, DOCUMENTS[case]["files"].keys())
    r = ruvo(folder, case)
    if r.returncode != 0:
        print(f"{SUITE}: the first build of {case} failed:\n{r.stderr}")
        sys.exit(1)
    good = rc.snapshot(folder, ["doc.dvi", "doc.log"])
    if not all(len(b) > limit_kib * 1024 for b in good.values()):
        print(f"{SUITE}: {case}: the document does not fit the test "
              f"({ {n: len(b) for n, b in good.items()} } bytes, limit {limit_kib} KiB)")
        sys.exit(1)
    # Forced: the unchanged document would be up to date.
    r = ruvo(folder, case, limit_kib, ["-force-pre"])
    check.expect(case, r.returncode != 0, "exit status 0 after outputs that could not be written",
                 r.stderr[-2000:])
    check.expect(case, rc.snapshot(folder, good.keys()) == good,
                 "the good doc.dvi or doc.log was replaced")
    for warning in ("Warning: ruvotemp_doc.dvi is not complete, doc.dvi is left as it was.\n",
                    "Warning: cannot write doc.log completely, the log is kept in "
                    "ruvotemp_doc.log.\n"):
        check.expect(case, warning in r.stderr, f"no warning {warning!r}", r.stderr[-2000:])
    for kept in ("ruvotemp_doc.dvi", "ruvotemp_doc.log"):
        check.expect(case, os.path.exists(os.path.join(folder, kept)), f"{kept} is gone")
    check.expect(case, rc.snapshot(folder, sources.keys()) == sources, "a source was changed")
    expect_no_replacement_left(check, case, folder)
    # With room again the outputs are made anew (the time stamps in them differ).
    r = ruvo(folder, case)
    check.expect(case, r.returncode == 0, f"the next build: exit status {r.returncode}")
    check.expect(case, dvi_is_complete(os.path.join(folder, "doc.dvi")),
                 "the next build: doc.dvi is not complete")
    for name in ("ruvotemp_doc.dvi", "ruvotemp_doc.log"):
        check.expect(case, not os.path.exists(os.path.join(folder, name)),
                     f"the next build: {name} is still there")
    expect_no_replacement_left(check, case, folder)
    shutil.rmtree(folder, ignore_errors=True)


def run_case(case, check):
    user, temporary = reference_sizes(case)
    # One KiB above the largest temporary file, for the time stamps in the DVI file and log.
    limit_kib = temporary // 1024 + 2
    limit = limit_kib * 1024
    full = ".dvi" if case == "dvi" else ".log"
    other = ".log" if case == "dvi" else ".dvi"
    if not (user[full] > limit >= user[other]):
        print(f"{SUITE}: {case}: the document does not fit the test (user files {user}, "
              f"largest temporary file {temporary}, limit {limit})")
        sys.exit(1)

    folder = make_folder(case)
    sources = rc.snapshot(folder, DOCUMENTS[case]["files"].keys())
    r = ruvo(folder, case, limit_kib)
    # A user's log that could not be replaced shows in the status; the temporary DVI file
    # that takes the user's name when the restored one cannot be written is complete.
    status = 0 if case == "dvi" else 1
    check.expect(case, r.returncode == status, f"exit status {r.returncode}, expected {status}",
                 r.stderr[-2000:])
    check.expect(case, rc.snapshot(folder, sources.keys()) == sources, "a source was changed")
    expect_no_replacement_left(check, case, folder)
    if case == "dvi":
        check.expect(case, re.search(r'patch_dvi_file: cannot write to "ruvotemp_\.[A-Za-z0-9]{6}"',
                                     r.stderr) is not None,
                     "no message about the DVI file that could not be written", r.stderr[-2000:])
        dvi = os.path.join(folder, "doc.dvi")
        check.expect(case, os.path.exists(dvi) and dvi_is_complete(dvi),
                     "doc.dvi is not the complete DVI file that TeX wrote")
        check.expect(case, os.path.exists(dvi) and b"ruvotemp_text-" in rc.read_bytes(dvi),
                     "doc.dvi is not the temporary DVI file (its specials are restored)")
        check.expect(case, os.path.exists(os.path.join(folder, "doc.log")),
                     "the log (which fits) was not written")
    else:
        warning = "Warning: cannot write doc.log completely, the log is kept in ruvotemp_doc.log."
        check.expect(case, warning in r.stderr, "no warning about the log", r.stderr[-2000:])
        kept = os.path.join(folder, "ruvotemp_doc.log")
        check.expect(case, os.path.exists(kept), "the temporary log is gone")
        if os.path.exists(kept):
            text = rc.read_bytes(kept)
            check.expect(case, b"Output written on ruvotemp_doc.dvi" in text,
                         "the kept log is not complete")
        check.expect(case, not os.path.exists(os.path.join(folder, "doc.log")),
                     "a user's log was made of a part of the log")
        dvi = os.path.join(folder, "doc.dvi")
        check.expect(case, os.path.exists(dvi) and dvi_is_complete(dvi),
                     "doc.dvi (which fits) is not complete")
    # The next build, with room again, gives the user's files.
    r = ruvo(folder, case)
    check.expect(case, r.returncode == 0, f"the next build: exit status {r.returncode}")
    for ext in (".dvi", ".log"):
        path = os.path.join(folder, "doc" + ext)
        check.expect(case, os.path.exists(path) and os.path.getsize(path) == user[ext],
                     f"the next build: doc{ext} is not the full user's file")
    shutil.rmtree(folder, ignore_errors=True)


check = rc.checks(SUITE)
for case in ("dvi", "log"):
    run_case(case, check)
run_rebuild(check)
check.finish()
