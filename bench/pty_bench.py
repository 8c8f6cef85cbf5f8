#!/usr/bin/python3
"""pty_bench: how the letter editor feels in a real terminal, beside a raw echo and nano.

Starts each program in an 80 x 25 pseudo-terminal, types at it one key at a time the way a
person does, and reports every figure as min / median / max over repeated runs, with our
medians as ratios to the raw echo's (the floor of the pty round trip) and to nano's.

Only the Python standard library is used; the screen model below follows the output as an
xterm would, so that markers and the cursor are read from the screen and not from raw bytes.
"""

import argparse
import codecs
import collections
import fcntl
import json
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# ---------------------------------------------------------------------------------------------
# Screen model


# DEC special graphics, as ncurses uses them for frames when it does not send Unicode.
LINE_DRAWING = dict(zip("jklmnqtuvwx`afg~", "┘┐┌└┼─├┤┴┬│◆▒°±·"))


class Screen:
    """The cells and cursor of a terminal, fed with the bytes a program writes."""

    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.cells = [[" "] * cols for _ in range(rows)]
        self.row = self.col = 0
        self.wrap_pending = False
        self.top, self.bottom = 0, rows - 1
        self.saved = (0, 0)
        self.charsets = ["B", "B"]
        self.shift = 0
        self.app_cursor = False
        self.queries = 0
        self.bells = 0
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.state = "text"
        self.seq = ""

    # -- geometry
    def resize(self, rows, cols):
        cells = [[" "] * cols for _ in range(rows)]
        for r in range(min(rows, self.rows)):
            cells[r][: min(cols, self.cols)] = self.cells[r][: min(cols, self.cols)]
        self.cells, self.rows, self.cols = cells, rows, cols
        self.top, self.bottom = 0, rows - 1
        self.row, self.col = min(self.row, rows - 1), min(self.col, cols - 1)
        self.wrap_pending = False

    def cursor(self):
        """1-based (row, column); a pending wrap counts as the column past the edge."""
        return (self.row + 1, self.col + 1 + (1 if self.wrap_pending else 0))

    def text(self, row):
        return "".join(self.cells[row - 1])

    def char_at(self, row, col):
        if 1 <= row <= self.rows and 1 <= col <= self.cols:
            return self.cells[row - 1][col - 1]
        return ""

    def contains(self, needle):
        return any(needle in "".join(r) for r in self.cells)

    # -- moving and scrolling
    def goto(self, row, col):
        self.row = max(0, min(self.rows - 1, row))
        self.col = max(0, min(self.cols - 1, col))
        self.wrap_pending = False

    def scroll_up(self, n=1, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.cells[top]
            self.cells.insert(self.bottom, [" "] * self.cols)

    def scroll_down(self, n=1, top=None):
        top = self.top if top is None else top
        for _ in range(n):
            del self.cells[self.bottom]
            self.cells.insert(top, [" "] * self.cols)

    def line_feed(self):
        self.wrap_pending = False
        if self.row == self.bottom:
            self.scroll_up()
        elif self.row < self.rows - 1:
            self.row += 1

    def put(self, ch):
        if self.wrap_pending:
            self.col = 0
            self.line_feed()
        if self.charsets[self.shift] == "0":
            ch = LINE_DRAWING.get(ch, ch)
        self.cells[self.row][self.col] = ch
        self.last_char = ch
        if self.col == self.cols - 1:
            self.wrap_pending = True
        else:
            self.col += 1

    # -- input
    def feed(self, data):
        for ch in self.decoder.decode(data):
            self.feed_char(ch)

    def feed_char(self, ch):
        state = self.state
        if state == "text":
            if ch >= " " and ch != "\x7f":
                self.put(ch)
            elif ch == "\x1b":
                self.state, self.seq = "esc", ""
            else:
                self.control(ch)
        elif state == "esc":
            if ch == "[":
                self.state, self.seq = "csi", ""
            elif ch == "]":
                self.state, self.seq = "osc", ""
            elif ch in "P_^X":
                self.state = "string"
            elif ch in "()*+":
                self.state, self.seq = "charset", ch
            elif ch in " #%":
                self.state = "skip1"
            else:
                self.state = "text"
                self.escape(ch)
        elif state == "charset":
            self.charsets["()*+".index(self.seq) if self.seq in "()" else 0] = ch
            self.state = "text"
        elif state == "skip1":
            self.state = "text"
        elif state == "csi":
            if "\x40" <= ch <= "\x7e":
                self.state = "text"
                self.csi(self.seq, ch)
            elif ch == "\x1b":
                self.state = "esc"
            else:
                self.seq += ch
        elif state in ("osc", "string"):
            if ch == "\x07":
                self.state = "text"
            elif ch == "\x1b":
                self.state = "string_esc"
            else:
                self.seq += ch
        elif state == "string_esc":
            self.state = "text"  # ST (ESC \) or anything else ends the string

    def control(self, ch):
        if ch == "\r":
            self.col, self.wrap_pending = 0, False
        elif ch in "\n\x0b\x0c":
            self.line_feed()
        elif ch == "\b":
            self.col, self.wrap_pending = max(0, self.col - 1), False
        elif ch == "\t":
            self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)
        elif ch == "\x07":
            self.bells += 1
        elif ch == "\x0e":
            self.shift = 1
        elif ch == "\x0f":
            self.shift = 0

    def escape(self, ch):
        if ch == "7":
            self.saved = (self.row, self.col)
        elif ch == "8":
            self.goto(*self.saved)
        elif ch == "D":
            self.line_feed()
        elif ch == "E":
            self.col = 0
            self.line_feed()
        elif ch == "M":
            if self.row == self.top:
                self.scroll_down()
            elif self.row > 0:
                self.row -= 1
        elif ch == "c":
            self.__init__(self.rows, self.cols)

    def csi(self, seq, final):
        private = seq[:1] if seq[:1] in "?<=>" else ""
        body = seq[len(private):]
        params = [int(p) if p.isdigit() else 0 for p in re.split("[;:]", body)] if body else []

        def arg(i, default=1):
            value = params[i] if i < len(params) else 0
            return value if value else default

        if private:
            if final in "hl" and 1 in params:
                self.app_cursor = final == "h"
            elif final in "cn":
                self.queries += 1
            return
        r, c = self.row, self.col
        if final == "A":
            self.goto(r - arg(0), c)
        elif final in "Be":
            self.goto(r + arg(0), c)
        elif final in "Ca":
            self.goto(r, c + arg(0))
        elif final == "D":
            self.goto(r, c - arg(0))
        elif final == "E":
            self.goto(r + arg(0), 0)
        elif final == "F":
            self.goto(r - arg(0), 0)
        elif final in "G`":
            self.goto(r, arg(0) - 1)
        elif final in "Hf":
            self.goto(arg(0) - 1, arg(1) - 1)
        elif final == "d":
            self.goto(arg(0) - 1, c)
        elif final == "J":
            mode = arg(0, 0)
            rows = {0: range(r + 1, self.rows), 1: range(0, r), 2: range(self.rows), 3: range(self.rows)}[mode % 4]
            for i in rows:
                self.cells[i] = [" "] * self.cols
            if mode == 0:
                self.cells[r][c:] = [" "] * (self.cols - c)
            elif mode == 1:
                self.cells[r][: c + 1] = [" "] * (c + 1)
        elif final == "K":
            mode = arg(0, 0)
            line = self.cells[r]
            if mode == 0:
                line[c:] = [" "] * (self.cols - c)
            elif mode == 1:
                line[: c + 1] = [" "] * (c + 1)
            else:
                self.cells[r] = [" "] * self.cols
        elif final == "X":
            n = min(arg(0), self.cols - c)
            self.cells[r][c : c + n] = [" "] * n
        elif final == "@":
            line = self.cells[r]
            n = min(arg(0), self.cols - c)
            self.cells[r] = line[:c] + [" "] * n + line[c : self.cols - n]
        elif final == "P":
            line = self.cells[r]
            n = min(arg(0), self.cols - c)
            self.cells[r] = line[:c] + line[c + n :] + [" "] * n
        elif final == "L" and self.top <= r <= self.bottom:
            self.scroll_down(arg(0), top=r)
        elif final == "M" and self.top <= r <= self.bottom:
            self.scroll_up(arg(0), top=r)
        elif final == "S":
            self.scroll_up(arg(0))
        elif final == "T":
            self.scroll_down(arg(0))
        elif final == "r":
            self.top, self.bottom = arg(0) - 1, min(self.rows, arg(1, self.rows)) - 1
            self.goto(0, 0)
        elif final == "b" and hasattr(self, "last_char"):
            for _ in range(arg(0)):
                self.put(self.last_char)
        elif final == "s":
            self.saved = (r, c)
        elif final == "u":
            self.goto(*self.saved)
        elif final in "cn":
            self.queries += 1
        # m (colours), h/l (modes), t (window) and the rest change no cell


