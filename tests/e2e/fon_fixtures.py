""".FON fixtures for the end-to-end scenarios, in one place.

A directory a scenario makes, and an image it expects on disk, come from
the built fontool and directory text (one line per entry, fields
tab-separated, as in data/sample.txt; every session's KOLTER.FON is built
from that file), so that what a scenario expects is exactly what the save
writes. A few scenarios then change bytes of an image, as another program
would.
"""

import os
import subprocess

from tmux_drx import glyphs

RECORD_SIZE = 118
FON_SIZE = 200 * RECORD_SIZE  # 23,600 bytes

# Fields of a dump line after the entry number.
NAME, NUMBER, BAUD, DATABITS, PARITY, STOPBITS, SCRIPT, PASSWORD, LASTCALL, TOTAL, P, D, EXTRA, RAW = \
    range(14)
COLUMNS = ("entry\tname\tnumber\tbaud\tdatabits\tparity\tstopbits\tscript\tpassword\t"
           "lastcall\ttotalcalls\tp\td\textra")


def directory_text(entries):
    """{entry: fields} (in the order of a dump line, from NAME) as directory
    text for fontool."""
    lines = [COLUMNS] + ["\t".join([str(n), *fields]) for n, fields in sorted(entries.items())]
    return "\n".join(lines) + "\n"


def build_fon(fontool, text, path):
    """Writes the .FON at path from directory text (fontool build)."""
    source = path + ".txt"
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([fontool, "build", source, path], check=True, capture_output=True, timeout=60)
    os.remove(source)


def plain_entry(fields):
    """An entry's fields with the usual line settings (2400 baud, 8N1), no
    calls and the D flag F, but for the {field: text} given."""
    row = [""] * EXTRA
    row[BAUD], row[DATABITS], row[PARITY], row[STOPBITS] = "2400", "8", "N", "1"
    row[TOTAL], row[D] = "0", "F"
    for field, value in fields.items():
        row[field] = value
    return row


def fon_text(data):
    """A byte string as fontool's directory text writes it."""
    escapes = {0: "\\0", 9: "\\t", 10: "\\n", 0x5C: "\\\\"}
    return "".join(escapes.get(b, glyph_of(b)) for b in data)


def glyph_of(b):
    return glyphs(bytes([b]))


def expected_save(d, original, changes):
    """The bytes DRX saves for the original directory (a session's dump)
    with changes ({entry: {field: value}}) made."""
    entries = {}
    for n in range(1, 201):
        fields = list(original[n])
        for field, value in changes.get(n, {}).items():
            fields[field] = value
        entries[n] = fields
    path = d.path(".expected.FON")
    build_fon(d.cfg.fontool, directory_text(entries), path)
    with open(path, "rb") as f:
        return f.read()


def with_name_start(image, text, entry=1):
    """The image with the first characters of an entry's Name replaced by
    text (its length byte kept), as another program might write it."""
    data = bytearray(image)
    at = (entry - 1) * RECORD_SIZE + 1
    data[at:at + len(text)] = text
    return bytes(data)
