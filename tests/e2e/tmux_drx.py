"""Runs the built drx inside a private tmux server and looks at it.

A session is one run of drx in its own temporary folder, in a tmux pane of a
chosen size. The pane starts a small wrapper that records the terminal
settings, runs drx (whose process id it writes down), then writes the exit
code and the settings again, so a scenario can check that drx put the
terminal back. Everything drx writes to the pane is also copied to a file
(pipe-pane) and checked afterwards: no control character or escape sequence
outside the few the renderer uses may ever reach the terminal.

Only the Python standard library is used.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

# Long enough for a loaded machine and a sanitizer build; a passing wait
# returns as soon as the screen shows what it waits for.
DEFAULT_TIMEOUT = 20.0
POLL_SECONDS = 0.03


class ScenarioFailure(AssertionError):
    pass


def check(condition, message, session=None):
    if not condition:
        if session is not None:
            message = f"{message}\n--- screen ---\n{session.screen().plain()}"
        raise ScenarioFailure(message)


# ---------------------------------------------------------------------------
# Code page 437

# The glyphs of 0x00-0x1F and 0x7F; 0x80-0xFE come from Python's cp437 codec.
_LOW_GLYPHS = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def glyph(byte):
    """The character the screen shows for a code page 437 byte."""
    if byte < 0x20:
        return _LOW_GLYPHS[byte]
    if byte == 0x7F:
        return "⌂"
    if byte == 0xFF:
        return "\u00a0"
    return bytes([byte]).decode("cp437")


def glyphs(data):
    return "".join(glyph(b) for b in data)


# ---------------------------------------------------------------------------
# The screen as tmux holds it

# ANSI colour order to the PC's: 1 and 4, 3 and 6 trade places.
_ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Screen:
    """A capture-pane -e of the pane: characters and PC colour attributes.

    Rows and columns are 1-based, as on the PC screen. A cell in the
    terminal's default colours reads as 0x07 (light grey on black).
    """

    def __init__(self, captured, width=80):
        self.width = width
        self.chars = []
        self.attrs = []
        fg, bg, reverse = None, None, False
        for line in captured.split("\n"):
            chars, attrs = [], []
            i = 0
            while i < len(line):
                c = line[i]
                if c == "\x1b" and line.startswith("[", i + 1):
                    m = re.match(r"\x1b\[([0-9;:]*)m", line[i:])
                    if m:
                        fg, bg, reverse = _apply_sgr(m.group(1), fg, bg, reverse)
                        i += m.end()
                        continue
                chars.append(c)
                f = 7 if fg is None else fg
                b = 0 if bg is None else bg
                if reverse:
                    f, b = b, f
                attrs.append((b << 4) | f)
                i += 1
            while len(chars) < width:
                chars.append(" ")
                attrs.append(0x07 if bg is None else (bg << 4) | (7 if fg is None else fg))
            self.chars.append("".join(chars[:width]))
            self.attrs.append(attrs[:width])

    @property
    def rows(self):
        return len(self.chars)

    def text(self, row, col=1, length=None):
        line = self.chars[row - 1] if 0 < row <= len(self.chars) else ""
        end = len(line) if length is None else col - 1 + length
        return line[col - 1:end]

    def attr(self, col, row):
        return self.attrs[row - 1][col - 1]

    def attrs_of(self, row, col, length):
        return set(self.attrs[row - 1][col - 1:col - 1 + length])

    def find(self, needle):
        for r, line in enumerate(self.chars, 1):
            c = line.find(needle)
            if c >= 0:
                return (c + 1, r)
        return None

    def contains(self, needle):
        return self.find(needle) is not None

    def plain(self):
        return "\n".join(f"{r:2d}|{line}|" for r, line in enumerate(self.chars, 1))


def _apply_sgr(params, fg, bg, reverse):
    codes = [int(p) if p else 0 for p in re.split(r"[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, reverse = None, None, False
        elif c == 7:
            reverse = True
        elif c == 27:
            reverse = False
        elif 30 <= c <= 37:
            fg = _ANSI_TO_PC[c - 30]
        elif c == 39:
            fg = None
        elif 40 <= c <= 47:
            bg = _ANSI_TO_PC[c - 40]
        elif c == 49:
            bg = None
        elif 90 <= c <= 97:
            fg = 8 + _ANSI_TO_PC[c - 90]
        elif 100 <= c <= 107:
            bg = 8 + _ANSI_TO_PC[c - 100]
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            n = codes[i + 2]
            value = (_ANSI_TO_PC[n % 8] + (8 if n >= 8 else 0)) if n < 16 else None
            if c == 38:
                fg = value
            else:
                bg = value
            i += 2
        i += 1
    return fg, bg, reverse


# ---------------------------------------------------------------------------
# What may reach the terminal

_ALLOWED_PRIVATE_MODES = {"1049", "7", "1036", "25", "2004"}


def alt_mode_after(data, before=False, number=b"1036"):
    """A private mode of the terminal (by default the Alt mode, 1036) after
    the raw output, starting from before: set, reset, saved and restored as
    xterm does."""
    mode, saved = before, None
    for m in re.finditer(rb"\x1b\[\?([0-9;]*)([hlsr])", data):
        if number not in m.group(1).split(b";"):
            continue
        final = m.group(2)
        if final == b"h":
            mode = True
        elif final == b"l":
            mode = False
        elif final == b"s":
            saved = mode
        elif saved is not None:
            mode = saved
    return mode


def unsafe_output(data):
    """Describes the first byte sequence in the raw output that the renderer
    never sends (a control character, an escape that is not one of its own,
    a C1 control); None when everything is sound."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return f"bytes that are not UTF-8 at offset {e.start}: {data[e.start:e.start + 8]!r}"
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        o = ord(c)
        if c == "\x1b":
            rest = text[i + 1:i + 2]
            if rest in ("M", "7", "8"):
                i += 2
                continue
            # The line-drawing set or ASCII into G0 or G1 (outside UTF-8).
            if text[i + 1:i + 3] in ("(0", "(B", ")0"):
                i += 3
                continue
            m = re.match(r"\x1b\[(\??)([0-9;]*)( ?)([@A-Za-z`~])", text[i:i + 40])
            if not m:
                return f"an escape that is not a plain CSI at {i}: {text[i:i + 12]!r}"
            private, params, space, final = m.groups()
            if private:
                # The Alt mode is also saved at the start and restored at the end.
                saved = params == "1036" and final in "sr"
                if not saved and (final not in "hl" or params not in _ALLOWED_PRIVATE_MODES):
                    return f"private mode {m.group(0)!r} at {i}"
            elif space and final != "q":
                return f"unexpected sequence {m.group(0)!r} at {i}"
            i += m.end()
            continue
        # SO and SI switch the line-drawing set (G1) on and off.
        if o < 0x20 and c not in "\r\n\a\b\x0e\x0f":
            return f"control character 0x{o:02X} at {i}"
        if 0x7F <= o <= 0x9F:
            return f"C1 control U+{o:04X} at {i}"
        i += 1
    return None


