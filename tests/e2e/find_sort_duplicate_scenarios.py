"""Find and find Again, Sort, Duplicate."""

from fon_fixtures import BAUD, NAME, NUMBER, SCRIPT
from scenario_kit import (BAR, BOX_TITLE, HEADER_MAIN, HEADER_OTHER, MARK, bottom_line, close_box,
                          cursor_at, entry_row, exit_saving, expect_colour, expect_entry,
                          expect_marks, expect_text, expect_undo, goto_entry, main_view_row,
                          message, page_names, quit_and_check, scenario, session, wait_page)
from tmux_drx import check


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
