"""The scenarios, one per command family, each a function of the Config.

Colours below are those of data/settings.txt, which every session's
KOLTER.CNF is built from unless a scenario says otherwise.
"""

import os
import shutil
import signal
import stat
import subprocess
import time

from tmux_drx import (BAUD, D, DATABITS, LASTCALL, NAME, NUMBER, P, PARITY, PASSWORD, SCRIPT,
                      STOPBITS, TOTAL, ScenarioFailure, Session, check, glyphs)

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
# Checks shared by the scenarios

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
# Start-up, the main screen, the exit codes

@scenario
def startup(cfg):
    with session(cfg) as d:
        original = d.dump()
        s = d.wait(lambda s: s.contains("The Directory Processor for Kolter MAX") and
                   s.text(1, 1, 1) == "\u2592" and s.contains("DRX 4.2"))
        expect_colour(d, s, 1, 1, 80, BACKDROP)  # the sign-on's shaded backdrop
        s = d.started()
        expect_main_screen(d, s)
        for n, name in [(1, "Harbor Light BBS"), (2, "Maple Ridge Exchange"),
                        (8, "Stonebridge Data Line"), (9, ""), (10, "Aunt Prudence Marlowe")]:
            expect_entry(d, s, n, n, name)
        expect_text(d, s, 2, 5, main_view_row(1, "Harbor Light BBS", f"{'201-555-0143':>19}",
                                              9600, "8N1", "HARBOR.SCR"))
        expect_colour(d, s, 2, 5, 78, NORMAL)
        d.wait_cursor(8, 5)

        # The exit question: N and Esc go back to the editor, as it was.
        main = s
        d.keys("X")
        s = d.wait("Are you sure? [Y/N/Esc]")
        expect_text(d, s, 24, 14, "\u2552")
        expect_text(d, s, 57, 18, "\u255b")
        expect_text(d, s, 36, 14, " Exit DRX ")
        expect_text(d, s, 27, 16, "Are you sure? [Y/N/Esc]")
        expect_colour(d, s, 27, 16, 23, PROMPT)
        # The shadow: light grey on black over the two columns to the right
        # and the row below, the characters left as they were.
        for row in range(15, 19):
            expect_text(d, s, 58, row, main.text(row, 58, 2))
            expect_colour(d, s, 58, row, 2, 0x07)
        expect_text(d, s, 26, 19, main.text(19, 26, 34))
        expect_colour(d, s, 26, 19, 34, 0x07)
        expect_colour(d, s, 60, 19, 1, NORMAL)
        expect_text(d, s, 1, 25,
                    bottom_line(" [Y]es to Quit DRX      [N]o or [ESC] to Return to Editor "))
        d.keys("Enter", "F10", "q")  # ignored at a yes/no question
        at = d.mark()
        d.type("n")
        d.glimpse("No", (51, 16), at, "Are you sure?")
        s = d.screen()
        check(s.chars == main.chars, "the exit question left something behind", d)
        d.keys("X")
        d.wait("Are you sure?")
        s = d.esc("Are you sure?", gone=True)
        check(s.chars == main.chars, "the exit question left something behind", d)
        quit_and_check(d, original)


@scenario
def startup_tall(cfg):
    """50 rows: 20 entries a page, the lower half moved down by 10."""
    with session(cfg, rows=50) as d:
        original = d.dump()
        s = d.started()
        expect_main_screen(d, s, rows=50)
        expect_entry(d, s, 20, 20, "Wandering Minstrel BBS")
        expect_colour(d, s, 2, 24, 78, NORMAL)
        d.keys("PageDown")
        s = d.wait("21 ", where=(2, 5))
        expect_text(d, s, 3, 2, "Page  2 of KOLTER.FON")
        expect_entry(d, s, 1, 21, "Foxglove Garden Society")
        d.keys("PageUp", "PageUp")
        s = d.wait("181", where=(2, 5))
        expect_text(d, s, 3, 2, "Page 10 of KOLTER.FON")
        expect_entry(d, s, 20, 200, "")
        d.keys("C-PageUp")
        d.wait("Page  1 of", where=(3, 2))

        # A whole page of 20 is a block that Pack asks about.
        d.keys("F3")
        goto_entry(d, 20)
        d.keys("F4")
        d.wait("ON (1:20)", where=(13, 3))
        d.keys("p")
        s = d.wait("Page by page or the entire block (P/B)")
        expect_text(d, s, 1, 50, bottom_line(
            " [P]age to Do by Page     [B]lock to Do Entire Block      [ESC] to Exit "))
        d.esc("Page by page or", gone=True)

        # Help shows up to 45 lines on 50 rows.
        if os.path.getsize(cfg.help_file):
            topics = help_topics(cfg.help_file)
            d.keys("F1")
            s = expect_help(d, topics, 1, rows=50)
            d.esc(" DRX Help ", gone=True)
        quit_and_check(d, original)


@scenario
def short_screen(cfg):
    """23 rows: the warning, then DRX goes on; /D prints the heap report."""
    with session(cfg, rows=23, args=["/D"]) as d:
        original = d.dump()
        s = d.wait(BOX_TITLE)
        expect_box(d, s, ["Your screen appears to have fewer than 25 lines.",
                          "DRX's display will not look right with this",
                          "number of lines. Otherwise, DRX may work properly.",
                          "Try it and see if you can use it this way."], frame=0x1F)
        only_esc_closes(d, help_open=False)  # the help file is opened after this
        d.esc(BOX_TITLE, gone=True)
        s = d.wait(lambda s: s.text(23).strip().startswith("Command") and
                   s.text(5, 2, 1) == "1")
        expect_text(d, s, 3, 2, "Page  1 of KOLTER.FON")
        quit_and_check(d, original)
        report = d.printed()
        for label in ("HeapOrg:    $", "MemAvail:   ", "Free Block Count: "):
            check(label in report, f"no {label!r} in the heap report:\n{report}")
        check("terminal failure" not in report, f"a failure report:\n{report}")


@scenario
def screen_24_rows(cfg):
    """24 rows, the default of most terminal windows: the whole main screen
    without the blank row under the divider, and no warning."""
    with session(cfg, rows=24) as d:
        original = d.dump()
        s = d.started()
        check(not s.contains("fewer than"), f"a warning at 24 rows:\n{s.plain()}")
        expect_text(d, s, 3, 2, "Page  1 of KOLTER.FON")
        expect_text(d, s, 1, 15, "\u255e" + "\u2550" * 34 + " Commands ")
        expect_text(d, s, 5, 16, "F2 - clear marks")
        expect_text(d, s, 61, 22, "X - eXit DRX")
        expect_text(d, s, 70, 23, "F1 Help")
        quit_and_check(d, original)


@scenario
def narrow_screen(cfg):
    """70 columns: only the notice of the size DRX needs, no key acting,
    until the terminal is wide enough; then the main screen."""
    with session(cfg, cols=70) as d:
        original = d.dump()
        s = d.wait("this terminal: 70 x 25")
        expect_text(d, s, 27, 12, "DRX needs 80 x 24")
        d.keys("Down", "x")
        time.sleep(0.3)
        check(d.screen().contains("this terminal: 70 x 25"), "a key acted on the notice")
        d.tmux("resize-window", "-t", "drx", "-x", "80", "-y", "25")
        s = d.started()
        expect_text(d, s, 3, 2, "Page  1 of KOLTER.FON")
        expect_entry(d, s, 1, 1, "Harbor Light BBS")
        d.wait_cursor(8, 5)  # the Down was dropped
        quit_and_check(d, original)


