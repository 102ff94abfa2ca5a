#!/usr/bin/env python3
"""ruvo.exe -watch under Wine (run by scripts/wine-tests): the Win32 change notifications
start a build after a save, and Ctrl-C (SIGINT, which Wine hands to the console's control
handler) ends the watch with the last build's status and no scratch file left. TeX is
wine_recorder.exe, the CCT tools are the stand-ins. Every wait is bounded.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import winelib  # noqa: E402

ruvo = winelib.program("ruvo.exe")
recorder = winelib.program("wine_recorder.exe")
if not ruvo or not recorder:
    print("ruvo watch (wine): SKIPPED: ruvo.exe or wine_recorder.exe is not built")
    sys.exit(winelib.EXIT_SKIPPED)

BOUND = max(60, winelib.CALL_TIMEOUT)
scratch = winelib.fresh_dir("ruvo-watch")
tools = os.path.join(scratch, "tools")
doc = os.path.join(scratch, "doc")
os.makedirs(tools)
os.makedirs(doc)
for tool in ("cct", "cctspace", "cctconv", "uncct", "patchdvi", "gbk2uni", "cctmkind"):
    shutil.copy(winelib.program(tool + ".exe"), tools)
shutil.copy(recorder, os.path.join(tools, "latex.exe"))
with open(os.path.join(doc, "doc.tex"), "w") as f:
    f.write("\\documentclass{article}\n\\begin{document}\nx\n\\end{document}\n")

env = dict(os.environ)
env["WINEPATH"] = "Z:" + tools.replace("/", "\\")
err = tempfile.TemporaryFile()
proc = subprocess.Popen(["wine", ruvo, "-watch", "doc"], cwd=doc, env=env,
                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
problems = []


def text():
    err.seek(0)
    return err.read().decode("latin-1")


def wait_for_statuses(n):
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        got = re.findall(r"\+\+\+ Status (-?\d+);", text())
        if len(got) >= n:
            return got
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    return re.findall(r"\+\+\+ Status (-?\d+);", text())


try:
    got = wait_for_statuses(1)
    if got != ["0"]:
        problems.append(f"first build: statuses {got}")
    with open(os.path.join(doc, "doc.tex"), "a") as f:
        f.write("% saved\n")
    got = wait_for_statuses(2)
    if got[:2] != ["0", "0"]:
        problems.append(f"no build after the save: statuses {got}")
    runs = len(re.findall(r"^\+\+\+ latex ", text(), re.M))
    if runs < 2:
        problems.append(f"TeX ran {runs} times")
    proc.send_signal(signal.SIGINT)
    try:
        status = proc.wait(timeout=BOUND)
    except subprocess.TimeoutExpired:
        status = None
    if status != 0:
        problems.append(f"exit status after Ctrl-C: {status}")
    left = [n for n in os.listdir(doc) if re.fullmatch(r"ruvotemp_\.[A-Za-z0-9]{6}", n)]
    if left:
        problems.append(f"scratch files left: {left}")
finally:
    if proc.poll() is None:
        proc.kill()
        proc.wait()

if problems:
    for p in problems:
        print(f"FAIL: {p}")
    print(text()[-3000:])
    print("ruvo watch (wine): FAILED")
    sys.exit(1)
print("ok: a save starts a build, Ctrl-C ends the watch with status 0 and no scratch file")
print("ruvo watch (wine): passed")