# ---------------------------------------------------------------------------------------------
# Keys

KEY_NAMES = {
    "Enter": "\r", "Esc": "\x1b", "Tab": "\t", "BS": "\x7f", "Space": " ", "lt": "<",
    "Ins": "\x1b[2~", "Del": "\x1b[3~", "PgUp": "\x1b[5~", "PgDn": "\x1b[6~",
    "F1": "\x1bOP", "F2": "\x1bOQ", "F3": "\x1bOR", "F4": "\x1bOS", "F5": "\x1b[15~",
    "F6": "\x1b[17~", "F7": "\x1b[18~", "F8": "\x1b[19~", "F9": "\x1b[20~", "F10": "\x1b[21~",
}
CURSOR_KEYS = {"Up": "A", "Down": "B", "Right": "C", "Left": "D", "Home": "H", "End": "F"}


def key_bytes(keys, app_cursor):
    """Key text with <Name> for special keys, as xterm sends them."""
    out = []
    for plain, name in re.findall(r"([^<]+)|<([^>]+)>", keys):
        if plain:
            out.append(plain)
        elif name in CURSOR_KEYS:
            out.append(("\x1bO" if app_cursor else "\x1b[") + CURSOR_KEYS[name])
        elif name.startswith("C-") and len(name) == 3:
            out.append(chr(ord(name[2].lower()) & 0x1F))
        else:
            out.append(KEY_NAMES[name])
    return "".join(out).encode()


