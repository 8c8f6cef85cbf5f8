#!/usr/bin/python3
"""syscall_count: the system calls the letter editor makes for each typed key, counted with strace.

Starts build/letters in an 80 x 25 pseudo-terminal (the package and the way into the editor of
pty_bench.py), types --keys keys one at a time (each after the echo of the one before is on
the screen) for the CPU they cost, pastes --paste bytes in one write --paste-runs times for theirs,
then attaches strace, types the keys again and pastes once more, and prints the calls of each phase by name, per key, with the bytes the program
wrote. Needs strace (Debian's strace) and the right to trace one's own child (root, or
ptrace_scope 0).
"""

import argparse
import collections
import hashlib
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_bench  # noqa: E402

CALL = re.compile(r"^(?:\[pid\s+\d+\]\s+|\d+\s+)?(?:<\.\.\. )?([a-z_0-9]+)(?:\(| resumed>)")
WRITE = re.compile(r'write\(1, "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, \d+\) = (\d+)')


class Trace:
    """strace on the running program, writing to a log of its own for one phase."""

    def __init__(self, pid, log):
        self.log = log
        self.proc = subprocess.Popen(["strace", "-qq", "-f", "-s", "65536", "-xx", "-o", log, "-p", str(pid)],
                                     stderr=subprocess.DEVNULL)
        # strace writes nothing until the first call; give it time to stop and let go of the
        # process once (the blocking poll is then restarted under it).
        time.sleep(0.5)

    def stop(self):
        time.sleep(0.2)
        self.proc.send_signal(signal.SIGINT)
        self.proc.wait(10)
        calls, sent = collections.Counter(), bytearray()
        with open(self.log) as f:
            for line in f:
                # restart_syscall is the wait that was going on when strace attached.
                if "resumed>" in line or "--- SIG" in line or "+++" in line or "restart_syscall" in line:
                    continue
                m = CALL.match(line)
                if m:
                    calls[m.group(1)] += 1
                w = WRITE.search(line)
                if w:
                    sent += bytes.fromhex(w.group(1).replace("\\x", ""))[:int(w.group(2))]
        return calls, bytes(sent)


def report(what, keys, calls, sent):
    total = sum(calls.values())
    digest = hashlib.sha256(sent).hexdigest()[:16]
    print(f"{what}: {keys} keys, {total} system calls ({total / keys:.2f} per key), {len(sent)} bytes written "
          f"({len(sent) / keys:.1f} per key, sha256 {digest})")
    for name, n in calls.most_common():
        print(f"  {name:>12} {n:6d}  {n / keys:.2f} per key")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--letters", default=os.path.join(pty_bench.ROOT, "build", "letters"))
    parser.add_argument("--keys", type=int, default=100)
    parser.add_argument("--paste", type=int, default=2000, help="bytes pasted after the typing (0: none)")
    parser.add_argument("--paste-runs", type=int, default=3, help="untraced pastes timed for their CPU (with the typed keys and the traced paste, 3 of 2000 bytes fill the letter to about line 120 of 150)")
    args = parser.parse_args()
    if not shutil.which("strace"):
        sys.exit("syscall_count: strace is not installed (Debian's strace)")
    args.quiet, args.step_timeout = 0.03, 15.0
    profile = pty_bench.profiles(argparse.Namespace(letters=args.letters), "")["letters"]
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8", ESCDELAY="25")
    session = pty_bench.start(profile, args, env)
    try:
        session.wait(profile["ready"], session.started, args.quiet, args.step_timeout, "first frame")
        pty_bench.steps(session, profile["enter_typing"], args, "entering the typing state")
        text = pty_bench.typed_text(args.keys)

        def type_text():
            for ch in text:
                row, col = session.screen.cursor()

                def echoed(s, ch=ch, row=row, col=col):
                    r, c = s.cursor()
                    return (r, c) != (row, col) and (s.char_at(row, col) == ch or r != row or c < col)

                session.wait(echoed, session.send(ch), args.quiet, 5.0, f"echo of {ch!r}")

        # The CPU a key costs, untraced (strace would make it many times more).
        _, ns0, _ = session.cpu()
        type_text()
        _, ns1, _ = session.cpu()
        print(f"CPU per typed key, untraced: {(ns1 - ns0) / len(text) / 1000:.1f} us")
        trace = Trace(session.proc.pid, os.path.join(session.run_dir, "typing.strace"))
        type_text()
        calls, written = trace.stop()
        report("typing", len(text), calls, written)
        if args.paste:
            data = pty_bench.paste_text(args.paste).encode()

            def paste():
                # Each paste ends on a word of its own, so that its end is seen on the screen.
                marker = f"end{paste.count}"
                paste.count += 1
                since = time.perf_counter()
                os.write(session.master, data[:-len(marker)] + marker.encode())
                session.wait(lambda s: s.contains(marker), since, args.quiet, 60.0, "the paste")
            paste.count = 0

            cpu = []
            for _ in range(args.paste_runs):
                _, ns0, _ = session.cpu()
                paste()
                _, ns1, _ = session.cpu()
                cpu.append((ns1 - ns0) / len(data) / 1000)
            print(f"CPU per pasted key, untraced: median {statistics.median(cpu):.2f} us over {args.paste_runs} "
                  f"pastes (min {min(cpu):.2f}, max {max(cpu):.2f})")
            trace = Trace(session.proc.pid, os.path.join(session.run_dir, "paste.strace"))
            paste()
            calls, written = trace.stop()
            report("paste", len(data), calls, written)
    finally:
        pty_bench.quit_session(session, profile, argparse.Namespace(quiet=0.03, step_timeout=15.0, exit_timeout=10.0))


if __name__ == "__main__":
    main()
