"""The cursor, paging and the two views; EDIT mode."""

import time

from fon_fixtures import LASTCALL
from scenario_kit import (BOTTOM, COMMAND_LINE, EDIT_LINE, HEADER_MAIN, HEADER_OTHER, NORMAL,
                          PROMPT, bottom_line, cursor_at, exit_saving, expect_colour, expect_entry,
                          expect_text, goto_entry, main_view_row, other_view_row, quit_and_check,
                          scenario, session)
from tmux_drx import check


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
