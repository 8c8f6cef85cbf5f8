#!/usr/bin/python3
"""typed_frame_search: the fewest bytes a typed character's frames can take, by exhaustive search.

The frame of a character typed in the editor changes two places: the typed cell on its line
(in the text's colours) and the column digits of the status field on row 1 (in the status
line's colours), and leaves the cursor after the typed cell. This searches every sequence of
the controls an ECMA-48 terminal of the kind the writer serves (xterm, libvterm, tmux,
zutty, the Linux console) takes for such a frame:

- the glyph and the digit themselves, each in the colours its cell has;
- a colour change (SGR of both colours: the two pens differ in both);
- cursor moves: CUP in its short forms (a row 1 left out), CUU/CUD/CUF/CUB, CHA, VPA, CR, BS,
  LF (the program's output is not translated, so LF only goes down) and RI;
- DECSC (save the cursor, with its position and colours) and DECRC (restore it), under the
  rule the writer keeps: a restore uses the save up, so each restore needs a save of its own
  before it (some terminals do nothing on a second restore after one save);

as a shortest-path search over (cursor, colours, saved cursor, what is drawn) within one frame,
and then, since what a frame leaves (the colours, the saved cursor) is where the next one
starts, the cheapest repeating cycle of frames (for every cycle length up to --cycle).
The text cursor moves one column a frame; the saved cursor, where it was left at the typed
line, is found again one column to the left of the new one.

With --reuse-save a restore leaves the save in place (one save, many restores), for the
figure the rule costs. It prints the cheapest frame from each start and the best mean over cycles, with the column
of the typed cell (--column, 1-based: 2-digit columns are what most of a line has) and the
status digit's column (--status, 74 as the editor's " C=" field has it for one digit).
"""

import argparse
import heapq
import itertools

TEXT, STATUS = "text", "status"
PEN_CHANGE = len("\x1b[37;44m")  # both colours change between the text and the status line


def number(n):
    return "" if n == 1 else str(n)


def move_cost(fr, fc, tr, tc):
    """The fewest bytes that take the cursor from (fr, fc) to (tr, tc), rows and columns from 1."""
    if (fr, fc) == (tr, tc):
        return 0, ""
    options = []
    cup = f"\x1b[{'' if tr == 1 else tr};{tc}H" if tc != 1 else (f"\x1b[{tr}H" if tr != 1 else "\x1b[H")
    options.append(cup)
    # Vertical part, then horizontal part.
    vertical = [""] if tr == fr else []
    if tr > fr:
        vertical += ["\n" * (tr - fr), f"\x1b[{number(tr - fr)}B", f"\x1b[{tr}d"]
    elif tr < fr:
        vertical += ["\x1bM" * (fr - tr), f"\x1b[{number(fr - tr)}A", f"\x1b[{tr}d"]
    horizontal = [""] if tc == fc else []
    if tc != fc:
        horizontal += [f"\x1b[{number(tc)}G", "\r" + ("" if tc == 1 else f"\x1b[{number(tc - 1)}C")]
        if tc > fc:
            horizontal.append(f"\x1b[{number(tc - fc)}C")
        else:
            horizontal += [f"\x1b[{number(fc - tc)}D", "\b" * (fc - tc)]
    for v, h in itertools.product(vertical, horizontal):
        options.append(v + h)
        options.append(h + v)
    best = min(options, key=len)
    return len(best), best


