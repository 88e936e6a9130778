"""Two directories: Load, sWitch, Kopy, Quit, eXit, and the saves they ask
for.
"""

import os

from fon_fixtures import NAME, build_fon
from scenario_kit import (answer, bottom_line, close_box, edit_name, expect_entry, expect_marks,
                          expect_text, expect_undo, goto_entry, message, page_names, scenario,
                          session, wait_page)
from tmux_drx import check


SECOND_TEXT = """\
1\tZephyr Point BBS\t555-0001\t19200\t8\tN\t1\tZEPHYR.SCR\tbreeze\t2001-01-01\t5\t*\tF
2\tYarrow Fields Line\t555-0002\t300\t7\tE\t1\t\t\t1999-09-09\t12\t\tH
3\tXylem Research\t555-0003\t2400\t8\tN\t1\tXYLEM.SCR\t\t\t0\t\tF
"""


@scenario
def two_directories(cfg):
    def prepare(folder):
        build_fon(cfg.fontool, SECOND_TEXT, os.path.join(folder, "SECOND.FON"))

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
