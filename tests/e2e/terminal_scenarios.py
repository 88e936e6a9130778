"""Scenarios of the terminal itself: the features DRX finds and confirms,
the terminals it refuses, the locale, and the sign-on's wait."""

import re
import time

from scenario_kit import FRAME, bottom_line, expect_colour, expect_text, quit_and_check, scenario
from tmux_drx import Screen, Session, check

ASK = b"\x1b[6n"
REP = re.compile(rb"\x1b\[([0-9]*)b")

# What tmux shows for the characters of its line-drawing set.
LINE_DRAWING = {
    "q": "\u2500", "x": "\u2502", "l": "\u250c", "k": "\u2510", "m": "\u2514", "j": "\u2518",
    "t": "\u251c", "u": "\u2524", "w": "\u252c", "v": "\u2534", "n": "\u253c", "a": "\u2592",
    "0": "\u2588", "`": "\u25c6", "f": "\u00b0", "g": "\u00b1", "~": "\u00b7", "y": "\u2264",
    "z": "\u2265", "{": "\u03c0", "}": "\u00a3", "-": "\u2191", ".": "\u2193", "+": "\u2192",
    ",": "\u2190",
}


def repeats(raw):
    """Where the output repeats a character, but for the questions (REP
    followed at once by CSI 6 n)."""
    return [m.start() for m in REP.finditer(raw) if not raw.startswith(ASK, m.end())]


@scenario
def terminal_repeat(cfg):
    """REP only once the terminal has answered the question of the sign-on,
    for tmux's own type and for an xterm type inside tmux alike; tmux
    repeats plain ASCII only, so nothing else is repeated."""
    for term in ("tmux-256color", "xterm-256color"):
        with Session(cfg, env={"TERM": term}) as d:
            d.started()
            d.keys("PageDown")
            d.wait("11 ", where=(2, 5))
            d.keys("o")
            d.wait("Password", where=(40, 4))
            raw = d.raw()
            asked = raw.find(ASK)
            check(asked >= 0, f"{term}: the terminal was never asked whether it repeats")
            check(raw.count(ASK) == 2, f"{term}: asked {raw.count(ASK)} times")
            used = repeats(raw)
            check(used, f"{term}: tmux repeats, yet no REP was sent")
            check(min(used) > asked, f"{term}: REP at {min(used)} before the question at {asked}")
            after_non_ascii = [at for at in used if raw[at - 1] >= 0x80]
            check(not after_non_ascii, f"{term}: REP after a non-ASCII character at "
                  f"{after_non_ascii[:3]}")
            quit_and_check(d)


def refused(cfg, env, line):
    with Session(cfg, env=env) as d:
        deadline = time.monotonic() + 20
        while not d.finished():
            check(time.monotonic() < deadline, f"drx did not end with {env}")
            time.sleep(0.05)
        d.wait("DRX-ENDED")
        check(d.rc == 2, f"exit code {d.rc} with {env}")
        raw = d.raw()
        shown = raw[:raw.find(b"DRX-ENDED")]
        check(shown == line.encode() + b"\r\n", f"with {env} the terminal got {shown!r}")
        with open(d.path("stty.before")) as f:
            before = f.read()
        with open(d.path("stty.after")) as f:
            after = f.read()
        check(before == after, f"terminal settings changed with {env}")


@scenario
def terminal_refused(cfg):
    """A terminal that cannot move its cursor gets one line on standard
    error and exit code 2, and nothing else: no screen, no mode changed."""
    refused(cfg, {"TERM": "dumb"},
            "drx: TERM=dumb cannot move the cursor; DRX needs a full-screen terminal")
    refused(cfg, {"TERM": ""}, "drx: TERM is not set; DRX needs a full-screen terminal")
    refused(cfg, {"TERM": "no-such-terminal"},
            "drx: TERM=no-such-terminal is unknown to terminfo; DRX needs a full-screen terminal")


def seven_bit_screen(d):
    """The pane with its line-drawing characters (between SO and SI) as
    tmux shows them."""
    out = d.tmux("capture-pane", "-p", "-e", "-N", "-t", "drx")
    if out.endswith("\n"):
        out = out[:-1]
    lines, drawing = [], False  # the set stays on from one line to the next
    for line in out.split("\n"):
        text = []
        for piece in re.split(r"(\x1b\[[0-9;:]*[A-Za-z])", line):
            if piece.startswith("\x1b"):
                text.append(piece)  # colours, kept for the Screen
                continue
            for c in piece:
                if c in "\x0e\x0f":
                    drawing = c == "\x0e"
                else:
                    text.append(LINE_DRAWING.get(c, c) if drawing else c)
        lines.append("".join(text))
    return Screen("\n".join(lines), d.cols)


