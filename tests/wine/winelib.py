"""Shared helpers of the Wine runners: Wine calls under a time limit, Windows paths, Wine's
own registry tools (reg, regedit) and a small pass/fail report.

The runners are started by scripts/wine-tests, which sets WINEPREFIX, WINEDEBUG and the
rest, keeps one wineserver up and passes WINE_TESTS_BUILD, WINE_TESTS_ROOT and
WINE_TESTS_CALL_TIMEOUT. Exit status of a runner: 0 passed, 1 failed, 77 skipped.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BUILD = os.environ.get("WINE_TESTS_BUILD", "")
ROOT = os.environ.get("WINE_TESTS_ROOT", os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
CALL_TIMEOUT = int(os.environ.get("WINE_TESTS_CALL_TIMEOUT", "60"))
BIN = os.path.join(BUILD, "bin")
WORK = os.path.join(BUILD, "wine-work")
PREFIX = os.environ.get("WINEPREFIX", "")
DRIVE_C = os.path.join(PREFIX, "drive_c")

# The code page in which Wine's console tools write to a pipe (the OEM code page of the
# prefix's locale); scripts/wine-tests runs Wine in a Simplified Chinese locale when it can.
TOOL_ENCODING = os.environ.get("WINE_TESTS_TOOL_ENCODING", "cp936")
CHINESE = os.environ.get("WINE_TESTS_CHINESE", "0") == "1"

EXIT_SKIPPED = 77


class Result:
    def __init__(self, rc, out, err, timed_out):
        self.rc = rc
        self.out = out
        self.err = err
        self.timed_out = timed_out

    def text(self):
        """stdout as text with the CRLF of Windows text mode turned into LF."""
        return self.out.replace(b"\r\n", b"\n").decode(TOOL_ENCODING, "replace")


def run(args, timeout=None, cwd=None, env=None, stdin=b""):
    """Runs a host program; a run past its time limit is killed with its process group.

    Output goes to temporary files, not pipes: a Wine program may start long-lived helpers
    (services.exe, explorer.exe) that inherit its output handles, and a pipe would then
    never reach its end."""
    if timeout is None:
        timeout = CALL_TIMEOUT
    full_env = None
    if env:
        full_env = dict(os.environ)
        full_env.update(env)
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.TemporaryFile() as inp:
        inp.write(stdin)
        inp.seek(0)
        proc = subprocess.Popen(args, cwd=cwd, env=full_env, stdin=inp, stdout=out,
                                stderr=err, start_new_session=True)
        timed_out = False
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
        out.seek(0)
        err.seek(0)
        return Result(124 if timed_out else proc.returncode, out.read(), err.read(), timed_out)


def wine(args, timeout=None, cwd=None, env=None, stdin=b"", retries=0):
    """One Wine call; `retries` more attempts after a timeout (only for calls that may be
    repeated, such as reads)."""
    for attempt in range(retries + 1):
        r = run(["wine"] + list(args), timeout=timeout, cwd=cwd, env=env, stdin=stdin)
        if not r.timed_out:
            return r
        sys.stdout.write("    (Wine call timed out: %s; attempt %d)\n" %
                         (" ".join(args), attempt + 1))
    return r


def settled(read, good, attempts=4, pause=0.5):
    """read() again while good(result) is false, a few times: Wine's own tools (reg,
    regedit) now and then fail under load for a key or value that is there. The state they
    read is final, so a repeated read is safe; a result that stays wrong is the answer."""
    result = read()
    for attempt in range(attempts - 1):
        if good(result):
            break
        sys.stdout.write("    (a read with Wine's tools gave %s; reading again)\n" %
                         repr(result)[:160])
        time.sleep(pause * (attempt + 1))
        result = read()
    return result


def winpath(path):
    """The Windows form of a host path as Wine shows it (Z: is the host's /)."""
    path = os.path.abspath(path)
    return "Z:" + path.replace("/", "\\")


def fresh_dir(*parts):
    d = os.path.join(WORK, *parts)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def program(name):
    p = os.path.join(BIN, name)
    return p if os.path.exists(p) else None


# --- Wine's registry tools --------------------------------------------------------------

# Root names as reg.exe and regedit.exe want them (regedit /E takes only the long ones).
LONG_ROOTS = {
    "HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER", "HKCR": "HKEY_CLASSES_ROOT",
    "HKU": "HKEY_USERS", "HKCC": "HKEY_CURRENT_CONFIG",
}


def long_key(key):
    root, sep, rest = key.partition("\\")
    return LONG_ROOTS.get(root.upper(), root) + sep + rest


def reg(args, retries=1):
    return wine(["reg"] + list(args), retries=retries)


def reg_add(key, name, reg_type, data):
    """reg add of one value; name None is the default value. REG_MULTI_SZ data is a list.
    reg add /f may be repeated: a failure is tried again."""
    args = ["add", key]
    args += ["/ve"] if name is None else ["/v", name]
    args += ["/t", reg_type]
    if reg_type == "REG_MULTI_SZ":
        data = "\\0".join(data)
    if reg_type == "REG_BINARY":
        data = data.hex()
    args += ["/d", str(data), "/f"]
    return settled(lambda: wine(["reg"] + args), lambda r: r.rc == 0)


def reg_delete_key(key):
    return wine(["reg", "delete", key, "/f"], retries=1)


def reg_query_value(key, name):
    """(type, data text) of one value as `reg query` prints it, or None when it is absent."""
    args = ["query", key] + (["/ve"] if name is None else ["/v", name])
    r = wine(["reg"] + args, retries=1)
    if r.rc != 0:
        return None
    for line in r.text().split("\n"):
        m = re.match(r"^    (.*?)    (REG_[A-Z_]+)    ?(.*)$", line)
        if m:
            return m.group(2), m.group(3)
    return None


def regedit_export(key, path):
    """Exports a key with everything below it through `regedit /E` (UTF-16) into path.
    Gives the text, or None when the key does not exist or the export failed."""
    if os.path.exists(path):
        os.remove(path)
    r = wine(["regedit", "/E", winpath(path), long_key(key)], retries=1)
    if r.rc != 0 or not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        raw = f.read()
    return raw.decode("utf-16")


def regedit_import(path):
    return wine(["regedit", "/S", winpath(path)])


def _unquote(text, pos):
    """Reads a quoted text of a .reg export from text[pos] == '"'; gives (value, end)."""
    out = []
    i = pos + 1
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"n": "\n", "0": "\0"}.get(nxt, nxt))
            i += 2
            continue
        if c == '"':
            return "".join(out), i + 1
        out.append(c)
        i += 1
    raise ValueError("unclosed quote")


