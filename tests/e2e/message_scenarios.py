"""Message boxes: refusals, load and save failures, start-up warnings."""

import os
import shutil
import stat
import subprocess

from fon_fixtures import FON_SIZE, NAME, expected_save
from scenario_kit import (BOX_TITLE, answer, bottom_line, close_box, edit_name, exit_saving,
                          expect_box, expect_entry, expect_text, goto_entry, message, own_binary,
                          quit_and_check, scenario, session)
from tmux_drx import check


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


@scenario
def messages_refusals(cfg):
    """Refusals that need a particular directory: a file of the wrong size
    (1), no room to move a block (15), not enough empty lines (16); and a
    save that cannot erase the old backup (34): the old .FON stays, the new
    contents wait in the .DRX, and DRX goes on."""
    def prepare(folder):
        with open(os.path.join(folder, "WRONG.FON"), "wb") as f:
            f.write(b"\0" * (FON_SIZE - 1))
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
