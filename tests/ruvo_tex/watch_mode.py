#!/usr/bin/env python3
"""The watch mode with real TeX: ruvo -watch builds examples/thesis, builds again after a
chapter is saved (several saves at once make one build), keeps watching after a build that
failed, and on SIGINT ends with the last build's status and no scratch file of its own left.
Every wait is bounded; nothing here depends on how fast the machine is beyond the bounds.

usage: watch_mode.py BIN_DIR EXAMPLES_DIR
"""
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

BIN, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
BUILD_BOUND = 180  # seconds for one build of the thesis, far above what it takes
for tool in ("latex", "bibtex", "makeindex", "dvipdfmx", "dvi2tty"):
    if shutil.which(tool) is None:
        print(f"watch_mode: SKIPPED: {tool} (TeX Live) is not installed")
        sys.exit(77)

failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL {what}")


class watcher:
    def __init__(self, folder):
        env = dict(os.environ)
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        env["PATH"] = BIN + os.pathsep + env.get("PATH", "")
        self.proc = subprocess.Popen([os.path.join(BIN, "ruvo"), "-watch", "-dvipdfmx", "thesis"],
                                     cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.text = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stderr:
            line = raw.decode("latin-1")
            self.text.append(line)
            self.lines.put(line)
        self.lines.put(None)

    def next_status(self, at_first_tex=None):
        """The status of the next build, with the TeX runs it made; None when none came.
        at_first_tex is called when the build starts TeX the first time."""
        deadline = time.monotonic() + BUILD_BOUND
        runs = 0
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            if line.startswith("+++ latex "):
                runs += 1
                if runs == 1 and at_first_tex:
                    at_first_tex()
            m = re.match(r"\+\+\+ Status (-?\d+); watching (\d+) files", line)
            if m:
                return int(m.group(1)), runs
        return None

    def quiet_for(self, seconds):
        """True when no build starts within the time."""
        try:
            line = self.lines.get(timeout=seconds)
        except queue.Empty:
            return True
        self.lines.put(line)
        return False


def dvi_text(folder):
    return subprocess.run(["dvi2tty", "-w132", "thesis.dvi"], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT).stdout.decode("latin-1")


def append(folder, name, text):
    with open(os.path.join(folder, name), "a") as f:
        f.write(text)


scratch = tempfile.mkdtemp(prefix="ruvo_watch_")
folder = os.path.join(scratch, "thesis")
shutil.copytree(os.path.join(EXAMPLES, "thesis"), folder)
w = watcher(folder)
try:
    first = w.next_status()
    expect(first is not None and first[0] == 0, f"first build: {first}")
    expect(w.quiet_for(1.5), "a build started without a change")
    chapter = os.path.join("chapters", "results.tex")
    # Three saves within a moment: one build. ruvo waits until no change came for 100 ms, so
    # that holds only when the saves were that close; on a loaded machine this process may be
    # held up between them, and then a save during the build rightly builds again.
    began = time.monotonic()
    for word in ("Savedwordone", "Savedwordtwo", "Savedwordthree"):
        append(folder, chapter, f"\n{word}.\n")
    close_together = time.monotonic() - began < 0.05
    second = w.next_status()
    expect(second is not None and second[0] == 0 and second[1] >= 1,
           f"build after the saves: {second}")
    if close_together:
        expect(w.quiet_for(1.5), "the saves made more than one build")
    else:
        while not w.quiet_for(1.5):
            more = w.next_status()
            expect(more is not None and more[0] == 0, f"build after a late save: {more}")
            if more is None:
                break
    text = dvi_text(folder)
    expect("Savedwordthree" in text, "the saved words are not in the new DVI file")
    expect(os.path.getmtime(os.path.join(folder, "thesis.pdf")) >=
           os.path.getmtime(os.path.join(folder, chapter)), "thesis.pdf was not made again")
    # A build that fails keeps the watch; the next save mends it.
    append(folder, chapter, "\n\\undefinedmacroofthetest\n")
    failed = w.next_status()
    expect(failed is not None and failed[0] == 1, f"build with an error: {failed}")
    expect(w.proc.poll() is None, "the watch ended after a failed build")
    with open(os.path.join(folder, chapter)) as f:
        mended = f.read().replace("\\undefinedmacroofthetest", "")
    # Saved as editors do, whole under a new name: a truncated chapter is never seen.
    with open(os.path.join(folder, chapter + ".new"), "w") as f:
        f.write(mended)
    os.replace(os.path.join(folder, chapter + ".new"), os.path.join(folder, chapter))
    again = w.next_status()
    expect(again is not None and again[0] == 0, f"build after the mend: {again}")
    # A save while TeX runs (the copies are made by then) is not what that build read: one
    # more build follows, and it has the save.
    append(folder, chapter, "\nSavedbeforethebuild.\n")
    during = w.next_status(lambda: append(folder, chapter, "\nSavedduringthebuild.\n"))
    expect(during is not None and during[0] == 0 and during[1] >= 1,
           f"build of the save before: {during}")
    after = w.next_status()
    expect(after is not None and after[0] == 0 and after[1] >= 1,
           f"build after the save during the build: {after}")
    expect("Savedduringthebuild" in dvi_text(folder), "the save during a build never built")
    # Ctrl-C: the last build's status, no scratch file.
    w.proc.send_signal(signal.SIGINT)
    try:
        status = w.proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        status = None
    expect(status == 0, f"exit status after SIGINT: {status}")
    left = [n for n in os.listdir(folder) if re.fullmatch(r"ruvotemp_\.[A-Za-z0-9]{6}", n)]
    expect(not left, f"scratch files left: {left}")
    expect(not os.path.exists(os.path.join(folder, "thesis.fls")), "ruvo's recorder file took the user's name")
finally:
    if w.proc.poll() is None:
        w.proc.kill()
        w.proc.wait()
    if failures:
        print("".join(w.text[-60:]))
    shutil.rmtree(scratch, ignore_errors=True)
print("watch_mode: " + ("FAILED" if failures else "ok"))
sys.exit(1 if failures else 0)
