"""Korvane's scenario table (tests/korvane_cli/scenarios.json, the same file the native
runner reads) run with Korvane.exe under Wine against Wine's real registry.

For each case: the registry keys the table touches are put back as the fresh prefix had
them, the case's state before is written with `regedit /S`, its files are made (C: is the
prefix's drive_c), Korvane.exe runs, and standard output, status, stderr, broadcasts and
the state after are compared. The state after is read back with Wine's own tools: every
entry with `reg query`, and the bytes of every value with `regedit /E` as well.

Differences of the platforms that are not failures:
  - standard output of a Windows program in text mode ends its lines with CRLF; they are
    compared as LF;
  - the broadcast is counted by the listener window (under Xvfb) instead of broadcasts.log.
A case that must differ carries a "wine" entry in the table ({"skip": why} or the fields
that differ, with "why"); see tests/korvane_cli/README.md.
"""

import json
import os
import time
import shutil
import stat
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import winelib  # noqa: E402

sys.path.insert(0, os.path.join(winelib.ROOT, "tests", "korvane_cli"))
import scenario_table as st  # noqa: E402

TYPE_NAMES = {0: "REG_NONE", 1: "REG_SZ", 2: "REG_EXPAND_SZ", 3: "REG_BINARY", 4: "REG_DWORD",
              7: "REG_MULTI_SZ"}


def key_parts(key):
    return [p for p in key.split("\\") if p]


def norm_key(key):
    return winelib.long_key(key).upper()


# --- the keys the table touches -------------------------------------------------------

def table_keys(cases):
    """Every key path named in the table: state before and after, arguments, .reg files."""
    keys = set()
    for case in cases:
        for part in ("before", "after"):
            for e in case.get(part, []):
                keys.add(e["key"])
        for a in case["args"]:
            if a.upper().startswith("HKEY_") and "\\" in a:
                keys.add(a)
        for f in case.get("files", []):
            if isinstance(f, dict):
                for line in f.get("content", "").splitlines():
                    if line.startswith("[") and "]" in line:
                        k = line[1:line.index("]")].lstrip("-")
                        if k.upper().startswith("HKEY_"):
                            keys.add(k)
    # HKEY_PERFORMANCE_DATA takes no keys: there is nothing of it to put back.
    return {k for k in keys if not winelib.long_key(k).upper().startswith("HKEY_PERFORMANCE_DATA")}


def key_exists(key):
    return winelib.reg(["query", winelib.long_key(key)]).rc == 0


class Baseline:
    """How the touched keys looked in the fresh prefix, and a .reg text that restores it:
    a key that existed is put back as exported, a key that did not is deleted from its
    shallowest missing level down (so that no subkey a case made survives)."""

    def __init__(self, keys, work):
        self.delete = set()
        self.restore = {}
        seen = {}
        for key in sorted(keys, key=lambda k: len(key_parts(k))):
            parts = key_parts(winelib.long_key(key))
            for depth in range(2, len(parts) + 1):
                k = "\\".join(parts[:depth])
                if k.upper() not in seen:
                    seen[k.upper()] = key_exists(k)
                if not seen[k.upper()]:
                    self.delete.add(k)
                    break
            else:
                k = "\\".join(parts)
                if k.upper() not in self.restore:
                    path = os.path.join(work, "baseline-%d.reg" % len(self.restore))
                    text = winelib.settled(lambda: winelib.regedit_export(k, path),
                                           lambda t: t is not None)
                    if text is None:
                        raise RuntimeError("cannot export " + k)
                    self.restore[k.upper()] = (k, text)
        # A deletion inside a deleted key is redundant.
        self.delete = {k for k in self.delete
                       if not any(k.upper().startswith(d.upper() + "\\") for d in self.delete)}

    def reg_text(self):
        out = []
        for k in sorted(self.delete):
            out.append("[-%s]" % k)
        for k, text in self.restore.values():
            out.append("[-%s]" % k)
            body = text.replace("\r\n", "\n").split("\n", 1)[1]
            out.append(body.strip("\n"))
        return "\n\n".join(out) + "\n"


