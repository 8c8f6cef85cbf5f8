#!/usr/bin/python3
"""memory_breakdown: where the letter editor's resident memory goes while a letter is typed.

Starts build/letters (--letters PATH for another) in the package and the 80 x 25
pseudo-terminal of pty_bench.py, goes into the editor the same way, types --keys keys one at
a time (each once the one before is echoed), then reads /proc/PID/smaps and prints the peak
(VmHWM) and the resident kilobytes of each part: the program's code and constants, its data,
the heap, the locale's files, the C library, the dynamic loader, the stack and the kernel's
pages. --runs repeats it (a shared library's resident pages depend a little on where it is
loaded) and prints the run of the median peak.

With --heap (needs Debian's heaptrack) the program runs once more under heaptrack and the
heap's peak is split by who allocated it: the terminal library (its windows and buffers, its
description), the C++ runtime's pools (the emergency pool for exceptions), the C library
(the locale's names, directory buffers) and the program itself.
"""

import argparse
import collections
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_bench  # noqa: E402

PARTS = ("the program's code and constants", "the program's data (and the C library's)", "heap",
         "the locale (its files, the character sets' cache)", "the C library's code and constants",
         "the dynamic loader", "stack", "the kernel's (vdso)")


def part_of(path, perms, binary):
    if path == binary:
        return PARTS[0] if "w" not in perms else PARTS[1]
    if path in ("", "[anon]"):
        return PARTS[1]
    if path == "[heap]":
        return PARTS[2]
    if path.startswith("/usr/lib/locale/") or "/gconv/" in path:
        return PARTS[3]
    if "/libc.so" in path:
        return PARTS[4] if "w" not in perms else PARTS[1]
    if "/ld-linux" in path:
        return PARTS[5]
    if path == "[stack]":
        return PARTS[6]
    return PARTS[7]


def typed_session(argv, keys, binary, env):
    args = argparse.Namespace(letters=binary, quiet=0.03, step_timeout=60.0, key_timeout=10.0, exit_timeout=10.0)
    profile = pty_bench.profiles(args, "")["letters"]
    profile["argv"] = argv
    session = pty_bench.start(profile, args, env)
    try:
        session.wait(profile["ready"], session.started, args.quiet, args.step_timeout, "first frame")
        pty_bench.steps(session, profile["enter_typing"], args, "entering the typing state")
        for ch in pty_bench.typed_text(keys):
            row, col = session.screen.cursor()
            since = session.send(ch)
            session.wait(lambda s, row=row, col=col: s.cursor() != (row, col), since, args.quiet,
                         args.key_timeout, f"echo of {ch!r}")
        return session, profile, args
    except BaseException:
        pty_bench.quit_session(session, profile, args)
        raise


def resident(pid, binary):
    parts, path, perms = collections.Counter(), None, ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                fields = line.split()
                perms = fields[1]
                path = fields[5] if len(fields) > 5 else "[anon]"
            elif line.startswith("Rss:"):
                parts[part_of(path, perms, binary)] += int(line.split()[1])
    with open(f"/proc/{pid}/status") as f:
        peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    return peak, parts


def heap_split(binary, keys, env):
    """The heap's peak by who allocated it, from heaptrack's peak consumers."""
    work = tempfile.mkdtemp(prefix="letters-heap-")
    out = os.path.join(work, "heaptrack")
    try:
        session, profile, args = typed_session(["heaptrack", "-o", out, binary], keys, binary, env)
        pty_bench.quit_session(session, profile, args)
        data = next(os.path.join(work, f) for f in os.listdir(work) if f.startswith("heaptrack"))
        text = subprocess.run(["heaptrack_print", "-f", data, "-p", "1", "-a", "0", "-T", "0", "-l", "0",
                               "-n", "1000", "-s", "0"], capture_output=True, text=True, check=True).stdout
    finally:
        shutil.rmtree(work, ignore_errors=True)
    split = collections.Counter()
    blocks = re.split(r"\n(?=\S.* peak memory consumed over)", text.split("PEAK MEMORY CONSUMERS", 1)[-1])
    for block in blocks:
        m = re.match(r"\s*([\d.]+)([KMG]?)B? peak memory consumed over \d+ calls from\n(.*)", block, re.S)
        if not m:
            continue
        size = float(m.group(1)) * {"": 1 / 1024, "K": 1, "M": 1024, "G": 1024 * 1024}[m.group(2)]
        frames = m.group(3)
        if "libstdc++.so" in frames:
            continue  # heaptrack's own runtime, which the program does not have
        first = frames.strip().split("\n", 1)[0].strip()
        if first.startswith(("_nc_", "newwin", "new_prescr", "copy_termtype", "tparm", "tiparm", "setupterm",
                             "newterm", "init_acs")):
            split["the terminal library (windows, buffers, its description)"] += size
        elif "eh_alloc" in first:
            split["the C++ runtime's pools (the emergency pool for exceptions)"] += size
        elif first.startswith(("__alloc_dir", "read_alias_file", "extend_alias_table", "_nl_", "__GI_", "__gconv")):
            split["the C library (the locale's names, directory buffers)"] += size
        else:
            split["the program itself"] += size
    return split


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--letters", default=os.path.join(pty_bench.ROOT, "build", "letters"))
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--heap", action="store_true", help="also split the heap by who allocated it (heaptrack)")
    args = parser.parse_args()
    binary = os.path.realpath(args.letters)
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", ESCDELAY="25")
    runs = []
    for _ in range(args.runs):
        session, profile, session_args = typed_session([binary], args.keys, binary, env)
        try:
            runs.append(resident(session.proc.pid, binary))
        finally:
            pty_bench.quit_session(session, profile, session_args)
    runs.sort(key=lambda r: r[0])
    peak, parts = runs[len(runs) // 2]
    peaks = [r[0] for r in runs]
    print(f"peak (VmHWM) after {args.keys} typed keys: median {peak} kB "
          f"(min {min(peaks)}, max {max(peaks)} over {len(runs)} runs); the median run:")
    print()
    print("| part | resident kB |")
    print("|---|---|")
    for part in PARTS:
        print(f"| {part} | {parts[part]} |")
    print(f"| all (VmRSS at the end) | {sum(parts.values())} |")
    if args.heap:
        if not shutil.which("heaptrack"):
            sys.exit("memory_breakdown: heaptrack is not installed (Debian's heaptrack)")
        print()
        # Allocated is not resident: a block's pages count once written (the emergency pool's
        # are not, until an exception needs them).
        print("| the heap's peak, allocated by | kB allocated |")
        print("|---|---|")
        for who, size in heap_split(binary, args.keys, env).most_common():
            print(f"| {who} | {size:.0f} |")
    return 0 if statistics.median(peaks) > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
