"""What the scenarios share: the list they join (@scenario), the colours of
data/settings.txt, which every session's KOLTER.CNF is built from unless a
scenario says otherwise, and the checks and steps of several subjects.
"""

import os
import shutil

from fon_fixtures import NAME, glyph_of
from tmux_drx import Session, check


SKIPPED = "skipped"
ALL = {}


def scenario(fn):
    ALL[fn.__name__] = fn
    return fn


# The colours of data/settings.txt.
BACKDROP = 0x17
NORMAL = 0x17
BAR = 0x30
FRAME = 0x1B
PROMPT = 0x1F
BOTTOM = 0x30
HELP = 0x3F
HELP_BAR = 0x73  # the reverse of HELP

COMMAND_LINE = " Command    \u2191/\u2193    PgUp/Dn    ^PgUp/Dn "
EDIT_LINE = " Edit    Esc to Return to Command    \u2191/\u2193    PgUp/Dn    ^PgUp/Dn "
HEADER_MAIN = "[D]   Name                             Number          Port       Script    "
HEADER_OTHER = "[D]   Name                            Password        LastCall    Total  P D"
MARK = "\u221a"  # code page 437 0xFB, the default mark character


# ---------------------------------------------------------------------------
# Checks of the screen, and the session

def expect_text(d, s, col, row, text):
    got = s.text(row, col, len(text))
    check(got == text, f"row {row} column {col}: expected {text!r}, got {got!r}", d)


def expect_colour(d, s, col, row, length, attr):
    """The cells show attr; a blank cell is checked for its background only,
    since the renderer need not change the foreground to write a blank."""
    for c in range(col, col + length):
        got = s.attr(c, row)
        blank = s.text(row, c, 1) in (" ", "\u00a0")
        ok = (got >> 4) == (attr >> 4) if blank else got == attr
        check(ok, f"row {row} column {c} ({s.text(row, c, 1)!r}): colour 0x{got:02X}, "
              f"expected 0x{attr:02X}", d)


def bottom_line(text, fill=" "):
    left = (80 - len(text)) // 2
    return fill * left + text + fill * (80 - len(text) - left)


def entry_row(page_row):
    return page_row + 4


def expect_entry(d, s, page_row, number, name):
    """The entry row shows its number and, from screen column 8, its name."""
    row = entry_row(page_row)
    expect_text(d, s, 2, row, f"{number:<3}")
    expect_text(d, s, 8, row, f"{name:<27}")


def expect_box(d, s, lines, frame=FRAME, text=PROMPT):
    """A message box: frame rows 6 to count + 9, title, text from column 15.
    Boxes shown during start-up, before the colours are final, are all 0x1F."""
    count = len(lines)
    expect_text(d, s, 13, 6, "\u2552")
    expect_text(d, s, 26, 6, " Oops--press Esc to continue ")
    expect_text(d, s, 13, count + 9, "\u2558")
    expect_text(d, s, 68, count + 9, "\u255b")
    for i, line in enumerate(lines, 1):
        expect_text(d, s, 15, i + 7, f"{line:<50}")
    expect_colour(d, s, 13, 6, 56, frame)
    expect_colour(d, s, 15, 8, len(lines[0]), text)


BOX_TITLE = " Oops--press Esc to continue "


def close_box(d, before=None):
    """Esc closes a message box; the screen under it comes back as it was."""
    s = d.esc(BOX_TITLE, gone=True)
    if before is not None:
        for row in range(1, before.rows + 1):
            check(s.text(row) == before.text(row),
                  f"row {row} not restored after the message box:\n"
                  f"{before.text(row)!r}\n{s.text(row)!r}", d)
    return s


def only_esc_closes(d, help_open=True):
    """Enter, Space, letters and function keys leave a message box up. F1
    after them shows they have been taken: it opens help over the box, or,
    before the help file is open, asks for message 28, which only beeps."""
    box = d.screen()
    bells = d.bells()
    d.keys("Enter", "Space", "y", "x", "F10", "Down", "F1")
    if help_open:
        d.wait(" DRX Help ")
        s = d.esc(" DRX Help ", gone=True)
    else:
        d.wait_bells(bells + 1)
        s = d.screen()
    check(s.chars == box.chars, "a key other than Esc changed the message box", d)


