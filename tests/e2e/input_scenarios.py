"""Scenarios of the key input at a real terminal: a cursor key whose bytes
arrive apart, and pastes (bracketed by the terminal) in each mode."""

import time

from scenario_kit import cursor_at, entry_row, expect_entry, quit_and_check, scenario
from tmux_drx import Session, check


def paste(d, text):
    """Pastes text as a terminal does when the program asked for bracketed
    paste: tmux puts the brackets around it only then (-p)."""
    path = d.path(".paste")
    with open(path, "w") as f:
        f.write(text)
    d.tmux("load-buffer", "-b", "drx-paste", path)
    d.tmux("paste-buffer", "-p", "-d", "-b", "drx-paste", "-t", "drx")


def screen_settles(d, seconds=0.6):
    """The pane once nothing has changed on it for a while."""
    last = d.screen().plain()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        time.sleep(seconds)
        now = d.screen().plain()
        if now == last:
            return now
        last = now
    return last


@scenario
def split_arrow(cfg):
    """A Right arrow whose bytes come 100 ms apart (a slow line) is one key:
    the cursor moves, nothing else happens (C alone would clear the entry)."""
    with Session(cfg) as d:
        original = d.dump()
        d.started()
        for _ in range(2):
            before = d.screen().plain()
            col, _ = d.cursor()
            d.tmux("send-keys", "-t", "drx", "-H", "1b", "5b")
            time.sleep(0.1)
            d.tmux("send-keys", "-t", "drx", "-H", "43")
            d.wait_cursor(col + 1, cursor_at(1, 1)[1])
            s = d.screen()
            expect_entry(d, s, 1, 1, "Harbor Light BBS")
            check(s.plain() == before, "the screen changed beyond the cursor")
            check(d.bells() == 0, f"{d.bells()} beeps")
        quit_and_check(d, original)


@scenario
def paste_modes(cfg):
    """A paste in COMMAND mode is refused with one beep and changes nothing
    (its C, O, P, E, K, L would be commands); in EDIT mode it is typed into
    the Name under the cursor, its line end dropped."""
    with Session(cfg) as d:
        original = d.dump()
        d.started()
        check(b"\x1b[?2004h" in d.raw(), "bracketed paste was not switched on")
        before = screen_settles(d)
        paste(d, "Copper Kettle")
        d.wait_bells(1)
        after = screen_settles(d)
        check(after == before, "the paste changed the screen in COMMAND mode:\n" + after)
        check(d.bells() == 1, f"{d.bells()} beeps for one paste")
        check(d.dump() == original, "the paste changed the directory")

        # Entry 9 is empty: the paste becomes its Name.
        d.keys(*["Down"] * 8)
        d.wait_cursor(*cursor_at(1, 9))
        d.type("r")
        d.wait("Mode is EDIT", where=(64, 3))
        paste(d, "Copper Kettle\n")
        s = d.wait("Copper Kettle", where=(8, entry_row(9)))
        d.wait_cursor(*cursor_at(14, 9))  # after the Name's last letter, on its row
        check(s.contains("Mode is EDIT"), "the paste left EDIT mode")
        check(d.bells() == 1, f"{d.bells()} beeps after the paste in EDIT mode")
        d.esc("Mode is COMMAND", where=(64, 3))
        d.keys("x")
        d.wait("Are you sure? [Y/N/Esc]")
        d.type("y")
        d.wait("Save this file? [Y/N/Esc]")
        d.type("n")
        check(d.wait_exit() == 0, f"exit code {d.rc}")
        check(d.dump() == original, "the directory changed on disk")
