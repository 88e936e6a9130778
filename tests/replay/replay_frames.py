#!/usr/bin/env python3
"""The benchmark session's bytes through an independent terminal emulator.

    replay_frames.py --writer DRX_SESSION_FRAMES --term TERM [--rows N ...]

For one terminal type, at 25 and 50 rows, in a UTF-8 locale and (where the
type's line-drawing set is the DEC one) in a 7-bit locale, drx_session_frames
writes what the renderer sends for every screen of the benchmark session and
the cells the program holds; this script feeds those bytes, screen by
screen, to a pyte screen and compares every cell (glyph and rendition) and
the cursor with the program's after each one. Without pyte (python3-pyte)
the test is skipped (exit code 77).

What the program means by a cell is worked out here on its own: the glyph of
each code page 437 byte, the colours (16-colour SGR, DOS colour order), and
on a terminal without colours (terminfo colors below 8) the monochrome
adapter's rule: colours 0x00 blank, 0x70 reverse, foreground 1 underlined,
the rest normal, the intensity bit bold, blinking not shown. Only the 7-bit
glyph (which letter of the line-drawing set, which ASCII stand-in) comes
from the program, as its choice.

pyte 0.8 lacks or bends a few things a terminal does; the emulator below
puts them right, each for what the terminal type's own entry says:
  * REP (CSI n b) repeats the last character drawn: pyte has no REP, so it
    is added here (expanded into that character drawn n times) rather than
    turned off in the renderer, so that the bytes replayed are the
    benchmark's own.
  * SGR 90-97 and 100-107 are the bright colours; pyte takes them as the
    normal ones with bold. Any SGR the program has no business sending
    (colour on a monochrome terminal, 22, 24 or 27 where the entry ends
    underline with SGR 0 as a VT100's does, anything beyond 0, 1, 4, 7,
    22, 24, 27, 30-49, 90-107) is an error.
  * Erasing (EL, ECH, ED) and the rows a scroll brings in: in the current
    background where the terminal erases in colour (terminfo bce; tmux does
    whatever its entry says), else in the default colours; a monochrome
    terminal erases to plain blanks, and an erase there with underline or
    reverse in force is an error (terminals differ in what they keep).
    pyte's ED also leaves alone the cells it has never written.
  * DECSTBM with no parameters resets the scroll region (pyte keeps the old
    bottom), and every DECSTBM homes the cursor.
  * With autowrap off the cursor stays in the last column after writing
    there.
  * G1 holds ASCII until it is designated (pyte starts it as the line-
    drawing set), so that a set used without its designation shows.
"""

import argparse
import curses
import os
import struct
import subprocess
import sys
import tempfile

SKIP = 77

try:
    import pyte
    from pyte import modes as mo
    from pyte.screens import Char, Margins
except ImportError:
    print("pyte (python3-pyte) is not installed: the replay is skipped")
    sys.exit(SKIP)

COLUMNS = 80

# Code page 437: the PC's symbols below 0x20 and at 0x7F, the rest as the
# codec has them; 0x00 shows as a space.
LOW = "\u0020☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CP437 = [LOW[b] if b < 0x20 else "⌂" if b == 0x7F else bytes([b]).decode("cp437")
         for b in range(256)]

# The line-drawing set's letters, by their terminfo (acsc) meanings.
LINE_DRAWING = {
    "+": "→", ",": "←", "-": "↑", ".": "↓", "0": "█", "`": "◆", "a": "▒", "f": "°",
    "g": "±", "h": "░", "i": "␋", "j": "┘", "k": "┐", "l": "┌", "m": "└", "n": "┼",
    "o": "⎺", "p": "⎻", "q": "─", "r": "⎼", "s": "⎽", "t": "├", "u": "┤", "v": "┴",
    "w": "┬", "x": "│", "y": "≤", "z": "≥", "{": "π", "|": "≠", "}": "£", "~": "·",
}

