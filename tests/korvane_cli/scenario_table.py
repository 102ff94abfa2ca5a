"""Reading Korvane's scenario table: shared by the native runner and the Wine runner.

The table and its fields are described in README.md beside this file.
"""
import json
import os
import stat

HERE = os.path.dirname(os.path.abspath(__file__))

REG_TYPES = {
    "REG_NONE": 0, "REG_SZ": 1, "REG_EXPAND_SZ": 2, "REG_BINARY": 3,
    "REG_DWORD": 4, "REG_MULTI_SZ": 7, "REG_QWORD": 11,
}

OK = "Succeeded in doing speicified operation(s)!\n"
FAIL = "Error: Failed to do speicified operation(s)!\n"


def read_text(name):
    with open(os.path.join(HERE, name), "rb") as f:
        return f.read().decode("latin-1")


HELP = read_text("help.txt")
EXAMPLES = read_text("examples.txt")
SYNTAX = "Syntax error occurs!\n" + HELP


def load(path):
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    return table["cases"]


def value_bytes(entry):
    """The bytes a value of the table holds in the registry."""
    kind = entry["type"]
    data = entry.get("data", "")
    if kind in ("REG_SZ", "REG_EXPAND_SZ"):
        return data.encode("latin-1") + b"\0"
    if kind == "REG_MULTI_SZ":
        return b"".join(s.encode("latin-1") + b"\0" for s in data) + b"\0"
    if kind == "REG_DWORD":
        return int(data).to_bytes(4, "little")
    if kind in ("REG_BINARY", "REG_NONE", "REG_QWORD"):
        return bytes.fromhex(data)
    raise ValueError("unknown type " + kind)


def expand(text, cwd):
    """The expected output with its placeholders filled in."""
    for name, value in (("{HELP}", HELP), ("{EXAMPLES}", EXAMPLES), ("{SYNTAX}", SYNTAX),
                        ("{OK}", OK), ("{FAIL}", FAIL)):
        text = text.replace(name, value)
    return text.replace("{CWD}", cwd)


def expand_args(args, cwd):
    return [a.replace("{CWD}", cwd) for a in args]


def expand_state(entries, cwd):
    """Registry entries with {CWD} filled in their string data."""
    out = []
    for e in entries:
        e = dict(e)
        if isinstance(e.get("data"), str):
            e["data"] = e["data"].replace("{CWD}", cwd)
        out.append(e)
    return out


def host_path(path, drive_c, cwd):
    """Where a path of the table lies on the host: C:\\... in the folder that is drive C:,
    anything else in the case's current folder."""
    if path[:3].upper() == "C:\\":
        return os.path.join(drive_c, *path[3:].split("\\"))
    return os.path.join(cwd, *path.split("\\"))


def make_files(files, drive_c, cwd):
    """Creates the files and folders (a final backslash) of a case's "files"."""
    for entry in files:
        if isinstance(entry, str):
            entry = {"path": entry}
        path = entry["path"]
        target = host_path(path.rstrip("\\"), drive_c, cwd)
        if path.endswith("\\"):
            os.makedirs(target, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="latin-1", newline="") as f:
            f.write(entry.get("content", ""))
        if entry.get("readonly"):
            os.chmod(target, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)


def for_runner(case, runner):
    """The case as the runner ("native" or "wine") runs it: its object of that name may skip
    it ({"skip": "why"}) or replace fields ("stdout", "status", "after", ...); None when
    skipped."""
    differences = case.get(runner, {})
    if differences.get("skip"):
        return None
    merged = {k: v for k, v in case.items() if k not in ("native", "wine")}
    merged.update({k: v for k, v in differences.items() if k != "why"})
    return merged