def parse_export(text):
    """The keys and values of a regedit export: {key: {name: (type, bytes)}}, name None
    for the default value, type a number (1 REG_SZ, 2 REG_EXPAND_SZ, 3 REG_BINARY,
    4 REG_DWORD, 7 REG_MULTI_SZ), bytes as stored (strings as UTF-16LE with their NUL)."""
    lines = text.replace("\r\n", "\n").split("\n")
    joined = []
    for line in lines:
        if joined and joined[-1].endswith("\\") and re.match(r"^  ", line) and \
                re.search(r"=hex(\([0-9a-f]+\))?:", joined[-1]):
            joined[-1] = joined[-1][:-1] + line.strip()
        else:
            joined.append(line)
    keys = {}
    current = None
    for line in joined:
        if line.startswith("["):
            current = keys.setdefault(line[1:line.rindex("]")], {})
            continue
        if current is None or not line or line.startswith("Windows Registry") or \
                line.startswith("REGEDIT"):
            continue
        if line.startswith("@="):
            name, rest = None, line[2:]
        elif line.startswith('"'):
            name, end = _unquote(line, 0)
            if line[end:end + 1] != "=":
                raise ValueError("bad value line: " + line)
            rest = line[end + 1:]
        else:
            continue
        if rest.startswith('"'):
            s, _ = _unquote(rest, 0)
            current[name] = (1, (s + "\0").encode("utf-16-le"))
        elif rest.startswith("dword:"):
            current[name] = (4, int(rest[6:], 16).to_bytes(4, "little"))
        else:
            m = re.match(r"^hex(?:\(([0-9a-f]+)\))?:(.*)$", rest)
            if not m:
                raise ValueError("bad value data: " + line)
            t = int(m.group(1), 16) if m.group(1) else 3
            data = bytes(int(b, 16) for b in m.group(2).split(",") if b)
            current[name] = (t, data)
    return keys


# --- report -----------------------------------------------------------------------------

