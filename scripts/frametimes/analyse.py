#!/usr/bin/env python3
# Distribution of the main thread's CPU per turn of the main loop from framelog.c's log, between two
# CLOCK_MONOTONIC times in ns (play.sh writes them): turns that changed the picture, turns that
# handed it over, every turn, and SDL's hand-over call alone; then the longest changed turns.
# Usage: analyse.py LOG FROM_NS TO_NS
import statistics, sys

log, start, end = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
turns, turn = [], None
for line in open(log):
    kind, wall, cpu, rows = map(int, line.split())
    if kind == 0:
        if turn:
            turn['cpu'] = cpu - turn['cpu0'] - turn['compare']
            turns.append(turn)
        turn = {'wall': wall, 'cpu0': cpu, 'compare': 0, 'rows': 0, 'presents': 0, 'handover': 0}
    elif turn is None:
        continue
    elif kind in (1, 3):
        turn['mark'] = cpu
    elif kind == 2:
        turn['compare'] += cpu - turn['mark']
        turn['rows'] += rows
        turn['presents'] += 1
    elif kind == 4:
        turn['handover'] += cpu - turn['mark']
turns = [t for t in turns if start < t['wall'] < end]


def show(name, values):
    v = sorted(x / 1e6 for x in values)
    if v:
        at = lambda q: v[min(len(v) - 1, int(q * len(v)))]
        print(f"{name:28s} n={len(v):6d}  median {statistics.median(v):6.3f}  p99 {at(0.99):6.3f}  max {v[-1]:6.3f} ms")


changed = [t for t in turns if t['rows'] > 0]
show("changed the picture", [t['cpu'] for t in changed])
show("handed a picture over", [t['cpu'] for t in turns if t['presents'] > 0])
show("every turn", [t['cpu'] for t in turns])
show("SDL hand-over call", [t['handover'] for t in changed])
print("longest changed turns (ms): cpu, of it SDL's hand-over, rows")
for t in sorted(changed, key=lambda t: -t['cpu'])[:10]:
    print(f"  {t['cpu'] / 1e6:6.3f} {t['handover'] / 1e6:6.3f} {t['rows']:4d}")