# DOS colour order to ANSI colour order: blue and red, cyan and brown swap.
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def fg_code(attr):
    fg = attr & 0x0F
    return str((30 if fg < 8 else 90) + ANSI[fg & 7])


def bg_code(attr):
    bg = (attr >> 4) & 0x0F
    return str((40 if bg < 8 else 100) + ANSI[bg & 7])


def monochrome(attr):
    """(blank, bold, underline, reverse) as a monochrome adapter shows attr."""
    colours = attr & 0x77
    reverse = colours == 0x70
    underline = colours not in (0x00, 0x70) and (attr & 0x07) == 1
    return colours == 0, bool(attr & 0x08), underline, reverse


def plain(capability):
    """A terminfo string without its delays ($<2>)."""
    return (capability or b"").split(b"$<")[0]


class Terminal:
    """What the terminal type's terminfo entry says, read here on its own."""

    def __init__(self, term):
        fd = os.open(os.devnull, os.O_WRONLY)
        try:
            curses.setupterm(term, fd)
        finally:
            os.close(fd)
        self.monochrome = curses.tigetnum("colors") < 8
        self.bce = curses.tigetflag("bce") > 0 or term.startswith("tmux")
        # The off switches of ECMA-48 (22, 24, 27), which a VT100 lacks: its
        # entry ends underline and standout with SGR 0.
        self.off_switches = plain(curses.tigetstr("rmul")) == b"\x1b[24m"
        smacs = curses.tigetstr("smacs") or b""
        # pyte models the DEC line-drawing set, designated or shifted in.
        self.dec_line_drawing = plain(smacs) in (b"\x1b(0", b"\x0e")


