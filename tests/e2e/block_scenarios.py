"""Marks, the block commands and Undo."""

from scenario_kit import (bottom_line, close_box, entry_row, expect_marks, expect_text, expect_undo,
                          goto_entry, main_view_row, message, only_esc_closes, page_names,
                          quit_and_check, scenario, session, wait_page)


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
