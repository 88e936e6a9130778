#!/usr/bin/env python3
"""The hand-written seeds of the whole-program fuzz target, as scripts.

A seed is three set-up bytes, the fault plan and the events, as
program_fuzz.cpp reads them. Here each is written by name: the keys are the
target's own tokens (looked up in kTokens of program_fuzz.cpp, so that the
seeds follow the table), the other events by kind.

    python3 fuzz/program_seeds.py            # (re)writes fuzz/corpus/program/*
    python3 fuzz/program_seeds.py --list     # the seeds and their sizes
    python3 fuzz/program_seeds.py --known D  # the inputs that still fail, into D
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "program")

# Set-up byte 0: which files stand in the folder.
SECOND, BAQ, DRX, RESCUE_TAKEN, BAQ_READ_ONLY, CNF, LOWER_ARG, DRX_PARTIAL = (
    1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80)
# Byte 1: the disk's room (low three bits), a short transfer (next three),
# a terminal 132 columns wide, a heap that holds little.
ROOM = {"real": 0, "full": 4, "almost": 5, "one file": 6, "two files": 7}
SHORT_WRITE_4K, SHORT_WRITE_1, SHORT_READ, WIDE, SMALL_HEAP = 1 << 3, 2 << 3, 3 << 3, 0x40, 0x80
# In the same three bits, instead of a short transfer, the rescue's first
# fallback folder: under HOME, XDG_STATE_HOME not absolute, a folder that
# is not private, a file where the folder goes.
STATE_IN_HOME, STATE_RELATIVE, STATE_NOT_PRIVATE, STATE_A_FILE = 4 << 3, 5 << 3, 6 << 3, 7 << 3
# Byte 2: the terminal.
PROBE = {"none": 0, "repeats": 1, "no repeat": 2, "late": 3}
LATIN1, EAGER, ESCDELAY, MONO = 4, 8, 0x40, 0x80
ROWS = {25: 0, 50: 0x10, 24: 0x20, 43: 0x30}

OPS = ["Create", "CreateNew", "Write", "Sync", "Close", "SetAttr", "Erase", "Rename",
       "SyncDir", "Open", "Read", "Probe", "GetAttr", "FreeSpace", "Lock", "Replace", "Link",
       "SetOwner", "SetMode", "PrivateFolder"]
NAMES = ["", ".FON", ".DRX", ".BAQ", "-SAVE.FON", ".CNF"]
ERRNOS = ["ENOSPC", "EIO", "EACCES", "EPERM", "EXDEV", "EINTR"]
REPLIES_AT = {}  # filled from the source


def c_strings(block):
    out = []
    end = None
    for m in re.finditer(r'"((?:[^"\\]|\\.)*)"', block):
        raw = m.group(1)
        # Literals with nothing but blanks between them are one string.
        joined = end is not None and block[end:m.start()].strip() == ""
        end = m.end()
        b = bytearray()
        i = 0
        while i < len(raw):
            c = raw[i]
            if c == "\\":
                n = raw[i + 1]
                if n == "x":
                    j = i + 2
                    while j < len(raw) and raw[j] in "0123456789abcdefABCDEF":
                        j += 1
                    b.append(int(raw[i + 2:j], 16) & 0xFF)
                    i = j
                    continue
                b.append({"n": 10, "r": 13, "t": 9, "\\": 92, '"': 34, "e": 27}[n])
                i += 2
                continue
            b.append(ord(c))
            i += 1
        if joined:
            out[-1] += bytes(b)
        else:
            out.append(bytes(b))
    return out


def table(name):
    src = open(os.path.join(HERE, "program_fuzz.cpp"), encoding="utf-8").read()
    m = re.search(name + r"\[\] = \{(.*?)\n\};", src, re.S)
    block = "\n".join(l for l in m.group(1).splitlines() if not l.strip().startswith("//"))
    return c_strings(block)


TOKENS = table("kTokens")
REPLIES = table("kReplies")


def key(token):
    t = token.encode("latin-1")
    if t not in TOKENS:
        sys.exit("no token %r in kTokens" % token)
    return bytes([TOKENS.index(t)])


def keys(*tokens):
    return b"".join(key(t) for t in tokens)


def raw(data):
    """Bytes as they come; more than one event holds go in several, cut
    before an ESC."""
    out = b""
    while data:
        cut = len(data)
        if cut > 96:
            cut = data.rfind(b"\x1b", 1, 97)
            if cut <= 0:
                cut = 96
        out += bytes([0xC0, cut - 1]) + data[:cut]
        data = data[cut:]
    return out


def paste(text, closed=True):
    assert len(text) < 48
    return bytes([0xC1, len(text)]) + text + bytes([1 if closed else 0])


def reply(text):
    return bytes([0xC2, REPLIES.index(text.encode("latin-1"))])


def report(row, col):
    return bytes([0xC3, row, col])


def resize(rows, cols):
    return bytes([0xC4, rows - 10, cols - 40])


def stop():
    return bytes([0xC5])


def signal(name):
    return bytes([0xC6, ["TERM", "HUP", "INT", "QUIT"].index(name)])


# Another program: rewrite (other bytes), rewrite keeping the time, touch,
# remove, chmod 444, chmod 644, take the rescue name, hard-link.
OUTSIDE = ["rewrite", "rewrite keep time", "touch", "remove", "read-only", "writable",
           "take rescue name", "link"]
FILES = ["KOLTER.FON", "SECOND.FON", "KOLTER.BAQ", "KOLTER.DRX"]


# And, with bit 3 set, the kind in the top two bits: cut to half its size,
# a folder in its place, emptied, a symbolic link to a copy elsewhere.
MORE_OUTSIDE = ["truncate", "folder", "empty", "symlink"]


def outside(what, name="KOLTER.FON"):
    if what in MORE_OUTSIDE:
        return bytes([0xC7, MORE_OUTSIDE.index(what) << 6 | FILES.index(name) << 4 | 8])
    return bytes([0xC7, FILES.index(name) << 4 | OUTSIDE.index(what)])


def wait(ms):
    return bytes([0xC8, (ms - 1) // 8])


def script(text):
    assert 1 <= len(text) <= 12
    return bytes([0xC9, len(text) - 1]) + text


def fault(op, errno, nth=1, name=""):
    what = OPS.index(op) + len(OPS) * NAMES.index(name)
    assert what < 256
    return bytes([what, ERRNOS.index(errno), nth - 1])


def seed(files=0, room="real", disk=0, probe="none", term=0, rows=25, faults=(), escdelay=None,
         events=b""):
    out = bytes([files, ROOM[room] | disk, PROBE[probe] | term | ROWS[rows]])
    if escdelay is not None:
        out = bytes([out[0], out[1], out[2] | ESCDELAY, escdelay // 4])
    out += bytes([len(faults)]) + b"".join(faults)
    return out + events


EDIT = keys("RZZZ{Esc}")
SEEDS = {
    # Saves: eXit, Quit, Load, with each kind of folder.
    "save_on_exit": seed(events=EDIT + keys("Xyy")),
    "save_with_backup": seed(files=BAQ | DRX | CNF, events=EDIT + keys("Xyy")),
    "save_read_only_backup": seed(files=BAQ | BAQ_READ_ONLY,
                                  events=EDIT + keys("X", "y", "y", "y", "{Esc}", "Xyy")),
    "save_refused_read_only_backup": seed(files=BAQ | BAQ_READ_ONLY,
                                          events=EDIT + keys("X", "y", "y", "n", "{Esc}")),
    "reload_and_save": seed(events=EDIT + keys("L{Enter}yy") + EDIT + keys("Qy", "y")),
    "two_directories": seed(
        files=SECOND,
        events=EDIT + keys("LSECOND.FON{Enter}y") + EDIT + keys("W", "R{Down}9{Esc}", "Qyy", "Xyy")),
    "two_directories_rescued": seed(
        files=SECOND | RESCUE_TAKEN,
        events=EDIT + keys("LSECOND.FON{Enter}y") + EDIT + signal("TERM")),
    "lower_case_name": seed(files=LOWER_ARG | SECOND,
                            events=EDIT + keys("L", "second{Enter}", "y") + EDIT + keys("Xyy")),
    # The disk without room: the questions to erase the .FON or the .BAQ.
    "full_disk_erase_fon": seed(room="full", events=EDIT + keys("X", "y", "y", "y", "{Esc}")),
    "full_disk_erase_baq": seed(files=BAQ, room="almost",
                                events=EDIT + keys("X", "y", "y", "y", "y", "{Esc}")),
    "full_disk_refused": seed(files=BAQ, room="full",
                              events=EDIT + keys("X", "y", "y", "n", "{Esc}", "{Esc}")),
    "room_for_one": seed(files=BAQ, room="one file", events=EDIT + keys("X", "y", "y", "y", "y")),
    "leftover_drx": seed(files=DRX | DRX_PARTIAL, room="full", events=EDIT + keys("Xyy")),
    # Faults in the save and in the rescue.
    "save_write_fails": seed(faults=[fault("Write", "ENOSPC", 1, ".DRX")],
                             events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_create_fails": seed(faults=[fault("Create", "EACCES", 1, ".DRX")],
                              events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_sync_fails": seed(faults=[fault("Sync", "EIO", 1, ".DRX")],
                            events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_close_fails": seed(faults=[fault("Close", "EIO", 1, ".DRX")],
                             events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_rename_fails": seed(files=BAQ, faults=[fault("Rename", "EXDEV", 1)],
                              events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_erase_fails": seed(files=BAQ, faults=[fault("Erase", "EPERM", 1, ".BAQ")],
                             events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_link_refused": seed(faults=[fault("Link", "EPERM", 1)], events=EDIT + keys("Xyy")),
    "save_link_refused_copy_fails": seed(files=BAQ, faults=[fault("Link", "EXDEV", 1),
                                                             fault("Write", "EIO", 1, ".BAQ")],
                                         events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_replace_fails": seed(faults=[fault("Replace", "EXDEV", 1)],
                               events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_owner_and_mode_refused": seed(faults=[fault("SetOwner", "EPERM", 1),
                                                fault("SetOwner", "EPERM", 2),
                                                fault("SetMode", "EPERM", 1)],
                                        events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_through_a_link": seed(events=outside("symlink") + EDIT + keys("Xyy")),
    "save_small_heap": seed(disk=SMALL_HEAP, files=SECOND,
                            events=keys("LSECOND.FON{Enter}y") + EDIT * 12 + keys("Xyy", "{Esc}") +
                            signal("TERM")),
    "save_short_write": seed(disk=SHORT_WRITE_4K, events=EDIT + keys("Xyy", "{Esc}", "{Esc}")),
    "save_space_unknown": seed(faults=[fault("FreeSpace", "EIO", 1)],
                               events=EDIT + keys("X", "y", "y", "y", "{Esc}")),
    "rescue_on_hangup": seed(events=EDIT + signal("HUP")),
    "rescue_on_interrupt_during_question": seed(room="full",
                                                events=EDIT + keys("X", "y", "y") + signal("INT")),
    "rescue_name_taken": seed(files=RESCUE_TAKEN, events=EDIT + outside("take rescue name")),
    "rescue_create_fails": seed(faults=[fault("CreateNew", "EACCES", 1),
                                        fault("CreateNew", "EPERM", 2)],
                                events=EDIT + signal("TERM")),
    "rescue_in_home_state": seed(disk=STATE_IN_HOME, faults=[fault("CreateNew", "EACCES", 1)],
                                 events=EDIT + signal("TERM")),
    "rescue_relative_state": seed(disk=STATE_RELATIVE, faults=[fault("CreateNew", "EPERM", 1)],
                                  events=EDIT + signal("HUP")),
    "rescue_state_not_private": seed(disk=STATE_NOT_PRIVATE, faults=[fault("CreateNew", "EACCES")],
                                     events=EDIT + signal("INT")),
    "rescue_state_a_file": seed(disk=STATE_A_FILE, faults=[fault("CreateNew", "ENOSPC")],
                                events=EDIT + signal("QUIT")),
    "rescue_nowhere": seed(faults=[fault("CreateNew", "EACCES", 1), fault("CreateNew", "EACCES", 2),
                                   fault("PrivateFolder", "EPERM", 2)],
                           events=EDIT + signal("TERM")),
    "rescue_write_fails": seed(faults=[fault("Write", "ENOSPC", 1, "-SAVE.FON")],
                               events=EDIT + signal("QUIT")),
    "load_read_fails": seed(disk=SHORT_READ, events=keys("L{Enter}yy", "{Esc}") + EDIT),
    "load_open_fails": seed(faults=[fault("Open", "EACCES", 2, ".FON")],
                            events=keys("L{Enter}yy", "{Esc}", "LSECOND.FON{Enter}y", "{Esc}")),
    # Another program at the file before the save.
    "changed_outside": seed(events=EDIT + outside("rewrite") + keys("X", "y", "y", "y")),
    "changed_outside_same_time": seed(events=EDIT + outside("rewrite keep time") +
                                      keys("X", "y", "y", "n", "{Esc}")),
    "touched_outside": seed(events=EDIT + outside("touch") + outside("link") + keys("Xyy")),
    "removed_outside": seed(events=EDIT + outside("remove") + keys("X", "y", "y", "y")),
    "read_only_outside": seed(events=EDIT + outside("read-only") + keys("Xyy", "{Esc}", "{Esc}")),
    "backup_changed_outside": seed(files=BAQ, events=EDIT + outside("remove", "KOLTER.BAQ") +
                                   outside("rewrite", "KOLTER.DRX") + keys("Xyy")),
    # The terminal: the start-up's question, replies, pastes, sizes.
    "probe_repeats": seed(probe="repeats", events=EDIT + keys("Xyy")),
    "probe_no_repeat": seed(probe="no repeat", rows=50, events=EDIT + keys("Xyy")),
    "probe_answers_late": seed(probe="late", term=EAGER, events=keys("{Down}") + EDIT),
    "probe_keys_during_sign_on": seed(probe="repeats", term=EAGER, events=keys("{Down}", "{Down}") +
                                      report(5, 9) + keys("R", "a", "{Esc}")),
    "probe_never_answered": seed(probe="late", events=EDIT + keys("Xyy")),
    "probe_resized_during_sign_on": seed(probe="repeats", term=EAGER,
                                         events=resize(30, 90) + stop() + keys("{Down}") + EDIT),
    "probe_signal_during_sign_on": seed(probe="no repeat", term=EAGER, events=signal("HUP")),
    "osc_dcs_replies": seed(events=reply("\x1b]11;rgb:0000/0000/0000\x1b\\") + keys("R") +
                            reply("\x1bP1$r0m\x1b\\") + keys("a") +
                            reply("\x1b]10;rgb:ffff/ffff/ffff\x07") + reply("\x1b_Gi=31;OK\x1b\\") +
                            reply("\x1bXsos text\x1b\\") + reply("\x1b^pm text\x1b\\") +
                            keys("{Esc}", "{Alt-P}", "{Esc}", "{Alt-X}", "n")),
    "alt_p_and_x_beside_strings": seed(events=raw(b"\x1bP") + wait(600) + keys("{Esc}") +
                                       raw(b"\x1bX") + wait(600) + keys("n", "{Esc}") +
                                       raw(b"\x1bPq#0;2;0;0;0\x1b\\") + keys("R", "b", "{Esc}")),
    "pastes": seed(events=keys("R") + paste(b"ABC 555-1234") + keys("{Tab}") +
                   paste(b"x\x1b]11;rgb:0/0/0\x07y") +
                   reply("\x1b[200~a\x1b[200~inner\x1b[201~rest\x1b[201~") +
                   paste(b"0123456789" * 4) + paste(b"open", closed=False) + wait(1500) +
                   keys("{Esc}") + paste(b"Xyy") + keys("Xyy")),
    "keys_in_many_spellings": seed(
        escdelay=100,
        events=reply("\x1b[97;5u") + reply("\x1b[120;3u") + reply("\x1b[27;5;100~") +
        reply("\x1b[13;2u") + reply("\x1b[1;5P") + reply("\x1b[M !!") + reply("\x1b[<0;10;5M") +
        reply("\x1bOA") + reply("\x1b[[A") + reply("\x1b[11~") + reply("\x1b[25~") +
        reply("\x1b[2$") + reply("\x1b[5^") + reply("\x1b[0201~") + reply("\x1b\x1b[A") +
        reply("\x1b[1;2;3;4;5;6;7;8;9;10A") + raw(b"\x1b[") + wait(600) + raw(b"\x1bO") +
        wait(600) + raw(b"\x1b[" + b"1" * 22) + raw(b"2" * 20) + keys("{Esc}")),
    # Every spelling of a key the decoder knows, typed into a field.
    "decoder_spellings": seed(events=keys("R") + raw(
        b"\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[3~\x1b[6~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~"
        b"\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~") + keys("{Esc}", "R") + raw(
        b"\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~\x1b[C\x1b[D\x1b[H\x1b[F"
        b"\x1b[1;2Q\x1b[1;2R\x1b[1;2S\x1b[1;5X\x1b[2;3~") + keys("{Esc}", "R") + raw(
        b"\x1b[27u\x1b[13u\x1b[9;2u\x1b[9u\x1b[8u\x1b[127u\x1b[31u\x1b[97;3u\x1b[97;5u"
        b"\x1b[91;5u\x1b[64;5u\x1b[32;5u\x1b[233u\x1b[8364u\x1b[65u\x1b[1114112u") +
        keys("{Esc}", "R") + raw(
        b"\x1b[1:2;3A\x1b[2$\x1b[3$\x1b[1 q\x1b[1;2 ;3A\x1b[Z\x1b[a\x1b[b\x1b[c\x1b[d\x1bOa"
        b"\x1bOb\x1bOc\x1bOd\x1bO5A\x1bO1;5P\x1bO?A\x1bO1;2\x1b[?1;2A\x1b[>1u") +
        keys("{Esc}", "R") + raw(
        b"\x1b[[A\x1b[[B\x1b[[E\x1b[[Z\x1b[[1\x1b\x1b[A\x1b\x1bOA\x1b\x1b[5;5R\x1b\x1b[200~x"
        b"\x1b[201~\x1b\t\x1b\xc3\xa9\x1b\x01\x1b~\x1b1\x1b0\x1b-\x1b=\x1bP\x1bx\x1bX\x1b\\") +
        keys("{Esc}", "R") + raw(b"\x1b[" + b"1;" * 40 + b"A") + raw(b"\x1b]" + b"x" * 70 + b"\x07") +
        raw(b"\x1bP" + b"q" * 62 + b"\x1b\\") + raw(b"\x00\x08\x7f\x1b[2;5~\x1b[5;3~") +
        keys("{Esc}")),
    "terminal_strings_cut_off": seed(events=raw(b"\x1b]" + b"x" * 22) + raw(b"y" * 24) * 12 +
                                     raw(b"\x1b\\") + raw(b"\x1bP" + b"q" * 22) + wait(700) +
                                     raw(b"\x1b[" + b"9" * 22) + raw(b"~") + keys("R", "a", "{Esc}")),
    "utf8_and_latin1": seed(term=LATIN1, events=keys("R") + raw(b"\xe9\xe0\x80\xff\xa4") +
                            keys("{Esc}", "Xyy")),
    "utf8_text": seed(events=keys("R") + raw(b"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xe2\x82"
                                             b"\xff\xc0\xaf\xed\xa0\x80") + keys("{Esc}")),
    "resize_and_stop": seed(events=keys("R", "a") + resize(50, 100) + keys("{Down}") + stop() +
                            resize(20, 60) + keys("{Esc}") + resize(25, 80) + keys("Xyy")),
    # Names and memory: a directory deep in folders, a heap too small for
    # a second directory, files of the wrong size or no file at all.
    "deep_directory": seed(events=keys(
        "LSUB\\A-LONG-FOLDER-NAME-FOR-DRX\\AND-ANOTHER-INSIDE-IT\\ANOTHER.ONE\\DIAL.FON{Enter}y") + EDIT +
        keys("Xyy", "Xyy")),
    "deep_directory_lower_case": seed(files=CNF, events=keys(
        "Lsub/a-long-folder-name-for-drx/and-another-inside-it/another.one/dial{Enter}n", "{Esc}") + EDIT + signal("HUP")),
    "small_heap_two_directories": seed(files=SECOND, disk=SMALL_HEAP, events=EDIT + keys(
        "LSECOND.FON{Enter}y", "{Esc}", "{^U}") + EDIT + keys(
        "LSUB\\A-LONG-FOLDER-NAME-FOR-DRX\\AND-ANOTHER-INSIDE-IT\\ANOTHER.ONE\\DIAL.FON{Enter}y", "{Esc}") +
        EDIT + EDIT + EDIT + signal("TERM")),
    "wrong_size_and_folders": seed(files=SECOND, events=outside("truncate", "SECOND.FON") +
                                   keys("LSECOND.FON{Enter}y", "{Esc}", "LSUB{Enter}", "{Esc}",
                                        "L.{Enter}", "{Esc}", "NOSUCH{Enter}", "{Esc}") +
                                   outside("empty", "SECOND.FON") + keys("LSECOND.FON{Enter}y",
                                                                         "{Esc}") + EDIT +
                                   outside("folder") + keys("X", "y", "y", "{Esc}", "{Esc}")),
    "monochrome_small": seed(term=MONO, rows=24, events=EDIT + keys("{F1}", "{Esc}", "Xyy")),

    # The change check cannot read the .FON (a read error): the file may
    # hold anything, whatever its times say, and the user is asked.
    "unreadable_rewrite_keeping_the_time": seed(
        faults=[fault("Read", "EIO", 2, ".FON")],
        events=EDIT + outside("rewrite keep time") + keys("Xyy")),
    # Another program rewrites the .FON while DRX waits for the answer to
    # "ok to erase the BAQ?" (or to a full disk's question): the change
    # check is made again after the save's questions.
    "rewrite_while_a_question_waits": seed(
        files=BAQ | BAQ_READ_ONLY,
        events=EDIT + keys("X", "y", "y") + outside("rewrite") + keys("y")),
    "rewrite_while_the_disk_is_full": seed(
        room="full", events=EDIT + keys("X", "y", "y") + outside("rewrite") + keys("y")),
}


# Inputs that still fail the target, kept out of the corpus (the replay in
# `make test` runs every seed there) until the program is fixed:
#   python3 fuzz/program_seeds.py --known /tmp/known
#   DRX_FUZZ_SEEDS=/tmp/known build/fuzz/test_fuzz_program
KNOWN = {}


def main():
    if "--known" in sys.argv:
        folder = sys.argv[sys.argv.index("--known") + 1]
        os.makedirs(folder, exist_ok=True)
        for name, data in KNOWN.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        return
    if "--list" in sys.argv:
        for name, data in SEEDS.items():
            print("%-40s %4d bytes" % (name, len(data)))
        return
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
