#!/usr/bin/env python3
"""Writes the first menu's pictures of the sample content:
- assets/images/menu/background.png: an 800 x 600 dusk sky over a dark hill line (opaque), shown
  scaled to the design screen;
- assets/images/menu/panel.png and panel_mask.png: a 320 x 200 parchment panel and the grey mask
  whose pixels become its alpha (rounded corners, a soft edge);
- assets/images/menu/ornament.png: a 64 x 32 leaf curl pointing right, drawn mirrored on the
  other side of the panel.

Run from the repository root: python3 scripts/make_menu_images.py
"""
import math
import os

from make_sample_images import png

OUT = os.path.join("assets", "images", "menu")


def background(width=800, height=600):
    rows = []
    for y in range(height):
        t = y / (height - 1)
        row = []
        for x in range(width):
            hill = height * (0.72 + 0.06 * math.sin(x / 90.0) + 0.03 * math.sin(x / 23.0))
            if y > hill:
                row.append((18, 30, 26, 255))
            else:
                row.append((int(40 + 150 * t), int(40 + 70 * t), int(110 - 40 * t), 255))
        rows.append(row)
    return png(width, height, rows)


def panel(width=320, height=200):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            grain = 8 * math.sin(x * 0.3 + y * 0.11)
            row.append((int(222 + grain), int(200 + grain), int(150 + grain), 255))
        rows.append(row)
    return png(width, height, rows)


def panel_mask(width=320, height=200, radius=24):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            dx = max(radius - x, 0, x - (width - 1 - radius))
            dy = max(radius - y, 0, y - (height - 1 - radius))
            edge = radius - math.hypot(dx, dy)
            v = max(0, min(255, int(255 * edge / 3.0)))
            row.append((v, v, v, 255))
        rows.append(row)
    return png(width, height, rows)


def ornament(width=64, height=32):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            # A stem along the middle that curls up at its right end.
            t = x / (width - 1)
            centre = height / 2 - 10 * t * t
            d = abs(y - centre) - (3 + 5 * math.sin(math.pi * t))
            a = max(0, min(255, int(255 * (1.0 - d))))
            row.append((90, 130, 60, a))
        rows.append(row)
    return png(width, height, rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in (("background.png", background()), ("panel.png", panel()),
                       ("panel_mask.png", panel_mask()), ("ornament.png", ornament())):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
