#!/usr/bin/env python3
"""Writes the spline paths of the sample chapter "Lantern Night":
- assets/splines/moth_path.xml: the moth's flight over the village square, in the format the
  developer spline editor writes: the moth comes in from the left above the roofs, dips towards
  the well's lamp, circles it once and leaves over the inn on the right. It turns with its
  heading ("TangentDirection") and glides with its wings folded on the segment round the lamp
  (a frame switch on one anchor, cross-faded in over 300 ms).

Each anchor's speed is its segment's length over the segment's time, so the moth reaches every
anchor at its time. The anchor point is the moth's own origin, the middle of its body (its frames'
registration point), so the path carries the moth's body.

Plain Python. Run from the repository root: python3 scripts/make_chapter_splines.py
Deterministic: running it again gives the same bytes.
"""
import math
import os

OUT = os.path.join("assets", "splines")

# (x, y, incoming control point, outgoing control point, time in seconds, frame or -1)
ANCHORS = [
    ((-40, 180), (40, 150), None, 0.0, 0),
    ((260, 230), (180, 180), (340, 280), 2.0, -1),
    ((470, 400), (420, 330), (520, 470), 3.6, 2),
    ((600, 380), (600, 460), (600, 300), 4.8, -1),
    ((500, 300), (560, 290), (440, 310), 5.8, 1),
    ((780, 200), (680, 240), (880, 160), 7.4, -1),
    ((1080, 150), (1000, 150), None, 9.0, -1),
]
MORPH_MS = {2: 300, 4: 200}


def segment_points(i):
    p0 = ANCHORS[i][0]
    p1 = ANCHORS[i][1] if i == 0 else ANCHORS[i][2]
    p2 = ANCHORS[i + 1][1]
    p3 = ANCHORS[i + 1][0]
    return p0, p1, p2, p3


def bezier(points, u):
    p0, p1, p2, p3 = points
    v = 1 - u
    return tuple(v ** 3 * p0[k] + 3 * u * v * v * p1[k] + 3 * u * u * v * p2[k] + u ** 3 * p3[k] for k in (0, 1))


def length(points, steps=2000):
    total = 0.0
    last = bezier(points, 0.0)
    for n in range(1, steps + 1):
        point = bezier(points, n / steps)
        total += math.hypot(point[0] - last[0], point[1] - last[1])
        last = point
    return total


def main():
    os.makedirs(OUT, exist_ok=True)
    lengths = [length(segment_points(i)) for i in range(len(ANCHORS) - 1)]
    lines = ['<?xml version="1.0" ?>',
             '<Spline>',
             '  <AnchorPoint x="0" y="0" />',
             '  <MoveType type="TangentDirection" />',
             '  <SplineLenght value="%.3f" />' % sum(lengths),
             '  <MaxTime value="%.3f" />' % ANCHORS[-1][3],
             '  <Basepoints>']
    for i, ((x, y), incoming, outgoing, time, frame) in enumerate(ANCHORS):
        outgoing = outgoing or incoming
        speed = lengths[i] / (ANCHORS[i + 1][3] - time) if i + 1 < len(ANCHORS) else 0.0
        lines.append('    <Point type="Bezier" x="%d" y="%d" vx1="%d" vy1="%d" vx2="%d" vy2="%d" '
                     'Acceleration="0" NextFrame="%d" MorphTime="%d" AngleFactor="1" AngleMorphTime="0" '
                     'Speed="%.4f" Time="%.3f" />'
                     % (x, y, incoming[0], incoming[1], outgoing[0], outgoing[1], frame, MORPH_MS.get(i, 0),
                        speed, time))
    lines.append('  </Basepoints>')
    lines.append('</Spline>')
    with open(os.path.join(OUT, "moth_path.xml"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