# ---------------------------------------------------------------------------------------------
# One program in one pseudo-terminal


class Failed(Exception):
    """An event that was awaited and did not come; the figure it would give is left out."""


class Session:
    def __init__(self, argv, cwd, env, rows=25, cols=80):
        self.screen = Screen(rows, cols)
        self.chunks = collections.deque()
        self.arrived = threading.Condition()
        self.last_stamp = None
        self.bytes = 0
        self.closed = False
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.master = master
        self.started = time.perf_counter()
        self.proc = subprocess.Popen(
            argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
            start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
            close_fds=True)
        os.close(slave)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        # Only reads and stamps, so that feeding the screen model never delays a stamp.
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                data = b""
            stamp = time.perf_counter()
            with self.arrived:
                if not data:
                    self.closed = True
                    self.arrived.notify_all()
                    return
                self.chunks.append((stamp, data))
                self.arrived.notify_all()

    def _take(self, timeout):
        with self.arrived:
            if not self.chunks and not self.closed and timeout > 0:
                self.arrived.wait(timeout)
            taken = list(self.chunks)
            self.chunks.clear()
        for stamp, data in taken:
            self.screen.feed(data)
            self.bytes += len(data)
            self.last_stamp = stamp
        return bool(taken)

    def send(self, keys):
        data = key_bytes(keys, self.screen.app_cursor) if isinstance(keys, str) else keys
        stamp = time.perf_counter()
        os.write(self.master, data)
        return stamp

    def wait(self, condition, since, quiet, timeout, what):
        """The stamp of the last chunk after `since`, once condition holds and the output has
        then been quiet for `quiet` seconds."""
        deadline = time.perf_counter() + timeout
        while True:
            self._take(0)
            now = time.perf_counter()
            last = self.last_stamp if self.last_stamp is not None and self.last_stamp >= since else None
            settled = last is not None and now - last >= quiet
            if settled and condition(self.screen):
                return last
            if now >= deadline:
                raise Failed(what)
            if self.closed and not self.chunks:
                if condition(self.screen) and last is not None:
                    return last
                raise Failed(what + " (the program ended)")
            wait_for = quiet - (now - last) if last is not None and not settled else quiet
            self._take(max(0.001, min(wait_for, deadline - now)))

    def drain(self, seconds):
        end = time.perf_counter() + seconds
        while time.perf_counter() < end:
            self._take(end - time.perf_counter())

    def resize(self, rows, cols):
        self._take(0)
        self.screen.resize(rows, cols)
        stamp = time.perf_counter()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        return stamp

    def tty_is_raw(self):
        lflag = termios.tcgetattr(self.master)[3]
        return not (lflag & termios.ECHO) and not (lflag & termios.ICANON)

    def cpu(self):
        """(utime + stime in ms from /proc/PID/stat, on-CPU ns and times scheduled summed
        over the threads from schedstat)."""
        pid = self.proc.pid
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])
        run_ns = slices = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                    run, _, n = f.read().split()
                run_ns += int(run)
                slices += int(n)
            except OSError:
                pass
        return ticks * 1000.0 / os.sysconf("SC_CLK_TCK"), run_ns, slices

    def peak_memory_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
        raise Failed("no VmHWM")

    def finish(self, timeout):
        """Waits for the exit; a program that has to be killed is an error."""
        deadline = time.perf_counter() + timeout
        while self.proc.poll() is None and time.perf_counter() < deadline:
            self._take(0.05)
        killed = self.proc.poll() is None
        if killed:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.reader.join(2)
        os.close(self.master)
        if killed:
            raise Failed("did not exit and was killed")


