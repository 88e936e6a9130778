"""Help from the main loop, a message box, a question and a text prompt."""

import os

from scenario_kit import (BOX_TITLE, HELP_LINES, SKIPPED, bottom_line, close_box, expect_help,
                          help_topics, message, quit_and_check, scenario, session)
from tmux_drx import check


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
