#!/usr/bin/env python3
import sys, statistics, os
# Per click: release to the first changed picture after it (wall ms), and the process CPU from
# the program's taking of the release to that picture (ms).
wall, cpu = {}, {}
for d in sys.argv[1:]:
    try:
        clicks = [l.split() for l in open(os.path.join(d, 'clicks.txt')) if len(l.split()) == 2]
        lines = [l.split() for l in open(os.path.join(d, 'presents.txt'))]
    except OSError:
        continue
    pres = [(int(l[1]), int(l[3])) for l in lines if l[0] == 'P']
    rel = [(int(l[1]), int(l[2])) for l in lines if l[0] == 'R']
    for label, t in clicks:
        t = int(t)
        r = [x for x in rel if x[0] > t]
        # Pictures the program drew before it took the release (the press's own) do not count.
        after = [p for p in pres if r and p[0] > r[0][0]]
        if not after or not r or after[0][0] - t > 2e9:
            continue
        wall.setdefault(label, []).append((after[0][0] - t) / 1e6)
        cpu.setdefault(label, []).append((after[0][1] - r[0][1]) / 1e6)
order = ['newgame', 'well', 'wellback', 'cellar', 'cellarup', 'cellardoor', 'chest', 'skip', 'menu']
names = {'newgame': 'New game > square', 'well': 'square > well', 'wellback': 'well > square',
         'cellar': 'square > cellar', 'cellarup': 'cellar > square', 'cellardoor': 'square > cellar (door)',
         'chest': 'cellar > chest', 'skip': 'chest skip > end card', 'menu': 'end card > menu'}
print(f"{'switch':24s} {'n':>2s}  {'wall min/median/max ms':>24s}   {'CPU min/median/max ms':>22s}")
for k in order:
    v = wall.get(k)
    if v:
        c = cpu[k]
        print(f"{names[k]:24s} {len(v):2d}  {min(v):6.1f} {statistics.median(v):7.1f} {max(v):7.1f}     {min(c):6.1f} {statistics.median(c):6.1f} {max(c):6.1f}")