def reg_hex(data):
    return ",".join("%02x" % b for b in data)


def setup_text(before, baseline):
    """A registration file (regedit's own dialect) that restores the baseline and then
    writes the state before of one case."""
    out = ["Windows Registry Editor Version 5.00", "", baseline.reg_text()]
    for e in before:
        key = winelib.long_key(e["key"])
        if e.get("absent"):
            out.append("[-%s]" % key)
        elif "type" in e:
            name = e.get("name", "")
            quoted = "@" if name == "" else '"%s"' % name.replace("\\", "\\\\").replace(
                '"', '\\"')
            data = st.value_bytes(e)
            t = st.REG_TYPES[e["type"]]
            if t in (1, 2, 7):
                # The table's strings are 8-bit text: give them to the registry as UTF-16.
                data = data.decode("latin-1").encode("utf-16-le")
            out.append("[%s]\n%s=hex(%x):%s" % (key, quoted, t, reg_hex(data)))
        else:
            out.append("[%s]" % key)
    return "\r\n".join("\n".join(out).split("\n")) + "\r\n"


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


# --- files (made by st.make_files) ----------------------------------------------------

def remove_tree(path):
    if os.path.isdir(path) and not os.path.islink(path):
        for root, dirs, files in os.walk(path):
            for n in dirs + files:
                try:
                    os.chmod(os.path.join(root, n), stat.S_IRWXU)
                except OSError:
                    pass
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.lexists(path):
        os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
        os.remove(path)


def clean_drive_c(pristine):
    """Removes what a case added at the top of drive_c (C:\\tools, C:\\AUTOEXEC.BAT, ...)."""
    for name in os.listdir(winelib.DRIVE_C):
        if name not in pristine:
            remove_tree(os.path.join(winelib.DRIVE_C, name))


# --- reading the state back -----------------------------------------------------------

def query_key(key):
    """The values of one key as `reg query` shows them: {name upper: (type name, text)};
    None when the key does not exist."""
    r = winelib.reg(["query", winelib.long_key(key)])
    if r.rc != 0:
        return None
    values = {}
    for line in r.text().split("\n"):
        if not line.startswith("    "):
            continue
        fields = line[4:].split("    ", 2)
        if len(fields) < 2 or not fields[1].startswith("REG_"):
            continue
        name, kind = fields[0], fields[1]
        text = fields[2] if len(fields) > 2 else ""
        if name == "(Default)" or name.startswith("(") and name.endswith(")"):
            # The default value: reg query names it in the prefix's language.
            name = ""
        values[name.upper()] = (kind, text)
    return values


def reg_query_text(e):
    """What `reg query` prints for the value the table expects."""
    kind = e["type"]
    data = e.get("data", "")
    if kind in ("REG_SZ", "REG_EXPAND_SZ"):
        return data
    if kind == "REG_MULTI_SZ":
        return "\\0".join(data)
    if kind == "REG_DWORD":
        return "0x%x" % int(data)
    if kind == "REG_QWORD":
        return "0x%x" % int.from_bytes(bytes.fromhex(data), "little")
    return data.upper()


def tools_show(text):
    """Whether Wine's console tools can print the text (in their code page) as it is."""
    try:
        text.encode(winelib.TOOL_ENCODING)
        return True
    except UnicodeEncodeError:
        return False


def export_values(key, work):
    """{name upper: (type, bytes)} of one key as `regedit /E` exports it; None if absent."""
    path = os.path.join(work, "after.reg")
    # Only called for a key that `reg query` has just found, so a failed export is a hiccup
    # of regedit (seen about once in ten table runs): try it again a few times.
    for attempt in range(3):
        text = winelib.regedit_export(key, path)
        if text is not None:
            break
        time.sleep(0.5)
    if text is None:
        return None
    keys = winelib.parse_export(text)
    for k, values in keys.items():
        if k.upper() == norm_key(key):
            return {("" if n is None else n.upper()): v for n, v in values.items()}
    return {}


