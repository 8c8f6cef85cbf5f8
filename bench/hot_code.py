#!/usr/bin/python3
"""hot_code: the functions of the program that the bench's typing session runs, for the link.

Runs build/letters (--letters PATH for another) under valgrind's callgrind in the package and
the 80 x 25 pseudo-terminal of pty_bench.py, goes through the typing session (start, the
editor, --keys typed keys of words and a word longer than a line, Right moves, a paste of
10,000 bytes, the Esc warning and back, a resize and back), has
callgrind write what ran, ends the program and writes the sections of the functions that ran
in the program itself, in the order they first ran, to --out (bench/hot-code.order). The link
of the program (CMakeLists.txt) lays those sections out together, so that the pages of code
the program keeps resident while a letter is typed are few and adjacent; a function missing
from the list (renamed, new) only lies elsewhere. Needs Debian's valgrind.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_bench  # noqa: E402

NAMED = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")


def functions_run(profile_file, binary):
    """The functions of `binary` in a callgrind profile, in the order the profile names them."""
    objects, names, current, found, seen = {}, {}, None, [], set()
    with open(profile_file, errors="replace") as f:
        for line in f:
            m = NAMED.match(line.rstrip("\n"))
            if not m:
                continue
            kind, number, name = m.groups()
            if kind in ("ob", "cob"):
                if name:
                    objects[number] = name
                if kind == "ob":
                    current = objects.get(number)
            else:
                if name:
                    names[number] = name
                if kind == "fn" and current and os.path.realpath(current) == os.path.realpath(binary):
                    function = names[number]
                    if function not in seen and not function.startswith(("(", "0x")):
                        seen.add(function)
                        found.append(function)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--letters", default=os.path.join(pty_bench.ROOT, "build", "letters"))
    parser.add_argument("--keys", type=int, default=200)
    parser.add_argument("--out", default=os.path.join(pty_bench.HERE, "hot-code.order"))
    args = parser.parse_args()
    if not shutil.which("valgrind") or not shutil.which("callgrind_control"):
        sys.exit("hot_code: valgrind is not installed (Debian's valgrind)")
    binary = os.path.abspath(args.letters)
    args.quiet, args.step_timeout, args.exit_timeout = 0.1, 60.0, 30.0
    profile = pty_bench.profiles(argparse.Namespace(letters=binary), "")["letters"]
    work = pty_bench.tempfile.mkdtemp(prefix="letters-hot-")
    out_file = os.path.join(work, "callgrind.out")
    profile["argv"] = ["valgrind", "--tool=callgrind", "--demangle=no", "--dump-line=no",
                       f"--callgrind-out-file={out_file}", binary]
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", ESCDELAY="25")
    session = pty_bench.start(profile, args, env)
    try:
        session.wait(profile["ready"], session.started, args.quiet, args.step_timeout, "first frame")
        pty_bench.steps(session, profile["enter_typing"], args, "entering the typing state")
        # Words and blanks, then a word longer than a line (the letters alone, as some
        # harnesses type them).
        typed = pty_bench.typed_text(args.keys) + "abcdefghijklmnopqrstuvwxyz" * 4
        for ch in typed:
            session.send(ch)
            session.drain(0.02)
        for _ in range(10):
            session.send("<Right>")
            session.drain(0.02)
        # A paste: many keys read at once, the letter filling up.
        since = session.send(pty_bench.paste_text(10000).encode())
        session.wait(lambda s: s.contains("goodbye"), since, args.quiet, 120.0, "paste")
        keys, shown, restore, restored = profile["escape_probe"]
        session.wait(shown, session.send(keys), args.quiet, args.step_timeout, "Esc")
        session.wait(restored, session.send(restore), args.quiet, args.step_timeout, "back from Esc")
        session.resize(30, 100)
        session.drain(0.5)
        session.resize(25, 80)
        session.drain(0.5)
        # What ran up to here, without the way out.
        subprocess.run(["callgrind_control", "--dump", str(session.proc.pid)], check=True,
                       stdout=subprocess.DEVNULL, timeout=60)
        time.sleep(1)
    finally:
        os.killpg(session.proc.pid, signal.SIGKILL)
        session.proc.wait()
        os.close(session.master)
        shutil.rmtree(session.run_dir, ignore_errors=True)
    dumps = sorted(p for p in os.listdir(work) if p.startswith("callgrind.out"))
    functions = []
    for dump in dumps:
        for function in functions_run(os.path.join(work, dump), binary):
            if function not in functions:
                functions.append(function)
    shutil.rmtree(work, ignore_errors=True)
    if not functions:
        sys.exit("hot_code: the profile names no function of the program")
    with open(args.out, "w") as f:
        # The terminal description's code, one section for all of it (CMakeLists.txt), runs first.
        f.write(".text.terminfo\n")
        for function in functions:
            # A function's part that rarely runs (name.cold) has the section of the unlikely code.
            if function.endswith(".cold"):
                f.write(f".text.unlikely.{function[:-5]}\n")
                continue
            # A constructor or destructor that is named by its complete-object symbol (C1, D1)
            # may be that of its base-object one (C2, D2), whose section holds both.
            names = [function]
            # (a constructor template's too: C1I, C2I)
            for complete, base in (("C1E", "C2E"), ("C1I", "C2I"), ("D1E", "D2E")):
                if complete in function:
                    names.append(function.replace(complete, base, 1))
            for name in names:
                for prefix in ("", "startup.", "hot."):
                    f.write(f".text.{prefix}{name}\n")
    print(f"hot_code: {len(functions)} functions ran; their sections are in {args.out}")


if __name__ == "__main__":
    main()