# ---------------------------------------------------------------------------------------------
# The programs measured

def make_package(directory):
    """A package directory in which the letter editor runs: init.dat (program disk fixed,
    drives A and B), the shared state with return level 1, program disk 1, empty drives and
    mainhub stand-ins that exit 0, so that leaving ends the session (the demo package's main
    program would wait for the user)."""
    os.makedirs(os.path.join(directory, "A"), exist_ok=True)
    os.makedirs(os.path.join(directory, "B"), exist_ok=True)
    with open(os.path.join(directory, "init.dat"), "wb") as f:
        f.write(b"YAB 8 2 1 1 1 4 1 1 1" + b" " * 9)
    with open(os.path.join(directory, "A", "srch.dat"), "wb") as f:
        f.write(b" " * 59 + bytes(14) + b"\x01\x00\x01\x00" + bytes(3))
    with open(os.path.join(directory, "A", "diskid"), "wb") as f:
        f.write(b"1")
    for hub in (os.path.join(directory, "A", "mainhub"), os.path.join(directory, "mainhub")):
        with open(hub, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(hub, 0o755)


def profiles(args, workdir):
    floor_binary = os.path.join(workdir, "raw_echo")
    return {
        "letters": {
            "argv": [os.path.abspath(args.letters)],
            "package": True,
            "ready": lambda s: s.contains("Type the number of your choice and press Enter:"),
            "enter_typing": [
                ("3", None),
                ("<Enter>", lambda s: s.contains("Type the name of your document and press Enter.")),
                ("BENCH<Enter>", lambda s: re.search(r"L=\s*1\s+C=\s*1\b", s.text(1)) is not None),
            ],
            "move_setup": [],
            "escape_probe": ("<Esc>", lambda s: s.contains("will not be saved"),
                             "<Right>", lambda s: not s.contains("will not be saved")),
            "quit": "repeat-esc",
        },
        "floor": {
            "build": ["cc", "-O2", "-o", floor_binary, os.path.join(HERE, "raw_echo.c")],
            "argv": [floor_binary],
            "ready": lambda s: s.contains("raw echo ready"),
            "enter_typing": [],
            "move_setup": [("\r", None)],
            "quit": [("<C-d>", None)],
        },
        "nano": {
            "argv": ["nano", "--ignorercfiles", "scratch.txt"],
            "ready": lambda s: s.contains("New File"),
            "enter_typing": [],
            "move_setup": [("<Home>", None)],
            "quit": [("<C-x>", lambda s: s.contains("Save modified buffer")), ("n", None)],
        },
    }


WORDS = ("dear sir thank you for your letter of the tenth and the order it holds we will "
         "send the goods within three days and the invoice follows by post").split()


def typed_text(length):
    text, i = "", 0
    while len(text) < length:
        text += WORDS[i % len(WORDS)] + " "
        i += 1
    return text[:length]


def paste_text(length):
    end = " goodbye"
    return typed_text(length - len(end)).rstrip().ljust(length - len(end), "x") + end


# ---------------------------------------------------------------------------------------------
# The measurements


class Run:
    """One repetition of one profile: its figures and the errors that left some out."""

    def __init__(self):
        self.figures = {}
        self.errors = []
        self.notes = []  # what is worth knowing but is no fault (a program that ignores a resize)


def start(profile, args, env):
    run_dir = tempfile.mkdtemp(prefix="letters-pty-")
    cwd = run_dir
    if profile.get("package"):
        cwd = os.path.join(run_dir, "pkg")
        make_package(cwd)
    session_env = dict(env, HOME=run_dir)
    session = Session(profile["argv"], cwd, session_env)
    session.run_dir = run_dir
    return session


def steps(session, step_list, args, what):
    for keys, condition in step_list:
        since = session.send(keys)
        session.wait(condition or (lambda s: True), since, args.quiet, args.step_timeout, what)


def quit_session(session, profile, args):
    try:
        if profile["quit"] == "repeat-esc":
            # Esc backs out one screen at a time until the program chains to its main program.
            for _ in range(8):
                if session.proc.poll() is not None:
                    break
                session.send("<Esc>")
                session.drain(0.3)
        else:
            for keys, condition in profile["quit"]:
                if session.proc.poll() is not None:
                    break
                since = session.send(keys)
                try:
                    session.wait(condition or (lambda s: True), since, args.quiet, args.step_timeout, "quit")
                except Failed:
                    # The program may well end without writing anything more.
                    try:
                        session.proc.wait(1)
                    except subprocess.TimeoutExpired:
                        raise Failed("quit step " + keys) from None
    finally:
        try:
            session.finish(args.exit_timeout)
        finally:
            shutil.rmtree(session.run_dir, ignore_errors=True)


def first_frame(session, profile, args, run):
    stamp = session.wait(profile["ready"], session.started, args.quiet, args.step_timeout, "first frame")
    run.figures["first frame (ms)"] = (stamp - session.started) * 1000


def typing_session(profile, args, env, run):
    session = start(profile, args, env)
    try:
        first_frame(session, profile, args, run)
        if args.idle > 0:
            _, ns0, slices0 = session.cpu()
            bytes0 = session.bytes
            session.drain(args.idle)
            _, ns1, slices1 = session.cpu()
            run.figures[f"idle CPU over {args.idle:g} s (ms)"] = (ns1 - ns0) / 1e6
            run.figures["idle wake-ups"] = slices1 - slices0
            run.figures["idle bytes written"] = session.bytes - bytes0
        steps(session, profile["enter_typing"], args, "entering the typing state")
        if not session.tty_is_raw():
            run.errors.append("the tty is not raw in the typing state (the kernel would echo)")

        text = typed_text(args.keys)
        latencies, bytes0 = [], session.bytes
        for ch in text:
            row, col = session.screen.cursor()

            def echoed(s, ch=ch, row=row, col=col):
                r, c = s.cursor()
                return (r, c) != (row, col) and (s.char_at(row, col) == ch or r != row or c < col)

            since = session.send(ch)
            latencies.append((session.wait(echoed, since, args.quiet, args.key_timeout, f"echo of {ch!r}") - since) * 1000)
            time.sleep(args.pause)
            session._take(0)
        run.figures["echo latency (ms)"] = statistics.median(latencies)
        run.figures["bytes per typed character"] = (session.bytes - bytes0) / len(text)
        words = text.split()
        last_word = words[-1] if text.endswith(" ") or len(words) < 2 else words[-2]
        if not session.screen.contains(last_word):
            run.errors.append(f"the typed word {last_word!r} is not on the screen")

        steps(session, profile["move_setup"], args, "move setup")
        bytes0 = session.bytes
        for _ in range(args.moves):
            before = session.screen.cursor()
            since = session.send("<Right>")
            session.wait(lambda s: s.cursor() != before, since, args.quiet, args.key_timeout, "cursor move")
            time.sleep(args.pause)
            session._take(0)
        run.figures["bytes per cursor move"] = (session.bytes - bytes0) / args.moves

        probe = profile.get("escape_probe")
        if probe:
            keys, shown, restore, restored = probe
            since = session.send(keys)
            run.figures["Esc reaction (ms)"] = (session.wait(shown, since, args.quiet, args.step_timeout, "Esc reaction") - since) * 1000
            session.wait(restored, session.send(restore), args.quiet, args.step_timeout, "back from Esc")

        if args.resize:
            for rows, cols, name in ((30, 100, "resize to 100x30 (ms)"), (25, 80, "resize back to 80x25 (ms)")):
                since = session.resize(rows, cols)
                try:
                    run.figures[name] = (session.wait(lambda s: True, since, args.quiet, args.resize, "redraw after resize") - since) * 1000
                except Failed:
                    run.notes.append(f"{name[:-5]}: no redraw")
        run.figures["peak memory, typing (MB)"] = session.peak_memory_mb()
    except Failed as e:
        run.errors.append(str(e))
    finally:
        try:
            quit_session(session, profile, args)
        except Failed as e:
            run.errors.append("quit: " + str(e))


def paste_session(profile, args, env, run, size):
    session = start(profile, args, env)
    name = f"paste {size} bytes (ms)"
    try:
        first_frame(session, profile, args, run)
        steps(session, profile["enter_typing"], args, "entering the typing state")
        data = paste_text(size).encode()
        since = time.perf_counter()
        # A writer of its own: a program that stops reading must not stop the harness.
        writer = threading.Thread(target=lambda: os.write(session.master, data), daemon=True)
        writer.start()
        stamp = session.wait(lambda s: s.contains("goodbye"), since, args.quiet, args.paste_timeout, name)
        run.figures[name] = (stamp - since) * 1000
        memory = session.peak_memory_mb()
        run.figures["peak memory, pastes (MB)"] = max(memory, run.figures.get("peak memory, pastes (MB)", 0))
    except Failed as e:
        run.errors.append(str(e))
    finally:
        try:
            quit_session(session, profile, args)
        except Failed as e:
            run.errors.append("quit: " + str(e))


def measure(name, profile, args, env):
    runs = []
    for i in range(args.warmup + args.runs):
        run = Run()
        typing_session(profile, args, env, run)
        for size in args.paste:
            paste_session(profile, args, env, run, size)
        if i >= args.warmup:
            runs.append(run)
        print(f"  {name} run {i + 1 - args.warmup if i >= args.warmup else 'warm-up'}: "
              f"{len(run.figures)} figures, {len(run.errors)} errors", file=sys.stderr)
    return runs


# ---------------------------------------------------------------------------------------------
# The table


def summary(runs):
    values = collections.defaultdict(list)
    for run in runs:
        for figure, value in run.figures.items():
            values[figure].append(value)
    return {f: (min(v), statistics.median(v), max(v)) for f, v in values.items()}


def fmt(x):
    return "-" if x is None else (f"{x:.0f}" if abs(x) >= 100 else f"{x:.2f}" if abs(x) < 10 else f"{x:.1f}")


def table(results, ours, others):
    figures = []
    for runs in results.values():
        for f in summary(runs):
            if f not in figures:
                figures.append(f)
    sums = {name: summary(runs) for name, runs in results.items()}
    header = ["figure"] + [f"{n} min / med / max" for n in results] + [f"{ours} / {o}" for o in others]
    rows = []
    for f in figures:
        row = [f]
        for name in results:
            s = sums[name].get(f)
            row.append(" / ".join(fmt(v) for v in s) if s else "-")
        mine = sums.get(ours, {}).get(f)
        for other in others:
            theirs = sums[other].get(f)
            row.append(f"{mine[1] / theirs[1]:.2f}x" if mine and theirs and theirs[1] else "-")
        rows.append(row)
    errors = [len(r.errors) for name in results for r in results[name]]
    rows.append(["errors"] + [str(sum(len(r.errors) for r in results[n])) for n in results] + [""] * len(others))
    return header, rows, sum(errors)


def print_table(header, rows, out):
    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths)))
    print(line(header), file=out)
    print("  ".join("-" * w for w in widths), file=out)
    for r in rows:
        print(line(r), file=out)