def expect_main_screen(d, s, rows=25):
    extra = 10 if rows > 34 else 0
    expect_text(d, s, 1, 1, "\u2552" + "\u2550" * 14)
    expect_text(d, s, 16, 1, " DRX 4.2: The Directory Processor for Kolter MAX ")
    expect_text(d, s, 80, 1, "\u2555")
    expect_colour(d, s, 1, 1, 80, FRAME)
    expect_text(d, s, 3, 2, "Page  1 of KOLTER.FON")
    expect_colour(d, s, 3, 2, 20, NORMAL)
    expect_text(d, s, 3, 3, "Marks are OFF")
    expect_text(d, s, 64, 3, "Mode is COMMAND")
    expect_text(d, s, 2, 4, HEADER_MAIN)
    expect_colour(d, s, 2, 4, 76, PROMPT)
    for row in range(2, 24 + extra):
        if row != 15 + extra:
            expect_text(d, s, 1, row, "\u2502")
            expect_text(d, s, 80, row, "\u2502")
    expect_text(d, s, 1, 15 + extra,
                "\u255e" + "\u2550" * 34 + " Commands " + "\u2550" * 34 + "\u2561")
    expect_colour(d, s, 1, 15 + extra, 80, FRAME)
    commands = [
        (17, 5, "F2", 7, " - clear marks        "), (17, 32, "E", 33, " - Exchange              "),
        (17, 61, "P", 62, " - Pack"), (18, 5, "F3", 7, " - start mark         "),
        (18, 32, "F", 33, " - Find                  "), (18, 61, "Q", 62, " - Quit .FON"),
        (19, 5, "F4", 7, " - end marks          "), (19, 32, "I", 33, " - Insert                "),
        (19, 61, "R", 62, " - Revise"), (20, 5, "F6", 7, " - mark all           "),
        (20, 32, "K", 33, " - Kopy other .FON       "), (20, 61, "S", 62, " - Sort"),
        (21, 5, "A", 7, " - find Again       "), (21, 32, "L", 33, " - Load new .FON         "),
        (21, 62, "", 62, " - Undo "), (22, 5, "C", 6, " - Clear entries    "),
        (22, 32, "M", 33, " - Move                  "), (22, 61, "W", 62, " - sWitch .FONs"),
        (23, 5, "D", 6, " - Duplicate        "), (23, 32, "O", 33, " - Other info            "),
        (23, 61, "X", 62, " - eXit DRX"),
    ]
    for row, lcol, label, dcol, text in commands:
        if label:
            expect_text(d, s, lcol, row + extra, label)
            expect_colour(d, s, lcol, row + extra, len(label), PROMPT)
        expect_text(d, s, dcol, row + extra, text)
        expect_colour(d, s, dcol, row + extra, len(text), NORMAL)
    expect_text(d, s, 60, 21 + extra, "  ")
    expect_text(d, s, 1, 24 + extra, "\u2558")
    expect_text(d, s, 70, 24 + extra, "F1 Help")
    expect_text(d, s, 80, 24 + extra, "\u255b")
    for row in range(25 + extra, rows):
        expect_text(d, s, 1, row, " " * 80)
    expect_text(d, s, 1, rows, bottom_line(COMMAND_LINE))
    expect_colour(d, s, 1, rows, 80, BOTTOM)


def quit_and_check(d, original=None, rc=0):
    """eXit with Y (nothing changed, so no save question); the exit code and,
    when given, the directory on disk unchanged and no backup made."""
    d.keys("x")
    d.wait("Are you sure? [Y/N/Esc]")
    d.type("y")
    code = d.wait_exit()
    check(code == rc, f"exit code {code}, expected {rc}")
    if original is not None:
        check(d.dump() == original, "KOLTER.FON changed")
        check("KOLTER.BAQ" not in d.listing(), "a backup was made")