@scenario
def exit_codes(cfg):
    """Without a terminal: exit code 2. Without a directory: messages 22 and
    25, then exit code 3, a line on standard error saying why, and nothing
    written. Short of memory: message 7, exit code 4 and its line."""
    r = subprocess.run([cfg.drx], stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
    check(r.returncode == 2, f"exit code {r.returncode} without a terminal")
    check(b"terminal" in r.stderr and r.stdout == b"", f"without a terminal: {r.stderr!r}")

    with session(cfg, files=("cnf", "hlp"), binary=own_binary(cfg)) as d:
        s = d.wait(BOX_TITLE)
        expect_box(d, s, ["DRX could not find the .FON file."], frame=0x1F)
        s = d.esc("DRX quits when it cannot operate on the first .FON")
        expect_box(d, s, ["DRX quits when it cannot operate on the first .FON",
                          "file you try to load."], frame=0x1F)
        d.keys("Enter", "F1")
        time.sleep(0.3)
        d.wait(BOX_TITLE)
        d.keys("Escape")
        code = d.wait_exit()
        check(code == 3, f"exit code {code} after message 25")
        check(d.listing() == ["DRX.HLP", "KOLTER.CNF", "bin"], f"files: {d.listing()}")
        where = os.path.realpath(d.path("bin"))
        check(d.printed() == f"drx: KOLTER.FON: not found in ., {where}/ or along PATH\n",
              f"printed {d.printed()!r}")

    if not cfg.heap_limit_shim:
        print("the heap limit library is not built")
        return
    # The host gives the heap no more than 4 KB: too little for the windows.
    with session(cfg, wrap=["env", f"LD_PRELOAD={cfg.heap_limit_shim}", "DRX_HEAP_LIMIT=4096",
                            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"]) as d:
        original = d.dump()
        s = d.wait(BOX_TITLE)
        # The colours are set from the screen's light grey on black by now,
        # the box keeps its own.
        expect_box(d, s, ["There is not enough RAM available for DRX to", "operate."],
                   frame=0x1F, text=0x0F)
        d.keys("Escape")
        code = d.wait_exit()
        check(code == 4, f"exit code {code} after message 7")
        check(d.printed() == "drx: not enough memory to start\n", f"printed {d.printed()!r}")
        check(d.dump() == original, "KOLTER.FON changed")


# ---------------------------------------------------------------------------
# Cursor, paging and the two views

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


@scenario
def cursor_views(cfg):
    with session(cfg) as d:
        original = d.dump()
        d.started()
        steps = [
            # (keys, cursor column, entry row of the page)
            (["End"], 27, 1), (["Right"], 29, 1), (["Tab"], 49, 1), (["End"], 52, 1),
            (["Tab"], 56, 1), (["Right"], 57, 1), (["BTab"], 56, 1), (["BTab"], 49, 1),
            (["Tab", "Tab"], 61, 1), (["End"], 72, 1), (["Tab"], 1, 2),
            (["Left"], 72, 1), (["Right"], 1, 2), (["BTab"], 61, 1), (["Home"], 1, 1),
            (["C-Right"], 8, 1), (["C-Right"], 14, 1), (["C-Right"], 36, 1),
            (["C-Left"], 14, 1), (["C-d"], 15, 1), (["C-s"], 14, 1), (["C-x"], 14, 2),
            (["C-e"], 14, 1), (["Enter"], 1, 2), (["Down", "Down"], 1, 4), (["Up"], 1, 3),
        ]
        for keys, col, row in steps:
            d.keys(*keys)
            d.wait_cursor(*cursor_at(col, row))

        # Up from the first row of page 1 goes to entry 200, Down back again.
        d.keys("Up", "Up", "Up")
        s = d.wait("Page 20 of", where=(3, 2))
        expect_entry(d, s, 10, 200, "")
        expect_entry(d, s, 1, 191, "")
        d.wait_cursor(*cursor_at(1, 10))
        d.keys("Down")
        s = d.wait("Page  1 of", where=(3, 2))
        expect_entry(d, s, 1, 1, "Harbor Light BBS")
        d.wait_cursor(*cursor_at(1, 1))

        # Paging wraps; the first and last page keys beep where they are.
        d.keys("PageDown")
        s = d.wait("Page  2 of", where=(3, 2))
        expect_entry(d, s, 1, 11, "Blue Heron Fishing Club")
        d.keys("PageUp", "PageUp")
        d.wait("Page 20 of", where=(3, 2))
        d.keys("C-c")
        d.wait("Page  1 of", where=(3, 2))
        bells = d.bells()
        d.keys("C-PageUp")
        d.wait_bells(bells + 1)
        d.keys("C-PageDown")
        d.wait("Page 20 of", where=(3, 2))
        d.keys("C-b")
        d.wait_bells(bells + 2)
        d.keys("C-t")
        d.wait("Page  1 of", where=(3, 2))
        d.keys("C-r")
        d.wait("Page 20 of", where=(3, 2))
        d.keys("C-PageUp")
        s = d.wait("Page  1 of", where=(3, 2))
        d.wait_cursor(*cursor_at(1, 1))
        # Esc, Del and Ins mean nothing in COMMAND mode.
        d.keys("Escape")
        d.wait_bells(bells + 3)
        d.keys("DC", "IC")
        d.wait_bells(bells + 5)

        # The other view: its header, its columns, its rows; the cursor moves
        # left onto a column of the new view.
        d.keys("Home", "End", "Right", "Right")
        d.wait_cursor(*cursor_at(30, 1))
        d.keys("O")
        s = d.wait(HEADER_OTHER)
        expect_text(d, s, 2, 4, HEADER_OTHER)
        expect_colour(d, s, 2, 4, 76, PROMPT)
        expect_text(d, s, 2, 5, other_view_row(1, "Harbor Light BBS", "lantern", "06-12-94",
                                               318, "*", "F"))
        expect_text(d, s, 2, 7, other_view_row(3, "Quillfeather Systems", "inkwell",
                                               "02-14-03", 1204, "*", "H"))
        expect_colour(d, s, 2, 5, 78, NORMAL)
        d.wait_cursor(*cursor_at(27, 1))
        for keys, col, row in [(["Tab"], 33, 1), (["Tab"], 49, 1), (["End"], 50, 1),
                               (["Tab"], 52, 1), (["Tab"], 55, 1), (["End"], 56, 1),
                               (["Tab"], 61, 1), (["Tab"], 68, 1), (["Tab"], 70, 1),
                               (["Tab"], 1, 2), (["Left"], 70, 1), (["Home", "BTab"], 70, 10)]:
            d.keys(*keys)
            d.wait_cursor(*cursor_at(col, row))
        d.keys("Down", "Home", "End", "Right")
        d.wait_cursor(*cursor_at(33, 1))
        d.keys("Right", "o")  # 34 is a Number column in the main view
        s = d.wait(HEADER_MAIN)
        expect_entry(d, s, 1, 1, "Harbor Light BBS")
        d.wait_cursor(*cursor_at(34, 1))
        check(d.bells() == bells + 5, f"{d.bells() - bells - 5} unexpected beeps", d)
        quit_and_check(d, original)


# ---------------------------------------------------------------------------
# EDIT mode

@scenario
def edit_typing(cfg):
    with session(cfg) as d:
        original = d.dump()
        original_bytes = d.file_bytes("KOLTER.FON")
        s = d.started()
        d.type("r")
        s = d.wait("Mode is EDIT   ", where=(64, 3))
        expect_text(d, s, 1, 25, bottom_line(EDIT_LINE))
        expect_colour(d, s, 1, 25, 80, BOTTOM)

        # Entry 9 is empty. Overwrite mode: the Name as typed, the Number and
        # the Script upper-cased, the baud by its digit table.
        d.keys(*["Down"] * 8)
        d.wait_cursor(*cursor_at(1, 9))
        d.type("Zed Quux")
        d.wait("Zed Quux", where=(8, 13))
        d.wait_cursor(*cursor_at(9, 9))
        d.keys("Tab")
        d.type("555-call")
        d.wait("555-CALL", where=(36, 13))
        bells = d.bells()
        d.keys("Tab")
        d.type("x")  # not a baud digit
        d.wait_bells(bells + 1)
        d.type("1")
        d.wait("115200", where=(56, 13))
        d.keys("Tab")
        d.type("7e2")
        d.wait("7E2", where=(63, 13))
        d.wait_cursor(*cursor_at(61, 9))  # the stop bits moved on to the Script
        d.type("my.scr")
        s = d.wait("MY.SCR      ", where=(68, 13))
        expect_text(d, s, 2, 13, main_view_row(9, "Zed Quux", "555-CALL", 115200, "7E2", "MY.SCR"))

        # Insert mode (the block cursor) pushes the field along; Del, Backspace
        # and ^Y close it up again.
        at = d.mark()
        d.keys("Home", "IC")
        d.wait_cursor(*cursor_at(1, 9))
        d.type("A")
        d.wait("AZed Quux ", where=(8, 13))
        check(b"\x1b[2 q" in d.raw()[at:], "no block cursor in insert mode")
        at = d.mark()
        d.keys("IC", "Left", "DC")
        d.wait("Zed Quux ", where=(8, 13))
        check(b"\x1b[4 q" in d.raw()[at:], "no underline cursor in overwrite mode")
        d.keys("Right", "Right", "Right", "Right", "BSpace")
        d.wait("ZedQuux ", where=(8, 13))
        d.wait_cursor(*cursor_at(4, 9))
        d.keys("C-y")
        d.wait("Zed     ", where=(8, 13))

        # The other view, reached with Alt-O in EDIT mode: password, a date
        # typed digit by digit (an incomplete date beeps and keeps the cursor),
        # total calls, P and D.
        d.keys("M-o")
        d.wait(HEADER_OTHER)
        d.keys("Tab")
        d.wait_cursor(*cursor_at(33, 9))
        d.type("s3cret")
        d.wait("s3cret", where=(40, 13))
        d.keys("Tab")
        d.wait_cursor(*cursor_at(49, 9))
        bells = d.bells()
        d.type("1")
        d.wait("1 -  -  ", where=(56, 13))
        d.wait_bells(bells + 1)
        d.wait_cursor(*cursor_at(49, 9))
        d.keys("Right")
        d.type("2")
        d.wait("12-  -  ", where=(56, 13))
        d.wait_bells(bells + 2)
        d.keys("Right")  # on to the day
        d.wait_cursor(*cursor_at(52, 9))
        d.type("2")
        # A month and a day without a year take this year.
        this_year = f"{time.localtime().tm_year % 100:02d}"
        d.wait(f"12-02-{this_year}", where=(56, 13))
        d.wait_cursor(*cursor_at(53, 9))
        d.keys("Left")
        d.type("25")
        d.wait(f"12-25-{this_year}", where=(56, 13))
        d.wait_cursor(*cursor_at(55, 9))
        d.type("99")
        d.wait("12-25-99", where=(56, 13))
        check(d.bells() == bells + 2, "a valid date beeped", d)
        d.wait_cursor(*cursor_at(61, 9))
        d.type("12345xh")
        s = d.wait(other_view_row(9, "Zed", "s3cret", "12-25-99", 12345, "X", "H"), where=(2, 13))

        s = d.esc("Mode is COMMAND", where=(64, 3))
        expect_text(d, s, 1, 25, bottom_line(COMMAND_LINE))

        # eXit saves on Y: the new file under the .FON name, the old as .BAQ.
        d.keys("x")
        d.wait("Are you sure?")
        d.type("y")
        s = d.wait("Save this file? [Y/N/Esc]")
        expect_text(d, s, 1, 25, bottom_line(
            " [Y]es to Save     [N]o to Not Save     [ESC] to Return to Editor "))
        d.type("y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        check(d.listing() == ["DRX.HLP", "KOLTER.BAQ", "KOLTER.CNF", "KOLTER.FON"],
              f"files: {d.listing()}")
        check(d.file_bytes("KOLTER.BAQ") == original_bytes, "the backup is not the old file")
        saved = d.dump()
        expected = dict(original)
        expected[9] = ["Zed", "555-CALL" + " " * 11, "115200", "7", "E", "2", "MY.SCR", "s3cret",
                       "1999-12-25", "12345", "X", "H", original[9][12]]
        for n in range(1, 201):
            check(saved[n] == expected[n], f"entry {n} saved as {saved[n]}, expected {expected[n]}")


@scenario
def year_zero(cfg):
    """The year 00 is 2000: the day of 03-01-00 edited, 00 typed over 91,
    both saved as 2000 dates; only a cleared date's untyped zeros take this
    year."""
    with session(cfg) as d:
        original = d.dump()
        d.started()
        d.type("r")
        d.wait("Mode is EDIT   ", where=(64, 3))
        d.keys("M-o")
        d.wait(HEADER_OTHER)
        this_year = time.localtime().tm_year
        bells = d.bells()

        # Entry 2 (11-03-91): 0 and 0 over the year.
        goto_entry(d, 2)
        d.keys("Tab", "Tab")
        d.wait_cursor(*cursor_at(49, 2))
        d.keys("Right", "Right", "Right", "Right")
        d.wait_cursor(*cursor_at(55, 2))
        d.type("0")
        d.wait("11-03-01", where=(56, 6))
        d.type("0")
        d.wait("11-03-00", where=(56, 6))

        # Entry 5 (01-01-00, 1 January 2000): ^Y, then a month and a day.
        goto_entry(d, 5)
        d.keys("Tab", "Tab")
        d.wait_cursor(*cursor_at(49, 5))
        d.keys("C-y")
        d.wait("00-00-00", where=(56, 9))
        d.keys("Right")
        d.type("3")  # no day yet: a beep, the cursor stays
        d.wait_bells(bells + 1)
        d.keys("Right", "Right")
        d.wait_cursor(*cursor_at(53, 5))
        d.type("1")
        d.wait(f"03-01-{this_year % 100:02d}", where=(56, 9))

        # Entry 20 (03-01-00, 1 March 2000): its day edited.
        d.keys("NPage")
        d.wait("Wandering Minstrel BBS", where=(8, 14))
        goto_entry(d, 10)
        d.keys("Tab", "Tab")
        d.wait_cursor(*cursor_at(49, 10))
        d.wait("03-01-00", where=(56, 14))
        d.keys("Right", "Right", "Right")
        d.wait_cursor(*cursor_at(53, 10))
        d.type("2")
        d.wait("03-02-00", where=(56, 14))
        check(d.bells() == bells + 1, "a valid date beeped", d)

        d.esc("Mode is COMMAND", where=(64, 3))
        exit_saving(d, "y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        saved = d.dump()
        expected = {n: list(fields) for n, fields in original.items()}
        expected[2][LASTCALL] = "2000-11-03"
        expected[5][LASTCALL] = f"{this_year}-03-01"
        expected[20][LASTCALL] = "2000-03-02"
        for n in range(1, 201):
            check(saved[n] == expected[n], f"entry {n} saved as {saved[n]}, expected {expected[n]}")


# ---------------------------------------------------------------------------
# Signals, and a kill in the middle of a save

def edit_name(d, page_row, text):
    """Types text over the start of a Name in EDIT mode and goes back to
    COMMAND mode; the cursor is left on that entry."""
    d.type("r")
    d.wait("Mode is EDIT", where=(64, 3))
    goto_entry(d, page_row)
    d.type(text)
    d.wait(text, where=(8, entry_row(page_row)))
    d.esc("Mode is COMMAND", where=(64, 3))


def save_in_place(d, wait=True):
    """Saves the current directory without leaving DRX: Load new .FON of its
    own name, No to keep it, Yes to save it; the file is then loaded again."""
    d.keys("l")
    d.wait(" FON File Allocation ")
    d.keys("Enter")
    d.wait("Keep this file? [Y/N/Esc]")
    d.type("n")
    d.wait("Save this file? [Y/N/Esc]")
    d.type("y")
    return d.wait("Save this file?", gone=True) if wait else None


@scenario
def sigterm(cfg):
    """SIGTERM while editing: the terminal comes back, exit code 143, and the
    file on disk is the one last saved; the changes since are not saved."""
    with session(cfg) as d:
        original = d.dump()
        original_bytes = d.file_bytes("KOLTER.FON")
        d.started()
        edit_name(d, 1, "Tango")
        save_in_place(d)
        d.wait("Tangor Light BBS", where=(8, 5))
        edit_name(d, 2, "Unsaved")
        # The signal arrives while a line is being edited in the Find prompt.
        d.keys("f")
        d.wait("Search for >")
        d.type("abc")
        d.wait("abc\u2591", where=(32, 16))
        d.send_signal(signal.SIGTERM)
        code = d.wait_exit()
        check(code == 143, f"exit code {code} after SIGTERM")
        saved = d.dump()
        check(saved[1][NAME] == "Tangor Light BBS", f"entry 1 on disk: {saved[1]}")
        check(saved[2] == original[2], f"an unsaved change reached the disk: {saved[2]}")
        check(all(saved[n] == original[n] for n in range(2, 201)), "other entries changed")
        check(d.file_bytes("KOLTER.BAQ") == original_bytes, "the backup is not the old file")
        check("KOLTER.DRX" not in d.listing(), "a temporary file was left")
        rescued = d.dump("KOLTER-SAVE.FON")
        check(rescued[1][NAME] == "Tangor Light BBS", f"entry 1 rescued: {rescued[1]}")
        check(rescued[2][NAME].startswith("Unsaved"), f"entry 2 rescued: {rescued[2]}")


def rescued_file(d, name="KOLTER-SAVE.FON"):
    """The rescue file: mode 0600, and its bytes."""
    mode = os.stat(d.path(name)).st_mode & 0o7777
    check(mode == 0o600, f"{name} has mode {mode:o}")
    return d.file_bytes(name)


@scenario
def sighup(cfg):
    """SIGHUP in EDIT mode: the terminal comes back, exit code 129, the
    .FON as it was, the edit in KOLTER-SAVE.FON (said on the main screen),
    which "drx KOLTER-SAVE" loads. Then the terminal itself goes away (the
    pane is killed): drx ends and rescues the edit the same way."""
    with session(cfg) as d:
        original_bytes = d.file_bytes("KOLTER.FON")
        d.started()
        d.type("r")
        d.wait("Mode is EDIT", where=(64, 3))
        d.keys("IC")
        d.type("Zap")
        d.wait("ZapHarbor Light", where=(8, 5))
        d.send_signal(signal.SIGHUP)
        code = d.wait_exit()
        check(code == 129, f"exit code {code} after SIGHUP")
        d.wait("drx: unsaved changes to KOLTER.FON kept in KOLTER-SAVE.FON")
        check(d.file_bytes("KOLTER.FON") == original_bytes, "the file changed")
        check(d.listing() == ["DRX.HLP", "KOLTER-SAVE.FON", "KOLTER.CNF", "KOLTER.FON"],
              f"files: {d.listing()}")
        rescued = rescued_file(d)
        check(d.dump("KOLTER-SAVE.FON")[1][NAME].startswith("ZapHarbor Light"),
              "the edit is not in the rescue file")

    def place_rescue(folder):
        with open(os.path.join(folder, "KOLTER-SAVE.FON"), "wb") as f:
            f.write(rescued)

    with session(cfg, args=("KOLTER-SAVE",), prepare=place_rescue) as d:
        d.started()
        d.wait("ZapHarbor Light", where=(8, 5))
        d.wait("KOLTER-SAVE.FON")

    with session(cfg) as d:
        original_bytes = d.file_bytes("KOLTER.FON")
        d.started()
        edit_name(d, 3, "Gone")
        d.keys("x")
        d.wait("Are you sure?")
        pid = d.pid()
        d.tmux("kill-server")
        deadline = time.monotonic() + 20
        while True:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                break
            check(time.monotonic() < deadline, "drx did not end when its terminal went away")
            time.sleep(0.05)
        check(d.file_bytes("KOLTER.FON") == original_bytes, "the file changed")
        check(d.listing() == ["DRX.HLP", "KOLTER-SAVE.FON", "KOLTER.CNF", "KOLTER.FON"],
              f"files: {d.listing()}")
        rescued_file(d)
        check(d.dump("KOLTER-SAVE.FON")[3][NAME].startswith("Gone"),
              "the edit is not in the rescue file")


@scenario
def other_signals(cfg):
    """Signals DRX has no use for but whose default would end it (SIGXCPU
    under a CPU limit, a real-time signal, SIGTRAP): each ends DRX as
    SIGTERM does, with exit code 128 + n, the terminal as it was and the
    unsaved edit rescued."""
    for sig in (signal.SIGXCPU, signal.SIGRTMIN + 3, signal.SIGTRAP):
        with session(cfg) as d:
            original_bytes = d.file_bytes("KOLTER.FON")
            d.started()
            edit_name(d, 1, "Lost")
            d.send_signal(sig)
            code = d.wait_exit()
            check(code == 128 + sig, f"exit code {code} after signal {int(sig)}")
            check(d.file_bytes("KOLTER.FON") == original_bytes, "the file changed")
            check(d.listing() == ["DRX.HLP", "KOLTER-SAVE.FON", "KOLTER.CNF", "KOLTER.FON"],
                  f"files: {d.listing()}")
            check(d.dump("KOLTER-SAVE.FON")[1][NAME].startswith("Lost"),
                  "the edit is not in the rescue file")


def expected_save(d, original, changes):
    """The bytes DRX saves for the original directory with changes (entry:
    {field: value}) made: fontool builds exactly what the save writes."""
    lines = ["entry\tname\tnumber\tbaud\tdatabits\tparity\tstopbits\tscript\tpassword\t"
             "lastcall\ttotalcalls\tp\td\textra"]
    for n in range(1, 201):
        fields = list(original[n])
        for field, value in changes.get(n, {}).items():
            fields[field] = value
        lines.append("\t".join([str(n), *fields]))
    text = d.path(".expected.txt")
    with open(text, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    d.fontool("build", text, d.path(".expected.FON"))
    with open(d.path(".expected.FON"), "rb") as f:
        return f.read()


# Where the kill comes, and what each of the three files must then hold:
# "old" the .FON before the save, "older" the .BAQ before it, "new" the saved
# directory, None for no file, "part" for a temporary file cut short.
KILL_POINTS = {
    "writing": ("write:.DRX:half", {"FON": "old", "BAQ": "older", "DRX": "part"}),
    "syncing": ("fsync:.DRX:before", {"FON": "old", "BAQ": "older", "DRX": "new"}),
    "erasing": ("unlink:.BAQ:before", {"FON": "old", "BAQ": "older", "DRX": "new"}),
    "erased": ("unlink:.BAQ:after", {"FON": "old", "BAQ": None, "DRX": "new"}),
    "renamed_old": ("renameat2:.FON:after", {"FON": None, "BAQ": "old", "DRX": "new"}),
    "renamed_new": ("renameat2:.DRX:after", {"FON": "new", "BAQ": "old", "DRX": None}),
}


def older_backup(folder):
    """A KOLTER.BAQ from an earlier save, so that the save replaces it."""
    with open(os.path.join(folder, "KOLTER.FON"), "rb") as f:
        data = bytearray(f.read())
    data[1:5] = b"OLD "
    with open(os.path.join(folder, "KOLTER.BAQ"), "wb") as f:
        f.write(bytes(data))


def kill_during_save(cfg, point):
    stall, expected = KILL_POINTS[point]
    if not cfg.stall_shim:
        print("the stall library is not built")
        return SKIPPED
    mark_name = "stalled"
    with session(cfg, prepare=older_backup,
                 wrap=["env", f"LD_PRELOAD={cfg.stall_shim}", f"DRX_STALL={stall}",
                       "DRX_STALL_MARK=" + mark_name,
                       "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"]) as d:
        files = {"old": d.file_bytes("KOLTER.FON"), "older": d.file_bytes("KOLTER.BAQ")}
        original = d.dump()
        d.started()
        edit_name(d, 1, "Killed")
        files["new"] = expected_save(d, original, {1: {NAME: "Killed Light BBS"}})
        d.keys("x")
        d.wait("Are you sure?")
        d.type("y")
        d.wait("Save this file? [Y/N/Esc]")
        d.type("y")
        deadline = time.monotonic() + 30
        while not os.path.exists(d.path(mark_name)):
            check(not d.finished(), f"drx ended (code {d.rc}) before the file step {stall}")
            check(time.monotonic() < deadline, f"drx never reached the file step {stall}")
            time.sleep(0.02)
        d.send_signal(signal.SIGKILL)
        deadline = time.monotonic() + 20
        while not d.finished():
            check(time.monotonic() < deadline, "drx survived SIGKILL")
            time.sleep(0.02)
        check(d.rc == 128 + signal.SIGKILL, f"exit code {d.rc}")
        for ext, want in expected.items():
            name = f"KOLTER.{ext}"
            present = os.path.exists(d.path(name))
            if want is None:
                check(not present, f"killed while {point}: {name} is there")
                continue
            check(present, f"killed while {point}: no {name}")
            got = d.file_bytes(name)
            if want == "part":
                check(len(got) < len(files["new"]) and files["new"].startswith(got),
                      f"killed while {point}: {name} is not the start of the new file")
            else:
                check(got == files[want], f"killed while {point}: {name} is not the {want} file")


for _point in KILL_POINTS:
    ALL[f"kill_save_{_point}"] = (lambda p: lambda cfg: kill_during_save(cfg, p))(_point)


@scenario
def sigterm_during_save(cfg):
    """SIGTERM in the middle of a save does not cut it short: the save
    finishes, then DRX ends with the terminal put back."""
    if not cfg.stall_shim:
        print("the stall library is not built")
        return SKIPPED
    with session(cfg, prepare=older_backup,
                 wrap=["env", f"LD_PRELOAD={cfg.stall_shim}", "DRX_STALL=renameat2:.FON:after",
                       "DRX_STALL_MARK=stalled", "DRX_STALL_RESUME=resume",
                       "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"]) as d:
        old = d.file_bytes("KOLTER.FON")
        original = d.dump()
        d.started()
        edit_name(d, 1, "Termed")
        new = expected_save(d, original, {1: {NAME: "Termed Light BBS"}})
        save_in_place(d, wait=False)
        deadline = time.monotonic() + 30
        while not os.path.exists(d.path("stalled")):
            check(time.monotonic() < deadline, "drx never reached the rename")
            time.sleep(0.02)
        d.send_signal(signal.SIGTERM)
        time.sleep(0.2)
        open(d.path("resume"), "w").close()
        code = d.wait_exit()
        check(code == 143, f"exit code {code}")
        check(d.file_bytes("KOLTER.FON") == new, "the save did not finish")
        check(d.file_bytes("KOLTER.BAQ") == old, "the backup is not the old file")
        check("KOLTER.DRX" not in d.listing(), "a temporary file was left")


# ---------------------------------------------------------------------------
# Hostile input

def fon_text(data):
    """A byte string as fontool's directory text writes it."""
    escapes = {0: "\\0", 9: "\\t", 10: "\\n", 0x5C: "\\\\"}
    return "".join(escapes.get(b, glyph_of(b)) for b in data)


def glyph_of(b):
    return glyphs(bytes([b]))


def shown(data):
    """What the screen shows for a text: the glyph of every byte, NUL blank."""
    return "".join(" " if b == 0 else glyph_of(b) for b in data)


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


def hostile_directory(folder):
    lines = []
    for n, fields in HOSTILE.items():
        row = [""] * 13
        row[BAUD], row[DATABITS], row[PARITY], row[STOPBITS] = "2400", "8", "N", "1"
        row[TOTAL], row[D] = "0", "F"
        for field, value in fields.items():
            row[field] = fon_text(value)
        lines.append("\t".join([str(n), *row[:12]]))
    with open(os.path.join(folder, "hostile.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


@scenario
def hostile_texts(cfg):
    """A directory whose texts and file name hold escape sequences and
    control bytes shows them as glyphs; nothing of them reaches the
    terminal, whose modes and title stay as they were."""
    def prepare(folder):
        hostile_directory(folder)
        subprocess.run([cfg.fontool, "build", os.path.join(folder, "hostile.txt"),
                        os.path.join(folder, os.fsdecode(HOSTILE_FILE + b".FON"))],
                       check=True, capture_output=True)
        os.remove(os.path.join(folder, "hostile.txt"))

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
    exit code 3; a name with a space and ".." are names like any other."""
    refused = ["A" * 255, "B" * 1000, "DIR", "PIPE", "DIR.FON/", "C:"]
    for arg in refused:
        with session(cfg, prepare=odd_files, args=[arg], binary=own_binary(cfg)) as d:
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


# ---------------------------------------------------------------------------
# Marks, the block commands and Undo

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


@scenario
def blocks_undo(cfg):
    with session(cfg) as d:
        original = d.dump()
        o = lambda *order: page_names(original, order)  # noqa: E731
        s = d.started()
        base = list(range(1, 11))
        goto_entry(d, 2)
        d.keys("F3")
        s = d.wait("ON (2:2)", where=(13, 3))
        expect_marks(d, s, 2, 2)
        goto_entry(d, 3)
        d.keys("F4")
        s = d.wait("ON (2:3)", where=(13, 3))
        expect_marks(d, s, 2, 3)
        expect_undo(d, s, 0)

        # Move the block 2..3 to entry 6; the marks go with it. Undo.
        goto_entry(d, 6)
        d.keys("m")
        s = wait_page(d, o(1, 4, 5, 6, 7, 2, 3, 8, 9, 10))
        expect_marks(d, s, 6, 7)
        expect_undo(d, s, 1)
        d.keys("C-u")
        s = wait_page(d, o(*base))
        expect_marks(d, s, 2, 3)
        expect_undo(d, s, 0)
        d.wait_cursor(8, entry_row(6))

        # Exchange 2..3 with 7..8; then the refusals: cursor in the block
        # (13), a block that would overlap (14).
        goto_entry(d, 7)
        d.keys("e")
        s = wait_page(d, o(1, 7, 8, 4, 5, 6, 2, 3, 9, 10))
        expect_marks(d, s, 7, 8)
        d.keys("C-u")
        s = wait_page(d, o(*base))
        goto_entry(d, 3)
        d.keys("e")
        before = s
        s = message(d, ["The cursor cannot be within the marked block for",
                        "this command. You must mark a smaller block, or",
                        "move the cursor to an unmarked line."])
        only_esc_closes(d)
        close_box(d, before)
        goto_entry(d, 1)
        d.keys("e")
        message(d, ["The marked block overlaps the lines it would be",
                    "exchanged with. DRX cannot make this exchange",
                    "because it does not know which lines you want",
                    "to move and where you want to put them. You must",
                    "mark a smaller block, or move the cursor farther",
                    "from the marked block."])
        close_box(d)

        # Insert two empty lines at the marks: the entries below move down to
        # the next empty ones (9, then 17).
        d.keys("i")
        s = wait_page(d, o(1) + ["", ""] + o(2, 3, 4, 5, 6, 7, 8))
        expect_marks(d, s, 2, 3)
        d.keys("PageDown")
        wait_page(d, o(10, 11, 12, 13, 14, 15, 16) + [""] + o(19, 20), first=11)
        d.keys("PageUp", "C-u")
        s = wait_page(d, o(*base))
        expect_undo(d, s, 0)

        # Clear the cursor entry (no marks): the name, number and script go,
        # the line settings become the defaults of KOLTER.CNF.
        d.keys("F2")
        s = d.wait("OFF         ", where=(13, 3))
        expect_marks(d, s, 0, 0)
        goto_entry(d, 5)
        d.keys("c")
        s = d.wait(main_view_row(5, "", "", 9600, "8N1", ""), where=(2, 9))
        d.keys("C-u")
        wait_page(d, o(*base))

        # Without marks: Move gives 12; Undo with nothing to undo gives 11.
        d.keys("m")
        message(d, ["No entries are presently marked, so you cannot use",
                    "any command requiring marks.", "",
                    "When entries have been marked, the screen will",
                    "display \"Marks are ON\" and the numbers of the",
                    "first and last marked lines."])
        close_box(d)
        d.keys("C-u")
        message(d, ["There is no backup presently available, so you",
                    "cannot use the Undo command.", "",
                    "When you can use Undo, you will see ^U in the", "command list."])
        close_box(d)

        # Pack: one entry marked gives 17; the whole page gathers its empty
        # entry at its end; two whole pages ask page or block (Esc: nothing).
        goto_entry(d, 4)
        d.keys("F3", "p")
        message(d, ["There is no marked block to operate on. You must",
                    "mark a block of lines with F3 and F4, or F6. (This",
                    "command cannot operate on a \"marked block\" that is",
                    "only one line long.)"])
        close_box(d)
        goto_entry(d, 1)
        d.keys("F3")
        goto_entry(d, 10)
        d.keys("F4")
        d.wait("ON (1:10)", where=(13, 3))
        d.keys("p")
        s = wait_page(d, o(1, 2, 3, 4, 5, 6, 7, 8, 10) + [""])
        expect_undo(d, s, 1)
        d.keys("C-u")
        wait_page(d, o(*base))
        d.keys("PageDown", "F4")
        s = d.wait("ON (1:20)", where=(13, 3))
        d.keys("p")
        s = d.wait("Page by page or the entire block (P/B)")
        expect_text(d, s, 1, 25, bottom_line(
            " [P]age to Do by Page     [B]lock to Do Entire Block      [ESC] to Exit "))
        d.esc("Page by page or", gone=True)
        d.keys("p")
        d.wait("Page by page or the entire block (P/B)")
        d.type("b")
        d.wait("Page by page or", gone=True)
        s = wait_page(d, o(12, 13, 14, 15, 16, 19, 20) + [""] * 3, first=11)
        d.keys("PageUp")
        s = wait_page(d, o(1, 2, 3, 4, 5, 6, 7, 8, 10, 11))
        expect_undo(d, s, 1)
        d.keys("C-u")  # back to the page where the backup was taken
        s = wait_page(d, o(*range(11, 21)), first=11)
        d.keys("PageUp")
        s = wait_page(d, o(*base))

        # Mark all and clear all 200; Undo brings them back, and with the
        # last Undo the directory counts as unchanged: no save question.
        d.keys("F6")
        s = d.wait("ON (1:200)", where=(13, 3))
        expect_marks(d, s, 1, 200)
        d.keys("c")
        s = wait_page(d, [""] * 10)
        d.keys("C-u")
        s = wait_page(d, o(*base))
        expect_undo(d, s, 0)
        quit_and_check(d, original)


# ---------------------------------------------------------------------------
# Two directories: Load, sWitch, Kopy, Quit, eXit, and the saves they ask for

SECOND_TEXT = """\
1\tZephyr Point BBS\t555-0001\t19200\t8\tN\t1\tZEPHYR.SCR\tbreeze\t2001-01-01\t5\t*\tF
2\tYarrow Fields Line\t555-0002\t300\t7\tE\t1\t\t\t1999-09-09\t12\t\tH
3\tXylem Research\t555-0003\t2400\t8\tN\t1\tXYLEM.SCR\t\t\t0\t\tF
"""


def second_directory(folder):
    with open(os.path.join(folder, "second.txt"), "w") as f:
        f.write(SECOND_TEXT)


def answer(d, question, key):
    d.wait(question)
    d.type(key)
    d.wait(question, gone=True)


@scenario
def two_directories(cfg):
    def prepare(folder):
        second_directory(folder)
        subprocess.run([cfg.fontool, "build", os.path.join(folder, "second.txt"),
                        os.path.join(folder, "SECOND.FON")], check=True, capture_output=True)
        os.remove(os.path.join(folder, "second.txt"))

    with session(cfg, prepare=prepare) as d:
        kolter, second = d.dump(), d.dump("SECOND.FON")
        second_bytes = d.file_bytes("SECOND.FON")
        d.started()

        # Load SECOND beside KOLTER (keep it): the prompt offers the current
        # name and upper-cases what is typed.
        d.keys("l")
        s = d.wait(" FON File Allocation ")
        expect_text(d, s, 7, 16, " >" + f"{'KOLTER.FON':\u2591<64}")
        expect_text(d, s, 1, 25, bottom_line(
            " Edit File Name     [Enter] to Accept     [ESC] to Exit "))
        d.type("second")
        d.wait(f"{'SECOND':\u2591<64}", where=(9, 16))
        d.keys("Enter")
        s = d.wait("Keep this file? [Y/N/Esc]")
        expect_text(d, s, 1, 25, bottom_line(
            " [Y]es to Keep      [N]o to Abandon     [ESC] to Return to Editor "))
        d.type("y")
        s = d.wait("Page  1 of SECOND.FON", where=(3, 2))
        expect_entry(d, s, 1, 1, "Zephyr Point BBS")
        goto_entry(d, 1)
        d.keys("F3", "Down", "F4")
        d.wait("ON (1:2)", where=(13, 3))

        # sWitch: each directory comes back with its own cursor and marks.
        d.keys("w")
        s = d.wait("Page  1 of KOLTER.FON", where=(3, 2))
        expect_text(d, s, 13, 3, "OFF         ")
        d.wait_cursor(8, 5)
        goto_entry(d, 9)
        d.keys("k")  # Kopy SECOND's marked 1..2 over entries 9..10
        s = wait_page(d, page_names(kolter, range(1, 9)) + ["Zephyr Point BBS",
                                                            "Yarrow Fields Line"])
        expect_marks(d, s, 9, 10)
        expect_undo(d, s, 1)
        d.keys("w")
        s = d.wait("Page  1 of SECOND.FON", where=(3, 2))
        expect_marks(d, s, 1, 2)
        expect_undo(d, s, 0)
        d.wait_cursor(8, 6)
        edit_name(d, 2, "Zapped")

        # Quit KOLTER (changed): saved on Y; SECOND is then the only one.
        d.keys("w")
        d.wait("Page  1 of KOLTER.FON", where=(3, 2))
        d.keys("q")
        s = d.wait("Are you sure? [Y/N/Esc]")
        check(s.contains(" Quit .FON File "), "no Quit .FON File title", d)
        d.type("y")
        answer(d, "Save this file? [Y/N/Esc]", "y")
        s = d.wait("Page  1 of SECOND.FON", where=(3, 2))
        expect_entry(d, s, 2, 2, "Zapped Fields Line")
        for key in ("w", "k", "q"):
            d.keys(key)
            message(d, ["DRX cannot do this with only one .FON file loaded."])
            close_box(d)

        # Load KOLTER in SECOND's place (abandon it, saving it on Y), then
        # SECOND beside it again; asking for a third directory gives 26.
        d.keys("l")
        d.wait(" FON File Allocation ")
        d.type("kolter")
        d.keys("Enter")
        answer(d, "Keep this file? [Y/N/Esc]", "n")
        answer(d, "Save this file? [Y/N/Esc]", "y")
        s = d.wait("Page  1 of KOLTER.FON", where=(3, 2))
        expect_entry(d, s, 9, 9, "Zephyr Point BBS")
        expect_undo(d, s, 0)
        d.keys("l")
        d.wait(" FON File Allocation ")
        d.type("second")
        d.keys("Enter")
        answer(d, "Keep this file? [Y/N/Esc]", "y")
        d.wait("Page  1 of SECOND.FON", where=(3, 2))
        d.keys("l")
        d.wait(" FON File Allocation ")
        d.type("third")
        d.keys("Enter")
        d.wait("Keep this file? [Y/N/Esc]")
        d.type("y")
        # KOLTER is shown, to be asked about in turn.
        d.wait(lambda s: s.text(2, 3, 21) == "Page  1 of KOLTER.FON" and
               s.contains("Keep this file? [Y/N/Esc]   "))
        d.type("y")
        message(d, ["You cannot \"keep\" both .FON files and load another",
                    "one. You must answer \"No\" to the \"Keep this file?\"",
                    "prompt for one of these files."])
        close_box(d)
        # A file already loaded in the other slot: 35.
        d.keys("l")
        d.wait(" FON File Allocation ")
        d.type("second")
        d.keys("Enter")
        answer(d, "Keep this file? [Y/N/Esc]", "n")
        message(d, ["The .FON file name you entered duplicates one",
                    "already loaded. DRX cannot load the same file",
                    "twice at the same time.", "",
                    "If you really want to load the file you specified,",
                    "quit the one already loaded. Use the \"Load new",
                    ".FON\" command again, and answer \"No\" to the \"Keep",
                    "this file?\" prompt."])
        s = close_box(d)
        expect_text(d, s, 3, 2, "Page  1 of KOLTER.FON")

        # eXit with both changed: KOLTER is saved, then SECOND is shown and
        # asked about; Esc there cancels the exit. The second eXit saves
        # nothing more.
        edit_name(d, 1, "Kappa")
        d.keys("w")
        d.wait("Page  1 of SECOND.FON", where=(3, 2))
        edit_name(d, 1, "Sigma")
        d.keys("w")
        d.wait("Page  1 of KOLTER.FON", where=(3, 2))
        d.keys("x")
        answer(d, "Are you sure? [Y/N/Esc]", "y")
        d.wait("Save this file? [Y/N/Esc]")
        d.type("y")
        d.wait(lambda s: s.text(2, 3, 21) == "Page  1 of SECOND.FON" and
               s.contains("Save this file? [Y/N/Esc]    "))
        s = d.esc("Save this file?", gone=True)
        expect_text(d, s, 3, 2, "Page  1 of SECOND.FON")
        d.keys("x")
        answer(d, "Are you sure? [Y/N/Esc]", "y")
        answer(d, "Save this file? [Y/N/Esc]", "n")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")

        def with_kopy(k):
            k = dict(k)
            for target, source in ((9, 1), (10, 2)):
                k[target] = second[source][:12] + [k[target][12]]
            return k
        first_save = with_kopy(kolter)
        check(d.dump("KOLTER.BAQ") == first_save, "KOLTER.BAQ is not the first save")
        final = with_kopy(kolter)
        final[1] = list(final[1])
        final[1][NAME] = "Kappar Light BBS"
        check(d.dump() == final, "KOLTER.FON is not the last save")
        check(d.file_bytes("SECOND.BAQ") == second_bytes, "SECOND.BAQ is not the old file")
        saved_second = dict(second)
        saved_second[2] = list(second[2])
        saved_second[2][NAME] = "Zapped Fields Line"
        check(d.dump("SECOND.FON") == saved_second, "SECOND.FON is not its save")
        check(d.listing() == ["DRX.HLP", "KOLTER.BAQ", "KOLTER.CNF", "KOLTER.FON",
                              "SECOND.BAQ", "SECOND.FON"], f"files: {d.listing()}")


# ---------------------------------------------------------------------------
# Find and find Again

def find(d, text):
    d.keys("f")
    s = d.wait(" Find Text ")
    d.type(text)
    d.keys("Enter")
    d.wait(" Find Text ", gone=True)
    return s


@scenario
def find_again(cfg):
    with session(cfg) as d:
        original = d.dump()
        d.started()
        d.keys("a")
        message(d, ["DRX cannot do a Find or (find) Again without text", "to be matched."])
        close_box(d)

        # Blanks around the text are dropped; case does not matter; the
        # cursor keeps its column.
        d.keys("Right", "Right")
        d.keys("f")
        s = d.wait(" Find Text ")
        expect_text(d, s, 19, 16, "Search for > " + "\u2591" * 28)
        expect_text(d, s, 1, 25, bottom_line(
            " Edit Search String     [Enter] to Accept     [ESC] to Exit "))
        d.type("  kettle  ")
        d.keys("Enter")
        d.wait(" Find Text ", gone=True)
        d.wait_cursor(*cursor_at(3, 5))
        d.keys("a")  # KETTLE.SCR is in the same entry: not found again
        message(d, ["There was no match found in the rest of the .FON", "file."])
        close_box(d)
        d.wait_cursor(*cursor_at(3, 5))

        # A password is found from the main view, which then shows the other
        # view; a number from the other view brings the main view back.
        goto_entry(d, 1)
        d.keys("f")
        s = d.wait(" Find Text ")
        expect_text(d, s, 32, 16, f"{'kettle':\u2591<28}")
        d.type("SYRUP")  # a character first replaces the offered text
        d.keys("Enter")
        s = d.wait(HEADER_OTHER)
        d.wait_cursor(*cursor_at(1, 2))
        find(d, "555-01")
        s = d.wait(HEADER_MAIN)
        d.wait_cursor(*cursor_at(1, 3))

        # Esc keeps the previous text, which Again then finds.
        d.keys("f")
        d.wait(" Find Text ")
        d.type("zzz")
        d.esc(" Find Text ", gone=True)
        d.keys("a")
        d.wait_cursor(*cursor_at(1, 4))
        find(d, "frostline")
        s = d.wait("Page  5 of", where=(3, 2))
        expect_entry(d, s, 6, 46, "Frostline Ski Report")
        d.wait_cursor(*cursor_at(1, 6))

        # From entry 200 neither searches.
        d.keys("C-PageDown")
        d.wait("Page 20 of", where=(3, 2))
        goto_entry(d, 10)
        for key in ("f", "a"):
            d.keys(key)
            message(d, ["You cannot do a Find or (find) Again from the last",
                        "line of the .FON. You must move the cursor to",
                        "another line for this command."])
            close_box(d)
        quit_and_check(d, original)


# ---------------------------------------------------------------------------
# Sort

def sort_cell(col, row):
    """Screen place of a cell of the sort dialog (inside coordinates)."""
    return 25 + col, 10 + row


@scenario
def sort(cfg):
    with session(cfg) as d:
        original = d.dump()
        o = lambda order: page_names(original, order)  # noqa: E731
        d.started()
        goto_entry(d, 1)
        d.keys("F3")
        goto_entry(d, 10)
        d.keys("F4")
        d.wait("ON (1:10)", where=(13, 3))

        # Name ascending: the empty entry goes to the end.
        d.keys("s")
        s = d.wait(" Select Sort Fields ")
        expect_text(d, s, 30, 12, "              Asc  Des")
        for row, label in enumerate(["Name", "Number", "  Area Code", "  Exchange", "Baud",
                                     "Total Calls", "Last Call", "Script", "Password"], 13):
            expect_text(d, s, 30, row, f"{label:<22}")
        expect_text(d, s, 1, 25, bottom_line(
            " F10 to Sort    [ESC] to Exit      \u2191\u2193    Number Fields in Order "))
        d.wait_cursor(*sort_cell(20, 3))
        d.type("1")
        d.wait("1", where=sort_cell(20, 3))
        d.wait_cursor(*sort_cell(25, 3))
        d.keys("F10")
        by_name = [10, 5, 1, 6, 2, 4, 7, 3, 8, 9]
        s = wait_page(d, o(by_name))
        expect_marks(d, s, 1, 10)
        expect_undo(d, s, 1)
        d.keys("C-u")
        wait_page(d, o(range(1, 11)))

        # A blank clears the row: nothing chosen is message 18.
        d.keys("s")
        d.wait(" Select Sort Fields ")
        d.wait_cursor(*sort_cell(25, 3))  # where the dialog was left
        d.type(" ")
        d.wait(" " * 6, where=sort_cell(20, 3))
        d.keys("F10")
        message(d, ["There is nothing to do!"])
        close_box(d)
        d.wait(" Select Sort Fields ", gone=True)

        # Baud descending first, then Name ascending.
        d.keys("s")
        d.wait(" Select Sort Fields ")
        d.wait_cursor(*sort_cell(20, 4))
        d.keys("Down", "Down", "Down", "Right")
        d.wait_cursor(*sort_cell(25, 7))
        d.type("1")
        d.wait_cursor(*sort_cell(20, 8))
        d.keys("Up", "Up", "Up", "Up", "Up")
        d.wait_cursor(*sort_cell(20, 3))
        d.type("2")
        d.keys("F10")
        by_baud = [8, 7, 5, 3, 1, 10, 2, 4, 6, 9]
        wait_page(d, o(by_baud))

        # Two whole pages: sorted page by page on P.
        goto_entry(d, 1)
        d.keys("F3", "PageDown")
        goto_entry(d, 10)
        d.keys("F4")
        d.wait("ON (1:20)", where=(13, 3))
        d.keys("s")
        d.wait(" Select Sort Fields ")
        d.keys("F10")
        d.wait("Page by page or the entire block (P/B)")
        d.type("p")
        s = wait_page(d, o([16, 12, 14, 20, 13, 15, 19, 11, 18, 17]), first=11)
        expect_undo(d, s, 2)
        d.keys("PageUp")
        wait_page(d, o(by_baud))

        # One Undo back, then save: the entries moved whole, numbers kept.
        d.keys("C-u")
        s = wait_page(d, o(range(11, 21)), first=11)
        expect_undo(d, s, 1)
        exit_saving(d, "y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        saved = d.dump()
        for k in range(1, 201):
            want = original[by_baud[k - 1]] if k <= 10 else original[k]
            check(saved[k] == want, f"entry {k} saved as {saved[k]}, expected {want}")


# ---------------------------------------------------------------------------
# Duplicate

@scenario
def duplicate(cfg):
    with session(cfg) as d:
        original = d.dump()
        d.started()
        d.keys("d")
        message(d, ["No entries are presently marked, so you cannot use",
                    "any command requiring marks.", "",
                    "When entries have been marked, the screen will",
                    "display \"Marks are ON\" and the numbers of the",
                    "first and last marked lines."])
        close_box(d)
        goto_entry(d, 2)
        d.keys("F3")
        goto_entry(d, 4)
        d.keys("F4")
        goto_entry(d, 8)

        d.keys("d")
        s = d.wait(" Duplicate an Entry ")
        expect_text(d, s, 19, 14, "Name")
        expect_text(d, s, 19, 15, f"{'Stonebridge Data Line':<27}")
        expect_colour(d, s, 19, 15, 27, BAR)
        expect_text(d, s, 19, 17, "Number                 COM      Script")
        expect_text(d, s, 19, 18, f"{'9,555-0134':>19} 115200 8N1  STONE.SCR   ")
        expect_text(d, s, 19, 20, "Password        LastCall    Total  P D")
        expect_text(d, s, 19, 21, "granite42       05-07-24    99999  * F")
        expect_text(d, s, 1, 25, bottom_line(
            " Tab/ShiftTab     AltB to Omit a Field      F10 to Accept     [ESC] to Exit "))
        # Every field omitted: message 18 over the form.
        for _ in range(12):
            d.keys("M-b")
        d.wait("#" * 27, where=(19, 15))
        d.wait("# #", where=(54, 21))
        d.keys("F10")
        message(d, ["There is nothing to do!"])
        d.esc(BOX_TITLE, gone=True)
        d.wait(" Duplicate an Entry ", gone=True)

        # Only the line settings and the script: Name and Number omitted,
        # then everything from the Password on.
        d.keys("d")
        d.wait(" Duplicate an Entry ")
        d.keys("M-b", "M-b", "Tab", "Tab", "Tab", "Tab", "Tab")
        d.wait("#" * 19, where=(19, 18))
        for _ in range(5):
            d.keys("M-b")
        # Wait for the last of the five omissions, not the first: the row is
        # still being redrawn while the later keys arrive.
        d.wait("#" * 14 + "  " + "#" * 8 + "    " + "#" * 5 + "  # #", where=(19, 21))
        d.keys("F10")
        s = d.wait(" Duplicate an Entry ", gone=True)
        for n in (2, 3, 4):
            e = original[n]
            expect_text(d, s, 2, entry_row(n), main_view_row(
                n, e[NAME], f"{e[NUMBER]:>19}", 115200, "8N1", "STONE.SCR", mark=MARK))
        expect_entry(d, s, 8, 8, "Stonebridge Data Line")
        expect_undo(d, s, 1)

        exit_saving(d, "y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        saved = d.dump()
        for n in range(1, 201):
            want = list(original[n])
            if n in (2, 3, 4):
                want[BAUD:SCRIPT + 1] = original[8][BAUD:SCRIPT + 1]
            check(saved[n] == want, f"entry {n} saved as {saved[n]}, expected {want}")


# ---------------------------------------------------------------------------
# Help from the main loop, a message box, a question and a text prompt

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


@scenario
def help_viewer(cfg):
    if not os.path.getsize(cfg.help_file):
        print("DRX.HLP is empty in this build")
        return SKIPPED
    topics = help_topics(cfg.help_file)
    with session(cfg) as d:
        original = d.dump()
        main = d.started()

        # The main loop: topic 1. Paging, links, back and the help on help.
        d.keys("F1")
        s = expect_help(d, topics, 1)
        count = topics[1][1]
        if count + 2 > 20:
            d.keys("PageDown")
            s = d.wait(lambda s: s.text(25) == bottom_line(HELP_LINES["bottom"] if count + 2 <= 40
                                                           else HELP_LINES["middle"]))
            d.keys("PageUp")
            d.wait(lambda s: s.text(25) == bottom_line(HELP_LINES["top"]))
        bells = d.bells()
        d.keys("Up")
        d.wait_bells(bells + 1)
        d.keys("F1")  # nothing inside the viewer
        d.keys("Tab", "Enter")  # the second link
        expect_help(d, topics, topics[1][3][1])
        d.keys("S-F1")
        expect_help(d, topics, 1)
        d.keys("M-F1")
        expect_help(d, topics, 28)
        d.keys("M-F1")
        expect_help(d, topics, 1)
        s = d.esc(" DRX Help ", gone=True)
        check(s.chars == main.chars, "the help window left something behind", d)

        # Alt-H in EDIT mode, then a message box: the help of Undo (20); the
        # box is still there after the help.
        d.type("r")
        d.wait("Mode is EDIT", where=(64, 3))
        d.keys("M-h")
        expect_help(d, topics, 1)
        d.esc(" DRX Help ", gone=True)
        d.keys("C-u")
        box = d.wait(BOX_TITLE)
        d.keys("F1")
        expect_help(d, topics, 20)
        s = d.esc(" DRX Help ", gone=True)
        check(s.chars == box.chars, "the message box did not come back whole", d)
        close_box(d)
        d.esc("Mode is COMMAND", where=(64, 3))

        # A question: the help of eXit (22); the question goes on.
        d.keys("x")
        d.wait("Are you sure? [Y/N/Esc]")
        d.keys("F1")
        expect_help(d, topics, 22)
        d.esc(" DRX Help ", gone=True)
        d.wait("Are you sure? [Y/N/Esc]")
        d.type("n")
        d.wait("Are you sure?", gone=True)

        # The line editor of Find: the help of Find (12); editing goes on.
        d.keys("f")
        d.wait(" Find Text ")
        d.type("bbs")
        d.keys("F1")
        expect_help(d, topics, 12)
        d.esc(" DRX Help ", gone=True)
        d.wait("bbs\u2591", where=(32, 16))
        d.type("x")
        d.wait("bbsx\u2591", where=(32, 16))
        d.keys("Enter")
        message(d, ["There was no match found in the rest of the .FON", "file."])
        close_box(d)
        quit_and_check(d, original)


@scenario
def help_from_sort_dialog(cfg):
    """F1 in the Select Sort Fields dialog shows the main screen's topic,
    whose Sort link leads to the topic of the dialog; Esc goes back to it."""
    if not os.path.getsize(cfg.help_file):
        print("DRX.HLP is empty in this build")
        return SKIPPED
    topics = help_topics(cfg.help_file)
    with session(cfg) as d:
        original = d.dump()
        d.started()
        d.keys("F3", "Down", "F4")
        d.wait("ON (1:2)", where=(13, 3))
        d.keys("s")
        dialog = d.wait(" Select Sort Fields ")
        d.keys("F1")
        expect_help(d, topics, 1)
        d.keys(*["Tab"] * topics[1][3].index(17), "Enter")
        s = expect_help(d, topics, 17)
        check(s.contains("^A or Ctrl-Left"), "the Sort topic does not name ^A", d)
        s = d.esc(" DRX Help ", gone=True)
        check(s.chars == dialog.chars, "the dialog did not come back whole", d)
        d.esc(" Select Sort Fields ", gone=True)
        quit_and_check(d, original)


# ---------------------------------------------------------------------------
# Message boxes: refusals, load and save failures, start-up warnings

MSG_34 = ["DRX was unable to erase the .BAQ file. It may",
          "later be unable to save your .FON file or may need",
          "to save it with the extension .DRX.", "",
          "If the disk is removable, you can replace it with",
          "a different disk. (That disk will need to have a",
          "directory with the same name as the one the .FON",
          "file was read from.)", "",
          "If you have a resident program which will erase",
          "files, you could use that to erase the .BAQ file,",
          "and try the save again."]


def exit_saving(d, save_answer):
    d.keys("x")
    answer(d, "Are you sure? [Y/N/Esc]", "y")
    d.wait("Save this file? [Y/N/Esc]")
    d.type(save_answer)


@scenario
def messages_refusals(cfg):
    """Refusals that need a particular directory: a file of the wrong size
    (1), no room to move a block (15), not enough empty lines (16); and a
    save that cannot erase the old backup (34): the old .FON stays, the new
    contents wait in the .DRX, and DRX goes on."""
    def prepare(folder):
        with open(os.path.join(folder, "WRONG.FON"), "wb") as f:
            f.write(b"\0" * 23599)
        os.mkdir(os.path.join(folder, "KOLTER.BAQ"))  # cannot be erased as a file

    with session(cfg, prepare=prepare) as d:
        original = d.dump()
        old = d.file_bytes("KOLTER.FON")
        d.started()
        d.keys("l")
        d.wait(" FON File Allocation ")
        d.type("wrong")
        d.keys("Enter")
        answer(d, "Keep this file? [Y/N/Esc]", "y")
        message(d, ["The .FON file is not the expected size. DRX will", "not read it."])
        s = close_box(d)
        expect_text(d, s, 3, 2, "Page  1 of KOLTER.FON")

        d.keys("F6", "i")
        message(d, ["There are not enough empty lines for this insert.",
                    "You must try to insert fewer lines, or clear some",
                    "lines nearer the end of the .FON file.", "",
                    "(\"Empty lines\" are those that are filled with",
                    "blanks in the Name, Number and Script fields.)"])
        close_box(d)
        d.keys("F2", "F3", "Down", "Down", "F4")
        d.wait("ON (1:3)", where=(13, 3))
        d.keys("C-PageDown")
        d.wait("Page 20 of", where=(3, 2))
        goto_entry(d, 10)
        d.keys("Up")  # entry 199: a block of three would pass entry 200
        d.keys("m")
        message(d, ["The cursor is too near the end of the .FON file",
                    "for this command. You must move the cursor farther",
                    "from the end of the .FON file, or mark a smaller", "block."])
        close_box(d)
        d.keys("C-PageUp")
        d.wait("Page  1 of", where=(3, 2))

        edit_name(d, 3, "Quail")
        new = expected_save(d, original, {3: {NAME: "Quailfeather Systems"}})
        exit_saving(d, "y")
        s = message(d, MSG_34)
        expect_text(d, s, 13, 21, "\u2558")
        s = close_box(d)
        expect_entry(d, s, 3, 3, "Quailfeather Systems")
        check(d.file_bytes("KOLTER.FON") == old, "the .FON changed")
        check(d.file_bytes("KOLTER.DRX") == new, "the new contents are not in the .DRX")
        check(os.path.isdir(d.path("KOLTER.BAQ")), "the .BAQ went")
        exit_saving(d, "n")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        check(d.file_bytes("KOLTER.FON") == old, "the .FON changed")


@scenario
def messages_save(cfg):
    """A temporary file that cannot be made (4, with its number, then 32);
    a read-only backup (the question; No gives 3, Yes saves)."""
    def drx_blocked(folder):
        os.mkdir(os.path.join(folder, "KOLTER.DRX"))

    with session(cfg, prepare=drx_blocked) as d:
        old = d.file_bytes("KOLTER.FON")
        d.started()
        edit_name(d, 1, "Blocked")
        exit_saving(d, "y")
        s = d.wait(BOX_TITLE)
        expect_text(d, s, 15, 8, "An error occurred while trying to create the")
        expect_text(d, s, 15, 9, "temporary (.DRX) file. DRX cannot save the .FON")
        expect_text(d, s, 15, 12, "The internal error number was 5 ")
        expect_text(d, s, 13, 16, "\u2558")
        d.esc("DRX was unable to save the temporary (.DRX) file")
        expect_box(d, d.screen(), ["DRX was unable to save the temporary (.DRX) file",
                                   "to disk, so it cannot save your .FON file."])
        s = close_box(d)
        expect_entry(d, s, 1, 1, "BlockedLight BBS")
        exit_saving(d, "n")
        check(d.wait_exit() == 0, f"exit code {d.rc}")
        check(d.file_bytes("KOLTER.FON") == old, "the .FON changed")
        check(os.path.isdir(d.path("KOLTER.DRX")), "the .DRX folder went")

    def read_only_backup(folder):
        shutil.copy(os.path.join(folder, "KOLTER.FON"), os.path.join(folder, "KOLTER.BAQ"))
        os.chmod(os.path.join(folder, "KOLTER.BAQ"), 0o444)

    with session(cfg, prepare=read_only_backup) as d:
        original = d.dump()
        old = d.file_bytes("KOLTER.FON")
        d.started()
        edit_name(d, 1, "Guard")
        new = expected_save(d, original, {1: {NAME: "Guardr Light BBS"}})
        for reply in ("n", "y"):
            exit_saving(d, "y")
            s = d.wait("The existing BAQ is marked read-only. DRX")
            check(s.contains(" Erase File "), "no Erase File title", d)
            expect_text(d, s, 20, 16, "The existing BAQ is marked read-only. DRX")
            expect_text(d, s, 20, 17, "will not erase it unless you say so. Is it")
            expect_text(d, s, 20, 18, "ok to erase the BAQ file? [Y/N/Esc] ")
            expect_text(d, s, 1, 25, bottom_line(
                " [Y]es to Erase File   [No] to Keep File   [Esc] to Return to Editor "))
            d.type(reply)
            if reply == "n":
                message(d, ["The .BAQ file is marked \"read only.\" DRX cannot",
                            "erase a file marked like that, and so cannot",
                            "save the .FON file."])
                close_box(d)
                check(d.file_bytes("KOLTER.FON") == old, "the .FON changed after No")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        check(d.file_bytes("KOLTER.FON") == new, "the .FON is not the saved directory")
        check(d.file_bytes("KOLTER.BAQ") == old, "the .BAQ is not the old .FON")
        check(stat.S_IMODE(os.stat(d.path("KOLTER.FON")).st_mode) ==
              stat.S_IMODE(os.stat(d.path("KOLTER.BAQ")).st_mode),
              "the new .FON did not keep the old one's permissions")


@scenario
def messages_startup(cfg):
    """An old KOLTER.CNF (37) and no help file anywhere: F1 gives 28, and F1
    inside a message box only beeps."""
    def prepare(folder):
        with open(os.path.join(cfg.source, "data", "settings.txt")) as f:
            text = f.read().replace("version    = 4.2", "version    = 4.1")
        with open(os.path.join(folder, "old.txt"), "w") as f:
            f.write(text)
        subprocess.run([cfg.fontool, "cnf", os.path.join(folder, "old.txt"),
                        os.path.join(folder, "KOLTER.CNF")], check=True, capture_output=True)
        os.remove(os.path.join(folder, "old.txt"))

    with session(cfg, files=("fon",), prepare=prepare, binary=own_binary(cfg)) as d:
        original = d.dump()
        s = d.wait(BOX_TITLE)
        expect_box(d, s, ["Your KOLTER.CNF file is from a Kolter version",
                          "before 4.2. DRX 4.2 is designed to work only with",
                          "Kolter versions 4.2 or later. Look carefully at",
                          "the displayed .FON file. If anything in DRX's",
                          "display looks wrong, do not let DRX save the file.",
                          "Upgrade your version of Kolter before using DRX to",
                          "edit your Kolter .FON files.", "",
                          "Note: the baud rate and parity fields are the ones",
                          "most likely to look wrong if DRX is incompatible",
                          "with your version of Kolter."], frame=0x1F)
        bells = d.bells()
        d.keys("F1")  # asks for message 28 while a box is up: a beep only
        d.wait_bells(bells + 1)
        d.wait(BOX_TITLE)
        d.esc(BOX_TITLE, gone=True)
        main = d.started()
        d.keys("F1")
        message(d, ["No online help is available because DRX could not", "find DRX.HLP."])
        close_box(d, main)
        quit_and_check(d, original)


# ---------------------------------------------------------------------------
# What the terminal shows after many small updates is what a full repaint
# shows

STORM_KEYS = (["Up", "Down", "Left", "Right", "Tab", "BTab", "Home", "End", "PageUp", "PageDown",
               "C-PageUp", "C-PageDown", "C-Right", "C-Left", "Enter"] * 3 +
              ["o", "F2", "F3", "F4", "F6", "c", "m", "e", "i", "p", "k", "d", "s", "C-u", "C-u",
               "a", "w", "F1", "r", "Escape", "IC", "DC", "BSpace", "C-y"] + list("b1 9Z-"))
WINDOW_TITLES = [BOX_TITLE, " Page or Block ", " Find Text ", " Duplicate an Entry ",
                 " Select Sort Fields ", " DRX Help ", " FON File Allocation ", " Exit DRX "]


def shown_page(s):
    t = s.text(2, 8, 2).strip()
    return int(t) if t.isdigit() else None


def settle(d, timeout=60):
    """Waits until every key sent has been taken: closes what is open, then
    a page turn forward and back must both show. Returns the screen."""
    deadline = time.monotonic() + timeout
    while True:
        check(time.monotonic() < deadline, "drx never settled", d)
        time.sleep(0.3)
        s = d.screen()
        if any(s.contains(t) for t in WINDOW_TITLES):
            d.keys("Escape")
            continue
        page = shown_page(s)
        if page is None:
            continue
        d.keys("PageDown")
        try:
            d.wait(lambda s: shown_page(s) == page % 20 + 1 and
                   not any(s.contains(t) for t in WINDOW_TITLES), timeout=5)
        except ScenarioFailure:
            continue
        d.keys("PageUp")
        return d.wait(lambda s: shown_page(s) == page)


def cells(s):
    """Characters and colours, a blank by its background only."""
    return [[(s.text(r, c, 1), s.attr(c, r) >> 4) if s.text(r, c, 1) in (" ", "\u00a0")
             else (s.text(r, c, 1), s.attr(c, r)) for c in range(1, 81)]
            for r in range(1, s.rows + 1)]


@scenario
def render_storm(cfg):
    """Random keys (a fixed seed) with, every ten keys, the picture the
    terminal holds compared with the one a full repaint (after a resize)
    gives: the renderer's small updates must add up to the same screen."""
    import random
    rng = random.Random(9)
    with session(cfg) as d:
        original = d.dump()
        d.started()
        for step in range(1, 121):
            key = rng.choice(STORM_KEYS)
            d.keys(key)
            if key == "Escape":
                time.sleep(0.1)  # alone, not the start of an Alt key
            if step % 10:
                continue
            settle(d)
            time.sleep(0.2)
            before = d.screen()
            d.tmux("resize-window", "-t", "drx", "-x", "81", "-y", "25")
            time.sleep(0.2)
            d.tmux("resize-window", "-t", "drx", "-x", "80", "-y", "25")
            time.sleep(0.3)
            after = d.screen()
            a, b = cells(before), cells(after)
            for r in range(len(a)):
                wrong = [c + 1 for c in range(80) if a[r][c] != b[r][c]]
                check(not wrong, f"after key {step}: row {r + 1} columns {wrong[:8]} differ "
                      f"from a full repaint:\n{before.plain()}\n{after.plain()}")
        settle(d)
        s = d.screen()
        if s.contains("Mode is EDIT"):
            d.esc("Mode is COMMAND")
        d.keys("x")
        d.wait("Are you sure? [Y/N/Esc]")
        d.type("y")
        s = d.wait(lambda s: s.contains("Save this file?") or d.finished())
        if s.contains("Save this file?"):
            d.type("n")
        check(d.wait_exit() == 0, f"exit code {d.rc}")
        check(d.dump() == original, "the directory changed on disk")



# ---------------------------------------------------------------------------
# Another program at the .FON

def exit_and_save(d, question=None):
    """eXit, Yes, Yes to the save; waits for the question asked next, if
    one is named."""
    d.keys("x")
    d.wait("Are you sure? [Y/N/Esc]")
    d.type("y")
    d.wait("Save this file? [Y/N/Esc]")
    d.type("y")
    return d.wait(question) if question else None


@scenario
def changed_on_disk(cfg):
    """Edit; another program puts its own file in place of the .FON; eXit
    and Yes to the save: DRX asks, with the file's name; No keeps the other
    program's file and DRX goes on. Asked again, Yes saves, and the other
    program's file becomes the backup."""
    with session(cfg) as d:
        d.started()
        edit_name(d, 1, "Mine")
        theirs = bytearray(d.file_bytes("KOLTER.FON"))
        theirs[1:7] = b"Theirs"
        with open(d.path("KOLTER.NEW"), "wb") as f:
            f.write(theirs)
        os.rename(d.path("KOLTER.NEW"), d.path("KOLTER.FON"))

        question = "KOLTER.FON was changed by another program"
        s = exit_and_save(d, question)
        expect_text(d, s, 18, 16, question)
        expect_text(d, s, 18, 17, "since DRX read it. Replace it with DRX's")
        expect_text(d, s, 18, 18, "copy? [Y/N/Esc]")
        expect_text(d, s, 1, 25, bottom_line(
            " [Y]es to Replace the File     [N]o or [ESC] to Return to Editor "))
        d.type("n")
        s = d.wait(question, gone=True)
        d.wait("Mineor Light BBS", where=(8, 5))
        check(d.file_bytes("KOLTER.FON") == bytes(theirs), "the other program's file changed")
        check(d.listing() == ["DRX.HLP", "KOLTER.CNF", "KOLTER.FON"], f"files: {d.listing()}")

        exit_and_save(d, question)
        d.type("y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        check(d.file_bytes("KOLTER.BAQ") == bytes(theirs), "the backup is not the other's file")
        check(d.dump()[1][NAME].startswith("Mineor"), f"entry 1 on disk: {d.dump()[1]}")


@scenario
def second_drx(cfg):
    """A second drx on a file the first has loaded warns of it, then loads
    it all the same; both end as usual."""
    with session(cfg) as first:
        first.started()
        with session(cfg, args=(first.path("KOLTER.FON"),), files=("cnf", "hlp")) as second:
            s = second.wait("Another program, perhaps another DRX, has this")
            expect_text(second, s, 15, 9, ".FON file open. DRX has loaded it anyway.")
            second.esc(lambda s: s.text(second.rows).strip().startswith("Command") and
                       s.text(5, 2, 1) == "1")
            second.keys("x")
            second.wait("Are you sure? [Y/N/Esc]")
            second.type("y")
            check(second.wait_exit() == 0, f"exit code {second.rc}")
        first.keys("x")
        first.wait("Are you sure? [Y/N/Esc]")
        first.type("y")
        check(first.wait_exit() == 0, f"exit code {first.rc}")

    # Alone on the file, drx shows no warning.
    with session(cfg) as d:
        d.started()
        check(not d.screen().contains("Another program"), "a warning without another program")
        quit_and_check(d)


# The terminal's own scenarios (features, refusal, locale, sign-on) live
# beside these and join the same list.
import terminal_scenarios  # noqa: E402,F401
import input_scenarios  # noqa: E402,F401
