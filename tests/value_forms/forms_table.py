"""The value-form table (forms.json): every form of value line a registration file may
hold, with what the registry holds after regedit imports it. Read by the Wine runner
(tests/wine/value_forms.py, regedit and Korvane.exe side by side) and the native one
(run_native.py, the embedded registry).

A form: "name"; "line", the value line(s) of the file ("\\n" between continuation lines),
whose value is named "v" unless "value" names it ("" for the default value); "type" and
"data" (hex of the bytes as the registry stores them, text as UTF-16LE), or "absent": true;
"before", an optional value line imported first; "regedit4", the fields that differ in a
file of the older format; "only", a list of the variants the form is for; "regedit", where
Wine's regedit stores something else: a list of {"variants", "type", "data", "why"}. The
large values (the 20,000-character REG_EXPAND_SZ Path among them) are made here, not
written out in the table.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

HEADERS = {"v5": "Windows Registry Editor Version 5.00", "v4": "REGEDIT4"}
# (name, header, UTF-16, line end)
VARIANTS = [
    ("v5-8bit-lf", "v5", False, "\n"),
    ("v5-8bit-crlf", "v5", False, "\r\n"),
    ("v5-utf16-crlf", "v5", True, "\r\n"),
    ("v5-utf16-lf", "v5", True, "\n"),
    ("v4-8bit-crlf", "v4", False, "\r\n"),
    ("v4-8bit-lf", "v4", False, "\n"),
]


def hex_lines(data, first):
    """Hex bytes as regedit writes them: lines of about 80 characters continued with a
    backslash; first is the length of the line's text before the bytes."""
    out, width = [], first
    for i, b in enumerate(data):
        piece = "%02x" % b + ("," if i + 1 < len(data) else "")
        if width + len(piece) > 78 and i + 1 < len(data):
            out.append("\\\n  ")
            width = 2
        out.append(piece)
        width += len(piece)
    return "".join(out)


def large_forms():
    path = ";".join("C:\\Tools\\dir%05d" % i for i in range(1400))[:20000]
    expand = (path + "\0").encode("utf-16-le")
    text = "x" * 19999
    binary = bytes(range(256)) * 400
    utf16 = ["v5-utf16-crlf", "v5-utf16-lf"]
    return [
        {"name": "a 20,000-character REG_EXPAND_SZ", "only": utf16,
         "line": '"v"=hex(2):' + hex_lines(expand, 11), "type": 2, "data": expand.hex()},
        {"name": "a 20,000-character REG_SZ", "line": '"v"="%s"' % text, "type": 1,
         "data": (text + "\0").encode("utf-16-le").hex()},
        {"name": "a 102,400-byte REG_BINARY", "line": '"v"=hex:' + hex_lines(binary, 8),
         "type": 3, "data": binary.hex()},
    ]


def load(path=os.path.join(HERE, "forms.json")):
    with open(path, encoding="utf-8") as f:
        table = json.load(f)
    table["forms"] += large_forms()
    return table


class Variant:
    def __init__(self, key, header, utf16, eol):
        self.key = key
        self.header = header
        self.utf16 = utf16
        self.eol = eol

    def takes(self, form):
        return "only" not in form or self.key in form["only"] or self.header in form["only"]

    def form(self, form):
        """The form's fields as they hold for this variant's header."""
        merged = dict(form)
        if self.header == "v4":
            merged.update(form.get("regedit4", {}))
        return merged

    def expected(self, form, tool="korvane"):
        """(type, bytes) the registry holds after the tool ("korvane" or "regedit") imported
        the form, or None when the value is absent."""
        f = self.form(form)
        if tool == "regedit":
            for other in form.get("regedit", []):
                if self.key in other["variants"]:
                    f = other
        if f.get("absent"):
            return None
        return (f["type"], bytes.fromhex(f["data"]))

    def file(self, table, root, part="line", encoding=None):
        """The registration file of every form this variant takes, each in a key of its own
        below root; part "before" gives the state before instead."""
        lines = [HEADERS[self.header], ""]
        for i, form in enumerate(table["forms"]):
            if not self.takes(form):
                continue
            text = form.get(part)
            if text is None:
                continue
            lines += ["[%s\\%d]" % (root, i), text, ""]
        text = self.eol.join("\n".join(lines).split("\n")) + self.eol
        if self.utf16:
            return b"\xff\xfe" + text.encode("utf-16-le")
        return text.encode(encoding or "ascii")


def variants(table):
    return [Variant(*v) for v in VARIANTS]