# ---------------------------------------------------------------------------
# A run of drx

class Config:
    """Where the built program and its companion files are."""

    def __init__(self, build_dir, source_dir, keep=False):
        self.build = os.path.abspath(build_dir)
        self.source = os.path.abspath(source_dir)
        self.drx = os.path.join(self.build, "drx")
        self.fontool = os.path.join(self.build, "fontool")
        self.help_file = os.path.join(self.build, "DRX.HLP")
        self.stall_shim = None
        for name in ("libdrx_e2e_stall.so", "tests/e2e/libdrx_e2e_stall.so"):
            path = os.path.join(self.build, name)
            if os.path.exists(path):
                self.stall_shim = path
        self.heap_limit_shim = None
        for name in ("libdrx_e2e_heap_limit.so", "tests/e2e/libdrx_e2e_heap_limit.so"):
            path = os.path.join(self.build, name)
            if os.path.exists(path):
                self.heap_limit_shim = path
        self.keep = keep


WRAPPER = r"""#!/bin/sh
# Runs drx once in this pane: terminal settings before and after, its
# process id (the inner shell execs drx), its exit code.
cd "$DRX_DIR" || exit 1
# Should the scenario die without closing the session, the session goes
# too, drx with it.
( while kill -0 "$DRX_RUNNER" 2>/dev/null; do sleep 2; done
  tmux -S "$DRX_DIR/.tmux" kill-server ) >/dev/null 2>&1 &
while [ ! -e go ]; do sleep 0.02; done
stty -g > stty.before 2>/dev/null
cd "${DRX_CWD:-$DRX_DIR}" || exit 1
sh -c 'echo $$ > "$DRX_DIR/drx.pid.tmp" && mv "$DRX_DIR/drx.pid.tmp" "$DRX_DIR/drx.pid" &&
       exec "$@"' drx "$@"
echo $? > "$DRX_DIR/drx.rc.tmp"
cd "$DRX_DIR" || exit 1
stty -g > stty.after 2>/dev/null
mv drx.rc.tmp drx.rc
printf 'DRX-ENDED\n'
exec sleep 3600
"""


