#!/usr/bin/python3
"""spell_bench: what the spelling check costs the program, measured in a real terminal.

Runs build/letters in the 80 x 25 pseudo-terminal of pty_bench.py, in sessions without and with
a spelling walk, and prints min / median / max over --runs repetitions of: the first frame, the
program's peak resident memory (VmHWM) at the end of the session, and for the walk the time from
Ctrl+T to the first question (the helper started and its dictionary loaded), the same for a
second walk (the helper kept), and the helper's own peak memory.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_bench  # noqa: E402

TEXT = "Dear Mr Smith, thank you for teh letter of the tenth and the ordr it holds."


def children(pid):
    out = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                out += [int(c) for c in f.read().split()]
        except OSError:
            pass
    return out


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return None


def session(args, env, walk):
    profile = pty_bench.profiles(args, "/tmp")["letters"]
    s = pty_bench.start(profile, args, env)
    figures = {}
    try:
        pty_bench.first_frame(s, profile, args, pty_bench.Run())
        figures["first frame (ms)"] = (s.last_stamp - s.started) * 1000
        pty_bench.steps(s, profile["enter_typing"], args, "editor")
        since = s.send(TEXT)
        s.wait(lambda sc: sc.contains("holds."), since, args.quiet, args.step_timeout, "typed")
        if walk:
            for name in ("first walk to its question (ms)", "second walk to its question (ms)"):
                since = s.send("<C-t>")
                stamp = s.wait(lambda sc: sc.contains("NOT IN"), since, args.quiet, args.step_timeout, "question")
                figures[name] = (stamp - since) * 1000
                since = s.send("<Esc>")
                s.wait(lambda sc: sc.contains("SPELLING STOPPED"), since, args.quiet, args.step_timeout, "stopped")
            helpers = children(s.proc.pid)
            if helpers:
                figures["helper peak memory (MB)"] = peak_mb(helpers[0])
        figures["program peak memory (MB)"] = s.peak_memory_mb()
    finally:
        pty_bench.quit_session(s, profile, args)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--letters", default=os.path.join(pty_bench.ROOT, "build", "letters"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--dictionary", default="en_US")
    parser.add_argument("--quiet", type=float, default=0.03)
    parser.add_argument("--step-timeout", type=float, default=10.0)
    parser.add_argument("--exit-timeout", type=float, default=5.0)
    args = parser.parse_args()
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", ESCDELAY="25",
               LETTERS_DICTIONARY=args.dictionary)
    env.pop("LC_ALL", None)
    results = {False: [], True: []}
    for i in range(args.runs + 1):
        for walk in (False, True):
            figures = session(args, env, walk)
            if i > 0:  # the first repetition warms the caches and is not recorded
                results[walk].append(figures)
        time.sleep(0.1)
    names = []
    for walk in (False, True):
        for f in results[walk]:
            for n in f:
                if n not in names:
                    names.append(n)
    print(f"| figure ({args.dictionary}, {args.runs} runs) | without a walk min / med / max | with a walk min / med / max |")
    print("|---|---|---|")
    for n in names:
        cells = []
        for walk in (False, True):
            values = [f[n] for f in results[walk] if n in f and f[n] is not None]
            cells.append(" / ".join(f"{v:.2f}" for v in (min(values), statistics.median(values), max(values)))
                         if values else "-")
        print(f"| {n} | {cells[0]} | {cells[1]} |")


if __name__ == "__main__":
    main()