@scenario
def locale_c(cfg):
    """LANG=C: only 7-bit bytes reach the terminal; the frames are drawn by
    its line-drawing set (double lines single), the rest readable ASCII."""
    with Session(cfg, env={"LANG": "C", "LC_ALL": "C"}) as d:
        d.wait(lambda s: "Mode is COMMAND" in s.text(3))
        s = seven_bit_screen(d)
        expect_text(d, s, 1, 1, "\u250c" + "\u2500" * 14)
        expect_text(d, s, 16, 1, " DRX 4.2: The Directory Processor for Kolter MAX ")
        expect_text(d, s, 80, 1, "\u2510")
        expect_colour(d, s, 1, 1, 80, FRAME)
        expect_text(d, s, 1, 2, "\u2502 Page  1 of KOLTER.FON")
        expect_text(d, s, 1, 15, "\u251c" + "\u2500" * 34 + " Commands " + "\u2500" * 34 + "\u2524")
        expect_text(d, s, 8, 5, "Harbor Light BBS")
        expect_text(d, s, 1, 24, "\u2514")
        expect_text(d, s, 80, 24, "\u2518")
        expect_text(d, s, 1, 25,
                    bottom_line(" Command    \u2191/\u2193    PgUp/Dn    ^PgUp/Dn "))
        # The mark character (a square root sign) has an ASCII stand-in.
        d.keys("F3", "F4")
        d.wait(lambda _: seven_bit_screen(d).text(3, 13, 8) == "ON (1:1)")
        s = seven_bit_screen(d)
        expect_text(d, s, 6, 5, "v Harbor Light BBS")
        d.keys("F2")
        d.wait(lambda _: seven_bit_screen(d).text(3, 13, 3) == "OFF")
        raw = d.raw()
        high = [i for i, b in enumerate(raw) if b >= 0x80]
        check(not high, f"bytes above 0x7F at {high[:5]}: {raw[high[0]:high[0] + 8]!r}"
              if high else "")
        check(b"\x0e" in raw and b"\x1b)0" in raw, "the line-drawing set was not used")
        quit_and_check(d)
        raw = d.raw()
        end = raw.rfind(b"\x1b[?1049l")
        check(raw.rfind(b"\x0f", 0, end) > raw.rfind(b"\x0e", 0, end),
              "the line-drawing set was left on")


@scenario
def signon_key(cfg):
    """A key pressed while the sign-on shows ends its second at once and is
    read by the main screen: X asks the exit question straight away."""
    with Session(cfg) as d:
        d.wait(lambda s: s.contains("The Directory Processor for Kolter MAX") and
               s.text(1, 1, 1) == "\u2592")
        pressed = time.monotonic()
        d.keys("X")
        d.wait("Are you sure? [Y/N/Esc]")
        waited = time.monotonic() - pressed
        check(waited < 0.6, f"the exit question came {waited:.2f} s after the key")
        d.type("y")
        check(d.wait_exit() == 0, f"exit code {d.rc}")


@scenario
def terminal_resize(cfg):
    """The terminal resized from 80x25 to 80x50 and back: the page is laid
    out again at once, 20 entries a page and then 10, the cursor on the same
    entry, the command list and the key help where the new rows put them,
    and no short-screen warning. At 70 and at 60 columns, and at 23 rows,
    only the notice of the size DRX needs, no key acting; at 24 rows the
    whole layout."""
    def resize(cols, rows):
        d.tmux("resize-window", "-t", "drx", "-x", str(cols), "-y", str(rows))

    with Session(cfg) as d:
        d.started()
        d.keys(*["Down"] * 14, "F3", "Down", "Down", "F4")
        d.wait("ON (15:17)", where=(13, 3))
        d.wait_cursor(8, 11)  # entry 17: page 2, row 7

        resize(80, 50)
        s = d.wait(lambda s: s.text(2, 3, 10) == "Page  1 of" and
                   s.text(50).strip().startswith("Command"))
        for row in range(5, 25):
            expect_text(d, s, 2, row, f"{row - 4:<2}")
        expect_text(d, s, 1, 21, "\u250217  \u221a")
        expect_text(d, s, 1, 25, "\u255e" + "\u2550" * 34 + " Commands ")
        expect_text(d, s, 5, 27, "F2 - clear marks")
        expect_text(d, s, 70, 34, "F1 Help")
        for row in range(35, 50):
            check(s.text(row).strip() == "", f"row {row} is not blank:\n{s.plain()}")
        d.wait_cursor(8, 21)

        resize(80, 25)
        s = d.wait(lambda s: s.text(2, 3, 10) == "Page  2 of" and
                   s.text(25).strip().startswith("Command"))
        expect_text(d, s, 1, 5, "\u250211")
        expect_text(d, s, 1, 15, "\u255e" + "\u2550" * 34 + " Commands ")
        expect_text(d, s, 70, 24, "F1 Help")
        d.wait_cursor(8, 11)
        check("fewer than 25 lines" not in d.raw().decode("utf-8", "replace"),
              "the short-screen warning was shown")

        for cols, rows in ((70, 25), (60, 25), (80, 23)):
            resize(cols, rows)
            d.wait(f"this terminal: {cols} x {rows}")
        d.keys("Down")
        resize(80, 24)
        s = d.wait(lambda s: s.text(3, 64, 15) == "Mode is COMMAND" and
                   s.text(24).strip().startswith("Command"))
        expect_text(d, s, 70, 23, "F1 Help")
        d.wait_cursor(8, 11)  # the Down was dropped
        resize(80, 25)
        d.wait(lambda s: s.text(24, 70, 7) == "F1 Help")
        quit_and_check(d)