class ReplayScreen(pyte.Screen):
    def __init__(self, columns, lines, terminal):
        super().__init__(columns, lines)
        self.terminal = terminal
        self.errors = []
        self.last = None

    def reset(self):
        super().reset()
        # G1 holds ASCII until designated, as on a VT100 (pyte starts it
        # as the line-drawing set).
        self.g1_charset = pyte.charsets.LAT1_MAP

    def error(self, what):
        if len(self.errors) < 5 and what not in self.errors:
            self.errors.append(what)

    def draw(self, data):
        if data:
            self.last = data[-1]
        super().draw(data)
        if mo.DECAWM not in self.mode and self.cursor.x >= self.columns:
            self.cursor.x = self.columns - 1

    def repeat_last(self, count=None, *rest, **kwargs):
        if self.last is None:
            self.error("REP with nothing drawn before it")
            return
        self.draw(self.last * (count or 1))

    def select_graphic_rendition(self, *attrs, **kwargs):
        if kwargs.get("private"):
            self.error("a private SGR")
            return
        a = self.cursor.attrs
        for p in attrs or (0,):
            if p == 0:
                a = self.default_char
            elif p in (22, 24, 27) and not self.terminal.off_switches:
                self.error(f"SGR {p}, which this terminal does not know")
            elif p in (1, 22):
                a = a._replace(bold=p == 1)
            elif p in (4, 24):
                a = a._replace(underscore=p == 4)
            elif p in (7, 27):
                a = a._replace(reverse=p == 7)
            elif p in (10, 11):
                pass  # the primary and the PC font: an ansi entry's rmacs and smacs
            elif 30 <= p <= 49 or 90 <= p <= 97 or 100 <= p <= 107:
                if self.terminal.monochrome:
                    self.error(f"colour SGR {p} on a monochrome terminal")
                elif p in (38, 48):
                    self.error(f"SGR {p}: more than 16 colours")
                elif p in (39, 49):
                    a = a._replace(**{"fg" if p == 39 else "bg": "default"})
                elif p < 40 or 90 <= p <= 97:
                    a = a._replace(fg=str(p))
                else:
                    a = a._replace(bg=str(p))
            else:
                self.error(f"SGR {p}")
        self.cursor.attrs = a

    def blank(self, erasing=True):
        """What an erased cell shows on this terminal."""
        attrs = self.cursor.attrs
        if self.terminal.monochrome:
            if erasing and (attrs.reverse or attrs.underscore):
                self.error("an erase with underline or reverse in force on a monochrome terminal")
            return Char(" ")
        return Char(" ", bg=attrs.bg if self.terminal.bce else "default")

    def erase_in_line(self, how=0, private=False):
        self.dirty.add(self.cursor.y)
        span = {0: range(self.cursor.x, self.columns), 1: range(self.cursor.x + 1),
                2: range(self.columns)}.get(how)
        if span is None:
            self.error(f"EL {how}")
            return
        line, cell = self.buffer[self.cursor.y], self.blank()
        for x in span:
            line[x] = cell

    def erase_characters(self, count=None):
        self.dirty.add(self.cursor.y)
        line, cell = self.buffer[self.cursor.y], self.blank()
        for x in range(self.cursor.x, min(self.cursor.x + (count or 1), self.columns)):
            line[x] = cell

    def erase_in_display(self, how=0, private=False):
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y),
                2: range(self.lines), 3: range(self.lines)}.get(how)
        if rows is None:
            self.error(f"ED {how}")
            return
        cell = self.blank()
        for y in rows:
            self.dirty.add(y)
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = cell
        if how in (0, 1):
            self.erase_in_line(how)

    def fill_row(self, y):
        line, cell = self.buffer[y], self.blank(erasing=False)
        for x in range(self.columns):
            line[x] = cell

    def index(self):
        top, bottom = self.margins or Margins(0, self.lines - 1)
        scrolls = self.cursor.y == bottom
        super().index()
        if scrolls:
            self.fill_row(bottom)

    def reverse_index(self):
        top, bottom = self.margins or Margins(0, self.lines - 1)
        scrolls = self.cursor.y == top
        super().reverse_index()
        if scrolls:
            self.fill_row(top)

    def set_margins(self, top=None, bottom=None, *rest, **kwargs):
        t = (top or 1) - 1
        b = (bottom or self.lines) - 1
        t, b = max(0, min(t, self.lines - 1)), max(0, min(b, self.lines - 1))
        if b - t < 1:
            return
        self.margins = None if (t, b) == (0, self.lines - 1) else Margins(t, b)
        self.cursor_position()


class ReplayStream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


def read_frames(path):
    with open(path, "rb") as f:
        data = f.read()
    header, _, body = data.partition(b"\n")
    _, term, rows, charset, count = header.decode().split()
    rows, at, frames = int(rows), 0, []

    def take(n):
        nonlocal at
        chunk = body[at:at + n]
        at += n
        return chunk

    for _ in range(int(count)):
        (length,) = struct.unpack("<I", take(4))
        sent = take(length)
        col, row, hidden = take(3)
        (kind_length,) = struct.unpack("<H", take(2))
        kind = take(kind_length).decode()
        frames.append((sent, col, row, bool(hidden), kind, take(rows * COLUMNS * 3)))
    (length,) = struct.unpack("<I", take(4))
    return term, rows, charset, frames, take(length)


def expected_rows(cells, rows, terminal, utf8):
    """Per row, per cell: the glyph and the rendition the program means.

    A colour terminal's blank shows its background only: (" ", None, bg);
    a monochrome one's its underline and reverse: (" ", None, u, r)."""
    out = []
    for r in range(rows):
        row = []
        for c in range(COLUMNS):
            ch, attr, seven = cells[3 * (r * COLUMNS + c):3 * (r * COLUMNS + c) + 3]
            glyph = CP437[ch] if utf8 else (
                LINE_DRAWING.get(chr(seven & 0x7F), "?") if seven & 0x80 else chr(seven))
            if terminal.monochrome:
                blank, bold, underline, reverse = monochrome(attr)
                if blank or ch in (0x00, 0x20):
                    row.append((" ", None, underline, reverse))
                else:
                    row.append((glyph, bold, underline, reverse))
            elif ch in (0x00, 0x20):
                row.append((" ", None, bg_code(attr)))
            else:
                row.append((glyph, fg_code(attr), bg_code(attr)))
        out.append(row)
    return out