class Report:
    """Counts cases; each failure is printed with its case name and the difference."""

    def __init__(self, title):
        self.title = title
        self.passed = 0
        self.failed = []
        self.skipped = []
        self.case_name = None
        self.case_failed = False

    def start(self, name):
        self.end()
        self.case_name = name
        self.case_failed = False

    def fail(self, message):
        if not self.case_failed:
            self.failed.append(self.case_name)
            print("  FAIL %s" % self.case_name)
        self.case_failed = True
        for line in str(message).rstrip("\n").split("\n"):
            print("       " + line)

    def check_equal(self, what, expected, actual):
        if expected != actual:
            self.fail("%s differs:\n  expected: %r\n  actual:   %r" % (what, expected, actual))
            return False
        return True

    def skip(self, reason):
        self.skipped.append((self.case_name, reason))
        print("  skip %s: %s" % (self.case_name, reason))
        self.case_name = None

    def end(self):
        if self.case_name is not None and not self.case_failed:
            self.passed += 1
        self.case_name = None

    def finish(self):
        self.end()
        print("%s: %d passed, %d failed, %d skipped" %
              (self.title, self.passed, len(self.failed), len(self.skipped)))
        if self.failed:
            return 1
        if self.passed == 0 and self.skipped:
            return EXIT_SKIPPED
        return 0


def skip_section(message):
    print(message)
    sys.exit(EXIT_SKIPPED)


# --- the listener window ----------------------------------------------------------------

def _headless_desktops():
    """Wine desktop processes (explorer.exe /desktop) of our prefix that were started
    without a display. While one lives, every program of the prefix gets its null display
    driver and cannot create a window; it ends on its own a few seconds after its last
    client."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmd = f.read()
            if b"explorer.exe" not in cmd.lower():
                continue
            with open("/proc/%s/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
        except OSError:
            continue
        if ("WINEPREFIX=" + PREFIX).encode() in env and \
                not any(e.startswith(b"DISPLAY=") for e in env):
            found.append(int(pid))
    return found


class ListenerWindow:
    """wine_listener.exe running under the display of DISPLAY; `proc` is None when it
    could not be started (message in `error`)."""

    RECORD = "WM_SETTINGCHANGE 0 Environment"

    def __init__(self, work, lifetime=1800, attempts=4):
        self.proc = None
        self.error = ""
        self.log = os.path.join(work, "settingchange.log")
        listener = program("wine_listener.exe")
        if not listener:
            self.error = "wine_listener.exe not built"
            return
        if not os.environ.get("DISPLAY"):
            self.error = "no display"
            return
        deadline = time.time() + 30
        while _headless_desktops() and time.time() < deadline:
            time.sleep(0.5)
        for attempt in range(attempts):
            for suffix in ("", ".ready", ".stop", ".out"):
                if os.path.exists(self.log + suffix):
                    os.remove(self.log + suffix)
            with open(self.log + ".out", "wb") as out:
                self.proc = subprocess.Popen(["wine", listener, winpath(self.log),
                                              str(lifetime)], stdout=out,
                                             stderr=subprocess.STDOUT, start_new_session=True)
            ready_by = time.time() + CALL_TIMEOUT
            while time.time() < ready_by and self.proc.poll() is None:
                if os.path.exists(self.log + ".ready"):
                    return
                time.sleep(0.1)
            self.stop()
            with open(self.log + ".out", "rb") as f:
                self.error = f.read().decode("latin-1").strip() or "no window within %d s" % (
                    CALL_TIMEOUT)
            print("    (listener attempt %d: %s)" % (attempt + 1, self.error))
            time.sleep(3)

    def records(self):
        try:
            with open(self.log, "rb") as f:
                return f.read().decode("latin-1").replace("\r\n", "\n").splitlines()
        except FileNotFoundError:
            return []

    def count(self):
        return sum(1 for r in self.records() if r == self.RECORD)

    def stop(self):
        if self.proc is None:
            return
        open(self.log + ".stop", "w").close()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.proc = None


TIMEOUT_MARK = "no end within"


# A run that ended with a failure status and wrote nothing at all, on either stream: our
# programs never end so (a failing Korvane prints its result line, a syntax error its help),
# while Wine now and then fails to start a process under load in just this way.
NO_START_MARK = "ended without a word"


def never_started(result):
    return result.rc != 0 and not result.out and not result.err


def with_retry(run_case):
    """Runs a case; a case whose program did not end in time or was never started (Wine
    hiccups as a rule) is run once more from the start, and only the second result counts."""
    problems = run_case()
    if any(TIMEOUT_MARK in p or NO_START_MARK in p for p in problems):
        print("    (a program did not end in time or did not start; running the case once more)")
        problems = run_case()
    return problems
