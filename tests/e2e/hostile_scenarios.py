"""Hostile input: texts, settings and file names that would drive the
terminal or trip the load.
"""

import os
import shutil

from fon_fixtures import (NAME, NUMBER, P, PASSWORD, SCRIPT, build_fon, directory_text, fon_text,
                          plain_entry)
from scenario_kit import (BOX_TITLE, HEADER_OTHER, NORMAL, close_box, entry_row, expect_box,
                          expect_colour, expect_entry, expect_text, own_binary, quit_and_check,
                          scenario, session, shown)
from tmux_drx import check


# Texts that would drive a terminal if their bytes reached it: colours, a
# title, a full reset, leaving the alternate screen, the bell, C1 controls
# (CSI, DCS, OSC as single bytes), backspace, CR, LF, tab, NUL.
HOSTILE = {
    1: {NAME: b"\x1b[31mRED\x1b]0;pwn\x07", NUMBER: b"5\x1b[2J\x1b[H", SCRIPT: b"\x1bc",
        PASSWORD: b"\x1b[?1049l", P: b"\x1b"},
    2: {NAME: b"A\x00B\x00C\x07\x07\x08\x08\x0d\x0aZ", NUMBER: b"\x9b2J\x90q\x9d0;x\x9c",
        SCRIPT: b"\x1b[?25l", PASSWORD: b"\x1bP1$r\x1b\\", P: b"\x9b"},
    3: {NAME: bytes(range(0x80, 0x9B)), NUMBER: bytes(range(0x9B, 0xA0)) + b"\x7f\x09\xff",
        PASSWORD: b"\x1b[6n\x1b[c\x05", P: b"\x07"},
}
# Every byte value in the Names of entries 4 to 13, to check the whole glyph
# table at the terminal (blanks at the end of a Name are not stored).
for _i in range(10):
    HOSTILE[4 + _i] = {NAME: bytes((b if b != 0x20 else 0x21) for b in
                                   range(_i * 27, min(_i * 27 + 27, 256))),
                       NUMBER: b"", PASSWORD: b"", P: b" "}
HOSTILE_FILE = b"\x1b[2J\x07X"


def hostile_directory(cfg, folder):
    """The HOSTILE entries as a .FON of the hostile name."""
    entries = {n: plain_entry({field: fon_text(value) for field, value in fields.items()})
               for n, fields in HOSTILE.items()}
    build_fon(cfg.fontool, directory_text(entries),
              os.path.join(folder, os.fsdecode(HOSTILE_FILE + b".FON")))


@scenario
def hostile_texts(cfg):
    """A directory whose texts and file name hold escape sequences and
    control bytes shows them as glyphs; nothing of them reaches the
    terminal, whose modes and title stay as they were."""
    def prepare(folder):
        hostile_directory(cfg, folder)

    with session(cfg, prepare=prepare, args=[os.fsdecode(HOSTILE_FILE)]) as d:
        original = d.file_bytes(os.fsdecode(HOSTILE_FILE + b".FON"))
        title = d.before_flags.split("title=")[1]
        s = d.wait(lambda s: s.text(5, 2, 1) == "1" and s.text(25).strip().startswith("Command"))
        expect_text(d, s, 14, 2, f"{shown(HOSTILE_FILE + b'.FON'):<64}")
        for n, fields in HOSTILE.items():
            if n > 10:
                continue
            row = entry_row(n)
            expect_text(d, s, 8, row, f"{shown(fields[NAME]):<27}")
            expect_text(d, s, 36, row, f"{shown(fields[NUMBER]):>19}")
            expect_text(d, s, 68, row, f"{shown(fields.get(SCRIPT, b'')):<12}")
        expect_colour(d, s, 2, 5, 78, NORMAL)
        flags = d.pane_flags()
        check("alt=1" in flags and "mouse=000" in flags and "keypad=0" in flags and
              "insert=0" in flags and "origin=0" in flags and flags.endswith("title=" + title),
              f"the terminal's modes changed: {flags}")
        d.keys("o")
        s = d.wait(HEADER_OTHER)
        for n, fields in HOSTILE.items():
            if n > 10:
                continue
            row = entry_row(n)
            expect_text(d, s, 40, row, f"{shown(fields[PASSWORD]):<14}")
            expect_text(d, s, 75, row, shown(fields[P]))
        check(d.pane_flags() == flags, f"the terminal's modes changed: {d.pane_flags()}")
        d.keys("PageDown")
        s = d.wait("11 ", where=(2, 5))
        for n in range(11, 14):
            expect_text(d, s, 8, entry_row(n - 10), f"{shown(HOSTILE[n][NAME]):<27}")
        d.keys("PageUp")
        d.wait("1  ", where=(2, 5))
        # Find runs over the same bytes without harm.
        d.keys("f")
        d.wait("Search for >")
        d.type("pwn")
        d.keys("Enter")
        d.wait(BOX_TITLE)  # the cursor entry 1 is not searched: no match
        close_box(d)
        d.keys("x")
        d.wait("Are you sure?")
        d.type("y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        check(d.file_bytes(os.fsdecode(HOSTILE_FILE + b".FON")) == original, "the file changed")


def random_bytes(seed, size):
    import random
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(size))


def past_start_messages(d):
    """Closes the warnings a start-up may show (37 for an old version text)
    and waits for the main screen."""
    while True:
        s = d.wait(lambda s: s.contains(BOX_TITLE) or (
            s.contains(" DRX 4.2: The Directory Processor for Kolter MAX ") and
            s.text(5, 2, 1) == "1" and s.contains("Command    ")))
        if not s.contains(BOX_TITLE):
            return s
        d.esc(BOX_TITLE, gone=True)