def utf16_data(e):
    """The bytes of a table value as the registry holds them (text as UTF-16; a text beyond
    Latin-1, which the table cannot give as 8-bit bytes, is taken as it stands)."""
    if e["type"] in ("REG_SZ", "REG_EXPAND_SZ") and not is_latin1(e.get("data", "")):
        return (e["data"] + "\0").encode("utf-16-le")
    data = st.value_bytes(e)
    if st.REG_TYPES[e["type"]] in (1, 2, 7):
        data = data.decode("latin-1").encode("utf-16-le")
    return data


def is_latin1(text):
    try:
        text.encode("latin-1")
        return True
    except UnicodeEncodeError:
        return False


def check_after(after, work):
    problems = []
    queried = {}
    exported = {}
    for e in after:
        key = e["key"]
        nk = norm_key(key)
        if nk not in queried:
            queried[nk] = query_key(key)
        values = queried[nk]
        where = key + ("" if "name" not in e else " [%s]" % e["name"])
        if "name" not in e:
            want = not e.get("absent")
            if (values is not None) != want:
                problems.append("%s: want %s, reg query says %s" % (
                    where, "present" if want else "absent",
                    "present" if values is not None else "absent"))
            continue
        if not tools_show(e["name"]) or not tools_show(str(e.get("data", ""))):
            # reg query prints such a name with '?' in it: the export (UTF-16) alone tells.
            if nk not in exported:
                exported[nk] = export_values(key, work)
            got = (exported[nk] or {}).get(e["name"].upper())
            want = None if e.get("absent") else (st.REG_TYPES[e["type"]], utf16_data(e))
            if got != want:
                problems.append("%s: regedit /E: want %r, got %r" % (where, want, got))
            continue
        got = None if values is None else values.get(e["name"].upper())
        if e.get("absent"):
            if got is not None:
                problems.append("%s: want absent, reg query shows %s %r" % (where, got[0], got[1]))
            continue
        want = (e["type"], reg_query_text(e))
        if e["type"] == "REG_QWORD" and got is not None:
            # Wine's reg query prints "(null)" for a QWORD: the export below tells its bytes.
            want = (want[0], got[1])
        if got != want:
            problems.append("%s: reg query: want %s %r, got %s" % (
                where, want[0], want[1], "absent" if got is None else "%s %r" % got))
            continue
        # The exact bytes, through regedit's export.
        if nk not in exported:
            exported[nk] = export_values(key, work)
        ev = exported[nk] or {}
        t = st.REG_TYPES[e["type"]]
        data = utf16_data(e)
        got_exact = ev.get(e["name"].upper())
        if got_exact != (t, data):
            problems.append("%s: regedit /E: want type %d bytes %s, got %s" % (
                where, t, data.hex(), got_exact and "type %d bytes %s" % (
                    got_exact[0], got_exact[1].hex())))
    return problems


# --- one case -------------------------------------------------------------------------

def run_case(case, korvane, baseline, pristine_c, listener, work):
    try:
        return run_case_once(case, korvane, baseline, pristine_c, listener, work)
    finally:
        clean_drive_c(pristine_c)