def markdown(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("programs", nargs="*", default=["letters", "floor", "nano"],
                        help="which of letters, floor and nano to measure (default: all three)")
    parser.add_argument("--letters", default=os.path.join(ROOT, "build", "letters"), help="the program to measure")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1, help="unrecorded repetitions first")
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--moves", type=int, default=50)
    parser.add_argument("--paste", default="2000,10000", help="paste sizes in bytes, comma-separated ('' for none)")
    parser.add_argument("--idle", type=float, default=3.0, help="seconds left untouched after the first frame")
    parser.add_argument("--quiet-ms", type=float, default=30.0, help="output silence that ends a reaction")
    parser.add_argument("--pause-ms", type=float, default=50.0, help="pause after each key's echo")
    parser.add_argument("--resize", type=float, default=2.0, help="seconds to wait for a redraw after a resize (0: no resize)")
    parser.add_argument("--key-timeout", type=float, default=5.0)
    parser.add_argument("--step-timeout", type=float, default=15.0)
    parser.add_argument("--paste-timeout", type=float, default=60.0)
    parser.add_argument("--exit-timeout", type=float, default=10.0)
    parser.add_argument("--markdown", help="also write the table as Markdown to this file")
    parser.add_argument("--json", help="also write every run's figures and errors to this file")
    args = parser.parse_args()
    args.quiet, args.pause = args.quiet_ms / 1000, args.pause_ms / 1000
    args.paste = [int(p) for p in args.paste.split(",") if p.strip()]

    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color", "LANG": "C.UTF-8",
           "ESCDELAY": "25"}
    workdir = tempfile.mkdtemp(prefix="letters-pty-build-")
    all_profiles = profiles(args, workdir)
    results = {}
    try:
        for name in args.programs:
            profile = all_profiles[name]
            if "build" in profile:
                subprocess.run(profile["build"], check=True)
            if not shutil.which(profile["argv"][0]):
                print(f"{name}: {profile['argv'][0]} not found, left out", file=sys.stderr)
                continue
            print(f"measuring {name}", file=sys.stderr)
            results[name] = measure(name, profile, args, env)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    ours = "letters" if "letters" in results else next(iter(results), None)
    others = [n for n in results if n != ours]
    header, rows, errors = table(results, ours, others)
    print(f"\n{args.runs} runs, {args.keys} keys, {args.moves} moves, quiet window {args.quiet_ms:g} ms, "
          f"pause {args.pause_ms:g} ms; ratios are of medians")
    print_table(header, rows, sys.stdout)
    for name, runs in results.items():
        for i, run in enumerate(runs, 1):
            for e in run.errors:
                print(f"{name} run {i}: error: {e}")
        notes = collections.Counter(n for run in runs for n in set(run.notes))
        for note, count in sorted(notes.items()):
            print(f"{name}: note: {note} (in {count} of {len(runs)} runs)")
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(markdown(header, rows))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({n: [{"figures": r.figures, "errors": r.errors, "notes": r.notes} for r in runs] for n, runs in results.items()}, f, indent=1)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
