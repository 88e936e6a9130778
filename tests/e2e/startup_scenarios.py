"""Start-up, the main screen, the exit codes."""

import os
import subprocess
import time

from scenario_kit import (BACKDROP, BOX_TITLE, NORMAL, PROMPT, bottom_line, expect_box,
                          expect_colour, expect_entry, expect_help, expect_main_screen, expect_text,
                          goto_entry, help_topics, main_view_row, only_esc_closes, own_binary,
                          quit_and_check, scenario, session)
from tmux_drx import check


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
        d.wait("KOLTER.FON does not exist. Create a new, empty directory?")
        d.type("n")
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
        check(d.printed() == f"drx: KOLTER.FON: not found in ., {where}/ or along PATH\n"
              "drx: to start a new directory, run drx with its name and answer Y; or build "
              "one from a text with fontool build\n",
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