def shown(cell, want, monochrome):
    """Whether a pyte cell shows what the program means."""
    glyph = want[0]
    if monochrome:
        if cell.fg != "default" or cell.bg != "default":
            return False
        if want[1] is None:
            return cell.data == " " and (cell.underscore, cell.reverse) == want[2:]
        return (cell.data, cell.bold, cell.underscore, cell.reverse) == want
    if cell.bold or cell.underscore or cell.reverse:
        return False
    if want[1] is None:
        return cell.data == " " and cell.bg == want[2]
    return cell.data == glyph and cell.fg == want[1] and cell.bg == want[2]


def replay(path, terminal):
    term, rows, charset, frames, end = read_frames(path)
    utf8 = charset == "utf8"
    screen = ReplayScreen(COLUMNS, rows, terminal)
    stream = ReplayStream(screen)
    # pyte takes charset designations and SO/SI only outside UTF-8.
    stream.use_utf8 = utf8
    name = f"{term} at {rows} rows, {charset}"
    wanted = None
    for n, (sent, col, row, hidden, kind, cells) in enumerate(frames, 1):
        stream.feed(sent)
        where = f"{name}, screen {n} ({kind})"
        if screen.errors:
            return f"{where}: {'; '.join(screen.errors)}"
        wanted = expected_rows(cells, rows, terminal, utf8)
        for r in range(rows):
            line = screen.buffer[r]
            for c in range(COLUMNS):
                if not shown(line[c], wanted[r][c], terminal.monochrome):
                    return (f"{where}: cell {c + 1},{r + 1} shows {line[c]!r}, "
                            f"the program means {wanted[r][c]!r}")
        if hidden != screen.cursor.hidden:
            return f"{where}: the cursor is {'shown' if hidden else 'hidden'}"
        want_col, want_row = min(max(col, 1), COLUMNS), min(max(row, 1), rows)
        if not hidden and (screen.cursor.x + 1, screen.cursor.y + 1) != (want_col, want_row):
            return (f"{where}: the cursor is at {screen.cursor.x + 1},{screen.cursor.y + 1}, "
                    f"the program's at {want_col},{want_row}")
    # The way out leaves the terminal in its normal set, with the whole
    # screen scrolling, autowrap on and the cursor shown.
    stream.feed(end)
    if screen.charset != 0 or screen.g0_charset != pyte.charsets.LAT1_MAP:
        return f"{name}: the end leaves the line-drawing set in use"
    if screen.margins is not None or mo.DECAWM not in screen.mode or screen.cursor.hidden:
        return f"{name}: the end leaves a scroll region, autowrap off or the cursor hidden"
    print(f"{name}: {len(frames)} screens, {sum(len(f[0]) for f in frames)} bytes, "
          "every cell as the program holds it")
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--writer", required=True, help="the drx_session_frames program")
    parser.add_argument("--term", required=True)
    parser.add_argument("--rows", type=int, action="append")
    args = parser.parse_args()
    terminal = Terminal(args.term)
    charsets = ["utf8"] + (["7bit"] if terminal.dec_line_drawing else [])
    if not terminal.dec_line_drawing:
        print(f"{args.term}: its line-drawing set is not the DEC one, which pyte has: "
              "no 7-bit replay")
    failures = []
    with tempfile.TemporaryDirectory(prefix="drx-replay-") as folder:
        for rows in args.rows or [25, 50]:
            for charset in charsets:
                path = os.path.join(folder, f"{args.term}-{rows}-{charset}.frames")
                subprocess.run([args.writer, args.term, str(rows), charset, path], check=True)
                failure = replay(path, terminal)
                if failure:
                    failures.append(failure)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