def frame(start_pen, start_slot, column, status, single_digit=True, reuse=False):
    """Dijkstra over one frame. start_slot: None, ("status", pen) or ("text", pen) for a save left
    at the column the cursor now stands on. Returns {(end_pen, end_slot): (bytes, steps)}."""
    text_row, status_row = 3, 1
    here = (text_row, column)
    glyph_at, after_glyph = (text_row, column), (text_row, column + 1)
    digit_at, after_digit = (status_row, status), (status_row, status + 1)

    def slot_place(slot):
        return None if slot is None else (digit_at if slot[0] == "status" else here) if slot[0] in ("status", "text") else slot[0]

    start = (here, start_pen, None if start_slot is None else (slot_place(start_slot), start_slot[1]), False, False)
    places = {here, glyph_at, after_glyph, digit_at, after_digit}
    queue = [(0, 0, start, "")]
    seen = {}
    ends = {}
    counter = itertools.count(1)
    while queue:
        cost, _, state, steps = heapq.heappop(queue)
        if state in seen:
            continue
        seen[state] = cost
        cursor, pen, slot, glyph, digit = state
        if glyph and digit and cursor == after_glyph:
            key = (pen, slot)
            if key not in ends:
                ends[key] = (cost, steps)
        moves = []
        for place in places:
            if place != cursor:
                n, s = move_cost(*cursor, *place)
                moves.append((n, (place, pen, slot, glyph, digit), s))
        other = STATUS if pen == TEXT else TEXT
        moves.append((PEN_CHANGE, (cursor, other, slot, glyph, digit), f"SGR({other})"))
        moves.append((2, (cursor, pen, (cursor, pen), glyph, digit), "DECSC"))
        if slot is not None:
            moves.append((2, (slot[0], slot[1], slot if reuse else None, glyph, digit), "DECRC"))
        if not glyph and cursor == glyph_at and pen == TEXT:
            moves.append((1, (after_glyph, pen, slot, True, digit), "glyph"))
        if not digit and cursor == digit_at and pen == STATUS:
            moves.append((1 if single_digit else 2, (after_digit, pen, slot, glyph, True), "digit"))
        for n, nxt, s in moves:
            if nxt not in seen:
                heapq.heappush(queue, (cost + n, next(counter), nxt, steps + " " + s.encode("unicode_escape").decode()))
    return ends, (after_glyph, digit_at)


def carried(slot, places):
    """What a saved cursor left at the end of a frame is to the next frame."""
    if slot is None:
        return None
    after_glyph, digit_at = places
    place, pen = slot
    if place == digit_at:
        return ("status", pen)
    if place == after_glyph:
        return ("text", pen)  # the next frame's cursor stands there
    return None  # anywhere else it is of no more use than none


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--column", type=int, default=20, help="the typed cell's column (1-based)")
    parser.add_argument("--status", type=int, default=74, help="the status digit's column (1-based)")
    parser.add_argument("--cycle", type=int, default=4, help="longest cycle of frames searched")
    parser.add_argument("--reuse-save", action="store_true",
                        help="let one save serve any number of restores (what the writer no longer does)")
    args = parser.parse_args()
    starts = [(pen, slot) for pen in (TEXT, STATUS)
              for slot in (None, ("status", TEXT), ("status", STATUS), ("text", TEXT), ("text", STATUS))]
    best_frame = {}
    for pen, slot in starts:
        ends, places = frame(pen, slot, args.column, args.status, reuse=args.reuse_save)
        best_frame[(pen, slot)] = {}
        for (end_pen, end_slot), (cost, steps) in ends.items():
            key = (end_pen, carried(end_slot, places))
            if key not in best_frame[(pen, slot)] or cost < best_frame[(pen, slot)][key][0]:
                best_frame[(pen, slot)][key] = (cost, steps)
    print(f"typed cell at column {args.column} of row 3, status digit at column {args.status} of row 1")
    print("cheapest frame from each start (colours at the start, saved cursor):")
    for start, ends in best_frame.items():
        cost, steps = min(ends.values())
        print(f"  {str(start):32} {cost:3d} bytes:{steps}")
    best = None
    for length in range(1, args.cycle + 1):
        for cycle in itertools.product(starts, repeat=length):
            total, steps = 0, []
            for i, state in enumerate(cycle):
                following = cycle[(i + 1) % length]
                step = best_frame[state].get(following)
                if step is None:
                    break
                total += step[0]
                steps.append(step[1])
            else:
                mean = total / length
                if best is None or mean < best[0]:
                    best = (mean, cycle, steps)
    mean, cycle, steps = best
    print(f"cheapest repeating cycle: {mean:.2f} bytes a typed character over {len(cycle)} frame(s)")
    for state, step in zip(cycle, steps):
        print(f"  from {state}:{step}")


if __name__ == "__main__":
    main()
