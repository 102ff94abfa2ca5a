"""Shared pieces of the robustness suites: the programs of the build folder first on PATH,
scratch folders, skipping with a reason, and running a program with a file-size limit."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def skip(suite, why):
    print(f"{suite}: SKIPPED: {why}")
    sys.exit(SKIP)


def environment(bin_dir, **extra):
    env = dict(os.environ)
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
    # A sanitizer's report must not be taken for the program's own output.
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    env.update(extra)
    return env


def scratch(prefix):
    return tempfile.mkdtemp(prefix=prefix)


def run(args, cwd, env, limit_kib=None, timeout=600):
    """Runs args in cwd; with limit_kib, in a child shell whose file-size limit is that many
    KiB (ulimit -f) and which ignores SIGXFSZ, so that a write past the limit fails with an
    error (as on a full disk) instead of killing the writer. Children inherit both."""
    if limit_kib is not None:
        args = ["bash", "-c", 'trap "" XFSZ; ulimit -f "$0" && exec "$@"', str(limit_kib)] + args
    return subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True,
                          errors="replace", timeout=timeout)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_text(path, text):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def snapshot(folder, names):
    return {n: read_bytes(os.path.join(folder, n)) for n in names}


class checks:
    """Collects failed checks of one case and reports them at the end."""

    def __init__(self, suite):
        self.suite = suite
        self.failures = []

    def expect(self, case, condition, what, detail=""):
        if not condition:
            self.failures.append(f"{case}: {what}" + (f"\n{detail}" if detail else ""))

    def finish(self):
        for f in self.failures:
            print(f"{self.suite}: FAILED: {f}")
        if not self.failures:
            print(f"{self.suite}: all checks passed")
        sys.exit(1 if self.failures else 0)


def need_tools(suite, bin_dir, programs, tex_tools=()):
    for tool in tex_tools:
        if shutil.which(tool) is None:
            skip(suite, f"{tool} (TeX Live) is not installed")
    for prog in programs:
        if not os.access(os.path.join(bin_dir, prog), os.X_OK):
            print(f"{suite}: {prog} is missing in {bin_dir}; build it first")
            sys.exit(1)