def run_case_once(case, korvane, baseline, pristine_c, listener, work):
    cwd = winelib.fresh_dir("korvane", "cwd")
    wcwd = winelib.winpath(cwd)
    st.make_files(case.get("files", []), winelib.DRIVE_C, cwd)
    setup = os.path.join(work, "setup.reg")
    write_utf16(setup, setup_text(st.expand_state(case.get("before", []), wcwd), baseline))
    r = winelib.regedit_import(setup)
    if r.rc != 0:
        # The import restores and writes everything from scratch: safe to repeat once.
        print("    (regedit /S ended with %d: %s; once more)" % (
            r.rc, (r.text() + r.err.decode("latin-1", "replace")).strip()))
        r = winelib.regedit_import(setup)
    if r.rc != 0:
        return ["setting up the registry with regedit /S failed (%d): %s" % (
            r.rc, (r.text() + r.err.decode("latin-1", "replace")).strip())]
    env = {"WINEPATH": winelib.winpath(winelib.BIN)}
    env.update(case.get("env", {}))
    unset = [k for k in ("MD_LOCALROOT", "FINDTEXMF_ROOT") if k not in env]
    args = st.expand_args(case["args"], wcwd)
    before_count = listener.count()
    r = winelib.run(["env"] + ["-u" + k for k in unset] + ["wine", korvane] + args,
                    cwd=cwd, env=env)
    if r.timed_out:
        return ["%s %d s" % (winelib.TIMEOUT_MARK, winelib.CALL_TIMEOUT)]
    if winelib.never_started(r):
        return ["%s (status %d)" % (winelib.NO_START_MARK, r.rc)]
    problems = []
    out = r.out.replace(b"\r\n", b"\n").decode("latin-1")
    want = st.expand(case["stdout"], wcwd)
    if out != want:
        problems.append("stdout:\n  want %r\n  got  %r" % (want, out))
    if r.rc != case.get("status", 0):
        problems.append("status: want %d, got %d" % (case.get("status", 0), r.rc))
    err = r.err.replace(b"\r\n", b"\n").decode("latin-1")
    want_err = st.expand(case.get("stderr", ""), wcwd)
    if err != want_err:
        problems.append("stderr:\n  want %r\n  got  %r" % (want_err, err))
    # The state after is final once Korvane has ended: a check that fails is read again,
    # since Wine's reg and regedit now and then fail under load for what is there.
    after = st.expand_state(case.get("after", []), wcwd)
    problems += winelib.settled(lambda: check_after(after, work), lambda p: not p)
    if "broadcast" in case and listener.proc is not None:
        count = listener.count() - before_count
        want_count = 1 if case["broadcast"] else 0
        if count != want_count:
            problems.append("broadcasts: want %d, got %d" % (want_count, count))
    return problems


def main():
    korvane = winelib.program("Korvane.exe")
    if not korvane:
        winelib.skip_section("korvane: Korvane.exe not built")
    table = os.path.join(winelib.ROOT, "tests", "korvane_cli", "scenarios.json")
    only = sys.argv[1:]
    all_cases = st.load(table)
    cases = [st.for_runner(c, "wine") for c in all_cases]
    skipped = [c for c, w in zip(all_cases, cases) if w is None]
    cases = [c for c in cases if c is not None]
    work = winelib.fresh_dir("korvane-state")
    pristine_c = set(os.listdir(winelib.DRIVE_C))
    listener = winelib.ListenerWindow(work)
    if listener.proc is None:
        print("korvane: no listener window (%s): the broadcast fields are not checked" %
              listener.error)
    with open(table, encoding="utf-8") as f:
        reset = json.load(f).get("reset", {})
    baseline = Baseline(table_keys(cases) | set(reset.get("keys", [])), work)
    report = winelib.Report("korvane")
    try:
        for case in skipped:
            report.start(case["name"])
            report.skip(case.get("wine", {}).get("skip", "skipped under Wine"))
        for case in cases:
            if only and case["name"] not in only:
                continue
            report.start("%s (Korvane %s)" % (case["name"], " ".join(case["args"])))
            problems = winelib.with_retry(
                lambda: run_case(case, korvane, baseline, pristine_c, listener, work))
            for p in problems:
                report.fail(p)
    finally:
        listener.stop()
        write_utf16(os.path.join(work, "restore.reg"),
                    setup_text([], baseline))
        winelib.regedit_import(os.path.join(work, "restore.reg"))
        clean_drive_c(pristine_c)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
