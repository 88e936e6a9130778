"""What the terminal shows after many small updates is what a full repaint
shows.
"""

import time

from scenario_kit import BOX_TITLE, scenario, session
from tmux_drx import ScenarioFailure, check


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
