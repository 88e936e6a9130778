"""Signals, a kill in the middle of a save, and another program at the
.FON: what is on disk afterwards.
"""

import os
import signal
import time

from fon_fixtures import NAME, expected_save, with_name_start
from scenario_kit import (ALL, SKIPPED, bottom_line, edit_name, expect_text, quit_and_check,
                          scenario, session)
from tmux_drx import check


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


# Where the kill comes, and what each of the three files must then hold:
# "old" the .FON before the save, "older" the .BAQ before it, "new" the saved
# directory, None for no file, "part" for a temporary file cut short.
KILL_POINTS = {
    "writing": ("write:.DRX:half", {"FON": "old", "BAQ": "older", "DRX": "part"}),
    "syncing": ("fsync:.DRX:before", {"FON": "old", "BAQ": "older", "DRX": "new"}),
    "erasing": ("unlink:.BAQ:before", {"FON": "old", "BAQ": "older", "DRX": "new"}),
    "erased": ("unlink:.BAQ:after", {"FON": "old", "BAQ": None, "DRX": "new"}),
    "linked": ("linkat:.FON:after", {"FON": "old", "BAQ": "old", "DRX": "new"}),
    "replaced": ("rename:.DRX:after", {"FON": "new", "BAQ": "old", "DRX": None}),
}


def older_backup(folder):
    """A KOLTER.BAQ from an earlier save, so that the save replaces it."""
    with open(os.path.join(folder, "KOLTER.FON"), "rb") as f:
        older = with_name_start(f.read(), b"OLD ")
    with open(os.path.join(folder, "KOLTER.BAQ"), "wb") as f:
        f.write(older)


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
                 wrap=["env", f"LD_PRELOAD={cfg.stall_shim}", "DRX_STALL=linkat:.FON:after",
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
        theirs = with_name_start(d.file_bytes("KOLTER.FON"), b"Theirs")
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
        check(d.file_bytes("KOLTER.FON") == theirs, "the other program's file changed")
        check(d.listing() == ["DRX.HLP", "KOLTER.CNF", "KOLTER.FON"], f"files: {d.listing()}")

        exit_and_save(d, question)
        d.type("y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        check(d.file_bytes("KOLTER.BAQ") == theirs, "the backup is not the other's file")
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


@scenario
def rescue_found_again(cfg):
    """SIGHUP after an edit, then drx again in the same folder: a window
    names the rescue, Y loads it as the second directory (W shows it), and
    the directory first named stays the one shown."""
    with session(cfg) as d:
        d.started()
        edit_name(d, 1, "Zap")
        d.send_signal(signal.SIGHUP)
        code = d.wait_exit()
        check(code == 129, f"exit code {code} after SIGHUP")
        fon_time = os.stat(d.path("KOLTER.FON")).st_mtime
        rescued = rescued_file(d)

    def place_rescue(folder):
        path = os.path.join(folder, "KOLTER-SAVE.FON")
        with open(path, "wb") as f:
            f.write(rescued)
        fon = os.path.join(folder, "KOLTER.FON")
        os.utime(fon, (fon_time, fon_time))
        os.utime(path, (fon_time + 60, fon_time + 60))

    with session(cfg, prepare=place_rescue) as d:
        s = d.wait(" Rescue File Found ")
        expect_text(d, s, 7, 13, "KOLTER-SAVE.FON")
        d.wait("Load it as the second directory? [Y/N/Esc]")
        d.type("y")
        d.started()
        d.wait("Page  1 of KOLTER.FON", where=(3, 2))
        d.wait("Harbor Light BBS", where=(8, 5))
        d.type("w")
        d.wait("Page  1 of KOLTER-SAVE.FON", where=(3, 2))
        d.wait("Zapbor Light BBS", where=(8, 5))
        d.type("x")
        d.wait("Are you sure? [Y/N/Esc]")
        d.type("y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")


@scenario
def new_directory(cfg):
    """drx NEW where there is no NEW.FON: Y to the question starts 200 empty
    entries; an edit and the save at eXit make NEW.FON, mode 0600, and no
    backup."""
    with session(cfg, args=("NEW",)) as d:
        d.wait("NEW.FON does not exist. Create a new, empty directory? [Y/N/Esc]")
        d.type("y")
        d.started()
        d.wait("Page  1 of NEW.FON", where=(3, 2))
        check("NEW.FON" not in d.listing(), "the file was made before a save")
        edit_name(d, 1, "Night Owl")
        d.type("x")
        d.wait("Are you sure? [Y/N/Esc]")
        d.type("y")
        d.wait("Save this file? [Y/N/Esc]")
        d.type("y")
        code = d.wait_exit()
        check(code == 0, f"exit code {code}")
        mode = os.stat(d.path("NEW.FON")).st_mode & 0o7777
        check(mode == 0o600, f"NEW.FON has mode {mode:o}")
        check("NEW.BAQ" not in d.listing() and "NEW.DRX" not in d.listing(),
              f"files: {d.listing()}")
        saved = d.dump("NEW.FON")
        check(saved[1][NAME].startswith("Night Owl"), f"entry 1: {saved[1]}")
        check(all(saved[n] == saved[2] for n in range(3, 201)), "the empty entries differ")