@scenario
def hostile_settings(cfg):
    """KOLTER.CNF of random bytes: of the right size its values are taken,
    whatever they are, and DRX works; of another size, message 0 and the
    defaults."""
    for seed in (1, 2, 3):
        def prepare(folder, seed=seed):
            with open(os.path.join(folder, "KOLTER.CNF"), "wb") as f:
                f.write(random_bytes(seed, 3072))
        with session(cfg, files=("fon", "hlp"), prepare=prepare) as d:
            original = d.dump()
            past_start_messages(d)
            d.keys("F6")
            d.wait("ON (1:200)", where=(13, 3))
            d.keys("o")
            d.wait(HEADER_OTHER)
            d.keys("PageDown", "F2")
            d.wait("OFF", where=(13, 3))
            quit_and_check(d, original)

    def prepare(folder):
        with open(os.path.join(folder, "KOLTER.CNF"), "wb") as f:
            f.write(random_bytes(4, 3071))
    with session(cfg, files=("fon", "hlp"), prepare=prepare) as d:
        original = d.dump()
        s = d.wait(BOX_TITLE)
        expect_box(d, s, ["KOLTER.CNF is not the expected size. DRX will use",
                          "default values rather than trying to read", "KOLTER.CNF."],
                   frame=0x1F, text=0x0F)
        d.esc(BOX_TITLE, gone=True)
        s = d.started()
        expect_colour(d, s, 2, 5, 78, 0x07)  # the terminal's own colours
        quit_and_check(d, original)


def odd_files(folder):
    """A directory and a FIFO under .FON names, a name with a space, and a
    subfolder to start from."""
    os.mkdir(os.path.join(folder, "DIR.FON"))
    os.mkfifo(os.path.join(folder, "PIPE.FON"))
    os.mkdir(os.path.join(folder, "sub"))
    shutil.copy(os.path.join(folder, "KOLTER.FON"), os.path.join(folder, "MY LIST.FON"))


NOT_FOUND = ["DRX could not find the .FON file."]
QUITS = ["DRX quits when it cannot operate on the first .FON", "file you try to load."]


@scenario
def hostile_names_startup(cfg):
    """First names that cannot be loaded each give message 22, then 25, and
    exit code 3; a name with a space and ".." are names like any other. A
    name where nothing stands is first offered as a new directory: No."""
    refused = ["A" * 255, "B" * 1000, "DIR", "PIPE", "DIR.FON/", "C:"]
    for arg in refused:
        with session(cfg, prepare=odd_files, args=[arg], binary=own_binary(cfg)) as d:
            if arg in ("DIR.FON/", "C:"):
                d.wait(" New Directory ")
                d.type("n")
            s = d.wait(BOX_TITLE)
            expect_box(d, s, NOT_FOUND, frame=0x1F)
            s = d.esc(QUITS[0])
            expect_box(d, s, QUITS, frame=0x1F)
            d.keys("Escape")
            code = d.wait_exit()
            check(code == 3, f"{arg[:20]!r}: exit code {code}")
            check(sorted(os.listdir(d.path("sub"))) == [], f"{arg[:20]!r}: files made")

    for arg, cwd, shown_name in [("my list", None, "MY LIST.FON"), ("..", "sub", "../KOLTER.FON")]:
        with session(cfg, prepare=odd_files, args=[arg], cwd=cwd, binary=own_binary(cfg)) as d:
            original = d.dump()
            s = d.started()
            expect_text(d, s, 14, 2, f"{shown_name:<64}")
            expect_entry(d, s, 1, 1, "Harbor Light BBS")
            quit_and_check(d, original)


@scenario
def hostile_names_load(cfg):
    """The same names through Load new .FON: each refusal is a message, and
    the directory shown stays loaded and unchanged."""
    with session(cfg, prepare=odd_files) as d:
        original = d.dump()
        main = d.started()
        for name in ["PIPE", "DIR", "..", "NO SUCH FILE", "C" * 127]:
            d.keys("l")
            s = d.wait(" FON File Allocation ")
            expect_text(d, s, 9, 16, f"{'KOLTER.FON':\u2591<64}")
            d.type(name)
            # A long name scrolls, leaving room for the cursor after it.
            field = name.upper() if len(name) < 64 else name.upper()[-63:]
            d.wait(f"{field:\u2591<64}", where=(9, 16))
            d.keys("Enter")
            d.wait("Keep this file? [Y/N/Esc]")
            d.type("y")
            if name not in ("PIPE", "DIR"):
                # Nothing stands at the name: offered as a new directory.
                d.wait(" New Directory ")
                d.type("n")
            s = d.wait(BOX_TITLE)
            expect_box(d, s, NOT_FOUND)
            s = close_box(d)
            check(s.chars[4:14] == main.chars[4:14], f"{name[:20]!r}: the page changed", d)
            expect_text(d, s, 3, 2, "Page  1 of KOLTER.FON")
        # A name with a space is loaded beside the first directory.
        d.keys("l")
        d.wait(" FON File Allocation ")
        d.type("my list")
        d.keys("Enter")
        d.wait("Keep this file? [Y/N/Esc]")
        d.type("y")
        s = d.wait("Page  1 of MY LIST.FON", where=(3, 2))
        d.keys("w")
        d.wait("Page  1 of KOLTER.FON", where=(3, 2))
        quit_and_check(d, original)