def own_binary(cfg):
    """drx copied into the session's folder, so that its own directory holds
    none of the build's sample files."""
    def copy(folder):
        bin_dir = os.path.join(folder, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        target = os.path.join(bin_dir, "drx")
        shutil.copy2(cfg.drx, target)
        return target
    return copy


session = Session


# ---------------------------------------------------------------------------
# Steps and checks of several subjects: the cursor and EDIT mode, marks and
# Undo, message boxes and questions, help

def cursor_at(col, row):
    """Screen place of cursor column col on entry row row of the page."""
    return col + 7, row + 4


def main_view_row(number, name, phone_field, baud, line, script, mark=" "):
    """An entry row of the main view; phone_field is the 19-character Number
    text as it stands (a loaded number is right-aligned)."""
    return f"{number:<3} {mark} {name:<27} {phone_field:<19} {baud:>6} {line}  {script:<12}"


def other_view_row(number, name, password, lastcall, total, p, d_char):
    return (f"{number:<3}   {name:<27} " + "    " + f"{password:<14}  {lastcall:<10}  "
            f"{total:>5}  {p} {d_char}  ")


def edit_name(d, page_row, text):
    """Types text over the start of a Name in EDIT mode and goes back to
    COMMAND mode; the cursor is left on that entry."""
    d.type("r")
    d.wait("Mode is EDIT", where=(64, 3))
    goto_entry(d, page_row)
    d.type(text)
    d.wait(text, where=(8, entry_row(page_row)))
    d.esc("Mode is COMMAND", where=(64, 3))


def shown(data):
    """What the screen shows for a text: the glyph of every byte, NUL blank."""
    return "".join(" " if b == 0 else glyph_of(b) for b in data)


def page_names(original, order):
    """The names a page shows when its rows hold the entries of order."""
    return [original[n][NAME] for n in order]


def wait_page(d, names, first=1):
    """Waits until the page's rows show names, numbered from first."""
    class Page:
        def __call__(self, s):
            return all(s.text(entry_row(r), 2, 3) == f"{first + r - 1:<3}" and
                       s.text(entry_row(r), 8, 27) == f"{name:<27}"
                       for r, name in enumerate(names, 1))

        def __repr__(self):
            return f"entries {first}.. named {names}"
    return d.wait(Page())


def expect_marks(d, s, first, last, page_first=1, per_page=10):
    """Status, mark column and colours of a marked block first..last."""
    status = f"ON ({first}:{last})" if first else "OFF"
    expect_text(d, s, 13, 3, f"{status:<12}")
    for r in range(1, per_page + 1):
        n = page_first + r - 1
        inside = first and first <= n <= last
        expect_text(d, s, 6, entry_row(r), MARK if inside else " ")
        expect_colour(d, s, 2, entry_row(r), 78, BAR if inside else NORMAL)


def expect_undo(d, s, count):
    expect_text(d, s, 60, 21, "^U" if count else "  ")
    if count:
        expect_colour(d, s, 60, 21, 2, PROMPT)
    expect_text(d, s, 70, 21, f"({count}) " if count else "   ")


def goto_entry(d, n):
    """The cursor to row n of the page, column 1. Keys still on their way
    must not move the cursor's row."""
    d.keys("Home")
    _, row = d.cursor()
    target = entry_row(n)
    if row < target:
        d.keys(*["Down"] * (target - row))
    elif row > target:
        d.keys(*["Up"] * (row - target))
    d.wait_cursor(8, target)


def message(d, lines):
    """Waits for a message box with these lines, checks that only Esc closes
    it and that the screen under it comes back."""
    s = d.wait(BOX_TITLE)
    expect_box(d, s, lines)
    return s


def answer(d, question, key):
    d.wait(question)
    d.type(key)
    d.wait(question, gone=True)


def help_topics(path):
    """{topic: (title, text line count, link labels, link targets)} read from
    DRX.HLP."""
    with open(path, "rb") as f:
        lines = f.read().decode("cp437").replace("\r\n", "\n").split("\n")
    topics = {}
    for i, line in enumerate(lines):
        parts = line.split()
        if len(parts) == 2 and parts[0] == "@@" and parts[1].isdigit():
            counts = [int(x) for x in lines[i + 2].split()]
            links = counts[1]
            topics[int(parts[1])] = (lines[i + 1][:75], counts[0],
                                     [label[:15] for label in lines[i + 3:i + 3 + links]],
                                     counts[2:2 + links])
    return topics


HELP_LINES = {
    "first": " Tab/[Enter] to Select Topic                 [ESC] to Exit  AltF1 for Help ",
    "top": " Tab/[Enter] to Select Topic       PgDn   \u2193  [ESC] to Exit  AltF1 for Help ",
    "bottom": " Tab/[Enter] to Select Topic  PgUp      \u2191    [ESC] to Exit  AltF1 for Help ",
    "middle": " Tab/[Enter] to Select Topic  PgUp PgDn \u2191 \u2193  [ESC] to Exit  AltF1 for Help ",
}


def expect_help(d, topics, topic, rows=25):
    """The help window shows topic (its title line, the rule, its labels with
    the first selected). Returns the screen."""
    title, count, labels, _ = topics[topic]
    s = d.wait(title, where=(3, 2))
    expect_text(d, s, 1, 1, "\u2552")
    check(s.text(1).find(" DRX Help ") > 0, "no help window title", d)
    expect_text(d, s, 3, 3, "\u2500" * 75)
    expect_colour(d, s, 3, 2, len(title), HELP)
    page_rows = rows - 5
    shown = min(count + 2, page_rows)
    label_row = 1 + shown + 2
    for label in labels:
        check(label.strip() in s.text(label_row), f"label {label!r} not on row {label_row}", d)
    first = s.text(label_row).find(labels[0]) + 1
    expect_colour(d, s, first, label_row, len(labels[0]), HELP_BAR)
    expect_text(d, s, 1, rows, bottom_line(HELP_LINES["top" if count + 2 > page_rows
                                                      else "first"]))
    return s


def exit_saving(d, save_answer):
    d.keys("x")
    answer(d, "Are you sure? [Y/N/Esc]", "y")
    d.wait("Save this file? [Y/N/Esc]")
    d.type(save_answer)