class Session:
    """drx in a tmux pane of rows x 80, in a fresh folder.

    files: which companion files the folder gets ("fon", "cnf", "hlp");
    prepare(folder) runs before drx starts, for a scenario's own files.
    """

    def __init__(self, cfg, rows=25, args=(), files=("fon", "cnf", "hlp"), prepare=None,
                 env=None, binary=None, cols=80, wrap=(), cwd=None):
        self.cfg = cfg
        self.rows = rows
        self.cols = cols
        self.dir = tempfile.mkdtemp(prefix="drx-e2e-")
        self.socket = os.path.join(self.dir, ".tmux")
        self.raw_path = os.path.join(self.dir, ".raw")
        self.rc = None
        self.ended = False
        try:
            if "fon" in files:
                self.fontool("build", os.path.join(cfg.source, "data", "sample.txt"),
                             os.path.join(self.dir, "KOLTER.FON"))
            if "cnf" in files:
                self.fontool("cnf", os.path.join(cfg.source, "data", "settings.txt"),
                             os.path.join(self.dir, "KOLTER.CNF"))
            if "hlp" in files:
                shutil.copy(cfg.help_file, os.path.join(self.dir, "DRX.HLP"))
            if prepare:
                prepare(self.dir)
            program = binary(self.dir) if binary else cfg.drx
            env = dict(env or {})
            if cwd:
                env["DRX_CWD"] = os.path.join(self.dir, cwd)
            self._start([*wrap, program, *args], env)
        except BaseException:
            self.close()
            raise

    # -- plumbing ---------------------------------------------------------

    def tmux(self, *args, check_rc=True):
        r = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                           capture_output=True, timeout=30)
        if check_rc and r.returncode != 0:
            raise ScenarioFailure(f"tmux {' '.join(args)}: {r.stderr.decode(errors='replace')}")
        return r.stdout.decode("utf-8", errors="replace")

    def fontool(self, *args):
        r = subprocess.run([self.cfg.fontool, *args], capture_output=True, timeout=60)
        if r.returncode != 0:
            raise ScenarioFailure(f"fontool {' '.join(args)}: {r.stderr.decode(errors='replace')}")
        return r.stdout

    def path(self, name):
        return os.path.join(self.dir, name)

    def _start(self, command_line, extra_env):
        wrapper = self.path(".run.sh")
        with open(wrapper, "w") as f:
            f.write(WRAPPER)
        env = {
            "DRX_DIR": self.dir,
            "DRX_RUNNER": str(os.getpid()),
            "KOLTER": self.dir,
            "PATH": "/usr/bin:/bin",
            "HOME": self.dir,
            "LANG": "C.UTF-8",
        }
        env.update(extra_env)
        assignments = " ".join(f"{k}={shlex.quote(v)}" for k, v in env.items())
        command = f"env -i TERM=$TERM TMUX=$TMUX {assignments} sh {shlex.quote(wrapper)} " + \
            " ".join(shlex.quote(a) for a in command_line)
        self.tmux("new-session", "-d", "-x", str(self.cols), "-y", str(self.rows), "-s", "drx",
                  command)
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.tmux("resize-window", "-t", "drx", "-x", str(self.cols), "-y", str(self.rows),
                  check_rc=False)
        size = self.tmux("display-message", "-p", "-t", "drx", "#{pane_width}x#{pane_height}")
        check(size.strip() == f"{self.cols}x{self.rows}", f"pane is {size.strip()}")
        self.before_flags = self.pane_flags()
        self.tmux("pipe-pane", "-t", "drx", "-o", f"cat >> {shlex.quote(self.raw_path)}")
        # pipe-pane starts its command asynchronously: make sure it runs before
        # drx writes anything.
        open(self.raw_path, "ab").close()
        time.sleep(0.1)
        open(self.path("go"), "w").close()

    def close(self):
        if os.path.exists(self.socket):
            subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        if not self.cfg.keep:
            shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- looking ----------------------------------------------------------

    def screen(self):
        out = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "drx")
        if out.endswith("\n"):
            out = out[:-1]
        return Screen(out, self.cols)

    def cursor(self):
        """The terminal cursor, 1-based (column, row)."""
        x, y = self.tmux("display-message", "-p", "-t", "drx", "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def pane_flags(self):
        return self.tmux("display-message", "-p", "-t", "drx",
                         "alt=#{alternate_on} cursor=#{cursor_flag} wrap=#{wrap_flag} "
                         "insert=#{insert_flag} keypad=#{keypad_flag} "
                         "keypad_cursor=#{keypad_cursor_flag} origin=#{origin_flag} "
                         "mouse=#{mouse_any_flag}#{mouse_all_flag}#{mouse_sgr_flag} "
                         "title=#{pane_title}").strip()

    def raw(self):
        with open(self.raw_path, "rb") as f:
            return f.read()

    def bells(self):
        return self.raw().count(b"\a")

    def wait(self, what=None, timeout=DEFAULT_TIMEOUT, gone=False, where=None):
        """Polls the pane until what (a text, or a predicate of the Screen)
        holds (or, with gone, no longer holds). where=(col, row) asks for the
        text at that place. Returns the Screen."""
        deadline = time.monotonic() + timeout

        def holds(s):
            if callable(what):
                return bool(what(s))
            if where is not None:
                return s.text(where[1], where[0], len(what)) == what
            return s.contains(what)

        while True:
            s = self.screen()
            if holds(s) != gone:
                return s
            if self.finished() and not gone:
                raise ScenarioFailure(f"drx ended (code {self.rc}) while waiting for {what!r}\n"
                                      f"{s.plain()}")
            if time.monotonic() > deadline:
                verb = "to go away" if gone else "to appear"
                raise ScenarioFailure(f"timed out waiting for {what!r} {verb}"
                                      f"{f' at {where}' if where else ''}\n{s.plain()}")
            time.sleep(POLL_SECONDS)

    def mark(self):
        """A place in the raw output, for glimpse()."""
        return len(self.raw())

    def glimpse(self, text, where, after, until_gone, timeout=DEFAULT_TIMEOUT):
        """Checks a text that shows only briefly (the 500 ms answer word of a
        question) at where, until until_gone leaves the screen. On a busy
        machine a poll can miss it; then the output since the mark after
        must have written it."""
        deadline = time.monotonic() + timeout
        while True:
            s = self.screen()
            if s.text(where[1], where[0], len(text)) == text:
                self.wait(until_gone, gone=True, timeout=timeout)
                return
            if not s.contains(until_gone):
                written = self.raw()[after:].decode("utf-8", errors="replace")
                check(text in written, f"{text!r} never shown at {where}")
                return
            if time.monotonic() > deadline:
                raise ScenarioFailure(f"{until_gone!r} stayed up\n{s.plain()}")
            time.sleep(POLL_SECONDS)

    def wait_cursor(self, col, row, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            at = self.cursor()
            if at == (col, row):
                return
            if time.monotonic() > deadline:
                raise ScenarioFailure(f"cursor at {at}, expected {(col, row)}\n"
                                      f"{self.screen().plain()}")
            time.sleep(POLL_SECONDS)

    def wait_bells(self, count, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.bells() < count:
            if time.monotonic() > deadline:
                raise ScenarioFailure(f"{self.bells()} beeps, expected {count}")
            time.sleep(POLL_SECONDS)

    # -- typing -----------------------------------------------------------

    def keys(self, *names):
        """tmux key names: Up, F3, PageDown, C-u, M-c, BTab, Enter ..."""
        self.tmux("send-keys", "-t", "drx", *names)

    def type(self, text):
        self.tmux("send-keys", "-t", "drx", "-l", text)

    def esc(self, until, gone=False, where=None):
        """Esc alone, then the wait for what it does: a key sent before the
        program has taken the Esc could join it into an Alt key."""
        self.keys("Escape")
        return self.wait(until, gone=gone, where=where)

    def started(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the main screen with its first page drawn."""
        return self.wait(lambda s: s.text(self.rows).strip().startswith("Command") and
                         s.text(5, 2, 1) == "1", timeout)

    # -- the end ----------------------------------------------------------

    def pid(self):
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not os.path.exists(self.path("drx.pid")):
            if time.monotonic() > deadline:
                raise ScenarioFailure("drx never started")
            time.sleep(POLL_SECONDS)
        with open(self.path("drx.pid")) as f:
            return int(f.read())

    def send_signal(self, sig):
        os.kill(self.pid(), sig)

    def finished(self):
        if self.rc is None and os.path.exists(self.path("drx.rc")):
            with open(self.path("drx.rc")) as f:
                self.rc = int(f.read())
        return self.rc is not None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for drx to end; checks that the terminal is as it was before
        drx started and that nothing unsafe reached it. Returns the exit code."""
        deadline = time.monotonic() + timeout * 2
        while not self.finished():
            if time.monotonic() > deadline:
                raise ScenarioFailure(f"drx did not end\n{self.screen().plain()}")
            time.sleep(POLL_SECONDS)
        self.wait("DRX-ENDED")
        # The wrapper's line comes after everything drx wrote: once the copy of
        # the output holds it, the copy is complete.
        while b"DRX-ENDED" not in self.raw():
            if time.monotonic() > deadline:
                raise ScenarioFailure("the copy of the output never ended")
            time.sleep(POLL_SECONDS)
        with open(self.path("stty.before")) as f:
            before = f.read()
        with open(self.path("stty.after")) as f:
            after = f.read()
        check(before == after, f"terminal settings not restored:\n{before}{after}")
        flags = self.pane_flags()
        check(flags == self.before_flags,
              f"terminal modes not restored: before {self.before_flags!r}, after {flags!r}")
        raw = self.raw()
        raw = raw[:raw.rfind(b"DRX-ENDED")]
        problem = unsafe_output(raw)
        check(problem is None, f"drx sent {problem}")
        # The end sequence puts back the cursor shape and visibility, the
        # attributes, autowrap and the main screen.
        check(raw.rstrip(b"\r\n").endswith(b"\x1b[0 q\x1b[?25h\x1b[0m\x1b[?7h\x1b[?1049l") or
              b"\x1b[0 q\x1b[?25h\x1b[0m\x1b[?7h\x1b[?1049l" in raw[-4096:],
              f"no end sequence at the end of the output: {raw[-80:]!r}")
        # tmux keeps no Alt mode of its own to look at: the output says it.
        check(not alt_mode_after(raw), "the terminal's Alt mode was not given back")
        check(not alt_mode_after(raw, number=b"2004"), "bracketed paste was left on")
        self.ended = True
        return self.rc

    def printed(self):
        """What drx wrote after it gave the terminal back (reports)."""
        raw = self.raw()
        end = raw.rfind(b"\x1b[?1049l")
        tail = raw[end + len(b"\x1b[?1049l"):] if end >= 0 else b""
        return tail.decode("utf-8", errors="replace").replace("\r", "").replace(
            "DRX-ENDED\n", "")

    # -- files ------------------------------------------------------------

    def dump(self, name="KOLTER.FON"):
        """The entries of a .FON file as DRX shows them, from fontool's dump:
        {entry: fields}. The raw column, which holds what DRX does not show,
        is left out, and an empty D (the byte 0) is the F that DRX reads
        for it; so the fields are also what DRX's save writes back."""
        from fon_fixtures import D, RAW  # the dump's columns; that module imports this one
        text = self.fontool("dump", self.path(name)).decode("utf-8")
        entries = {}
        for line in text.split("\n"):
            if not line or line.startswith("entry\t"):
                continue
            fields = line.split("\t")[1:1 + RAW]  # NAME to EXTRA
            if fields[D] == "":
                fields[D] = "F"
            entries[int(line.split("\t")[0])] = fields
        return entries

    def file_bytes(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(n for n in os.listdir(self.dir) if not n.startswith(".") and
                      n not in ("go", "drx.pid", "drx.rc", "stty.before", "stty.after"))

